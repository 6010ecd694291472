#pragma once
// "Policies Applied to Machine and User": the resultant GPO list of the
// what-if selection, one list per data set, the applied entries numbered per
// side in processing order. The "Entries" column can be narrowed to one
// extension and unapplied entries hidden. In comparison mode the list
// calculated for a scanned workstation (data set 0) stands beside the GPOs
// the workstation reported for the chosen extension.
#include "foundation/WindowsMngmt.h"
#include "platform/Wiring.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// [data set][class 0 machine, 1 user][order]: the RPSGPOs index of the entry
// with that order, 0 = none.
inline std::array<std::array<std::vector<qint32>, 2>, 2> RPSOrderIndex;

// What the window opens in the layers above it; app/ installs them.
struct ResultantWindowHooks {
    // A subset settings viewer for GPO g of data set dataSet, modal.
    Hook<void(qint32 g, short dataSet)> ShowPolicy{QStringLiteral("ResultantWindowCalls.ShowPolicy"),
                                                   QStringLiteral("the settings viewer")};
    // The GPO properties window for GPO g, modal.
    Hook<void(qint32 g)> ShowProperties{QStringLiteral("ResultantWindowCalls.ShowProperties"),
                                        QStringLiteral("the GPO properties window")};
    // A machine-summary settings viewer whose precedence comes from the
    // calculated list's rows (RPSGPOsShown filled), modal.
    Hook<void(const QTreeWidget* calculated, short checkType, const QString& caption)> ShowDetails{
        QStringLiteral("ResultantWindowCalls.ShowDetails"), QStringLiteral("the settings viewer")};
};
inline ResultantWindowHooks ResultantWindowCalls;

// "Mach" or "User" and the number right-aligned in three characters.
void FormatOrder(short cls, qint32 number, QString& result);

class RPSGPOsUsed : public QDialog {
    Q_OBJECT
public:
    explicit RPSGPOsUsed(QWidget* parent = nullptr);

    static constexpr int WhatIfHelpContext = 290;
    static constexpr int ComparisonHelpContext = 280;
    enum Column { ColName, ColVersion, ColType, ColStatus, ColOrder, ColLink, ColEntries, ColLoopBack };

    std::vector<QGroupBox*> Frame1;  // 0, 1 the lists' frames; 2 the buttons
    std::vector<QLabel*> ComputerName, ComputerOU, UserName, UserOU;
    std::vector<QTreeWidget*> LinkedTo;
    QLabel* Label3;
    QComboBox* ExtensionUsed;
    QCheckBox* ExcludeUnused;
    QPushButton* ViewPol;
    QPushButton* ViewGroups;
    QPushButton* PolDetails;
    QPushButton* CloseIt;
    QPushButton* Helper;

    short CheckType = 0;
    int SelectedList = -1;
    QTreeWidgetItem* SelectedItem = nullptr;
    int LastButton = 0;

    void Form_Load();
    void ComputeResultantList();
    void DoDisplay();
    // userPress: the row was clicked with the mouse (a right press opens the
    // GPO's properties); the display's own selection is not.
    void LinkedTo_ItemClick(int Index, QTreeWidgetItem* row, bool userPress);
    void ViewPol_Click();
    void PolDetails_Click();
    void ViewGroups_Click();
    void ExtensionUsed_Click();
    void Helper_Click();
    void Form_Activate();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void done(int result) override;

private:
    int HelpContext() const;
    QTreeWidgetItem* pressed_ = nullptr;
    bool loaded_ = false;
};

// The window, modal, over the active window.
void ShowRPSGPOsUsed();
