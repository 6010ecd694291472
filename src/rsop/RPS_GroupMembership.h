#pragma once
// The subjects of the current what-if selection for both data sets: the
// computer and the user, their containers and the group names security
// filtering is tested against. It only shows.
#include <QDialog>

#include <vector>

class QGridLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

// The frame of data set d ("Base Policies", "Alternate Policies") with the
// subject rows both what-if lists show in rows 0 and 1 of its grid:
// "Computer Name", "User Name", "Computer OU", "User OU" and their values,
// appended to the windows' control arrays.
QGroupBox* NewSubjectFrame(int d, QGridLayout*& grid, std::vector<QLabel*>& computerName,
                           std::vector<QLabel*>& userName, std::vector<QLabel*>& computerOU,
                           std::vector<QLabel*>& userOU);
// The values of data set d's computer and user of RPSSelection.
void ShowSubjects(size_t d, QLabel* computerName, QLabel* computerOU, QLabel* userName, QLabel* userOU);

class RPS_GroupMembership : public QDialog {
    Q_OBJECT
public:
    explicit RPS_GroupMembership(QWidget* parent = nullptr);

    static constexpr int HelpContext = 230;

    std::vector<QGroupBox*> Frame1;  // 0 base, 1 alternate, 2 the buttons
    std::vector<QLabel*> ComputerName, ComputerOU, UserName, UserOU;
    std::vector<QListWidget*> ComputerGroups, UserGroups;
    QPushButton* CloseIt;
    QPushButton* Helper;

    void Form_Load();
    void Helper_Click();
    void Form_Activate();

protected:
    bool event(QEvent* event) override;

public:
    void done(int result) override;
};
