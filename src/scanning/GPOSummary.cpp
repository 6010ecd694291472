/*
 * Lists policy entries with their counts for the workstations in the results window, and hides or
 * deletes workstations by how many of the selected policies they match. LoadSummary passes the
 * listed workstations to BuildSummaryEntries, and LoadListview1 turns SummaryEntries into rows.
 * Each change of selection runs RebuildCounts, which fills the match list that HidePC_Click later
 * reads. Rows carry indexes into SummaryEntries, so they must be rebuilt whenever the entries are.
 * The filling_ flag silences the selection handler while code changes the rows.
 */
#include "scanning/GPOSummary.h"

#include "acquisition/DomainInfo.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"
#include "scanning/GrpPol.h"
#include "scanning/SummaryCounts.h"
#include "scanning/Workstations.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// This slot holds a different number in each place: the SummaryEntries index on a summary row, the
// extension index on a count column's header, and the Workstations index on an item of the results
// list.
const Qt::ItemDataRole kTagRole = Qt::UserRole;
// Entries with this name are left out until ViewLocal is checked. Their status is shown as "Not
// Applic", so the check for unequal counts, which takes only rows with status OK, passes over
// them.
const QString kLocalPolicy = QStringLiteral("Local Group Policy");
const QColor kRed(255, 0, 0);
// Extension and count columns: 900 twips.
constexpr int kCountWidth = 900 / TwipsPerPixel;

QPushButton* MakeButtonGPOSummary(QWidget* parent, const QString& name, short index, const QString& text,
                                  const QRect& at) {
    QPushButton* b = MakeCommandButton(parent, name, text, at);
    // An index of -1, as for Command1, leaves the button outside any control array.
    if (index >= 0) SetControlArrayMember(b, name, index);
    return b;
}

// Extensions are numbered from 1; zero, a negative number or one past the end of ExtDescriptor
// gives an empty name.
QString ExtensionName(short ext) {
    return ext >= 1 && size_t(ext) < ExtDescriptor.size() ? ExtDescriptor[size_t(ext)].Name : QString();
}

QString TypeText(short cls) { return cls != 0 ? QStringLiteral("User") : QStringLiteral("Machine"); }

// Trimming lets padded numbers convert, and a cell holding a single space gives 0, which
// MarkInconsistentRows takes as no count in one-row mode.
qint64 CellNumber(const QTreeWidgetItem* row, int column) { return row->text(column).trimmed().toLongLong(); }

qint32 RowEntry(const QTreeWidgetItem* row) { return row->data(0, kTagRole).toInt(); }
}  // namespace

GPOSummary::GPOSummary(GrpPol* results, QWidget* parent) : QDialog(parent), results_(results) {
    setObjectName(QStringLiteral("GPOSummary"));
    setWindowTitle(QStringLiteral("Summary Sheet"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    MenuBar = new QMenuBar(this);
    RouteMenuMnemonics(MenuBar);
    frame->setMenuBar(MenuBar);
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    // This minimum makes adjustSize open the window at the size the fixed positions below are
    // drawn for. Form_Load lifts it after capturing the layout, so the user can shrink the window
    // later.
    Client->setMinimumSize(760, 470);
    frame->addWidget(Client);

    MachCount = new QLabel(Client);
    MachCount->setObjectName(QStringLiteral("MachCount"));
    MachCount->setGeometry(8, 8, 300, 20);
    OneRow = new QCheckBox(QStringLiteral("One Row Per Policy"), Client);
    OneRow->setObjectName(QStringLiteral("OneRow"));
    OneRow->setGeometry(186, 8, 220, 20);
    OneRow->setChecked(true);
    // The match list and its commands stand left of the summary list, which
    // alone takes the window's growth.
    ListView2 = new QTreeWidget(Client);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    SetUpListView(ListView2);
    ListView2->setHeaderLabels({QStringLiteral("Matches"), QStringLiteral("Count")});
    ListView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView2->setGeometry(8, 34, 170, 250);
    ListView2->setColumnWidth(0, 64);
    ListView2->setColumnWidth(1, 84);
    HidePC.push_back(
        MakeButtonGPOSummary(Client, QStringLiteral("HidePC"), 0, QStringLiteral("Hide"), QRect(8, 292, 82, 26)));
    HidePC.push_back(
        MakeButtonGPOSummary(Client, QStringLiteral("HidePC"), 1, QStringLiteral("Delete"), QRect(96, 292, 82, 26)));
    Command1 = MakeButtonGPOSummary(Client, QStringLiteral("Command1"), -1, QStringLiteral("Reshow All"),
                                    QRect(8, 324, 170, 26));
    ListView1 = new QTreeWidget(Client);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setHeaderLabels({QStringLiteral("Policy Name"), QStringLiteral("Version"), QStringLiteral("Type"),
                                QStringLiteral("Status"), QStringLiteral("Extension"), QStringLiteral("Count")});
    ListView1->setGeometry(186, 34, 566, 428);
    ListView1->setColumnWidth(0, 220);
    ListView1->setColumnWidth(1, 56);
    ListView1->setColumnWidth(2, 64);
    ListView1->setColumnWidth(3, 100);

    FileMenu = MenuBar->addMenu(QStringLiteral("&File"));
    PrintMen = FileMenu->addAction(QStringLiteral("&Print"));
    CloseMen = FileMenu->addAction(QStringLiteral("&Close"));
    ViewMenu = MenuBar->addMenu(QStringLiteral("&View"));
    // The order matters: the position in ViewOpt is the Index of ViewOpt_Click and the view number
    // in LoadListview1. A doubled ampersand shows as one, and a single one marks the shortcut
    // letter.
    for (const QString& text :
         {QStringLiteral("&Machine && User"), QStringLiteral("M&achine"), QStringLiteral("&User")}) {
        QAction* a = ViewMenu->addAction(text);
        a->setCheckable(true);
        ViewOpt.push_back(a);
    }
    ViewOpt[0]->setChecked(true);
    ViewMenu->addSeparator();
    ViewLocal = ViewMenu->addAction(QStringLiteral("Include Local Policies"));
    ViewLocal->setCheckable(true);
    HelpMen = MenuBar->addAction(QStringLiteral("&Help"));

    connect(PrintMen, &QAction::triggered, this, &GPOSummary::PrintMen_Click);
    connect(CloseMen, &QAction::triggered, this, &GPOSummary::CloseMen_Click);
    for (int i = 0; i < int(ViewOpt.size()); ++i)
        connect(ViewOpt[size_t(i)], &QAction::triggered, this, [this, i] { ViewOpt_Click(i); });
    connect(ViewLocal, &QAction::triggered, this, &GPOSummary::ViewLocal_Click);
    connect(HelpMen, &QAction::triggered, this, &GPOSummary::HelpMen_Click);
    connect(OneRow, &QCheckBox::clicked, this, &GPOSummary::OneRow_Click);
    // Header sections count from 0 and the click handler's columns from 1, so the first header
    // arrives as column 1.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView1_ColumnClick(section + 1); });
    // The match list follows every change of the selection, from the mouse
    // or the keyboard, so Hide and Delete never read stale lines.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        // While code fills or reselects rows, each step would recount everything on a half-built
        // list. The code that sets filling_ calls RebuildCounts itself when the rows are complete.
        if (!filling_) RebuildCounts();
    });
    for (int i = 0; i < 2; ++i) connect(HidePC[size_t(i)], &QPushButton::clicked, this, [this, i] { HidePC_Click(i); });
    connect(Command1, &QPushButton::clicked, this, &GPOSummary::Command1_Click);

    adjustSize();
    Client->installEventFilter(this);
    Form_Load();
}

// Loads the sheet for the first time. The layout is captured at design size, before the minimum
// size is dropped and a stored position is applied, because Form_Resize scales ListView1 from that
// captured state.
void GPOSummary::Form_Load() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100));
    CaptureFormLayout(Client, LayoutTable);
    Client->setMinimumSize(0, 0);
    RestoreFormPosition(this, QString());
    // While this is set, LoadListview1 reports policies with unequal counts in a message; later
    // reloads just colour the rows.
    Initialising = true;
    LoadSummary();
    Initialising = false;
    QApplication::restoreOverrideCursor();
    SetListViewSort(ListView1, 1, 0);
}

bool GPOSummary::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client && event->type() == QEvent::Resize) Form_Resize();
    return QDialog::eventFilter(watched, event);
}

void GPOSummary::Form_Resize() { ResizeFormControls(Client, LayoutTable); }

// The Close command, Escape and the window's close button all lead to done, so the position is
// stored however the sheet is closed, and unloaded_ limits that to once.
void GPOSummary::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

void GPOSummary::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    SaveFormPosition(this, QString());
}

void GPOSummary::CloseMen_Click() { accept(); }
void GPOSummary::HelpMen_Click() { ShowHelp(HelpContext, false); }

// ---- Building and filling ----

void GPOSummary::LoadSummary() {
    // Clearing the list can change the selection, and a recount at this point would work on rows
    // that are about to go. They are removed before BuildSummaryEntries runs, since their stored
    // indexes belong to the old entries.
    filling_ = true;
    ListView1->clear();
    filling_ = false;
    std::vector<qint32> rows;
    // Only workstations now in the results list are counted, so hidden ones drop out of the
    // summary. Without a results window the list is taken as empty.
    QListWidget* listed = results_ ? results_->List1[0] : nullptr;
    const int n = listed ? listed->count() : 0;
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) rows.push_back(listed->item(r)->data(kTagRole).toInt());
    const qint32 users = BuildSummaryEntries(rows);
    MachCount->setText(Str(qint64(n)) + QStringLiteral(" Machines, ") + Str(qint64(users)) + QStringLiteral(" Users"));
    // Called directly to set up the columns for the current mode and fill the list, not just in
    // answer to a click.
    OneRow_Click();
}

// Switches between one row per policy and one row per entry. The per-entry layout has six fixed
// columns, whose last two may still carry extension names and tags from the other layout, so their
// headers are reset here. The one-row layout gets its columns in LoadListview1, as extensions turn
// up.
void GPOSummary::OneRow_Click() {
    if (!OneRow->isChecked()) {
        ListView1->setColumnCount(6);
        QTreeWidgetItem* header = ListView1->headerItem();
        header->setText(4, QStringLiteral("Extension"));
        header->setTextAlignment(4, Qt::AlignLeft | Qt::AlignVCenter);
        header->setData(4, kTagRole, QVariant());
        header->setText(5, QStringLiteral("Count"));
        header->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
        header->setData(5, kTagRole, QVariant());
        ListView1->setColumnWidth(4, 160);
        ListView1->setColumnWidth(5, kCountWidth);
    }
    LoadListview1();
}

// Fills the four columns that both layouts share and tags the row with its entry number k; the
// caller adds the counts. In one-row mode, k is the first entry found for the policy, and the
// status shown is that entry's.
QTreeWidgetItem* GPOSummary::AddAnItem(qint32 k) {
    const SummaryEntry& e = SummaryEntries[size_t(k)];
    auto* item = new QTreeWidgetItem;
    item->setData(0, kTagRole, k);
    item->setText(0, DomainPrefix(e.Domain) + e.GPOName);
    item->setText(1, PaddedNumber(e.Version));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, TypeText(e.Class));
    item->setText(3, e.GPOName == kLocalPolicy ? QStringLiteral("Not Applic") : e.Status);
    ListView1->addTopLevelItem(item);
    return item;
}

// Rebuilds the rows from SummaryEntries under the current view settings. Without OneRow each entry
// becomes a row; with it, entries that share a key go into one row, with a count column for each
// extension.
void GPOSummary::LoadListview1() {
    filling_ = true;
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    const bool oneRow = OneRow->isChecked();
    // Drops the extension columns of the last fill; columnFor starts empty and adds them again
    // from column 4.
    if (oneRow) ListView1->setColumnCount(4);
    // One row per GPO (domain and folder id), side and version: its text
    // alone would merge two GPOs that share a display name.
    QHash<QString, QTreeWidgetItem*> rowFor;
    QHash<short, int> columnFor;
    // View 1 keeps machine entries, with Class 0, view 2 keeps user entries, with Class 1, and
    // view 0 keeps both.
    const int view = ViewOpt[0]->isChecked() ? 0 : ViewOpt[1]->isChecked() ? 1 : ViewOpt[2]->isChecked() ? 2 : -1;
    for (size_t k = 1; k < SummaryEntries.size(); ++k) {
        const SummaryEntry& e = SummaryEntries[k];
        if (view < 0 || (view == 1 && e.Class != 0) || (view == 2 && e.Class != 1)) continue;
        if (e.GPOName == kLocalPolicy && !ViewLocal->isChecked()) continue;
        if (!oneRow) {
            QTreeWidgetItem* item = AddAnItem(qint32(k));
            item->setText(4, ExtensionName(e.ExtIndex));
            item->setText(5, PaddedNumber(e.Count));
            item->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
            continue;
        }
        const QString text = DomainPrefix(e.Domain) + e.GPOName;
        const QString key = text + QLatin1Char('\t') + QString::number(e.Version) + QLatin1Char('\t') +
                            TypeText(e.Class) + QLatin1Char('\t') + e.Domain.toUpper() + QLatin1Char('\t') +
                            e.GPOId.toUpper();
        QTreeWidgetItem* item = rowFor.value(key);
        if (!item) {
            item = AddAnItem(qint32(k));
            // Extension columns found so far start as blank cells, which read as 0 until an entry
            // supplies a count.
            for (int c = 4; c < ListView1->columnCount(); ++c) item->setText(c, QStringLiteral(" "));
            rowFor.insert(key, item);
        }
        // Columns are given out in the order in which extensions first appear. If the first
        // entries have extensions 7, 3 and 7, extension 7 gets column 4, extension 3 gets column
        // 5, and the third entry goes back to column 4.
        int column = columnFor.value(e.ExtIndex, -1);
        if (column < 0) {
            column = ListView1->columnCount();
            ListView1->setColumnCount(column + 1);
            QTreeWidgetItem* header = ListView1->headerItem();
            header->setText(column, ExtensionName(e.ExtIndex));
            header->setData(column, kTagRole, e.ExtIndex);
            header->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
            ListView1->setColumnWidth(column, kCountWidth);
            columnFor.insert(e.ExtIndex, column);
        }
        item->setText(column, PaddedNumber(e.Count));
        item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Selects a first row so that the match list has a policy to count. The handler is silent
    // here, so RebuildCounts is called below.
    if (ListView1->topLevelItemCount() > 0) ListView1->topLevelItem(0)->setSelected(true);
    ListView1->setUpdatesEnabled(true);
    filling_ = false;
    RebuildCounts();
    QStringList named;
    MarkInconsistentRows(named);
    if (Initialising && !named.isEmpty()) {
        QString text = QStringLiteral("The following Policies have different counts for different Extensions:-");
        for (const QString& row : named) text += Cr + row;
        MsgBox(text, vbOKOnly);
    }
}

// Turns rows red where the counts of a policy disagree, looking only at rows with status OK. With
// one row per policy it compares the cells of a row and adds the policy's name to named; otherwise
// it compares the count column across rows.
void GPOSummary::MarkInconsistentRows(QStringList& named) {
    const int rows = ListView1->topLevelItemCount();
    const int columns = ListView1->columnCount();
    std::vector<QTreeWidgetItem*> red;
    if (OneRow->isChecked()) {
        for (int r = 0; r < rows; ++r) {
            QTreeWidgetItem* row = ListView1->topLevelItem(r);
            if (row->text(3).toUpper() != QLatin1String("OK")) continue;
            qint64 reference = 0;
            for (int c = 4; c < columns; ++c) {
                const qint64 v = CellNumber(row, c);
                // A zero means that the extension has no count here and is no disagreement. Cells
                // of 12, blank and 12 pass, while 12, blank and 11 turn the row red.
                if (v == 0) continue;
                if (reference == 0) {
                    reference = v;
                } else if (v != reference) {
                    red.push_back(row);
                    named << row->text(0);
                    break;
                }
            }
        }
    } else {
        // Rows are compared only with the rows of the same name and type:
        // a group is inconsistent when its counts are not all equal.
        struct Range {
            qint64 low, high;
        };
        // The first pass finds the lowest and highest count of each group and the second marks the
        // rows, since a group's range is not known until all its rows are read. Counts of 5, 5 and
        // 4 give a range of 4 to 5, so all three rows turn red. A zero takes part here like any
        // other count.
        QHash<QString, Range> groups;
        auto identity = [](const QTreeWidgetItem* row) { return row->text(0) + QLatin1Char('\t') + row->text(2); };
        for (int r = 0; r < rows; ++r) {
            const QTreeWidgetItem* row = ListView1->topLevelItem(r);
            if (row->text(3).toUpper() != QLatin1String("OK")) continue;
            const qint64 v = CellNumber(row, 5);
            auto it = groups.find(identity(row));
            if (it == groups.end()) {
                groups.insert(identity(row), Range{v, v});
            } else {
                it->low = std::min(it->low, v);
                it->high = std::max(it->high, v);
            }
        }
        for (int r = 0; r < rows; ++r) {
            QTreeWidgetItem* row = ListView1->topLevelItem(r);
            if (row->text(3).toUpper() != QLatin1String("OK")) continue;
            const Range range = groups.value(identity(row));
            if (range.low != range.high) red.push_back(row);
        }
    }
    for (QTreeWidgetItem* row : red)
        for (int c = 0; c < columns; ++c) row->setForeground(c, kRed);
}

// Gives a text by which HidePC_Click finds a row again after a reload, when the old items and
// entry numbers are gone. With one row per policy the status is left out, so a row is still found
// if its status has changed.
QString GPOSummary::ExtractLine(const QTreeWidgetItem* row) const {
    QString line = row->text(0) + QLatin1Char('\t') + row->text(1) + QLatin1Char('\t') + row->text(2);
    if (!OneRow->isChecked()) line += QLatin1Char('\t') + row->text(3);
    return line;
}

// Clearing all three first makes them act as one choice, and clicking the checked one leaves it
// checked. setChecked does not emit triggered, so this handler does not call itself.
void GPOSummary::ViewOpt_Click(int Index) {
    for (QAction* a : ViewOpt) a->setChecked(false);
    ViewOpt[size_t(Index)]->setChecked(true);
    LoadListview1();
}

void GPOSummary::ViewLocal_Click() { LoadListview1(); }

void GPOSummary::ListView1_ColumnClick(int column) { SortListViewByColumn(ListView1, column, 0); }

void GPOSummary::PrintMen_Click() {
    // Must come before the print dialog, which is given just a title and a flag and no list.
    CaptureListView(ListView1, false);
    ShowPrintDialog(QStringLiteral("Result Summary"), false);
}

// ---- Match counts, hiding and deleting ----

std::vector<qint32> GPOSummary::SelectedEntries() const {
    // Collects the entry numbers of the selected rows in the order the list shows them.
    std::vector<qint32> entries;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (row->isSelected()) entries.push_back(RowEntry(row));
    }
    return entries;
}

short GPOSummary::GetNextMatchCount() { return ::GetNextMatchCount(CurrentMatchRow); }

// Recounts the matches for the selected rows and rewrites the match list. Line i has to stand at
// position i, because MatchLineSelected uses the match number as the row position.
void GPOSummary::RebuildCounts() {
    const qint32 listed = results_ ? qint32(results_->List1[0]->count()) : 0;
    CountMatches(SelectedEntries(), listed);
    ListView2->clear();
    // Groups the digits in the same way whatever the system's language: 12345 appears as 12,345.
    const QLocale grouping(QLocale::English, QLocale::UnitedStates);
    QList<QTreeWidgetItem*> lines;
    for (size_t i = 0; i < MatchCounts.size(); ++i) {
        auto* line = new QTreeWidgetItem(QStringList{QString::number(i), grouping.toString(MatchCounts[i].Count)});
        line->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        lines.append(line);
    }
    ListView2->addTopLevelItems(lines);
}

bool GPOSummary::MatchLineSelected(int match) const {
    // A match number without a line counts as not selected.
    return match < ListView2->topLevelItemCount() && ListView2->topLevelItem(match)->isSelected();
}

// Hides (Index 0) or deletes (Index 1) the workstations whose match number is selected in the
// match list. GetNextMatchCount returns a match number and leaves the workstation's row, counted
// from 1, in CurrentMatchRow; 0 ends the walk. Hiding removes items as it goes, while deleting
// collects positions and passes them to the results window at the end.
void GPOSummary::HidePC_Click(int Index) {
    const bool deleting = Index == 1;
    if (deleting &&
        MsgBox(QStringLiteral("This will delete the Scan results for workstations matching your selection. Are you "
                              "sure you do not want to hide them?"),
               vbYesNo) != vbYes)
        return;
    if (!results_) return;
    QStringList saved;
    std::vector<qint32> entries;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (!row->isSelected()) continue;
        // The selection is noted before anything changes: the entry numbers for matching, the
        // texts for selecting the same policies after the reload.
        entries.push_back(RowEntry(row));
        saved << ExtractLine(row);
    }
    StartMatchCounts(entries);
    QListWidget* listed = results_->List1[0];
    const bool noneChosen = MatchLineSelected(0);
    // Starts one past the last row, so that the first gap reaches the end of the list. With 10
    // rows and matches at 7 and 3, the gaps are 10 to 8, 6 to 4 and, once the walk has ended with
    // row 0, 2 to 1. The walk has to run from the bottom up, so that removing an item does not
    // shift rows still to come.
    qint32 previous = qint32(listed->count()) + 1;
    std::vector<int> toDelete;
    bool changed = false;
    // Keeps the results window from reacting to each removal or selection; the old state is put
    // back before DeleteBut_Click runs.
    const bool wasBlocked = listed->blockSignals(true);
    for (;;) {
        CurrentMatchRow = 0;
        const short k = GetNextMatchCount();
        if (noneChosen) {
            for (qint32 r = previous - 1; r > CurrentMatchRow; --r) {
                if (deleting)
                    toDelete.push_back(r - 1);
                else
                    delete listed->takeItem(r - 1);
                changed = true;
            }
            previous = CurrentMatchRow;
        }
        // Stands after the gap step on purpose, as the rows above the topmost match are handled in
        // this last round.
        if (k == 0) break;
        if (MatchLineSelected(k)) {
            if (deleting) {
                toDelete.push_back(CurrentMatchRow - 1);
            } else {
                QListWidgetItem* item = listed->item(CurrentMatchRow - 1);
                // The workstation number has to be read before the item is deleted. A missing item
                // gives 0, which the range check below turns away.
                const qint32 w = item ? item->data(kTagRole).toInt() : 0;
                if (w >= 1 && size_t(w) < Workstations.size()) Workstations[size_t(w)].Hidden = true;
                delete listed->takeItem(CurrentMatchRow - 1);
            }
            changed = true;
        }
    }
    // The rows to delete are handed over as the selection of the results list, so any earlier
    // selection is cleared first. Nothing has been removed in this mode, so the collected
    // positions still fit.
    if (!toDelete.empty()) {
        listed->clearSelection();
        for (const int r : toDelete)
            if (QListWidgetItem* item = listed->item(r)) item->setSelected(true);
    }
    listed->blockSignals(wasBlocked);
    if (!toDelete.empty()) results_->DeleteBut_Click();
    // If no workstation was affected, the sheet keeps its rows and selection.
    if (!changed) return;
    // The list of workstations is now different, so the entries and counts are built afresh.
    LoadSummary();
    const QSet<QString> identities(saved.begin(), saved.end());
    filling_ = true;
    bool first = true;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (!identities.contains(ExtractLine(row))) continue;
        if (first) {
            // The reload has selected row 0. That is undone once, when the first earlier row turns
            // up; if row 0 is itself that row, the line below selects it again. If none is found,
            // row 0 stays selected.
            ListView1->topLevelItem(0)->setSelected(false);
            first = false;
        }
        row->setSelected(true);
    }
    filling_ = false;
    // The handler was silent during the reselection, so the match list is brought up to date once
    // here.
    if (!first) RebuildCounts();
}

void GPOSummary::Command1_Click() {
    if (!results_) return;
    // The results window must restore its list first, because LoadSummary counts the workstations
    // it finds there.
    results_->Reshowall_Click();
    LoadSummary();
}

// Opens the sheet over the results window and returns when it is closed. With no such window the
// cast gives null and nothing opens. The window serves both as the sheet's data source and as its
// parent.
void ShowGPOSummary() {
    auto* results = qobject_cast<GrpPol*>(GrpPolWindow(false));
    if (!results) return;
    GPOSummary sheet(results, results);
    ShowModal(&sheet);
}
