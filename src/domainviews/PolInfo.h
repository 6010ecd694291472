#pragma once
// The GPO properties window for the GPO CurrentGPOIndex: its domain, WMI
// filter, enabled parts, loopback mode, dates, directory versions, whom it
// applies to and is denied to, the containers that link it and, per side,
// the extensions that hold its settings with their counts. It reads the GPO
// model only; from it the GPO opens in the Group Policy editor or in a
// subset settings viewer. Each show builds a new window.
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

class PolInfo : public QDialog {
    Q_OBJECT
public:
    explicit PolInfo(QWidget* parent = nullptr);

    static constexpr int HelpContext = 310;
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

    // Runs Form_Load once; showing the window loads it too.
    void Load();
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void Form_Activate();
    void FillPolicyInfo();
    void Command3_Click();
    void Command1_Click();
    void EditPol_Click();
    void ShowPolicies_Click();

    std::vector<FormLayoutEntry> LayoutTable;
    std::vector<std::vector<qint32>> DesignWidths{2};

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

public:
    void done(int result) override;

private:
    bool loaded_ = false;
    bool unloaded_ = false;
};

// The properties of the GPO CurrentGPOIndex, modal over parent. An index
// outside the GPO table (none chosen, or one left from before a reload)
// opens nothing: false then.
bool ShowPolInfo(QWidget* parent);
