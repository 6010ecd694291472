/*
 * Lists the GPO links that reach the container in CurrentOU, together with links whose GPO is not
 * loaded, and offers actions on them. The constructor builds the controls, then Form_Load restores
 * the stored geometry and has FillOUInfo collect the rows. Each row carries its GPO index as item
 * data, with 0 for a GPO not found, so the buttons find the right record however the list is
 * sorted. They pass it on through globals such as CurrentGPOIndex, which must be set before the
 * next window opens. Hiding links only flips a flag, asks for a redraw and closes the window.
 */
#include "domainviews/OUInfo.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "domainviews/LinkDiagModel.h"
#include "domainviews/PolInfo.h"
#include "domainviews/SubsetHandOver.h"
#include "foundation/ButtonRow.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/PrintMsgBox.h"
#include "platform/Ui.h"
#include "rsop/WhatIfSelection.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <utility>

namespace {
struct ColumnDesign {
    const char* header;
    int twips;
    bool right;
};
// FillOUInfo builds its cells in this order, and kColumnCount must equal the number of entries
// here. A new column needs all three changed together.
const ColumnDesign kColumnsOUInfo[] = {
    {"Name", 6068, false},      {"Status", 2540, false},    {"Location", 6068, false}, {"Order Applied", 1834, true},
    {"Mach Count", 1834, true}, {"User Count", 1834, true}, {"LoopBack", 2540, false}};
constexpr int kColumnCount = 7;
const Qt::ItemDataRole kTagRoleOUInfo = Qt::UserRole;

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, int left, int width) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(left, 5, width, 26);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    b->setAutoDefault(false);
    return b;
}

// Goes by row order, not by the order of selection. Null means nothing is selected, which both
// callers check.
QTreeWidgetItem* FirstSelected(QTreeWidget* list) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) return list->topLevelItem(i);
    return nullptr;
}
}  // namespace

OUInfo::OUInfo(QWidget* parent)
    : LinkDiagDialog(parent, QStringLiteral("OUInfo"), HelpContextNumber, DesignedWidth, DesignedHeight) {
    setWindowTitle(QStringLiteral("Organisational Unit Info"));
    const int w = width(), h = height();
    Label1 = new QLabel(QStringLiteral("Policy Name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(6, 4, 300, 18);
    LinkedTo = new QTreeWidget(this);
    LinkedTo->setObjectName(QStringLiteral("LinkedTo"));
    SetUpListView(LinkedTo);
    QStringList headers;
    for (const ColumnDesign& c : kColumnsOUInfo) headers << QString::fromLatin1(c.header);
    LinkedTo->setHeaderLabels(headers);
    for (int c = 0; c < kColumnCount; ++c) {
        LinkedTo->setColumnWidth(c, kColumnsOUInfo[c].twips / TwipsPerPixel);
        if (kColumnsOUInfo[c].right) LinkedTo->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    LinkedTo->setGeometry(4, 24, w - 8, h - 68);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(4, h - 40, w - 8, 36);
    int left = 0;
    // Returns the next button's left edge and moves on by its width plus a gap of 4: widths 134
    // and 118 start at 0 and 138, and the third button starts at 260.
    const auto next = [&left](int width) {
        const int at = left;
        left += width + 4;
        return at;
    };
    Command2 = MakeButton(Frame1, QStringLiteral("Command2"), QStringLiteral("Show Policy Properties"), next(134), 134);
    ShowPolicies =
        MakeButton(Frame1, QStringLiteral("ShowPolicies"), QStringLiteral("Show Policy Details"), next(118), 118);
    HideLinks = MakeButton(Frame1, QStringLiteral("HideLinks"), QStringLiteral("Hide Links"), next(72), 72);
    ResetCols = MakeButton(Frame1, QStringLiteral("ResetCols"), QStringLiteral("Reset Columns"), next(88), 88);
    PrintCmd = MakeButton(Frame1, QStringLiteral("PrintCmd"), QStringLiteral("Print..."), next(54), 54);
    HelpCmd = MakeButton(Frame1, QStringLiteral("HelpCmd"), QStringLiteral("Help"), next(48), 48);
    Command1 = MakeButton(Frame1, QStringLiteral("Command1"), QStringLiteral("Close"), next(50), 50);

    // Every caption shows whole: the buttons take the width their captions
    // need, and the window widens when the row needs more than its design.
    const int right =
        PlaceButtonsInRow({Command2, ShowPolicies, HideLinks, ResetCols, PrintCmd, HelpCmd, Command1}, 0, 4, 48);
    // Window, list and frame grow by the same amount, which keeps their margins. A row ending at
    // 640 in a frame 600 wide adds 40 to each. It happens before Form_Load captures the layout.
    if (const int grow = right - Frame1->width(); grow > 0) {
        resize(width() + grow, height());
        LinkedTo->resize(LinkedTo->width() + grow, LinkedTo->height());
        Frame1->resize(Frame1->width() + grow, Frame1->height());
    }

    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(ShowPolicies, &QPushButton::clicked, this, [this] { ShowPolicies_Click(); });
    connect(HideLinks, &QPushButton::clicked, this, [this] { HideLinks_Click(); });
    connect(ResetCols, &QPushButton::clicked, this, [this] { ResetCols_Click(); });
    connect(PrintCmd, &QPushButton::clicked, this, [this] { PrintCmd_Click(); });
    connect(HelpCmd, &QPushButton::clicked, this, [this] { HelpCmd_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(LinkedTo, &QTreeWidget::itemDoubleClicked, this, [this] { ShowPolicies_Click(); });
    // Qt counts header sections from 0, the list functions used here count columns from 1. The
    // logical index stays with its column even after the user has dragged it elsewhere.
    connect(LinkedTo->header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { LinkedTo_ColumnClick(logical + 1); });
}

void OUInfo::Form_Load() {
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("LinkedTo"), 0, 0, 0, 100, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0));
    // Captured before RestoreFormPosition, while the controls still stand where the constructor
    // put them.
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
    // DesignWidths is handed over here and read by ResetCols_Click; nothing else in this class
    // touches it. The name "ListViewA" must be the one Form_Unload saves under.
    RestoreListViewColumns(this, QStringLiteral("ListViewA"), LinkedTo, DesignWidths, QString());
    FillOUInfo();
    SetListViewSort(LinkedTo, 4, 0);
}

void OUInfo::Form_Unload() {
    SaveFormPosition(this, QString());
    SaveListViewColumns(this, QStringLiteral("ListViewA"), LinkedTo, QString());
}

void OUInfo::FillOUInfo() {
    LinkedTo->clear();
    const qint32 c = CurrentOU;
    // Without a valid container the list stays empty and the window keeps its general title.
    if (c <= 0 || size_t(c) >= OU.size()) return;
    const OUEntry& ou = OU[size_t(c)];
    setWindowTitle(QStringLiteral("Organisational Unit: ") + DomainPrefix(ou.Domain) + ou.name);
    // The same test as DataSetOfOuIndex. The result picks the saved what-if selection that belongs
    // to this container's data set.
    const size_t d = (c > FirstOU[0] + NumOU[0] || c <= FirstOU[0]) ? 1 : 0;
    // The chain is collected into a list of this window's own; the global
    // resultant list belongs to the resultant viewer and Policies Applied.
    std::vector<RPSGPOEntry> shown = std::exchange(RPSGPOs, std::vector<RPSGPOEntry>(1));
    qint32 order = 0, loopback = 0;
    CollectOUChainLinks(c, 0, 1, RPSSavedSelection[d][0], order, RPSSavedSelection[d][2].OUIndex, loopback);
    Entries = std::exchange(RPSGPOs, std::move(shown));

    const QColor red(255, 0, 0);
    QList<QTreeWidgetItem*> rows;
    for (size_t i = 1; i < Entries.size(); ++i) {
        const RPSGPOEntry& e = Entries[i];
        if (e.GPOSource <= 0 || size_t(e.GPOSource) >= GPOs.size()) continue;
        const GPOEntry& gpo = GPOs[size_t(e.GPOSource)];
        QString location;
        if (e.OUSource > 0 && size_t(e.OUSource) < OU.size())
            location = DomainPrefix(OU[size_t(e.OUSource)].Domain) + OU[size_t(e.OUSource)].name;
        const QString upper = e.Status.toUpper();
        QString status = e.Status;
        bool isRed = false;
        // Blocked is tested first, so a status naming both conditions shows as blocked. Other
        // texts are shown as they came.
        if (upper.contains(QLatin1String("BLOCKED"))) {
            status = QStringLiteral("**** Blocked ****");
            isRed = true;
        } else if (upper.contains(QLatin1String("DISABLED LINK"))) {
            status = QStringLiteral("*** Link Disabled ***");
            isRed = true;
        }
        auto* row = new QTreeWidgetItem(QStringList{DomainPrefix(gpo.Domain) + gpo.name, status, location, e.SortKey,
                                                    QString::number(SideSettingCount(gpo, 0, 1)),
                                                    QString::number(SideSettingCount(gpo, 1, 1)), e.LoopbackText});
        // The tag is the index into GPOs that ShowPolicies_Click and Command2_Click read back.
        row->setData(0, kTagRoleOUInfo, e.GPOSource);
        if (isRed) row->setForeground(1, red);
        for (int col = 0; col < kColumnCount; ++col)
            if (kColumnsOUInfo[col].right) row->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(row);
    }
    // A link of the chain whose GPO is gone is still a link of the chain, as
    // the list of all links shows it: in red, with nothing to count.
    std::vector<bool> inChain(OU.size(), false);
    // Walks from the container up to its root: 7 with parent 3, 3 with parent 1 and 1 with parent
    // 0 marks 7, 3 and 1. Stopping at a record already marked ends the walk if damaged parents
    // form a circle.
    for (qint32 p = c, steps = 0; p > 0 && size_t(p) < OU.size() && !inChain[size_t(p)] && steps < qint32(OU.size());
         p = OU[size_t(p)].Parent, ++steps)
        inChain[size_t(p)] = true;
    const qint32 site = RPSSavedSelection[d][2].OUIndex;
    // The site is not among the container's parents, so it has to be added by hand for its missing
    // links to appear.
    if (site > 0 && size_t(site) < OU.size()) inChain[size_t(site)] = true;
    for (const MissingGpoLink& m : MissingGpoLinks(short(d))) {
        if (m.OUSource <= 0 || size_t(m.OUSource) >= OU.size() || !inChain[size_t(m.OUSource)]) continue;
        const OUEntry& holder = OU[size_t(m.OUSource)];
        auto* row = new QTreeWidgetItem(
            QStringList{QStringLiteral("Missing GPO ") + m.GUID, QStringLiteral("GPO Not Found"),
                        DomainPrefix(holder.Domain) + holder.name, QString(), QString(), QString(), QString()});
        // An index of 0 fails the range check in both button handlers, so this row opens nothing.
        row->setData(0, kTagRoleOUInfo, 0);
        row->setForeground(0, red);
        row->setForeground(1, red);
        row->setToolTip(0, QStringLiteral("The container links to GPO ") + m.GUID +
                               QStringLiteral(", which is not among the loaded GPOs"));
        rows.append(row);
    }
    LinkedTo->addTopLevelItems(rows);
    // The designed widths leave the location out of sight: the columns fit
    // their rows (a width the user stored stays).
    FitColumnsToContents(LinkedTo);
    // The caption names what a click will do. The constructor's "Hide Links" stands while the
    // lines are shown.
    if (ou.LinksHidden) HideLinks->setText(QStringLiteral("Show Links"));
}

// Also runs on a double click. No selection, or a row without a loaded GPO, ends it silently.
void OUInfo::ShowPolicies_Click() {
    QTreeWidgetItem* row = FirstSelected(LinkedTo);
    if (!row) return;
    const qint32 g = row->data(0, kTagRoleOUInfo).toInt();
    if (g <= 0 || size_t(g) >= GPOs.size()) return;
    // One flag for each GPO index, with only the chosen one set. Flags, caption and data set must
    // all be in place before ShowSubsetWindow, which is given no arguments.
    GPOsToShow.assign(GPOs.size(), false);
    GPOsToShow[size_t(g)] = true;
    CurrentGPOIndex = g;
    SubsetCaption = QStringLiteral("Policies for ") + row->text(0);
    ShowAltDataSet = DataSetOfGpo(g);
    DomainViewCalls.ShowSubsetWindow();
}

void OUInfo::Command2_Click() {
    QTreeWidgetItem* row = FirstSelected(LinkedTo);
    if (!row) {
        MsgBox(QStringLiteral("You must select a Policy"), vbOKOnly);
        return;
    }
    // A missing GPO's row has no properties to show.
    const qint32 g = row->data(0, kTagRoleOUInfo).toInt();
    if (g <= 0 || size_t(g) >= GPOs.size()) return;
    CurrentGPOIndex = g;
    ShowPolInfo(this);
}

void OUInfo::HideLinks_Click() {
    if (CurrentOU > 0 && size_t(CurrentOU) < OU.size())
        OU[size_t(CurrentOU)].LinksHidden = !OU[size_t(CurrentOU)].LinksHidden;
    // The diagram is not redrawn from here; the request stays set after the window has closed.
    // SaveDiagramMarks later stores the flipped flag if the container is a placed one of data set
    // 0.
    LinkDiagRedraw = true;
    done(0);
}

void OUInfo::PrintCmd_Click() {
    // The print dialog is given only a name, not the list, so the rows must be captured before it
    // opens.
    CaptureListView(LinkedTo, false);
    ShowPrintDialog(QStringLiteral("OUInfo"), false);
}

void OUInfo::ResetCols_Click() {
    QHeaderView* header = LinkedTo->header();
    for (int i = 1; i <= LinkedTo->columnCount(); ++i) {
        // DesignWidths counts from 1 like the loop, the widget from 0. A column without a stored
        // design width keeps its present one.
        if (size_t(i) < DesignWidths.size()) LinkedTo->setColumnWidth(i - 1, DesignWidths[size_t(i)] / TwipsPerPixel);
        // Going from left to right, a column once placed is not moved again. From the order 2, 0,
        // 1 the first step gives 0, 2, 1, the second 0, 1, 2.
        header->moveSection(header->visualIndex(i - 1), i - 1);
    }
}

void OUInfo::HelpCmd_Click() { ShowHelp(HelpContextNumber, false); }
void OUInfo::Command1_Click() { done(0); }
void OUInfo::LinkedTo_ColumnClick(int Column) { SortListViewByColumn(LinkedTo, Column, 0); }
