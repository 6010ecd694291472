#pragma once
// The subjects of the current what-if selection for both data sets: the
// computer and the user, their containers and the group names security
// filtering is tested against. It only shows.
#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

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
