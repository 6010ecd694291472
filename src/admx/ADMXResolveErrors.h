#pragma once
// "ADML Resolution Errors": the references that failed to resolve during a
// load, one row each. OK closes the window and drops the rows.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

class ADMXResolveErrors : public QDialog {
    Q_OBJECT
public:
    explicit ADMXResolveErrors(QWidget* parent = nullptr);

    QLabel* Label2;
    QTreeWidget* ListView1;
    QPushButton* Command1;

    void Form_Resize();
    void Command1_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
};

// The report, modal over the active window.
void ShowADMXResolveErrorsWindow();
