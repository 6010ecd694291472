#pragma once
// "WMI Selection": the WMI filters of the applied entries of the resultant
// list, one row per filter text (case ignored) and data set, all ticked. OK
// flags the records of every unticked row as not matching; the close box
// flags nothing.
#include <QDialog>

#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

class RPSWMI : public QDialog {
    Q_OBJECT
public:
    explicit RPSWMI(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label4;
    QLabel* Label2;
    QLabel* Label3;
    std::vector<QTreeWidget*> ListView1;  // [data set]
    QFrame* Frame1;
    QPushButton* OK;
    QPushButton* Helper;

    void OK_Click();
    void Helper_Click();

protected:
    void done(int result) override;
};

// The dialog, modal over the active window.
void ShowRPSWMIWindow();
