/*
 * Switches between the main screens and keeps their navigation bars alike. A click on a bar button
 * or View entry goes through the owner's handler to ShowScreen, which checks the domain, runs the
 * screen's Prepare hook and brings its window forward. One screen number indexes the hooks, names,
 * texts, buttons and menu entries, so all of them must keep the same order. MakeNavigationFrame
 * supplies the first button, from which SetNavigationBar grows the rest. ResetOtherScreens goes
 * the other way, unloading the screens before it empties the data they share.
 */
#include "startup/Navigation.h"

#include "acquisition/ADSI.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "platform/PlatformState.h"
#include "runstate/StartupState.h"
#include "startup/StartupHooks.h"

#include <QAction>
#include <QFontMetrics>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace {
constexpr int kTwips = 15;

// The comma expression registers the hook during static initialisation and then yields true. The
// hook clears the same loaded flags that ResetOtherScreens reads.
const bool kRegistered = (AddPlatformResetHook([] {
                              GPOSelectLoaded = LinkDiagLoaded = ResultantScreenLoaded = false;
                              CheckSynchLoaded = GrpPolLoaded = ZMainScreenLoaded = false;
                          }),
                          true);

// What the user is told when a screen's window is not part of the program.
const char16_t* const kScreenNames[ScreenCount] = {
    u"settings viewer",     u"GPO list",       u"link diagram", u"resultant-policy screen", u"replication check",
    u"workstation results", u"template editor"};

// Rounds to the nearest pixel: 20 twips give 1, 23 give 2.
int Pixels(qint32 twips) { return int(std::lround(double(twips) / kTwips)); }

QString ScreenEntry(short screen, const char* part) {
    return QStringLiteral("MainScreens[") + QString::number(screen) + QStringLiteral("].") + QLatin1String(part);
}

// The first menu the action was added to, or null when it is in none.
QMenu* MenuOf(QAction* action) {
    for (QObject* o : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) return menu;
    return nullptr;
}
}  // namespace

// The number indexes kScreenNames unchecked, so it must lie from 0 to below ScreenCount. Unload is
// optional for screen 0 alone, which ResetOtherScreens does not unload.
MainScreen::MainScreen(short screen)
    : Window(ScreenEntry(screen, "Window"), QStringLiteral("the ") + QString::fromUtf16(kScreenNames[screen])),
      Prepare(ScreenEntry(screen, "Prepare"), QString(), EntryKind::Optional),
      Unload(ScreenEntry(screen, "Unload"), QStringLiteral("the ") + QString::fromUtf16(kScreenNames[screen]),
             screen == 0 ? EntryKind::Optional : EntryKind::Required) {}

void NavigationBarOwner::HotPadCmd_Click(short index) { ShowScreen(index); }
void NavigationBarOwner::ViewSub_Click(short index) { ShowScreen(index); }

// Read again at each SetNavigationBar call, so the caption of screen 6 follows IgnoreADMX as it is
// then. A number outside 0 to 6 gives empty texts.
NavigationTexts ScreenTexts(short screen) {
    switch (screen) {
        case 0:
            return {QStringLiteral("Home"), QStringLiteral("Main Display of Keys"), QStringLiteral("&Home Display")};
        case 1:
            return {QStringLiteral("GPO's"), QStringLiteral("Group Policy Object Information"),
                    QStringLiteral("&Group Policy Objects")};
        case 2:
            return {QStringLiteral("Links"), QStringLiteral("Links between OU's and GPO's"), QStringLiteral("&Links")};
        case 3:
            return {QStringLiteral("RPS"), QStringLiteral("Resultant Policy Settings"),
                    QStringLiteral("&Resultant Policy Settings")};
        case 4:
            return {QStringLiteral("Repl"), QStringLiteral("Replication across Domain"),
                    QStringLiteral("Re&plication")};
        case 5:
            return {QStringLiteral("Result"), QStringLiteral("Resultant policies on workstations"),
                    QStringLiteral("Re&sults on Workstations")};
        case 6:
            return {IgnoreADMX ? QStringLiteral("ADM") : QStringLiteral("ADM(X)"), QStringLiteral("Quintal"),
                    QStringLiteral("&Quintal")};
        default: return {};
    }
}

void RestoreAndShowForm(QWidget* form) {
    if (!form) return;
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    if (form->windowState() & Qt::WindowMinimized) form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->show();
    form->raise();
    form->activateWindow();
}

void ShowScreen(short screen) {
    if (screen < 0 || screen >= ScreenCount) return;
    // Without a DNS domain for the user these two screens stop here, before their Prepare hook has
    // run.
    if ((screen == 4 || screen == 5) && GetUserDnsDomain().isEmpty()) {
        MsgBox(QStringLiteral("This option requires you to be on a Windows 2000, 2003 or 2008 Domain"), vbOKOnly);
        return;
    }
    const MainScreen& entry = MainScreens[size_t(screen)];
    entry.Prepare();
    RestoreAndShowForm(entry.Window(true));
}

// The button made here is the pattern for the whole bar: its position, height and parent are
// reused by SetNavigationBar, which does nothing until this button and a first ViewSub entry
// exist.
QFrame* MakeNavigationFrame(NavigationBarOwner& owner, QWidget* parent, const QRect& firstButton,
                            const QString& caption, const QString& toolTip) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("Frame2"));
    auto* first = new QPushButton(caption, frame);
    first->setObjectName(QStringLiteral("HotPadCmd"));
    if (!toolTip.isEmpty()) first->setToolTip(toolTip);
    first->setGeometry(firstButton);
    owner.HotPadCmd.assign(1, first);
    return frame;
}

void SetNavigationBar(QWidget* form, short current) {
    auto* owner = dynamic_cast<NavigationBarOwner*>(form);
    if (!owner || owner->HotPadCmd.empty() || owner->ViewSub.empty()) return;
    QPushButton* first = owner->HotPadCmd[0];
    QMenu* menu = MenuOf(owner->ViewSub[0]);
    // New slots are null and existing ones are kept, so a repeated call creates no second set of
    // buttons or entries.
    owner->HotPadCmd.resize(ScreenCount, nullptr);
    owner->ViewSub.resize(ScreenCount, nullptr);
    for (short i = 1; i < ScreenCount; ++i) {
        if (!owner->HotPadCmd[size_t(i)]) {
            owner->HotPadCmd[size_t(i)] = new QPushButton(first->parentWidget());
            owner->HotPadCmd[size_t(i)]->setObjectName(QStringLiteral("HotPadCmd"));
        }
        if (!owner->ViewSub[size_t(i)]) {
            owner->ViewSub[size_t(i)] = new QAction(form);
            owner->ViewSub[size_t(i)]->setObjectName(QStringLiteral("ViewSub"));
            if (menu) menu->addAction(owner->ViewSub[size_t(i)]);
        }
    }
    for (short i = 0; i < ScreenCount; ++i) {
        const NavigationTexts texts = ScreenTexts(i);
        QPushButton* button = owner->HotPadCmd[size_t(i)];
        button->setText(texts.Caption);
        button->setToolTip(texts.ToolTip);
        owner->ViewSub[size_t(i)]->setText(texts.MenuCaption);
        // Drops the connections of an earlier call; otherwise one click would run the handler once
        // for each time the bar was set.
        QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(button, &QPushButton::clicked, form, [owner, i] { owner->HotPadCmd_Click(i); });
        QObject::disconnect(owner->ViewSub[size_t(i)], &QAction::triggered, nullptr, nullptr);
        QObject::connect(owner->ViewSub[size_t(i)], &QAction::triggered, form, [owner, i] { owner->ViewSub_Click(i); });
    }

    // Every bar measures its captions with the settings viewer's font, so
    // the bars of all screens look alike.
    QWidget* home = MainScreens[0].Window(false);
    const QFontMetrics metrics((home ? home : form)->font());
    // Positions add up in twips and are rounded only on placing, so rounding errors do not
    // accumulate. With the first button at pixel 10 (150 twips) and a 40-pixel caption, the width
    // is 40 * 15 + 150 = 750 twips, or 50 pixels, and the next button starts at 920 twips, pixel
    // 61.
    qint32 left = qint32(first->x()) * kTwips;
    for (short i = 0; i < ScreenCount; ++i) {
        QPushButton* button = owner->HotPadCmd[size_t(i)];
        // Undoes the hiding of an earlier call that had another current screen.
        owner->ViewSub[size_t(i)]->setVisible(true);
        button->setVisible(true);
        const qint32 width = qint32(metrics.horizontalAdvance(button->text())) * kTwips + 150;
        button->setGeometry(Pixels(left), first->y(), Pixels(width), first->height());
        left += width + 20;
        // The current screen's button stays in the bar but disabled, while its menu entry is
        // hidden.
        button->setEnabled(i != current);
        if (i == current) owner->ViewSub[size_t(i)]->setVisible(false);
    }
}

// Returns false as soon as the template editor stays open. Screens 1 and 2 are unloaded by then,
// but the later ones and the shared data are left alone.
bool ResetOtherScreens() {
    // Pointers rather than copies, so each flag is read when its turn comes and reflects what
    // earlier unloads changed.
    const std::pair<short, bool*> order[] = {{1, &GPOSelectLoaded},       {2, &LinkDiagLoaded},
                                             {6, &ZMainScreenLoaded},     {4, &CheckSynchLoaded},
                                             {3, &ResultantScreenLoaded}, {5, &GrpPolLoaded}};
    for (const auto& [screen, loaded] : order) {
        if (!*loaded) continue;
        MainScreens[size_t(screen)].Unload();
        // The template editor stays loaded when its save prompt was cancelled.
        if (screen == 6 && ZMainScreenLoaded && MainScreens[6].Unload) return false;
    }
    StartupCalls.EmptySupersededADMList();
    // Leaves just the empty element 0.
    OUPathList.assign(1, QString());
    StartupCalls.ResetTemplateModel();
    return true;
}

// Both data sets lie in the same OU, Settings and Connection arrays; the ranges gathered here tell
// the check which part belongs to set k.
void CheckDataIntegrity() {
    // The match is case-sensitive and may be anywhere in the command text.
    const bool debug = MyCommand.contains(QStringLiteral("DEBUG"));
    for (short k = 0; k <= 1; ++k) {
        DataSetRanges r;
        r.FirstGPO = FirstGPO[k];
        r.NumGPO = NumGPO[k];
        r.FirstOU = FirstOU[k];
        r.NumOU = NumOU[k];
        r.FirstSettings = FirstSettings[k];
        r.NumSettings = NumSettings[k];
        r.FirstConnection = FirstConnection[k];
        r.NumConnection = NumConnection[k];
        CheckDataSetIntegrity(r, OU, Settings, Connection, debug);
    }
}

// A call from another file makes the linker keep this one, and with it the registration above.
bool NavigationResetLinked() { return kRegistered; }
