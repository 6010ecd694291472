/*
 * Works out which policies apply to a computer and a user and shows them in two lists, one per
 * data set, or sets the calculated policies beside those a workstation reported when RPSShowActual
 * is on. Form_Load runs ComputeResultantList first, which fills the shared RPSGPOs and
 * RPSOrderIndex, then offers the extensions found there; DoDisplay rebuilds both lists from them
 * whenever the extension or the hide option changes. Rows hold no policy themselves, only a tag
 * with an index into RPSGPOs or ScannedGPOs, which the click handlers turn back into a GPO number.
 * Properties, policy and details windows are opened through ResultantWindowCalls.
 */
#include "rsop/RPSGPOsUsed.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "rsop/RPS_GroupMembership.h"
#include "rsop/VarnekBas.h"
#include "rsop/WhatIfSelection.h"
#include "rsop/WmiFilterSimulation.h"
#include "rsop/ZZResPolSettings.h"
#include "runstate/ExtensionTable.h"
#include "scanning/GrpPol.h"
#include "scanning/Workstations.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int TagRole = Qt::UserRole;
const QColor kRed(255, 0, 0);

// The number a tag starts with (after blanks); -1 when it starts with none.
qint64 TagNumber(const QString& tag) {
    // Row tags look like " 12" for a calculated row and " 12P" for a reported one: the blank is
    // skipped, and reading stops at the P, so both give 12.
    qsizetype i = 0;
    while (i < tag.size() && tag.at(i) == QLatin1Char(' ')) ++i;
    if (i >= tag.size() || !tag.at(i).isDigit()) return -1;
    qint64 n = 0;
    for (; i < tag.size() && tag.at(i).isDigit(); ++i) {
        n = n * 10 + tag.at(i).digitValue();
        // Checked after each digit, so n cannot overflow however long the tag is. The callers
        // accept only numbers from 1 up, so -1 finds no entry.
        if (n > 0x7FFFFFFF) return -1;
    }
    return n;
}

// Slot 0 and numbers past the table give an empty name, so CheckType 0 (all extensions) has none.
QString ExtensionName(short e) {
    return e > 0 && size_t(e) < ExtDescriptor.size() ? ExtDescriptor[size_t(e)].Name : QString();
}

// Slot 0 stands for no GPO. The pointer leads into the GPOs vector itself, so it must not be kept
// across a change of that vector's size.
const GPOEntry* GpoAt(qint32 g) { return g >= 1 && size_t(g) < GPOs.size() ? &GPOs[size_t(g)] : nullptr; }

// The GPO's count of setting rows for a side and extension (0: all of them)
// and whether it names that extension there.
std::pair<qint32, bool> SettingCount(const GPOEntry& gpo, qint32 side, short ext) {
    if (side < 0 || side > 1) return {0, false};
    // The total over all extensions counts as present even when it is 0, so the caller shows "0"
    // and not a "No Settings" text.
    if (ext == 0) return {SideSettingCount(gpo, side, 1), true};
    const auto& cells = gpo.ExtSettings[size_t(side)];
    if (ext < 0 || size_t(ext) >= cells.size()) return {0, false};
    // Either sign is enough: an extension that is listed without rows gives {0, true}, and one
    // with rows but not listed is present as well.
    return {cells[size_t(ext)].Count, cells[size_t(ext)].Listed || cells[size_t(ext)].Count > 0};
}

// First link of the chain of GPOs the workstation reported for a class and extension, as an index
// into ScannedGPOs; 0 means there is no chain. DoDisplay follows it through NextApplied.
qint32 ActualHead(qint32 cls, short ext) {
    if (cls < 0 || size_t(cls) >= ActualGPOHeads.size()) return 0;
    const auto& row = ActualGPOHeads[size_t(cls)];
    return ext >= 0 && size_t(ext) < row.size() ? row[size_t(ext)] : 0;
}

// The workstation currently chosen in the GrpPol window, as an index into Workstations. With no
// such window the cast gives null, and then, as for an index out of range, the result is 0.
qint32 ShownWorkstation() {
    auto* grpPol = qobject_cast<GrpPol*>(GrpPolWindow(false));
    const qint32 i = grpPol ? grpPol->CurrentPCIndex : 0;
    return i >= 1 && size_t(i) < Workstations.size() ? i : 0;
}
}  // namespace

// Pads the number to three places, so that text order agrees with number order within a side up to
// 999: 7 gives "Mach  7" and 12 gives "Mach 12". Without the padding "12" would sort before "7".
void FormatOrder(short cls, qint32 number, QString& result) {
    result = (cls == 0 ? QStringLiteral("Mach") : QStringLiteral("User")) +
             (QStringLiteral("   ") + QLatin1Char(' ') + QString::number(number)).right(3);
}

// The controls are created without a parent; adding them to the layouts below gives them to the
// dialog, which then deletes them. Form_Load comes last because it fills the lists and labels
// built here.
RPSGPOsUsed::RPSGPOsUsed(QWidget* parent)
    : QDialog(parent),
      Label3(new QLabel(QStringLiteral("Extension"))),
      ExtensionUsed(new QComboBox),
      ExcludeUnused(new QCheckBox(QStringLiteral("Hide Unused Policies"))),
      ViewPol(new QPushButton(QStringLiteral("View Policy"))),
      ViewGroups(new QPushButton(QStringLiteral("View Group Membership"))),
      PolDetails(new QPushButton(QStringLiteral("View Details"))),
      CloseIt(new QPushButton(QStringLiteral("Close"))),
      Helper(new QPushButton(QStringLiteral("Help"))) {
    setObjectName(QStringLiteral("RPSGPOsUsed"));
    setWindowTitle(QStringLiteral("Policies Applied to Machine and User"));
    auto* layout = new QVBoxLayout(this);
    for (int d = 0; d <= 1; ++d) {
        QGridLayout* grid = nullptr;
        QGroupBox* frame = NewSubjectFrame(d, grid, ComputerName, UserName, ComputerOU, UserOU);
        auto* list = new QTreeWidget(frame);
        list->setObjectName(QStringLiteral("LinkedTo"));
        SetUpListView(list);
        // The free width goes to the policies' names.
        UseFreeWidthIn(list, 0);
        // DoDisplay builds its row texts in this column order, and the widths below follow it too,
        // so a column that is moved or added has to change in all three places.
        list->setHeaderLabels({QStringLiteral("Policy Name"), QStringLiteral("Version"), QStringLiteral("Type"),
                               QStringLiteral("Status"), QStringLiteral("Order"), QStringLiteral("OU Link Used"),
                               QStringLiteral("Entries"), QStringLiteral("LoopBack")});
        static const int widths[] = {200, 60, 45, 110, 60, 200, 110, 70};
        for (int c = 0; c < 8; ++c) list->setColumnWidth(c, widths[c]);
        grid->addWidget(list, 2, 0, 1, 4);
        grid->setRowStretch(2, 1);
        LinkedTo.push_back(list);
        // Frame1[0] and Frame1[1] must be the frames of the two lists, since titles and visibility
        // are set by list index; the button frame joins afterwards as the third.
        Frame1.push_back(frame);
        layout->addWidget(frame, 1);
    }
    auto* bottom = new QGroupBox;
    bottom->setObjectName(QStringLiteral("Frame1"));
    auto* row = new QHBoxLayout(bottom);
    row->addWidget(Label3);
    row->addWidget(ExtensionUsed);
    row->addWidget(ExcludeUnused);
    row->addStretch(1);
    for (QPushButton* b : {ViewPol, ViewGroups, PolDetails, CloseIt, Helper}) row->addWidget(b);
    Frame1.push_back(bottom);
    layout->addWidget(bottom);
    ExtensionUsed->setObjectName(QStringLiteral("ExtensionUsed"));
    ExtensionUsed->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ExcludeUnused->setObjectName(QStringLiteral("ExcludeUnused"));
    ViewPol->setObjectName(QStringLiteral("ViewPol"));
    ViewGroups->setObjectName(QStringLiteral("ViewGroups"));
    PolDetails->setObjectName(QStringLiteral("PolDetails"));
    CloseIt->setObjectName(QStringLiteral("CloseIt"));
    Helper->setObjectName(QStringLiteral("Helper"));
    resize(900, 600);

    for (int d = 0; d <= 1; ++d) {
        QTreeWidget* list = LinkedTo[size_t(d)];
        // Mouse events of an item view arrive at its viewport, so a filter on the list itself
        // would not see the presses.
        list->viewport()->installEventFilter(this);
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, d, list](QTreeWidgetItem* item) {
            // The selection is set directly here, so that ViewPol_Click works on the
            // double-clicked row and its list.
            SelectedList = d;
            SelectedItem = item;
            ViewPol->setEnabled(true);
            ViewPol_Click();
        });
        connect(list->header(), &QHeaderView::sectionClicked, this,
                [list](int section) { SortListViewByColumn(list, section + 1, 0); });
        // The keyboard moves the selection as a click does, without a press.
        connect(list, &QTreeWidget::currentItemChanged, this, [this, d](QTreeWidgetItem* item) {
            // LinkedTo_ItemClick stores SelectedItem before it makes the row current, so the
            // signal it raises itself stops at this test and does not call it again. A null item
            // comes when the list loses its current row.
            if (item && item != SelectedItem) LinkedTo_ItemClick(d, item, false);
        });
    }
    connect(ExtensionUsed, &QComboBox::currentIndexChanged, this, [this] {
        // Filling the combo box in Form_Load already changes its index; until loaded_ is set that
        // must not start a display.
        if (loaded_) ExtensionUsed_Click();
    });
    connect(ExcludeUnused, &QCheckBox::toggled, this, [this] {
        if (loaded_) DoDisplay();
    });
    connect(ViewPol, &QPushButton::clicked, this, &RPSGPOsUsed::ViewPol_Click);
    connect(ViewGroups, &QPushButton::clicked, this, &RPSGPOsUsed::ViewGroups_Click);
    connect(PolDetails, &QPushButton::clicked, this, &RPSGPOsUsed::PolDetails_Click);
    connect(CloseIt, &QPushButton::clicked, this, [this] { accept(); });
    connect(Helper, &QPushButton::clicked, this, &RPSGPOsUsed::Helper_Click);
    Form_Load();
}

int RPSGPOsUsed::HelpContext() const { return RPSShowActual ? ComparisonHelpContext : WhatIfHelpContext; }

void RPSGPOsUsed::Form_Load() {
    CheckType = 0;
    LastButton = 0;
    RestoreFormPosition(this, QString());
    // Static, so the widths outlive one window and are there again the next time it is opened in
    // this run, one set per list.
    static std::vector<qint32> designWidths[2];
    for (int d = 0; d <= 1; ++d)
        RestoreListViewColumns(this, QStringLiteral("LinkedTo") + QString::number(d), LinkedTo[size_t(d)],
                               designWidths[d], QString());
    // Has to run before the extensions are offered, because the loop below looks through RPSGPOs.
    ComputeResultantList();

    ExtensionUsed->clear();
    ExtensionUsed->addItem(QStringLiteral("All Extensions"), 0);
    // The workstation reported GPOs: every extension may be compared.
    const bool allOffered = RPSShowActual && (ActualHead(0, 0) != 0 || ActualHead(1, 0) != 0);
    // An extension is offered when the workstation reported something for it or when at least one
    // calculated GPO has setting rows for it. The inner loop ends at the first such GPO.
    for (size_t e = 1; e < ExtDescriptor.size(); ++e) {
        bool offered = allOffered || (RPSShowActual && (ActualHead(0, short(e)) != 0 || ActualHead(1, short(e)) != 0));
        for (size_t i = 1; i < RPSGPOs.size() && !offered; ++i) {
            const RPSGPOEntry& entry = RPSGPOs[i];
            if (entry.SortKey.isEmpty()) continue;
            if (const GPOEntry* gpo = GpoAt(entry.GPOSource))
                offered = SettingCount(*gpo, entry.Class, short(e)).first != 0;
        }
        // The extension number travels as item data because places in the box have gaps: if only
        // extensions 1 and 3 are offered, place 2 carries 3.
        if (offered) ExtensionUsed->addItem(ExtDescriptor[e].Name, int(e));
    }

    for (size_t d = 0; d <= 1; ++d) {
        ShowSubjects(d, ComputerName[d], ComputerOU[d], UserName[d], UserOU[d]);
        if (RPSSelection[d][2].OUIndex != 0)
            Frame1[d]->setTitle(Frame1[d]->title() + QStringLiteral(" - ") + RPSSelection[d][2].OUPath);
    }
    // Replaces the titles set just above, including an added OU path, since the two frames now
    // stand for calculated and reported and not for two selections.
    if (RPSShowActual) {
        Frame1[0]->setTitle(QStringLiteral("Calculated Policies"));
        Frame1[1]->setTitle(QStringLiteral("Actual Policies"));
    }
    PolDetails->setVisible(RPSShowActual);
    // Columns are counted from 1 in this call, while the SortKey read back by GetListViewSort
    // counts from 0; hence the + 1 wherever a header section or SortKey is passed on.
    for (QTreeWidget* list : LinkedTo) SetListViewSort(list, 1, 0);
    loaded_ = true;
    ExtensionUsed->setCurrentIndex(0);
    // The first item added already made index 0 current, so setting it again raises no signal; the
    // first display needs this direct call.
    ExtensionUsed_Click();
}

// Rebuilds RPSGPOs and then the lookup RPSOrderIndex[data set][class][order], which gives the
// entry's index in RPSGPOs. The WMI filter steps come before the lookup because they can take an
// entry's order away. Slot 0 of RPSGPOs stays blank so that index 0 can mean "none".
void RPSGPOsUsed::ComputeResultantList() {
    RPSGPOs.assign(1, RPSGPOEntry());
    BuildResultantGPOList(RPSSelection);
    CollectWmiFilters();
    MarkFailedWmiFilters();
    for (auto& byClass : RPSOrderIndex)
        for (auto& orders : byClass) orders.assign(RPSGPOs.size(), 0);
    for (size_t i = 1; i < RPSGPOs.size(); ++i) {
        const RPSGPOEntry& e = RPSGPOs[i];
        // Entries without an order of 1 or more are left out of the lookup, which also leaves them
        // without a number in the display. For example, entry 5 with data set 0, class 1 and order
        // 2 is stored as RPSOrderIndex[0][1][2] = 5.
        if (e.Order <= 0 || e.DataSet < 0 || e.DataSet > 1 || e.Class < 0 || e.Class > 1) continue;
        auto& orders = RPSOrderIndex[size_t(e.DataSet)][size_t(e.Class)];
        if (size_t(e.Order) < orders.size()) orders[size_t(e.Order)] = qint32(i);
    }
}

void RPSGPOsUsed::ExtensionUsed_Click() {
    CheckType = short(ExtensionUsed->currentIndex() < 0 ? 0 : ExtensionUsed->currentData().toInt());
    DoDisplay();
}

// Rebuilds both lists in steps that depend on each other: create the calculated rows, number them,
// add the reported rows and mark the surplus, and only then drop unused rows and hand the rest to
// the lists. Dropping tests the order text, so it cannot come before the numbering.
void RPSGPOsUsed::DoDisplay() {
    for (QTreeWidget* list : LinkedTo) list->clear();
    // clear() has deleted the row this pointed to, so the pointer must not outlive it.
    SelectedItem = nullptr;
    // Comparing all extensions there is nothing to set beside the calculated list.
    Frame1[1]->setVisible(!(CheckType == 0 && RPSShowActual));

    // Calculated rows; rowOf is the tag-to-row map of the numbering.
    std::vector<QTreeWidgetItem*> rowOf(RPSGPOs.size(), nullptr);
    std::array<QList<QTreeWidgetItem*>, 2> rows;
    const QString noSettings = QStringLiteral("No Settings for ") + ExtensionName(CheckType);
    for (size_t i = 1; i < RPSGPOs.size(); ++i) {
        const RPSGPOEntry& e = RPSGPOs[i];
        if (e.DataSet < 0 || e.DataSet > 1) continue;
        QString entries;
        // An entry without a SortKey keeps an empty count, and the numbering below takes that as
        // the sign to give it no order.
        if (!e.SortKey.isEmpty()) {
            if (const GPOEntry* gpo = GpoAt(e.GPOSource)) {
                const auto [n, present] = SettingCount(*gpo, e.Class, CheckType);
                // For a chosen extension a listed one without rows shows "0", while one the GPO
                // does not name shows the "No Settings for" text. Both are non-empty, so both rows
                // still get a number.
                entries = present || CheckType == 0 ? QString::number(n) : noSettings;
            } else {
                entries = QStringLiteral("Unknown");
            }
        }
        QString link;
        if (e.OUSource >= 1 && size_t(e.OUSource) < OU.size())
            link = DomainPrefix(OU[size_t(e.OUSource)].Domain) + OU[size_t(e.OUSource)].name;
        if (e.LoopbackAdded) link += QStringLiteral(" (Via LoopBack)");
        QStringList texts{e.GPOName,
                          e.Version,
                          e.Class == 0 ? QStringLiteral("Mach") : QStringLiteral("User"),
                          e.Status,
                          QString(),
                          link,
                          entries,
                          e.Class == 0 ? e.LoopbackText : QString()};
        // Empty cells hold a single blank, which is why later tests trim a cell before asking
        // whether it is empty.
        for (int c = 1; c < texts.size(); ++c)
            if (texts[c].isEmpty()) texts[c] = QStringLiteral(" ");
        auto* item = new QTreeWidgetItem(texts);
        // The tag is the link back to RPSGPOs and stays right when the list is sorted, which a row
        // position would not.
        item->setData(0, TagRole, QLatin1Char(' ') + QString::number(i));
        rowOf[i] = item;
        rows[size_t(e.DataSet)] << item;
    }

    // Numbering per list and side in ascending order, without gaps where
    // the WMI simulation took orders away.
    std::array<std::vector<QTreeWidgetItem*>, 2> numberedBase;  // list 0's rows by [class][number]
    for (size_t d = 0; d <= 1; ++d)
        for (size_t c = 0; c <= 1; ++c) {
            qint32 n = 0;
            // A null at place 0 makes the place of a row equal to its number, which the comparison
            // with the reported count relies on.
            if (d == 0) numberedBase[c].assign(1, nullptr);
            for (const qint32 x : RPSOrderIndex[d][c]) {
                if (x < 1 || size_t(x) >= rowOf.size() || !rowOf[size_t(x)]) continue;
                const RPSGPOEntry& e = RPSGPOs[size_t(x)];
                QTreeWidgetItem* item = rowOf[size_t(x)];
                // Skipped rows do not advance n, so remaining orders close up: if orders 1, 2 and
                // 4 are left, they show as 1, 2 and 3.
                if (e.Class != qint32(c) || size_t(e.DataSet) != d || item->text(ColEntries).trimmed().isEmpty())
                    continue;
                QString order;
                FormatOrder(short(c), ++n, order);
                item->setText(ColOrder, order);
                if (d == 0) numberedBase[c].push_back(item);
            }
            RPSSelection[d][c].NumberedCount = n;
        }

    // What the workstation reported for the chosen extension, along each chain.
    if (RPSShowActual && CheckType != 0) {
        for (qint32 c = 0; c <= 1; ++c) {
            qint32 n = 0;
            // The test of n against the size ends the walk even if the links form a loop, as no
            // chain can have more steps than there are entries.
            for (qint32 k = ActualHead(c, CheckType);
                 k >= 1 && size_t(k) < ScannedGPOs.size() && size_t(n) < ScannedGPOs.size();
                 k = ScannedGPOs[size_t(k)].NextApplied) {
                const AppliedGPO& r = ScannedGPOs[size_t(k)];
                ++n;
                QString order;
                FormatOrder(r.Class, n, order);
                QString entries = QStringLiteral("Unknown");
                if (const GPOEntry* gpo = GpoAt(r.GPOIndex))
                    entries = QString::number(SettingCount(*gpo, r.Class, CheckType).first);
                const QString prefix = DomainPrefix(r.Domain);
                auto* item =
                    new QTreeWidgetItem(QStringList{prefix + r.GPOName, QString::number(r.Version),
                                                    c == 0 ? QStringLiteral("Mach") : QStringLiteral("User"), QString(),
                                                    order, prefix + DnToDisplayPath(r.LinkPath), entries, QString()});
                // The P marks k as an index into ScannedGPOs; the click handlers choose the table
                // by it.
                item->setData(0, TagRole, QLatin1Char(' ') + QString::number(k) + QLatin1Char('P'));
                rows[1] << item;
            }
            // Calculated entries beyond what the workstation reported.
            const std::vector<QTreeWidgetItem*>& numbered = numberedBase[size_t(c)];
            // Compares by count alone, not by name: with 2 policies reported and 4 calculated for
            // this class, the calculated rows numbered 3 and 4 turn red.
            for (size_t m = size_t(n) + 1; m < numbered.size(); ++m)
                for (int col = 0; col < 8; ++col) numbered[m]->setForeground(col, kRed);
        }
    }

    const bool hideUnused = ExcludeUnused->isChecked();
    for (size_t d = 0; d <= 1; ++d) {
        QList<QTreeWidgetItem*> shown;
        for (QTreeWidgetItem* item : rows[d]) {
            // Unused here means without an order; a numbered row stays even when it has no
            // settings for the extension. The row belongs to no list yet, so it has to be deleted
            // here. Rows in numberedBase have an order and are not affected.
            if (hideUnused && item->text(ColOrder).trimmed().isEmpty())
                delete item;
            else
                shown << item;
        }
        LinkedTo[d]->addTopLevelItems(shown);
        // The designed widths cut a long status and link: the columns fit
        // their rows (a width the user stored stays).
        FitColumnsToContents(LinkedTo[d]);
        // The refilled list is sorted again by the column and direction the user last chose.
        const ListViewSortState st = GetListViewSort(LinkedTo[d]);
        if (st.Sorted) SetListViewSort(LinkedTo[d], st.SortKey + 1, st.SortOrder);
    }

    if (LinkedTo[0]->topLevelItemCount() > 0) {
        LinkedTo_ItemClick(0, LinkedTo[0]->topLevelItem(0), false);
    } else if (LinkedTo[1]->topLevelItemCount() > 0) {
        LinkedTo_ItemClick(1, LinkedTo[1]->topLevelItem(0), false);
    } else {
        SelectedList = -1;
        SelectedItem = nullptr;
        ViewPol->setEnabled(false);
        ViewPol->setText(QStringLiteral("No Policy Selected"));
    }
}

// Makes a row the selection for the buttons and, after a right click, opens the properties of its
// GPO. It is reached from the mouse, the keyboard and DoDisplay; only the mouse path passes
// userPress as true.
void RPSGPOsUsed::LinkedTo_ItemClick(int Index, QTreeWidgetItem* row, bool userPress) {
    if (!row) return;
    SelectedList = Index;
    SelectedItem = row;
    ViewPol->setEnabled(true);
    LinkedTo[size_t(Index)]->setCurrentItem(row);
    // Only a real right press asks for the properties; the display's own
    // selection of its first row never does.
    if (!userPress) return;
    const bool rightPress = LastButton == 2;
    // Used up at once, so one right press asks for the properties no more than once.
    LastButton = 0;
    if (!rightPress) return;
    const QString tag = row->data(0, TagRole).toString();
    const qint64 k = TagNumber(tag);
    qint32 g = 0;
    if (tag.contains(QLatin1Char('P'), Qt::CaseInsensitive)) {
        if (k >= 1 && size_t(k) < ScannedGPOs.size()) g = ScannedGPOs[size_t(k)].GPOIndex;
        // A reported policy may have no match among the scanned GPOs, and the user is told so; a
        // calculated row without a GPO ends silently.
        if (!GpoAt(g)) {
            MsgBox(QStringLiteral("Cannot locate the policy related to the selection"), vbOKOnly);
            return;
        }
    } else {
        if (k >= 1 && size_t(k) < RPSGPOs.size()) g = RPSGPOs[size_t(k)].GPOSource;
        if (!GpoAt(g)) return;
    }
    ResultantWindowCalls.ShowProperties(g);
}

// Turns a press and release on the same row into a click with a known button, then passes the
// event on so that the list still selects and scrolls as usual. The selection change caused by the
// press leaves LastButton alone, so it still holds at the release.
bool RPSGPOsUsed::eventFilter(QObject* watched, QEvent* event) {
    for (int d = 0; d <= 1; ++d) {
        QTreeWidget* list = LinkedTo[size_t(d)];
        if (watched != list->viewport()) continue;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            LastButton = me->button() == Qt::RightButton ? 2 : me->button() == Qt::LeftButton ? 1 : 4;
            pressed_ = list->itemAt(me->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            QTreeWidgetItem* item = list->itemAt(me->position().toPoint());
            const QTreeWidgetItem* pressed = pressed_;
            pressed_ = nullptr;
            // Releasing over another row or over empty space is no click. pressed_ is only
            // compared and not followed, so it does no harm if its row has been deleted meanwhile.
            if (item && item == pressed) LinkedTo_ItemClick(d, item, true);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RPSGPOsUsed::ViewPol_Click() {
    if (SelectedList < 0 || !SelectedItem) {
        MsgBox(QStringLiteral("No policy selected for display"), vbOKOnly);
        return;
    }
    const QString tag = SelectedItem->data(0, TagRole).toString();
    const qint64 k = TagNumber(tag);
    qint32 g = 0;
    short dataSet = 0;
    if (tag.contains(QLatin1Char('P'), Qt::CaseInsensitive)) {
        if (k >= 1 && size_t(k) < ScannedGPOs.size()) g = ScannedGPOs[size_t(k)].GPOIndex;
    } else {
        if (k >= 1 && size_t(k) < RPSGPOs.size()) g = RPSGPOs[size_t(k)].GPOSource;
        // Only a calculated row belongs to a data set, which is the number of its list; a reported
        // row leaves it at 0 although it stands in list 1.
        dataSet = short(SelectedList);
    }
    if (!GpoAt(g)) {
        MsgBox(QStringLiteral("Cannot locate the policy related to the selection"), vbOKOnly);
        return;
    }
    ResultantWindowCalls.ShowPolicy(g, dataSet);
}

// Hands the details window a copy of the calculated entries in RPSGPOsShown, with the same indexes
// as in RPSGPOs, so row tags fit both. begin() + 1 relies on the blank slot 0 that
// ComputeResultantList puts there. Without a workstation the caption shows an empty name between
// the quotes.
void RPSGPOsUsed::PolDetails_Click() {
    RPSGPOsShown.assign(1, RPSGPOEntry());
    RPSGPOsShown.insert(RPSGPOsShown.end(), RPSGPOs.begin() + 1, RPSGPOs.end());
    const qint32 pc = ShownWorkstation();
    const QString name = pc ? Workstations[size_t(pc)].Name : QString();
    const QString caption =
        CheckType != 0 ? ExtensionName(CheckType) + QStringLiteral(" components for '") + name + QLatin1Char('\'')
                       : QStringLiteral("Policies for '") + name + QLatin1Char('\'');
    ResultantWindowCalls.ShowDetails(LinkedTo[0], CheckType, caption);
}

void RPSGPOsUsed::ViewGroups_Click() {
    RPS_GroupMembership window(this);
    ShowModal(&window);
}

void RPSGPOsUsed::Helper_Click() { ShowHelp(HelpContext(), false); }

void RPSGPOsUsed::Form_Activate() { ShowHelp(HelpContext(), true); }

// Qt reports activation as an event and not as a signal, so it is caught here; the base class
// still handles it afterwards.
bool RPSGPOsUsed::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QDialog::event(event);
}

// Accepting, rejecting and closing the dialog all pass through done, so this is the one place to
// store position and column widths. The names "LinkedTo0" and "LinkedTo1" must stay the same as in
// Form_Load, or the stored widths are not found again.
void RPSGPOsUsed::done(int result) {
    SaveFormPosition(this, QString());
    for (int d = 0; d <= 1; ++d)
        SaveListViewColumns(this, QStringLiteral("LinkedTo") + QString::number(d), LinkedTo[size_t(d)], QString());
    QDialog::done(result);
}

// The window lives on the stack for the length of the modal call, so its state ends with it; what
// remains is in the shared tables.
void ShowRPSGPOsUsed() {
    RPSGPOsUsed window(QApplication::activeWindow());
    ShowModal(&window);
}
