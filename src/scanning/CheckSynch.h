#pragma once
// The replication check, screen 4 of the analysis edition: one tab per
// configured domain with the grid of its domain controllers against GPOs
// (scanning/SynchGrid.h), which the version check fills. After a check
// every controller is compared with the first one that answered; the window
// hides the GPO columns without errors, explains the cell under the pointer,
// prints the grids, opens the propagation timer, and in a collect run
// writes the first domain's grid to SynchReport.txt, which an archive shows
// again.
//
// The window is loaded once and stays loaded behind the other screens until
// it is closed or a reload unloads it (CheckSynchLoaded).
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "startup/MainScreenCommands.h"

#include <QMainWindow>
#include <QStringList>

#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class CheckSynch : public FormEvents<QMainWindow, CheckSynch>, public MainScreenCommands {
    Q_OBJECT
public:
    explicit CheckSynch(QWidget* parent = nullptr);
    ~CheckSynch() override;

    static constexpr int HelpContext = 400;

    // ---- Controls ----
    QWidget* Client;
    QTabWidget* SSTab1;
    std::vector<QTreeWidget*> ListView1;  // 1..grid count (element 0 unused)
    QLabel *MachLab, *PolLab, *SysVolSet, *ADSet, *PolAge;
    QPushButton* HideNoErrors;
    QFrame* Frame2;

    // ---- Menus ----
    QMenu* FileIt;
    QAction *PrintIt, *Endit;
    QMenu* checkbase;
    std::vector<QAction*> CheckSynchBut;  // 0 Check Selected, 1 Check All
    QAction *sep34, *CheckProp, *ShowErrorList;
    QMenu* ViewIt;
    QAction* SetupCmd;
    QMenu* Helpmain;
    QAction *HelpAbout, *Helper;

    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void Form_Activate();

    // ---- What other windows call ----
    // 0 the selected controllers of the current tab, 1 every controller.
    void CheckSynchBut_Click(short Index);
    // The propagation timer, without waiting.
    void CheckProp_Click();

    // ---- Handlers ----
    void HideNoErrors_Click();
    // pos: in the viewport of grid Index.
    void ListView1_MouseMove(short Index, const QPoint& pos);
    void ListView1_ColumnClick(short Index, int Column);
    void PrintIt_Click();
    void ShowErrorList_Click();
    void Helper_Click();

    // Grid i shown again from its model, and the view's order and selection
    // taken back into the model.
    // Every column at least as wide as its whole title, which is also its header's tooltip.
    static void FitGpoHeaders(QTreeWidget* list, const QStringList& titles);
    void ShowGrid(short i);
    void TakeViewOrder(short i);

    std::vector<FormLayoutEntry> LayoutTable;
    short LastRow = 0;
    short LastColumn = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FormEvents<QMainWindow, CheckSynch>;
    void BuildControls();
    void BuildMenus();
    void AddGridTab(short i, const QString& caption);
    void CollectRun();
    void ShowArchiveGrid();

    bool unloaded_ = false;
};

// The replication check of this run (screen 4): created and loaded on
// request, unloaded by a reload and by the program's end.
QWidget* CheckSynchWindow(bool create);
void UnloadCheckSynch();
// The replication check brought up restored (an archive with a replication report).
void ShowCheckSynch();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool CheckSynchResetLinked();
inline const bool CheckSynchResetAnchor = CheckSynchResetLinked();
