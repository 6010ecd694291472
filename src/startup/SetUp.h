#pragma once
// The settings screen: the configured domain list and the user options. It
// works on the globals start-up filled, greys the options a policy locks,
// and on OK validates an edited domain list, stores it and the options under
// the program key and updates the globals. Cancel keeps everything as it was.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

class SetUp : public QDialog {
    Q_OBJECT
public:
    explicit SetUp(QWidget* parent = nullptr);

    QTabWidget* SSTab1;
    QWidget* DomainsPage;  // "Multiple Domains"
    QTreeWidget* ListView1;
    QLabel* Label1;
    QLineEdit* DomainTxt;
    QLabel* Label2;
    QLineEdit* DNSText;
    QLabel* Label4;
    QLineEdit* ServerText;
    QPushButton* Command3;  // Add New
    QPushButton* DelCmd;
    QPushButton* Up;
    QPushButton* Down;
    QGroupBox* ADMXFrame;
    QCheckBox* ADMXPlusCheck;
    QCheckBox* ShowAllADMXCheck;
    QLabel* Label3;
    QLineEdit* ADMXDirText;
    QLabel* Label5;
    QLineEdit* admlDirText;
    QCheckBox* Check_IgnoreADMX;
    QCheckBox* Check_AutoHelp;
    QCheckBox* Check_PromptADMChanges;
    QCheckBox* Check_ExplainAsComments;
    QPushButton* Command1;  // OK
    QPushButton* Command4;  // Cancel
    QPushButton* Command2;  // Help

    void Form_Load();
    void Form_Activate();
    void Command1_Click();
    void Command4_Click();
    void Command2_Click();
    void Check_IgnoreADMX_Click();
    void ADMXPlusCheck_Click();
    void ListView1_ItemClick(QTreeWidgetItem* item);
    void DomainTxt_Change();
    void DNSText_Change();
    void ServerText_Change();
    void Command3_Click();
    void DelCmd_Click();
    void Up_Click();
    void Down_Click();

    // Up and Down for row k (1-based).
    void ShowUp(int k);
    // Exchanges row k with row k + 1 (1-based).
    void Swap(int k);

    QTreeWidgetItem* CurrentItem = nullptr;
    bool ListChanged = false;

protected:
    bool event(QEvent* e) override;

private:
    QTreeWidgetItem* Row(int k) const;  // 1-based
    int RowIndex(QTreeWidgetItem* item) const;
    void SelectRow(int k);
    // A stored list needs one subkey per DNS name: refuses an empty or a
    // repeated name with a message naming it.
    bool DomainRowsStorable();

    bool Filling = false;
    bool Loading = false;
};
