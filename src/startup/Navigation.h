#pragma once
// The analysis edition's main screens and the navigation bar that switches
// between them, with the small routines the screens share: the text of a
// GPO version, a configured domain by its short name, and the check of the
// GPO model's cross-references.
//
// Screens: 0 settings viewer, 1 GPO list, 2 link diagram, 3 resultant-policy
// screen, 4 replication check, 5 workstation results, 6 template editor.
// app/ installs each screen's window in MainScreens, so this module names
// none of their classes.
#include "acquisition/GpoModel.h"
#include "platform/Ui.h"
#include "platform/Wiring.h"

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

class QAction;
class QFrame;
class QPushButton;
class QWidget;

constexpr short ScreenCount = 7;

struct MainScreen {
    explicit MainScreen(short screen);
    // The screen's single window; created on first use when create is true,
    // else nullptr while it does not exist.
    Hook<QWidget*(bool create)> Window;
    // Runs before the window is shown (the resultant-policy screen sets its
    // ScreenType to 1 here); optional: the other screens need nothing.
    Hook<void()> Prepare;
    // Unloads the loaded window. The settings viewer (0) is not unloaded
    // through here: it ends the program itself, so its entry is optional.
    Hook<void()> Unload;
};
inline std::array<MainScreen, ScreenCount> MainScreens{MainScreen(0), MainScreen(1), MainScreen(2), MainScreen(3),
                                                       MainScreen(4), MainScreen(5), MainScreen(6)};

// Loaded flags, set by each screen's load and cleared by its unload.
inline bool GPOSelectLoaded = false;        // 1
inline bool LinkDiagLoaded = false;         // 2
inline bool ResultantScreenLoaded = false;  // 3
inline bool CheckSynchLoaded = false;       // 4
inline bool GrpPolLoaded = false;           // 5
inline bool ZMainScreenLoaded = false;      // 6

// A main screen's navigation bar: its buttons and View menu entries, one per
// screen. Element 0 of each comes from the window's design (in the window's
// button row and View menu); SetNavigationBar adds the others and connects
// them all, so the window connects none of them itself.
class NavigationBarOwner {
public:
    virtual ~NavigationBarOwner() = default;
    std::vector<QPushButton*> HotPadCmd;
    std::vector<QAction*> ViewSub;
    virtual void HotPadCmd_Click(short index);
    virtual void ViewSub_Click(short index);
};

// The frame of a window's navigation bar (named Frame2; the caller places it)
// holding the bar's first button, element 0 of HotPadCmd, as the window's
// design has it; SetNavigationBar captions it and adds the others.
QFrame* MakeNavigationFrame(NavigationBarOwner& owner, QWidget* parent, const QRect& firstButton = QRect(2, 4, 60, 26),
                            const QString& caption = QStringLiteral("GPOs"),
                            const QString& toolTip = QStringLiteral("GPO Setting"));

// The bar's texts per screen.
struct NavigationTexts {
    QString Caption;
    QString ToolTip;
    QString MenuCaption;
};
NavigationTexts ScreenTexts(short screen);

// Switches to a screen; numbers outside 0 to 6 do nothing.
void ShowScreen(short screen);
// Un-minimizes the window, then shows and activates it.
void RestoreAndShowForm(QWidget* form);
// Builds the bar of form (a NavigationBarOwner), which is screen current.
void SetNavigationBar(QWidget* form, short current);
// Before a data set is reloaded: unloads every other loaded screen and
// empties the template model. False, with the model kept, when the template
// editor refused its unload (the user cancelled its save prompt): the
// reload must not go on.
bool ResetOtherScreens();

// GPOVersionText: acquisition/GpoModel.h; FindDomainIndex: acquisition/DomainInfo.h.

// Checks and repairs both data sets of the GPO model (CheckDataSetIntegrity
// below); the settings viewer runs it after every view switch.
void CheckDataIntegrity();

// One data set's index ranges in the GPO model (a First value is the index
// before the set's first record).
struct DataSetRanges {
    qint32 FirstGPO = 0, NumGPO = 0;
    qint32 FirstOU = 0, NumOU = 0;
    qint32 FirstSettings = 0, NumSettings = 0;
    qint32 FirstConnection = 0, NumConnection = 0;
};

// Checks and repairs the cross-references of one data set: OU parents,
// settings' and links' source GPOs, links' source OUs. Each fault found is
// shown in a plain box (a setting's too small source only when the launch
// text holds "DEBUG") and repaired to the set's first record. Stops without
// a word at a range beyond an array or a repair value that does not fit its
// field; what was repaired before stays. False when it stopped.
template <class OUs, class SettingRows, class Links>
bool CheckDataSetIntegrity(const DataSetRanges& r, OUs& ou, SettingRows& settings, Links& connection,
                           bool debugCommand) {
    auto fits16 = [](qint64 v) { return v >= -32768 && v <= 32767; };
    for (qint64 i = qint64(r.FirstOU) + 1; i <= qint64(r.FirstOU) + r.NumOU; ++i) {
        if (i < 0 || i >= qint64(ou.size())) return false;
        auto& entry = ou[size_t(i)];
        const qint64 p = entry.Parent;
        if (p == 0) continue;
        if (p <= r.FirstOU || p > i) {
            MsgBox(p <= r.FirstOU ? QStringLiteral("OU Parent too small") : QStringLiteral("OU Parent is too large"),
                   vbOKOnly);
            if (!fits16(qint64(r.FirstOU) + 1)) return false;
            entry.Parent = decltype(entry.Parent)(r.FirstOU + 1);
        }
    }
    for (qint64 i = qint64(r.FirstSettings) + 1; i <= qint64(r.FirstSettings) + r.NumSettings; ++i) {
        if (i < 0 || i >= qint64(settings.size())) return false;
        auto& entry = settings[size_t(i)];
        const qint64 g = entry.GPOSource;
        if (g <= r.FirstGPO || g > qint64(r.FirstGPO) + r.NumGPO) {
            if (g <= r.FirstGPO && debugCommand) MsgBox(QStringLiteral("Setting GPOSource too small"), vbOKOnly);
            if (!fits16(qint64(r.FirstGPO) + 1)) return false;
            entry.GPOSource = decltype(entry.GPOSource)(r.FirstGPO + 1);
        }
    }
    for (qint64 i = qint64(r.FirstConnection) + 1; i <= qint64(r.FirstConnection) + r.NumConnection; ++i) {
        if (i < 0 || i >= qint64(connection.size())) return false;
        auto& entry = connection[size_t(i)];
        const qint64 g = entry.GPOSource;
        if (g != -1 && (g <= r.FirstGPO || g > qint64(r.FirstGPO) + r.NumGPO)) {
            MsgBox(g <= r.FirstGPO ? QStringLiteral("Connection GPOSource too small")
                                   : QStringLiteral("Connection GPOSource too large"),
                   vbOKOnly);
            entry.GPOSource = decltype(entry.GPOSource)(r.FirstGPO + 1);
        }
        const qint64 o = entry.OUSource;
        if (o <= r.FirstOU || o > qint64(r.FirstOU) + r.NumOU) {
            MsgBox(o <= r.FirstOU ? QStringLiteral("Connection OUSource too small")
                                  : QStringLiteral("Connection OUSource too large"),
                   vbOKOnly);
            entry.OUSource = decltype(entry.OUSource)(r.FirstOU + 1);
        }
    }
    return true;
}

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool NavigationResetLinked();
inline const bool NavigationResetAnchor = NavigationResetLinked();
