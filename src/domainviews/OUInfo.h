#pragma once
// The links that reach one container of the link diagram (CurrentOU): its
// own, those inherited from the containers above it and those of the site
// of the saved what-if selection, each with its status (blocked, disabled,
// enforced), the container holding it, the processing order, the GPO's
// settings counts and loopback mode. From it open a GPO's properties or
// settings, print the list, and hide or show the container's link lines.
#include "domainviews/LinkDiagDialog.h"
#include "rsop/ZZResPolSettings.h"

#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

class OUInfo : public LinkDiagDialog {
    Q_OBJECT
public:
    explicit OUInfo(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 320;
    static constexpr qint32 DesignedWidth = 9060;  // client, twips
    static constexpr qint32 DesignedHeight = 5595;

    QLabel* Label1;
    QTreeWidget* LinkedTo;
    QFrame* Frame1;
    QPushButton* Command2;
    QPushButton* ShowPolicies;
    QPushButton* HideLinks;
    QPushButton* ResetCols;
    QPushButton* PrintCmd;
    QPushButton* HelpCmd;
    QPushButton* Command1;

    void Form_Load() override;
    void Form_Unload() override;
    void FillOUInfo();
    void ShowPolicies_Click();
    void Command2_Click();
    void HideLinks_Click();
    void PrintCmd_Click();
    void ResetCols_Click();
    void HelpCmd_Click();
    void Command1_Click();
    void LinkedTo_ColumnClick(int Column);

    // The container's list, of its own: the resultant viewer's RPSGPOs
    // stays as it was.
    std::vector<RPSGPOEntry> Entries;
    std::vector<qint32> DesignWidths;
};
