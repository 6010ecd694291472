/*
 * Lets the user edit the configured domain list and the program options, and commits them only on
 * OK. Form_Load copies the globals into the widgets, and from then on edits live in the tree rows
 * and check boxes alone. The three text boxes edit the row held in CurrentItem: choosing a row
 * fills them, and typing writes back to that row and sets ListChanged. Command1_Click checks the
 * whole list before it stores anything, then writes the unlocked options to the registry and the
 * globals. Rows are numbered from 1, like the used entries of DomainInfo.
 */
#include "startup/SetUp.h"

#include "acquisition/DomainInfo.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "startup/ShowWarning.h"
#include "startup/StartupHooks.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QVBoxLayout>

namespace {
// A partially checked box counts as not ticked.
bool Ticked(const QCheckBox* box) { return box->checkState() == Qt::Checked; }
QString YesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }
// Options are kept per user, under HKEY_CURRENT_USER.
void WriteOption(const QString& valueName, const QString& text) {
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot(), valueName, text, MayExist);
}

// Restores the normal pointer however OK ends.
struct BusyPointer {
    bool on = false;
    void Start() {
        // Qt stacks override cursors, so each push needs its own pop. The flag keeps it to one
        // push however often Start runs, and the destructor pops only if Start ran.
        if (!on) QApplication::setOverrideCursor(Qt::WaitCursor);
        on = true;
    }
    ~BusyPointer() {
        if (on) QApplication::restoreOverrideCursor();
    }
};
}  // namespace

// Widgets created here without a parent get one later: a layout installed on DomainsPage or
// ADMXFrame adopts its widgets, and the tab control adopts the page. The dialog thus ends up
// owning them all and deletes them with itself.
SetUp::SetUp(QWidget* parent)
    : QDialog(parent),
      SSTab1(new QTabWidget(this)),
      DomainsPage(new QWidget),
      ListView1(new QTreeWidget),
      Label1(new QLabel(QStringLiteral("Domain Name"))),
      DomainTxt(new QLineEdit),
      Label2(new QLabel(QStringLiteral("DNS Name"))),
      DNSText(new QLineEdit),
      Label4(new QLabel(QStringLiteral("Preferred Server"))),
      ServerText(new QLineEdit),
      Command3(new QPushButton(QStringLiteral("Add New"))),
      DelCmd(new QPushButton(QStringLiteral("Delete"))),
      Up(new QPushButton(QStringLiteral("Up"))),
      Down(new QPushButton(QStringLiteral("Down"))),
      ADMXFrame(new QGroupBox(QStringLiteral("ADMX Settings"), this)),
      ADMXPlusCheck(new QCheckBox(QStringLiteral("QWORD and Multi Line Support (Windows 7 only)"))),
      ShowAllADMXCheck(new QCheckBox(QStringLiteral("Show All ADMX files for a Policy"))),
      Label3(new QLabel(QStringLiteral("ADMX Directory"))),
      ADMXDirText(new QLineEdit),
      Label5(new QLabel(QStringLiteral("Default ADML Directory"))),
      admlDirText(new QLineEdit),
      Check_IgnoreADMX(new QCheckBox(QStringLiteral("Ignore ADMX Files"), this)),
      Check_AutoHelp(new QCheckBox(QStringLiteral("Auto Help"), this)),
      Check_PromptADMChanges(new QCheckBox(QStringLiteral("Prompt for explanation when saving ADM changes"), this)),
      Check_ExplainAsComments(new QCheckBox(QStringLiteral("Save ADM Explanations also as comments"), this)),
      Command1(new QPushButton(QStringLiteral("OK"), this)),
      Command4(new QPushButton(QStringLiteral("Cancel"), this)),
      Command2(new QPushButton(QStringLiteral("Help"), this)) {
    setObjectName(QStringLiteral("SetUp"));
    setWindowTitle(QStringLiteral("SetUp"));

    // The domain list page.
    SetUpListView(ListView1);
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels(
        {QStringLiteral("Domain Name"), QStringLiteral("DNS Name"), QStringLiteral("Prefered Server")});
    ListView1->header()->setStretchLastSection(true);
    ListView1->setColumnWidth(0, 120);
    ListView1->setColumnWidth(1, 200);
    auto* boxes = new QGridLayout;
    boxes->addWidget(Label1, 0, 0);
    boxes->addWidget(DomainTxt, 0, 1);
    boxes->addWidget(Label2, 1, 0);
    boxes->addWidget(DNSText, 1, 1);
    boxes->addWidget(Label4, 2, 0);
    boxes->addWidget(ServerText, 2, 1);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {Command3, DelCmd, Up, Down}) listButtons->addWidget(b);
    listButtons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(ListView1, 1);
    listRow->addLayout(listButtons);
    auto* page = new QVBoxLayout(DomainsPage);
    page->addLayout(listRow, 1);
    page->addLayout(boxes);
    SSTab1->addTab(DomainsPage, QStringLiteral("Multiple Domains"));

    // The options.
    auto* admx = new QGridLayout(ADMXFrame);
    admx->addWidget(Label3, 0, 0);
    admx->addWidget(ADMXDirText, 0, 1);
    admx->addWidget(Label5, 1, 0);
    admx->addWidget(admlDirText, 1, 1);
    admx->addWidget(ShowAllADMXCheck, 2, 0, 1, 2);
    admx->addWidget(ADMXPlusCheck, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {Command1, Command4, Command2}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1, 1);
    for (QCheckBox* c : {Check_AutoHelp, Check_PromptADMChanges, Check_ExplainAsComments, Check_IgnoreADMX})
        layout->addWidget(c);
    layout->addWidget(ADMXFrame);
    layout->addLayout(buttons);
    // Enter in one of the text boxes presses OK.
    Command1->setDefault(true);
    resize(620, 560);

    connect(Command1, &QPushButton::clicked, this, &SetUp::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &SetUp::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &SetUp::Command2_Click);
    // The tick rules also run when the opening ticks the boxes.
    connect(Check_IgnoreADMX, &QCheckBox::toggled, this, &SetUp::Check_IgnoreADMX_Click);
    connect(ADMXPlusCheck, &QCheckBox::toggled, this, &SetUp::ADMXPlusCheck_Click);
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ListView1_ItemClick(item); });
    // A row chosen with the keyboard is a row click too, else the boxes would
    // go on editing the row chosen before. The focus stays in the list so
    // the user can move on with the arrow keys.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Acts only while the list has the focus, so selecting a row from code does not run the
        // click handling a second time. The item is null when the list loses its current row.
        if (!ListView1->hasFocus() || !item || item == CurrentItem) return;
        ListView1_ItemClick(item);
        ListView1->setFocus();
    });
    // textChanged fires for setText from code as well as for typing, which is why the three change
    // handlers test Filling first.
    connect(DomainTxt, &QLineEdit::textChanged, this, &SetUp::DomainTxt_Change);
    connect(DNSText, &QLineEdit::textChanged, this, &SetUp::DNSText_Change);
    connect(ServerText, &QLineEdit::textChanged, this, &SetUp::ServerText_Change);
    connect(Command3, &QPushButton::clicked, this, &SetUp::Command3_Click);
    connect(DelCmd, &QPushButton::clicked, this, &SetUp::DelCmd_Click);
    connect(Up, &QPushButton::clicked, this, &SetUp::Up_Click);
    connect(Down, &QPushButton::clicked, this, &SetUp::Down_Click);

    // Runs last because it needs the finished widgets and relies on the connections made above.
    Form_Load();
}

// Gives nullptr for a number outside the list, for example 0 or one past the last row; SelectRow,
// Swap and ListView1_ItemClick all test for that.
QTreeWidgetItem* SetUp::Row(int k) const { return ListView1->topLevelItem(k - 1); }

// An item that is not a top-level row gives index -1 and so number 0, which ShowUp treats as no
// row.
int SetUp::RowIndex(QTreeWidgetItem* item) const { return ListView1->indexOfTopLevelItem(item) + 1; }

void SetUp::SelectRow(int k) {
    QTreeWidgetItem* item = Row(k);
    if (!item) return;
    ListView1->clearSelection();
    ListView1->setCurrentItem(item);
    item->setSelected(true);
}

void SetUp::Form_Load() {
    // Stays set until the end of the load, so that ticking ADMXPlusCheck from the stored value
    // does not bring up its warning.
    Loading = true;
    Check_AutoHelp->setChecked(AutoHelp);
    Check_PromptADMChanges->setChecked(PromptADMChanges);
    Check_ExplainAsComments->setChecked(ExplainAsComments);
    Check_IgnoreADMX->setChecked(IgnoreADMX);
    // Called directly because toggled fires only on a change: a box that starts unticked and stays
    // unticked would otherwise never apply its rule.
    Check_IgnoreADMX_Click();
    admlDirText->setText(DefaultLanguage);
    ADMXDirText->setText(ADMXDirectory);
    ShowAllADMXCheck->setChecked(ShowAllADMX);

    // A locked option still shows its value but cannot be edited. Command1_Click tests the same
    // flags and leaves locked options unwritten.
    if (AutoHelpLocked) Check_AutoHelp->setEnabled(false);
    if (PromptADMChangesLocked) Check_PromptADMChanges->setEnabled(false);
    if (ExplainAsCommentsLocked) Check_ExplainAsComments->setEnabled(false);
    if (IgnoreADMXLocked) Check_IgnoreADMX->setEnabled(false);
    if (DefaultLanguageLocked) {
        admlDirText->setEnabled(false);
        Label5->setEnabled(false);
    }
    if (ADMXDirectoryLocked) {
        ADMXDirText->setEnabled(false);
        Label3->setEnabled(false);
    }
    if (ShowAllADMXLocked) ShowAllADMXCheck->setEnabled(false);

    ADMXPlusCheck->setChecked(QwordMultiLineSupport);

    // Starts at 1 because element 0 of DomainInfo is an unused placeholder; entry i therefore
    // becomes row i.
    for (size_t i = 1; i < DomainInfo.size(); ++i)
        new QTreeWidgetItem(ListView1, {DomainInfo[i].Domain, DomainInfo[i].DNSName, DomainInfo[i].Server});
    if (ListView1->topLevelItemCount() > 0) {
        SelectRow(1);
        // Selecting the row is not enough: the list has no focus yet, so the currentItemChanged
        // handler ignores it. This call fills the boxes and sets CurrentItem.
        ListView1_ItemClick(Row(1));
    } else {
        ShowUp(0);
    }
    DelCmd->setEnabled(ListView1->topLevelItemCount() > 1);
    DebugLog(QStringLiteral("Finished load"));
    Loading = false;
}

bool SetUp::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    // The base class must still see the event, activation included, or the dialog's normal
    // handling would be lost.
    return QDialog::event(e);
}

void SetUp::Form_Activate() { ShowHelp(20, true); }

void SetUp::Command2_Click() { ShowHelp(20, false); }

void SetUp::Check_IgnoreADMX_Click() {
    if (Ticked(Check_IgnoreADMX)) {
        for (QWidget* w : std::initializer_list<QWidget*>{ADMXFrame, admlDirText, Label5, ADMXDirText, Label3,
                                                          ShowAllADMXCheck, ADMXPlusCheck})
            w->setEnabled(false);
        return;
    }
    // A child of a disabled frame cannot be used, so the frame is enabled too. The fields were
    // also disabled one by one, so each must be enabled again itself, and the locked ones stay
    // grey.
    ADMXFrame->setEnabled(true);
    admlDirText->setEnabled(!DefaultLanguageLocked);
    Label5->setEnabled(!DefaultLanguageLocked);
    ADMXDirText->setEnabled(!ADMXDirectoryLocked);
    Label3->setEnabled(!ADMXDirectoryLocked);
    ShowAllADMXCheck->setEnabled(!ShowAllADMXLocked);
    ADMXPlusCheck->setEnabled(true);
}

void SetUp::ADMXPlusCheck_Click() {
    // Only a tick made by the user warns; loading and unticking stay silent. The tick stands
    // however the warning is closed.
    if (Loading || !Ticked(ADMXPlusCheck)) return;
    ShowWarning warning(this);
    warning.Warning1->setText(
        QStringLiteral("Use of QWORD's and Multi line text is only supported on Windows 7 and Windows server 2008. "));
    warning.Warning2->setText(QStringLiteral(
        "If any ADMX file contains one of these elements, other OS machines will fail when loading ADMX files."));
    warning.Warning3->setText(QStringLiteral(" "));
    warning.Check1->setVisible(false);
    warning.Helper->setVisible(true);
    ShowModal(&warning);
}

void SetUp::ListView1_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    // Without this flag, filling the DNS box would run DNSText_Change, which would overwrite the
    // row's short name with the first label and mark the list as changed just by looking at a row.
    Filling = true;
    CurrentItem = item;
    DNSText->setText(item->text(1));
    DomainTxt->setText(item->text(0));
    ServerText->setText(item->text(2));
    Filling = false;
    ShowUp(RowIndex(item));
    DNSText->setFocus();
}

void SetUp::DomainTxt_Change() {
    if (Filling || !CurrentItem) return;
    CurrentItem->setText(0, DomainTxt->text());
    ListChanged = true;
}

void SetUp::ServerText_Change() {
    if (Filling || !CurrentItem) return;
    CurrentItem->setText(2, ServerText->text());
    ListChanged = true;
}

void SetUp::DNSText_Change() {
    if (Filling || !CurrentItem) return;
    CurrentItem->setText(1, DNSText->text());
    // A typed DNS name sets the short name to its first label.
    DomainTxt->setText(TruncLeft(DNSText->text(), QStringLiteral("."), MayExist, WholeString, 0));
    CurrentItem->setText(0, DomainTxt->text());
    ListChanged = true;
}

void SetUp::Command3_Click() {
    // The new row goes to the end of the list with placeholder names.
    auto* item = new QTreeWidgetItem(ListView1, {QStringLiteral("aaa"), QStringLiteral("aaa.bbb.ccc"), QString()});
    SelectRow(RowIndex(item));
    ListView1_ItemClick(item);
    // ListView1_ItemClick has put the focus in this box; with the whole placeholder selected, the
    // first key typed replaces it.
    DNSText->setSelection(0, int(DNSText->text().size()));
    if (ListView1->topLevelItemCount() > 1) DelCmd->setEnabled(true);
    ListChanged = true;
}

void SetUp::DelCmd_Click() {
    const int count = ListView1->topLevelItemCount();
    if (count < 2 || !CurrentItem) {
        MsgBox(QStringLiteral("You must keep at least one entry"), vbOKOnly);
        DelCmd->setEnabled(false);
        return;
    }
    // The number must be taken before the delete, since the item is gone afterwards.
    int i = RowIndex(CurrentItem);
    // Deleting a tree item also takes it out of the list. CurrentItem is cleared next so that no
    // change handler writes to the deleted row.
    delete CurrentItem;
    CurrentItem = nullptr;
    // The row that moves up into the gap is chosen, or the new last row when the last was deleted:
    // deleting row 3 of 3 leaves 2 rows, so i goes from 3 to 2.
    if (i > ListView1->topLevelItemCount()) i = ListView1->topLevelItemCount();
    SelectRow(i);
    ListView1_ItemClick(Row(i));
    if (ListView1->topLevelItemCount() < 2) DelCmd->setEnabled(false);
    ListChanged = true;
}

void SetUp::Up_Click() {
    QTreeWidgetItem* selected = ListView1->currentItem();
    if (!selected || !selected->isSelected()) return;
    const int k = RowIndex(selected);
    if (k < 2) return;
    // For row 3 this exchanges rows 2 and 3. Only the texts move, not the items, so the selection
    // and CurrentItem must follow to row 2. The boxes already show the right texts.
    Swap(k - 1);
    SelectRow(k - 1);
    CurrentItem = Row(k - 1);
    ShowUp(k - 1);
    ListChanged = true;
}

void SetUp::Down_Click() {
    QTreeWidgetItem* selected = ListView1->currentItem();
    if (!selected || !selected->isSelected()) return;
    const int k = RowIndex(selected);
    if (k >= ListView1->topLevelItemCount()) return;
    Swap(k);
    SelectRow(k + 1);
    CurrentItem = Row(k + 1);
    ShowUp(k + 1);
    ListChanged = true;
}

void SetUp::Swap(int k) {
    QTreeWidgetItem* a = Row(k);
    QTreeWidgetItem* b = Row(k + 1);
    if (!a || !b) return;
    for (int c = 0; c < 3; ++c) {
        const QString t = a->text(c);
        a->setText(c, b->text(c));
        b->setText(c, t);
    }
}

// With three rows, row 1 can only go down, row 3 only up and row 2 both ways; 0, meaning no row,
// turns both buttons off.
void SetUp::ShowUp(int k) {
    Up->setEnabled(k > 1);
    Down->setEnabled(k >= 1 && k < ListView1->topLevelItemCount());
}

bool SetUp::DomainRowsStorable() {
    QSet<QString> seen;
    for (int k = 1; k <= ListView1->topLevelItemCount(); ++k) {
        const QString dns = Row(k)->text(1);
        if (dns.trimmed().isEmpty()) {
            MsgBox(QStringLiteral("The domain '") + Row(k)->text(0) +
                       QStringLiteral("' has no DNS name. Enter its DNS name or delete the row."),
                   vbOKOnly);
            return false;
        }
        // Compared in upper case because registry key names ignore case: Aaa.bbb and aaa.BBB would
        // be the same subkey.
        if (seen.contains(dns.toUpper())) {
            MsgBox(QStringLiteral("The DNS name '") + dns +
                       QStringLiteral("' is listed more than once. Delete or change one of its rows."),
                   vbOKOnly);
            return false;
        }
        seen.insert(dns.toUpper());
    }
    return true;
}

void SetUp::Command1_Click() {
    DebugLog(QStringLiteral("OK Clicked"));
    BusyPointer busy;
    if (ListChanged) {
        DebugLog(QStringLiteral("Domain Changed"));
        // Each DNS name is one subkey: two rows of one name would merge into one.
        if (!DomainRowsStorable()) return;
        // Element 0 is the unused placeholder, so row k lands at index k and the row order becomes
        // the stored order.
        std::vector<DomainEntry> working(1);
        // Started after the row check, so that its messages appear with the normal pointer.
        busy.Start();
        for (int k = 1; k <= ListView1->topLevelItemCount(); ++k) {
            QTreeWidgetItem* row = Row(k);
            DomainEntry entry;
            entry.Server = entry.UsedServer = row->text(2);
            entry.DNSName = row->text(1);
            entry.Domain = row->text(0);
            // One failing row ends OK with the dialog still open. Nothing has been stored by then,
            // neither the list nor an option, because the rows are collected in a local copy
            // first.
            if (!ValidateDomInfo(entry)) return;
            entry.Valid = true;
            working.push_back(entry);
        }
        StoreDomainList(working);
        DomainInfo = working;
        DomainsChanged = true;
    }

    if (!AutoHelpLocked) {
        if (!Ticked(Check_AutoHelp)) {
            WriteOption(AutoHelpValue, QStringLiteral("No"));
            // The value is written on every OK with the box unticked, but Yes only when help was
            // off before; that switch from off to on also shows help topic 40.
            AutoHelp = false;
        } else if (!AutoHelp) {
            WriteOption(AutoHelpValue, QStringLiteral("Yes"));
            AutoHelp = true;
            ShowHelp(40, false);
        }
    }
    if (!PromptADMChangesLocked) {
        PromptADMChanges = Ticked(Check_PromptADMChanges);
        WriteOption(PromptADMChangesValue, YesNo(PromptADMChanges));
    }
    if (!ExplainAsCommentsLocked) {
        ExplainAsComments = Ticked(Check_ExplainAsComments);
        WriteOption(ExplainAsCommentsValue, YesNo(ExplainAsComments));
    }
    if (!IgnoreADMXLocked) {
        IgnoreADMX = Ticked(Check_IgnoreADMX);
        WriteOption(IgnoreADMXValue, YesNo(IgnoreADMX));
    }
    // A change of letter case alone does not count as a new directory.
    if (!ADMXDirectoryLocked && ADMXDirText->text().toUpper() != ADMXDirectory.toUpper()) {
        WriteOption(ADMXDirectoryValue, ADMXDirText->text());
        // The registry takes the new directory either way. If a catalogue is already loaded, the
        // global keeps the old one for the rest of this run, so it still matches what was loaded.
        const bool inUse = StartupCalls.AdmxDirectoryCatalogueLoaded();
        if (inUse)
            MsgBox(QStringLiteral("You must restart the program for the changed ADMX directory to take effect"),
                   vbOKOnly);
        else
            ADMXDirectory = ADMXDirText->text();
    }
    if (!DefaultLanguageLocked) {
        WriteOption(DefaultLanguageValue, admlDirText->text());
        DefaultLanguage = admlDirText->text();
    }
    if (!ShowAllADMXLocked) {
        ShowAllADMX = Ticked(ShowAllADMXCheck);
        WriteOption(ShowAllADMXValue, YesNo(ShowAllADMX));
    }
    // This option has no lock flag, so it is written on every OK.
    QwordMultiLineSupport = Ticked(ADMXPlusCheck);
    WriteOption(QwordMultiLineValue, YesNo(QwordMultiLineSupport));

    DebugLog(QStringLiteral("Unloading Setup"));
    accept();
}

void SetUp::Command4_Click() {
    DebugLog(QStringLiteral("Cancel Clicked"));
    reject();
}
