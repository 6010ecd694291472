#pragma once
// "Select PC/User Combination ": the what-if case of each data set, the
// computer's and the user's container, the site and the groups of each.
// Only containers that hold links and only groups that a linked GPO's
// security filter names are offered, so every choice can change the result.
// Apply confirms the choice; View Resultant Policies shows its list without
// closing the dialog.
#include <QDialog>

#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class RPS_Select : public QDialog {
    Q_OBJECT
public:
    explicit RPS_Select(QWidget* parent = nullptr);

    static constexpr int HelpContext = 250;

    QTabWidget* SSTab1;
    std::vector<QComboBox*> Combo1;       // [data set * 2 + side]
    std::vector<QTreeWidget*> ListView1;  // [data set * 2 + side]
    std::vector<QComboBox*> ComboSite;    // [data set]
    std::vector<QLabel*> Label1;
    std::vector<QLabel*> Label2;
    QFrame* Frame1;
    QPushButton* CloseIt;
    QPushButton* CanIt;
    QPushButton* ViewResults;
    QPushButton* Helper;

    void Form_Load();
    void LoadCombos();
    void SetResults();
    void Combo1_Click(int Index);
    void ComboSite_Click(int Index);
    void CloseIt_Click();
    void CanIt_Click();
    void ViewResults_Click();
    void Helper_Click();
    void Form_Activate();
    // The ticks of the four group lists into RPSGroupLists.
    void BuildRpsSubjectLists();

protected:
    bool event(QEvent* event) override;

public:
    void done(int result) override;

private:
    // Fills the two group lists of data set ds from the chosen items,
    // ticking the names RPSGroupLists holds.
    void FillGroups(int ds);
    bool loading_ = false;
};

// The dialog, modal, over the active window.
void ShowRPSSelect();
