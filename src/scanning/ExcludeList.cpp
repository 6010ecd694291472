/*
 * Lets the user tick domains and keep a list of name masks, working on copies in tree widgets
 * until Save. The constructor builds the controls and ends in Form_Load, which fills them from
 * DomainInfo, DomainScanFlags and the two mask lists. Add and Edit open EditItem, which works
 * through Addone and MaskEditItem of this window. Save checks the ticks and writes everything
 * back, and both ways of closing pass through done, which stores the window position. CancelFlag
 * tells the caller which way it was.
 */
#include "scanning/ExcludeList.h"

#include "acquisition/DomainInfo.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "scanning/EditItem.h"
#include "scanning/Workstations.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {
QTreeWidget* MakeList(QWidget* parent, const QString& name, short index, const QStringList& headers, const QRect& at) {
    auto* list = new QTreeWidget(parent);
    // An index of 0 or more makes the list a member of a control array, while -1 gives it a plain
    // object name.
    if (index >= 0)
        SetControlArrayMember(list, name, index);
    else
        list->setObjectName(name);
    SetUpListView(list);
    list->setHeaderLabels(headers);
    list->setGeometry(at);
    return list;
}

}  // namespace

ExcludeList::ExcludeList(QWidget* parent) : DialogFormEvents(parent) {
    setObjectName(QStringLiteral("ExcludeList"));
    setWindowTitle(QStringLiteral("Included/Excluded Workstations"));
    resize(620, 420);
    Label2 = MakeNamedLabel(this, QStringLiteral("Label2"), QStringLiteral("Domains to Scan for machines"),
                            QRect(8, 8, 296, 18));
    Label3 = MakeNamedLabel(this, QStringLiteral("Label3"), QStringLiteral("Domains to include users from"),
                            QRect(316, 8, 296, 18));
    ListView2.push_back(
        MakeList(this, QStringLiteral("ListView2"), 0, {QStringLiteral("User/Machine")}, QRect(8, 28, 296, 124)));
    ListView2.push_back(
        MakeList(this, QStringLiteral("ListView2"), 1, {QStringLiteral("User/Machine")}, QRect(316, 28, 296, 124)));
    Label1 = MakeNamedLabel(this, QStringLiteral("Label1"), QStringLiteral("Workstations to Include/Exclude"),
                            QRect(8, 160, 400, 18));
    ListView1 = MakeList(this, QStringLiteral("ListView1"), -1,
                         {QStringLiteral("Mask"), QStringLiteral("Include/Exclude")}, QRect(8, 180, 604, 190));
    ListView1->setColumnWidth(0, 300);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(182, 378, 432, 34);
    AddCmd = MakeNamedButton(Frame1, QStringLiteral("AddCmd"), QStringLiteral("Add"), QRect(0, 4, 66, 26));
    OkCmd = MakeNamedButton(Frame1, QStringLiteral("OkCmd"), QStringLiteral("Save"), QRect(72, 4, 66, 26));
    CancelCmd = MakeNamedButton(Frame1, QStringLiteral("CancelCmd"), QStringLiteral("Cancel"), QRect(144, 4, 66, 26));
    EditCmd = MakeNamedButton(Frame1, QStringLiteral("EditCmd"), QStringLiteral("Edit"), QRect(216, 4, 66, 26));
    DelCmd = MakeNamedButton(Frame1, QStringLiteral("DelCmd"), QStringLiteral("Delete"), QRect(288, 4, 66, 26));
    Helper = MakeNamedButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), QRect(360, 4, 66, 26));
    // Save stays disabled until a domain tick changes or one of the mask commands has run.
    OkCmd->setEnabled(false);

    connect(AddCmd, &QPushButton::clicked, this, &ExcludeList::AddCmd_Click);
    connect(OkCmd, &QPushButton::clicked, this, &ExcludeList::OkCmd_Click);
    connect(CancelCmd, &QPushButton::clicked, this, &ExcludeList::CancelCmd_Click);
    connect(EditCmd, &QPushButton::clicked, this, &ExcludeList::EditCmd_Click);
    connect(DelCmd, &QPushButton::clicked, this, &ExcludeList::DelCmd_Click);
    connect(Helper, &QPushButton::clicked, this, &ExcludeList::Helper_Click);
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { MaskEditItem = item; });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        MaskEditItem = item;
        EditCmd_Click();
    });
    // Comes last because Form_Load uses the lists and buttons created above.
    Form_Load();
}

// Fills the window from the shared state. The layout is captured while the controls still have
// their design geometry, so the capture comes before RestoreFormPosition.
void ExcludeList::Form_Load() {
    loaded_ = true;
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 30, 0, 100, 70));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView2"), 0, 0, 0, 50, 35));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView2"), 1, 0, 50, 50, 35));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Label3"), 0, 0, 50, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Label1"), 0, 30, 0, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0));
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
    // Domains are numbered from 1 and rows from 0, so domain d stands in row d - 1 of both lists.
    // OkCmd_Click relies on this order when it writes the flags back.
    for (size_t d = 1; d < DomainInfo.size(); ++d) {
        // The flags may be shorter than DomainInfo; a domain without an entry gets a default
        // DomainScanFlag.
        const DomainScanFlag flags = d < DomainScanFlags.size() ? DomainScanFlags[d] : DomainScanFlag();
        for (short k = 0; k <= 1; ++k) {
            auto* item = new QTreeWidgetItem(QStringList{DomainInfo[d].Domain});
            // The tick means included while the stored flag means excluded, so the value is turned
            // round here and again on saving.
            const bool excluded = k == 0 ? flags.ExcludeMachines : flags.ExcludeUsers;
            item->setCheckState(0, excluded ? Qt::Unchecked : Qt::Checked);
            ListView2[size_t(k)]->addTopLevelItem(item);
        }
    }
    // Element 0 of both mask lists is a placeholder, so a list of size 1 adds no row.
    for (qsizetype i = 1; i < PCIncludeMasks.size(); ++i)
        ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{PCIncludeMasks[i], QStringLiteral("Include")}));
    for (qsizetype i = 1; i < PCExcludeMasks.size(); ++i)
        ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{PCExcludeMasks[i], QStringLiteral("Exclude")}));
    // With no masks stored, one row that includes every name is shown, which also means that row 0
    // exists for the lines below.
    if (ListView1->topLevelItemCount() == 0)
        ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("*"), QStringLiteral("Include")}));
    MaskEditItem = ListView1->topLevelItem(0);
    ListView1->setCurrentItem(MaskEditItem);
    SetMaskButtons();
    // Connected after the lists are filled, so that loading them cannot enable Save.
    for (QTreeWidget* list : ListView2)
        connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) { OkCmd->setEnabled(true); });
}

void ExcludeList::SetMaskButtons() {
    const bool any = ListView1->topLevelItemCount() > 0;
    EditCmd->setEnabled(any);
    DelCmd->setEnabled(any);
}

// Addone has to be set before the dialog is built, since EditItem gets nothing but this window to
// tell adding from editing. Save is enabled once the dialog returns, whatever its outcome.
void ExcludeList::AddCmd_Click() {
    Addone = true;
    EditItem dialog(this);
    ShowModal(&dialog);
    OkCmd->setEnabled(true);
}

void ExcludeList::EditCmd_Click() {
    // With no row held, the list's current row is used; if there is none either, nothing opens.
    if (!MaskEditItem) MaskEditItem = ListView1->currentItem();
    if (!MaskEditItem) return;
    Addone = false;
    EditItem dialog(this);
    ShowModal(&dialog);
    OkCmd->setEnabled(true);
}

// Moves the hold off a row that is gone, as MaskEditItem would otherwise point to a deleted item.
// Deleting row 2 of three leaves a count of 2, so min(2, 1) holds row 1; deleting row 0 holds the
// new row 0.
void ExcludeList::MaskRowRemoved(int row) {
    const int count = ListView1->topLevelItemCount();
    if (count == 0) {
        MaskEditItem = nullptr;
    } else {
        MaskEditItem = ListView1->topLevelItem(std::min(row, count - 1));
        ListView1->setCurrentItem(MaskEditItem);
    }
    SetMaskButtons();
}

void ExcludeList::DelCmd_Click() {
    if (!MaskEditItem) return;
    // The position has to be read before the row is taken out, because MaskRowRemoved needs it to
    // choose the next one.
    const int row = ListView1->indexOfTopLevelItem(MaskEditItem);
    // takeTopLevelItem hands the item over to the caller, so it is deleted here.
    delete ListView1->takeTopLevelItem(row);
    OkCmd->setEnabled(true);
    MaskRowRemoved(row);
}

// Checks first and writes afterwards: when no machine domain is ticked, the window stays open and
// neither CancelFlag nor the stored lists are touched.
void ExcludeList::OkCmd_Click() {
    bool anyMachines = false;
    for (int r = 0; r < ListView2[0]->topLevelItemCount(); ++r)
        anyMachines = anyMachines || ListView2[0]->topLevelItem(r)->checkState(0) == Qt::Checked;
    if (!anyMachines) {
        MsgBox(QStringLiteral("You must select at least one Domain to scan for machines"), vbOKOnly);
        return;
    }
    CancelFlag = 0;
    // Grows the flags to one per domain, so that index r + 1 is valid for each row below.
    if (DomainScanFlags.size() < DomainInfo.size()) DomainScanFlags.resize(DomainInfo.size());
    for (int r = 0; r < ListView2[0]->topLevelItemCount(); ++r) {
        DomainScanFlag& f = DomainScanFlags[size_t(r) + 1];
        f.ExcludeMachines = ListView2[0]->topLevelItem(r)->checkState(0) != Qt::Checked;
        f.ExcludeUsers = ListView2[1]->topLevelItem(r)->checkState(0) != Qt::Checked;
    }
    // Both lists restart with the placeholder at element 0 that Form_Load skips.
    PCIncludeMasks = QStringList{QString()};
    PCExcludeMasks = QStringList{QString()};
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        // The text of column 1 decides the list; anything other than "Include" goes to the exclude
        // masks.
        const QTreeWidgetItem* item = ListView1->topLevelItem(r);
        (item->text(1) == QLatin1String("Include") ? PCIncludeMasks : PCExcludeMasks).append(item->text(0));
    }
    // A size of 1 means that the placeholder is alone. If the only row is an exclude mask such as
    // LAB*, the include list still gets "*", so the exclusion has something to work on.
    if (PCIncludeMasks.size() <= 1) PCIncludeMasks.append(QStringLiteral("*"));
    QDialog::accept();
}

void ExcludeList::CancelCmd_Click() { reject(); }

// Escape and the window's close button also end up here, so they set CancelFlag just as the Cancel
// button does.
void ExcludeList::reject() {
    CancelFlag = VbTrue;
    QDialog::reject();
}

// QDialog's accept and reject both call done, which makes this the one place to store the window
// position on closing.
void ExcludeList::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

void ExcludeList::Form_Unload() {
    // Keeps a second call of done from storing the position again.
    if (unloaded_) return;
    unloaded_ = true;
    SaveFormPosition(this, QString());
}

void ExcludeList::Helper_Click() { ShowHelp(HelpContext, false); }

void ExcludeList::showEvent(QShowEvent* event) { QDialog::showEvent(event); }
