#pragma once
// The GPO list, screen 1 of the analysis edition: every GPO of the base and
// the alternate data set in a list per tab, with a check box per row that
// chooses whether the main settings viewer shows the GPO's settings. From
// it the selected GPOs open in a subset settings viewer, in the Group Policy
// editor or in the GPO properties window, and a list is printed.
//
// The window is loaded once and stays loaded behind the other screens until
// it is closed or a reload unloads it (GPOSelectLoaded); the lists show the
// data sets as they were at its load.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "startup/MainScreenCommands.h"

#include <QMainWindow>

#include <array>
#include <utility>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class GPOSelect : public FormEvents<QMainWindow, GPOSelect>, public MainScreenCommands {
    Q_OBJECT
public:
    explicit GPOSelect(QWidget* parent = nullptr);
    ~GPOSelect() override;

    static constexpr int HelpContext = 200;

    // ---- Controls ----
    QWidget* Client;
    QTabWidget* SSTab1;
    std::vector<QLabel*> CurrentSource;   // 0, 1
    std::vector<QTreeWidget*> ListView1;  // 0, 1
    std::vector<QPushButton*> Selector;   // 1..8 (element 0 unused)
    std::vector<QPushButton*> PrintCmd;   // 0, 1
    QPushButton* ApplyIt;
    QPushButton* ResetCols;
    QFrame* Frame2;

    // ---- Menus ----
    QMenu* FileIt;
    QAction* Endit;
    QMenu* PolBase;
    std::vector<QAction*> PolMenu;  // 0 Details, 1 Edit, 2 Properties
    QMenu* ViewIt;
    QAction* ViewWiz;
    QAction* sepw;
    QMenu* HelpMain;
    QAction* HelpAbout;
    QAction* Helper;

    void Form_Load();
    void FitNavigationBar();
    void Form_Unload();
    void Form_Resize();
    void Form_Activate();

    // ---- What the task wizard calls too ----
    // The check boxes of both lists become the GPOs' shown flags; the main
    // settings viewer shows them and comes to the front.
    void ApplyIt_Click();
    // 1-4 the main list, 5-8 the alternate one: Set All, Clear All, Set
    // Selected, Clear Selected.
    void Selector_Click(short Index);
    // The list of tab Index through the print dialog.
    void PrintCmd_Click(short Index);

    // ---- Handlers ----
    // One list's rows from the GPO model, and the data set's description.
    void FillGpoListView(short k);
    void PolMenu_Click(short Index);
    void ResetCols_Click();
    void Helper_Click();
    void SSTab1_Click(int PreviousTab);
    void ListView1_ColumnClick(short Index, int Column);
    void ListView1_DblClick(short Index);

    std::vector<FormLayoutEntry> LayoutTable;
    std::vector<std::vector<qint32>> DesignWidths{2};

private:
    friend class FormEvents<QMainWindow, GPOSelect>;
    void BuildControls();
    void BuildMenus();
    // The selected rows of a list from top to bottom.
    std::vector<QTreeWidgetItem*> SelectedRows(short k) const;

    bool unloaded_ = false;
    int shownTab_ = 0;
    // The rows' ticks by GPO index, kept as the rows change, and each list's
    // range of GPO indexes: Apply reads these instead of every row's item.
    std::vector<char> ticks_;
    std::array<std::pair<qint32, qint32>, 2> listed_{};
};

// The GPO list of this run (screen 1): created on request, unloaded by a
// reload and by the program's end.
QWidget* GPOSelectWindow(bool create);
void UnloadGPOSelect();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool GPOSelectResetLinked();
inline const bool GPOSelectResetAnchor = GPOSelectResetLinked();
