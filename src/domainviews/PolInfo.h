#pragma once
// The GPO properties window for the GPO CurrentGPOIndex: its domain, WMI
// filter, enabled parts, loopback mode, dates, directory versions, whom it
// applies to and is denied to, the containers that link it and, per side,
// the extensions that hold its settings with their counts. It reads the GPO
// model only; from it the GPO opens in the Group Policy editor or in a
// subset settings viewer. Each show builds a new window.
#include "domainviews/LinkDiagDialog.h"

#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

class PolInfo : public LinkDiagDialog {
    Q_OBJECT
public:
    explicit PolInfo(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 310;
    static constexpr int DesignedWidth = 8415;  // client, twips
    static constexpr int DesignedHeight = 7845;

    QGroupBox* Frame2;
    QLabel* DomLabel;
    QLabel* WMIName;
    QLabel* Usermachine;
    QLabel* Loopback;
    QLabel* CreateDate;
    QLabel* LastChangedDate;
    QLabel* Label2;
    QListWidget* AppliedTo;
    QLabel* Label3;
    QListWidget* DeniedTo;
    QLabel* Label4;
    QListWidget* LinkedTo;
    QLabel* MachLab;
    QLabel* userLab;
    std::vector<QTreeWidget*> ListView1;  // 0 computer side, 1 user side
    QGroupBox* Frame1;
    QPushButton* EditPol;
    QPushButton* ShowPolicies;
    QPushButton* Command3;
    QPushButton* Command1;

    void Form_Load() override;
    void Form_Unload() override;
    void FillPolicyInfo();
    void Command3_Click();
    void Command1_Click();
    void EditPol_Click();
    void ShowPolicies_Click();

    std::vector<std::vector<qint32>> DesignWidths{2};
};

// The properties of the GPO CurrentGPOIndex, modal over parent. An index
// outside the GPO table (none chosen, or one left from before a reload)
// opens nothing: false then.
bool ShowPolInfo(QWidget* parent);

// The properties of GPO g (made CurrentGPOIndex) over the active window.
void ShowPolInfoOf(qint32 g);
