#pragma once
// "ADMX/ADML Load Errors": what the readers could not take, one row per
// problem with the file, the error and the element path; the files with
// errors beside it. OK closes the window and drops the rows.
#include "foundation/WindowsMngmt.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <vector>

class ADMXLoadError : public QDialog {
    Q_OBJECT
public:
    explicit ADMXLoadError(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QListWidget* List1;
    QTreeWidget* ListView1;
    QPushButton* PrintCommand;
    QPushButton* OKButton;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void ListView1_ColumnClick(int column);
    void PrintCommand_Click();
    void OKButton_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    std::vector<FormLayoutEntry> FormLayout;
};

// The report, modal over the active window.
void ShowADMXLoadErrorWindow();
