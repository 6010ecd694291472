#pragma once
// The workstation results, screen 5 of the analysis edition ("Group Policies
// Applied"): every known workstation of the configured domains in two
// lists, the scanned ones and those without results, and for the chosen
// scanned one the GPOs it really applied, red with "**" where the version is
// old or the GPO unknown to data set 0. From here workstations are scanned,
// printed, summarised, deleted from the results files and added from the
// directory, and the include and exclude rules are edited.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Wiring.h"
#include "startup/Navigation.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;

// Windows of other screens that this one opens, built above this library;
// app/ installs each.
struct GrpPolHooks {
    // The log viewer on one machine's policy log, modal, rule editing hidden.
    Hook<void(const QString& machine, const QString& logFile)> ShowLogViewer{
        QStringLiteral("GrpPolCalls.ShowLogViewer"), QStringLiteral("the log viewer")};
    // The calculated against the applied GPOs of CurrentPCIndex, modal.
    Hook<void()> ShowResultantPolicies{QStringLiteral("GrpPolCalls.ShowResultantPolicies"),
                                       QStringLiteral("the resultant policies of a workstation")};
    // The main settings viewer: the program's shutdown, the full reload of
    // the current policies after the domain list changed, and whether it
    // shows the sample data (no domain).
    Hook<void()> CloseMainViewer{QStringLiteral("GrpPolCalls.CloseMainViewer"), QStringLiteral("the settings viewer")};
    Hook<void()> LoadFullCurrent{QStringLiteral("GrpPolCalls.LoadFullCurrent"), QStringLiteral("the settings viewer")};
    Hook<bool()> SampleDataShown{QStringLiteral("GrpPolCalls.SampleDataShown"), QStringLiteral("the settings viewer"),
                                 EntryKind::Optional};
};
inline GrpPolHooks GrpPolCalls;

class GrpPol : public FormEvents<QMainWindow, GrpPol>, public NavigationBarOwner {
    Q_OBJECT
public:
    explicit GrpPol(QWidget* parent = nullptr);
    ~GrpPol() override;

    static constexpr int HelpContext = 500;

    // ---- Controls ----
    QWidget* Client;
    std::vector<QListWidget*> List1;  // 0 scanned, 1 without results
    std::vector<QLabel*> Label2;      // their counts
    std::vector<QPushButton*> Scan;
    QTreeWidget* ListView1;
    QLabel* ScanDate;
    QLabel* OS;
    QLabel* UserCap;
    QLabel* Loopback;
    QLabel* Errors;
    QLabel* SaveStatus;
    QPushButton* Command1;
    QPushButton* SummaryButton;
    std::vector<QPushButton*> ActivateLogging;
    QPushButton* FixIt;
    QPushButton* DeleteBut;
    QFrame* Frame1;
    QFrame* Frame2;

    // ---- Menus ----
    QMenu* FileMenu;
    QAction* ViewExcl;
    QAction* SetWorking;
    QAction* loadAll;
    QAction* LoadRecent;
    QAction* PrintAll;
    QAction* PrintSel;
    QAction* CloseIt;
    QAction* ResetCols;
    QMenu* ViewMenu;
    QAction* ViewWizard;
    QAction* ViewDetail;
    QAction* RemOffline;
    QAction* remMatched;
    QAction* Reshowall;
    QAction* SetupCmd;
    QMenu* HelpMenu;
    QAction* HelpAbout;
    QAction* Helper;

    // ---- Public variables ----
    qint32 CurrentPCIndex = 0;
    short ScanIndex = 0;
    short ScanWhat = 0;
    bool MustSaveFlg = false;

    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void Form_Activate();

    void RefreshScreen();
    void UpdateCount();
    void List1_Click(short Index);
    void remMatched_Click();
    void RemOffline_Click();
    void Reshowall_Click();
    void Scan_Click(short Index);
    // Makes the list of online workstations again and marks each row's
    // workstation by it.
    void RefreshOnlineList();
    void SummaryButton_Click();
    void DoPrint(bool All);
    void SetWorking_Click();
    void ViewExcl_Click();
    void Command1_Click();
    void ActivateLogging_Click(short Index);
    void FixIt_Click();
    void DeleteBut_Click();
    void ResetCols_Click();
    void LoadPCsInAD(bool all);
    void ViewDetail_Click();
    void CloseIt_Click();
    void ViewWizard_Click();
    void HelpAbout_Click();
    void SetupCmd_Click();
    void Helper_Click();

    std::vector<FormLayoutEntry> LayoutTable;
    std::vector<qint32> DesignWidths;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class FormEvents<QMainWindow, GrpPol>;
    class Progress;
    void BuildControls();
    void BuildMenus();
    void Hourglass(bool on);
    // Runs a command the user gave, unless a long operation is under way.
    void Command(const std::function<void()>& run);
    // The topmost selected row of a list; nullptr when none.
    qint32 FirstSelected(short list) const;
    // The texts of the selected rows of a list whose workstations are offline;
    // selected gets the number of selected rows.
    QStringList SelectedOffline(short list, int* selected) const;
    // Before a scan of list Index: names the selected workstations that are
    // offline and offers to refresh the online list; false when nothing
    // selected is left to scan.
    bool OfferOnlineRefresh(short Index);

    bool unloaded_ = false;
    bool loading_ = false;
    int busy_ = 0;
    Progress* progress_ = nullptr;
};

// The workstation results of this run (screen 5): created on request,
// unloaded by a reload and by the program's end.
QWidget* GrpPolWindow(bool create);
void UnloadGrpPol();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool GrpPolResetLinked();
inline const bool GrpPolResetAnchor = GrpPolResetLinked();
