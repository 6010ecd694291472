#pragma once
// The summary sheet ("Summary Sheet"): for the workstations of the results
// list, how many applied each GPO, side, version and extension, and whether
// that version is the directory's. One row per policy or one per extension,
// filtered by side and by local policy; totals that disagree across
// extensions are red. Selecting rows counts how many workstations have 0,
// 1, 2 ... of them, and those workstations can be hidden from the results
// or have their results deleted.
#include "foundation/WindowsMngmt.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <vector>

class GrpPol;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class GPOSummary : public QDialog {
    Q_OBJECT
public:
    // results: the workstation results window whose lists are summed up.
    explicit GPOSummary(GrpPol* results, QWidget* parent = nullptr);

    static constexpr int HelpContext = 530;

    // ---- Controls ----
    QMenuBar* MenuBar;
    QWidget* Client;
    QTreeWidget* ListView1;  // the summary list; each row's tag is its SummaryEntries index
    QTreeWidget* ListView2;  // the match counts
    QLabel* MachCount;
    QCheckBox* OneRow;
    std::vector<QPushButton*> HidePC;  // 0 "Hide", 1 "Delete"
    QPushButton* Command1;             // "Reshow All"
    QMenu* FileMenu;
    QAction* PrintMen;
    QAction* CloseMen;
    QMenu* ViewMenu;
    std::vector<QAction*> ViewOpt;  // 0 machine and user, 1 machine, 2 user
    QAction* ViewLocal;
    QAction* HelpMen;

    // ---- Form variables ----
    bool Initialising = false;
    qint32 CurrentMatchRow = 0;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void LoadSummary();
    void LoadListview1();
    QTreeWidgetItem* AddAnItem(qint32 k);
    QString ExtractLine(const QTreeWidgetItem* row) const;
    void OneRow_Click();
    void ViewOpt_Click(int Index);
    void ViewLocal_Click();
    void PrintMen_Click();
    void CloseMen_Click();
    void HelpMen_Click();
    void ListView1_ColumnClick(int column);
    void RebuildCounts();
    short GetNextMatchCount();
    void HidePC_Click(int Index);
    void Command1_Click();

    std::vector<FormLayoutEntry> LayoutTable;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // The SummaryEntries indexes of the selected rows, in row order.
    std::vector<qint32> SelectedEntries() const;
    void MarkInconsistentRows(QStringList& named);
    bool MatchLineSelected(int match) const;

    GrpPol* results_;
    bool filling_ = false;
    bool unloaded_ = false;
};

// The sheet over the open results window, modal.
void ShowGPOSummary();
