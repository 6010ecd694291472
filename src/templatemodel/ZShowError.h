#pragma once
// "Load Error": what the .adm parser was reading, the token in error, what
// it expected and the file lines around the error. Close goes on (ticked
// "Don't Show Future Errors": without further dialogs), Abort Load stops
// the load.
#include "foundation/WindowsMngmt.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <vector>

// The dialog's help page (data/help/<topic>.html).
constexpr int LoadErrorHelpTopic = 260;

class ZShowError : public QDialog {
    Q_OBJECT
public:
    explicit ZShowError(QWidget* parent = nullptr);

    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label2;
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label4;
    QCheckBox* ShowNoMoreBox;
    QListWidget* List1;
    QGroupBox* Frame1;
    QPushButton* OK;
    QPushButton* Abort;
    QPushButton* Helper;

    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    void Abort_Click();
    void OK_Click();
    void Helper_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::vector<FormLayoutEntry> FormLayout;
    bool activated_ = false;
};

// The window, modal over the active window.
void ShowZShowErrorWindow();
