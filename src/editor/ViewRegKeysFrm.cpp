/*
 * Lists the entries of ManagedKeys and shows, for the current row, the matching branch copied out
 * of the main window's template tree. The audit globals and ManagedKeys have to be set before
 * construction, because the constructor already picks the column layout and fills the list. Work
 * that may open another modal window waits for Timer1, which fires once the event loop runs. Each
 * row carries its policy index, which ListView1_ItemClick hands to the branch copy and
 * ListView1_DblClick to the policy editor; the two also share slot 0 of BranchFoundNodes. The ways
 * of closing meet in Form_Unload, which does its work once.
 */
#include "editor/ViewRegKeysFrm.h"

#include "acquisition/Archive.h"
#include "editor/AuditErrors.h"
#include "editor/PolSearch.h"
#include "editor/ZMainScreen.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "foundation/Reports.h"
#include "platform/PlatformState.h"
#include "platform/Registry.h"
#include "platform/Ui.h"
#include "policyeditor/ZFullEdit.h"
#include "runstate/StartupState.h"
#include "runstate/TaskWizardState.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {
// The constant exists for its initializer: the call runs during static initialization and hands
// the audit globals to KeepStartValues.
const bool kRegisteredViewRegKeysFrm = KeepStartValues(KeysAuditMode, AuditAllRunning, AuditDomain, AuditPolicyName,
                                                       AuditReportFolder, AuditManagedReport, AuditDuplicateReport);

constexpr int DesignWidthViewRegKeysFrm = 10800;
constexpr int DesignHeightViewRegKeysFrm = 6900;
constexpr int FrameHeightViewRegKeysFrm = 600;

// The file name column: an ADMX file's name with ".admx", an .adm file's
// name after its folder.
QString FileColumnText(qint32 file) {
    // Index 0 counts as no file, so such a row gets an empty cell, as does an index past the end.
    if (file < 1 || size_t(file) >= TemplateFiles.size()) return QString();
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    if (f.IsADMX) return f.Name + QStringLiteral(".admx");
    // For "C:\inf\system.adm" the last backslash is at 6, so the text from 7 on, "system.adm", is
    // kept. Without a backslash lastIndexOf gives -1 and the whole name stays.
    return f.Name.mid(f.Name.lastIndexOf(QLatin1Char('\\')) + 1);
}
}  // namespace

QString ManagedKeyMethodText(qint32 which) {
    switch (which) {
        case WhichPolicyOn: return QStringLiteral("Policy On");
        case WhichPolicyOff: return QStringLiteral("Policy Off");
        case WhichCheckBoxOn: return QStringLiteral("CheckBox On");
        case WhichCheckBoxOff: return QStringLiteral("CheckBox Off");
        case WhichText: return QStringLiteral("Text Entry");
        case WhichNumeric: return QStringLiteral("Numeric Entry");
        case WhichListPrefix: return QStringLiteral("List Box Entry");
        case WhichListExplicit: return QStringLiteral("Explicit List Box Entry");
        case WhichListDelvals: return QStringLiteral("Clear List Box Entry");
        default: break;
    }
    // Reached only by codes without a case above. The number shown is the distance from
    // WhichDropItemBase, so a code of base + 3 reads "Selection 3"; unnamed codes up to 12 fall
    // through to the unknown text.
    if (which > 12) return QStringLiteral("Selection ") + QString::number(which - WhichDropItemBase);
    return QStringLiteral("Unknown type");
}

ViewRegKeysFrm::ViewRegKeysFrm(ZMainScreen& main, QWidget* parent) : DialogFormEvents(parent), main_(main) {
    setObjectName(QStringLiteral("ViewRegKeysFrm"));
    setWindowTitle(QStringLiteral("Keys Created"));
    setSizeGripEnabled(true);
    Label4 = {MakeWrappedLabel(this, "Label4", QStringLiteral("Policy Description:"), TwipsRect(120, 2220, 1700, 285)),
              MakeWrappedLabel(this, "Label4",
                               QStringLiteral("Click on an entry below to see where it is located in the Policy "
                                              "structure."),
                               TwipsRect(120, 90, DesignWidthViewRegKeysFrm - 240, 285))};
    for (short i = 0; i < 2; ++i) SetControlArrayMember(Label4[size_t(i)], QStringLiteral("Label4"), i);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setGeometry(TwipsRect(120, 420, DesignWidthViewRegKeysFrm - 240, 1710));
    branch_ = std::make_unique<TemplateTreeWidget>(TreeView1);
    // Set before LoadListLocal runs further down, which already copies a branch into this tree for
    // the first row.
    branch_->images = main_.TreeHost->images;
    PolicyName =
        MakeWrappedLabel(this, "PolicyName", QString(), TwipsRect(1860, 2220, DesignWidthViewRegKeysFrm - 1980, 285));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("Mach/user"),
                                QStringLiteral("Registry Key"), QStringLiteral("Name"), QStringLiteral("Type"),
                                QStringLiteral("Value"), QStringLiteral("Method")});
    ListView1->setGeometry(TwipsRect(120, 2580, DesignWidthViewRegKeysFrm - 240,
                                     DesignHeightViewRegKeysFrm - 2580 - FrameHeightViewRegKeysFrm - 180));
    ListView1->installEventFilter(this);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Centred: 5400 - 4650 puts the left edge at 750, and the width of 9300 leaves 750 on the
    // right too. The top is at 6210, 90 twips below the end of the list (2580 + 3540 = 6120).
    Frame1->setGeometry(TwipsRect(DesignWidthViewRegKeysFrm / 2 - 4650,
                                  DesignHeightViewRegKeysFrm - FrameHeightViewRegKeysFrm - 90, 9300,
                                  FrameHeightViewRegKeysFrm));
    FindNext = MakeCommandButton(Frame1, QStringLiteral("FindNext"), QStringLiteral("Find Next"),
                                 TwipsRect(0, 120, 1500, 375));
    ViewEnabledCheck = new QCheckBox(QStringLiteral("View Enabled Keys only"), Frame1);
    ViewEnabledCheck->setObjectName(QStringLiteral("ViewEnabledCheck"));
    ViewEnabledCheck->setGeometry(TwipsRect(1620, 120, 2700, 375));
    CloseIt =
        MakeCommandButton(Frame1, QStringLiteral("CloseIt"), QStringLiteral("Close"), TwipsRect(4440, 120, 1500, 375));
    PrintIt =
        MakeCommandButton(Frame1, QStringLiteral("PrintIt"), QStringLiteral("Print"), TwipsRect(6060, 120, 1500, 375));
    Helper =
        MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(7680, 120, 1500, 375));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);
    Timer1->setSingleShot(true);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(FindNext, &QPushButton::clicked, this, [this] { FindNext_Click(); });
    connect(CloseIt, &QPushButton::clicked, this, [this] { CloseIt_Click(); });
    connect(PrintIt, &QPushButton::clicked, this, [this] { PrintIt_Click(); });
    connect(Helper, &QPushButton::clicked, this, [this] { Helper_Click(); });
    connect(ViewEnabledCheck, &QCheckBox::clicked, this, [this] { LoadListLocal(); });
    // A click and the arrow keys move the current row alike.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (item && item != CurrentItem) ListView1_ItemClick(item);
    });
    // A click that moves the current row raises both signals. The first one sets CurrentItem, so
    // the comparison keeps the second from copying the branch again. The null test covers the
    // change to no current row when the list is cleared.
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item && item != CurrentItem) ListView1_ItemClick(item);
    });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1_DblClick(); });
    // The header counts sections from 0 and the sort helper counts columns from 1, hence the + 1.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { SortListViewByColumn(ListView1, section + 1, 0); });
    resize(DesignWidthViewRegKeysFrm / TwipsPerPixel, DesignHeightViewRegKeysFrm / TwipsPerPixel);

    // The load.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack up, so this one must be taken off exactly once. The flag records that
    // it is still due: Timer1_Timer normally does it, the destructor when the window goes before
    // the timer has fired.
    hourglass_ = true;
    LayoutTable = {LayoutEntry(QStringLiteral("Listview1"), 0, 10, 0, 100, 90),
                   LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0),
                   LayoutEntry(QStringLiteral("PolicyName"), 0, 10, 0, 100, 0),
                   LayoutEntry(QStringLiteral("Label4"), 0, 10, 0, 0, 0),
                   LayoutEntry(QStringLiteral("TreeView1"), 0, 0, 0, 0, 10)};
    // Captured at the design size, before RestoreFormPosition can give the window another one.
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
    // Both branches set ColumnShift, which LoadListLocal reads to decide whether a row gets a
    // description cell. Header and rows must agree, so this has to stay ahead of the first fill.
    if (!KeysAuditMode) {
        const qint32 p = main_.PolicySelected;
        setWindowTitle(
            windowTitle() + QStringLiteral(" - ") +
            (p > 0 && size_t(p) < PolicyArray.size() ? TemplateText(PolicyArray[size_t(p)].DisplayName) : QString()));
        ColumnShift = 0;
    } else {
        ColumnShift = 1;
        auto* header = ListView1->headerItem();
        QStringList labels;
        for (int c = 0; c < header->columnCount(); ++c) labels << header->text(c);
        // The seven headings become eight: "File name" stays at 0 and everything from "Mach/user"
        // on moves right by one, so "Method" goes from 6 to 7. Code that addresses a later column
        // has to add ColumnShift.
        labels.insert(1, QStringLiteral("Policy Description"));
        ListView1->setHeaderLabels(labels);
        ListView1->setColumnWidth(1, 3000 / TwipsPerPixel);
    }
    FindNext->setVisible(SearchFound);
    FormRegKey = GetProgramRegRoot() + QStringLiteral("\\ViewRegKeysFrm");
    LoadListLocal();
    SetListViewSort(ListView1, 1, 0);
    // The timeout is delivered by an event loop, so the duplicate check runs after the constructor
    // has returned, not in the middle of it.
    Timer1->start();
}

ViewRegKeysFrm::~ViewRegKeysFrm() {
    // Does nothing if the window was already closed through done or closeEvent. The child widgets
    // it reads still exist here; they are deleted later by the base class.
    Form_Unload();
    if (hourglass_) QApplication::restoreOverrideCursor();
    // Deleted by hand although it is a child: it holds a reference to this form and would
    // otherwise be destroyed only after this class's members are gone. A null pointer is harmless
    // to delete.
    delete errors_.data();
}

void ViewRegKeysFrm::LoadListLocal() {
    ListView1->clear();
    // clear() has deleted the rows, so the old pointer would dangle and the next comparison in the
    // click handlers would use it.
    CurrentItem = nullptr;
    const bool enabledOnly = ViewEnabledCheck->isChecked() && !TaskWizardRunning;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(ManagedKeys.size()));
    // Entry 0 is skipped; the keys count from 1.
    for (size_t i = 1; i < ManagedKeys.size(); ++i) {
        const ManagedKey& k = ManagedKeys[i];
        if (enabledOnly && !k.Active) continue;
        // Negative indexes get no row. An index of 0 does get one, with an empty description in
        // the audit layout, and a double click on it does nothing.
        if (k.Policy < 0) continue;
        QStringList cells{FileColumnText(k.OwnerFile)};
        if (ColumnShift == 1)
            cells << (k.Policy > 0 && size_t(k.Policy) < PolicyArray.size()
                          ? TemplateText(PolicyArray[size_t(k.Policy)].DisplayName)
                          : QString());
        // An unknown type code yields an empty cell rather than none, so the value and method stay
        // under their headings.
        cells << k.Class << k.Key << k.ValueName
              << (k.ValueType >= 0 && size_t(k.ValueType) < ValueTypeNames.size() ? ValueTypeNames[size_t(k.ValueType)]
                                                                                  : QString())
              << k.Value << ManagedKeyMethodText(k.Which);
        auto* row = new QTreeWidgetItem(cells);
        // Kept on column 0, which is the same in both layouts, so the click handlers need not know
        // ColumnShift. It also ties the row to its policy after sorting.
        row->setData(0, Qt::UserRole, k.Policy);
        if (k.Active)
            for (int c = 0; c < cells.size(); ++c) {
                QFont bold = row->font(c);
                bold.setBold(true);
                row->setFont(c, bold);
            }
        rows << row;
    }
    ListView1->addTopLevelItems(rows);
    FitColumnsToContents(ListView1);
    ShowCutCellTips(ListView1);
    if (ListView1->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = ListView1->topLevelItem(0);
        {
            // Without the blocker the change of current row would call ListView1_ItemClick, and
            // the explicit call below would copy the same branch a second time.
            const QSignalBlocker quiet(ListView1);
            ListView1->setCurrentItem(first);
        }
        ListView1_ItemClick(first);
    } else {
        // With no rows left, for example after ticking the enabled filter, the branch and name of
        // the former row must not stay on view.
        branch_->Clear();
        PolicyName->clear();
    }
}

void ViewRegKeysFrm::ListView1_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    CurrentItem = item;
    BranchPolicies[0] = item->data(0, Qt::UserRole).toInt();
    // Reset first so that a node found for the previous row cannot be taken for this one's;
    // ListView1_DblClick reads the slot later and treats 0 as not found.
    BranchFoundNodes[0] = 0;
    QString name;
    CopyPolicyBranches(0, *main_.TreeHost, *branch_, name);
    PolicyName->setText(name);
}

void ViewRegKeysFrm::ListView1_DblClick() {
    if (!CurrentItem) return;
    // The policy is selected in the main window only while the editor is open; the old selection
    // is put back whether the edit was accepted or not. The range check returns before anything is
    // changed.
    const qint32 kept = main_.PolicySelected;
    const qint32 policy = CurrentItem->data(0, Qt::UserRole).toInt();
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    main_.PolicySelected = policy;
    CancelFlag = VbTrue;
    // The node the row's branch was found in tells the editor the class and file.
    const TreeNodeId found = BranchFoundNodes[0];
    const QString nodeKey = found && main_.TreeHost->IsValid(found) ? main_.TreeHost->NodeKey(found) : QString();
    if (OpenEditPolicy(policy, nodeKey, this)) {
        CancelFlag = VbFalse;
        qint32 file = PolicyArray[size_t(policy)].OwnerFile;
        // A policy without an owner file of its own takes the file encoded in the key of the tree
        // node where it was found. If that gives no valid index either, no file is marked as
        // changed.
        if (file < 1) file = DecodeNodeKey(nodeKey).file;
        if (file > 0 && size_t(file) < TemplateFiles.size()) TemplateFiles[size_t(file)].Changed = true;
    }
    main_.PolicySelected = kept;
}

AuditErrors* ViewRegKeysFrm::Errors() const { return errors_.data(); }

AuditErrors& ViewRegKeysFrm::EnsureErrors() {
    // The QPointer turns null by itself when the window is deleted, as Timer1_Timer does after
    // writing the report, so a later call makes a new one.
    if (!errors_) errors_ = new AuditErrors(*this, this);
    return *errors_;
}

void ViewRegKeysFrm::CheckDuplicates() { EnsureErrors().CheckDuplicates(); }

void ViewRegKeysFrm::Timer1_Timer() {
    // Stopped first: the windows below are modal.
    Timer1->stop();
    CheckDuplicates();
    // The wait cursor covers the check but has to go before a modal window opens, or the user
    // would work in that window with an hourglass.
    if (hourglass_) {
        QApplication::restoreOverrideCursor();
        hourglass_ = false;
    }
    AuditErrors& errors = EnsureErrors();
    if (errors.ListView1->topLevelItemCount() > 0) {
        if (AuditAllRunning && AuditDuplicateReport) {
            CaptureListView(errors.ListView1, false);
            AppendReportToFile(AuditReportFolder + QStringLiteral("\\duplicate.TXT"), 2, AuditDomain, AuditPolicyName);
            // The reference errors is dead from here on; later code must go through EnsureErrors
            // or Errors.
            delete errors_.data();
        } else {
            ShowModal(&errors);
        }
    }
    if (!main_.LoadedFromGPO) {
        ViewEnabledCheck->setEnabled(false);
    } else if (GetRegString(HKEY_CURRENT_USER, FormRegKey, QStringLiteral("View Enabled"), MayExist, IgnoreAccessDenied,
                            true) == QStringLiteral("1")) {
        // setChecked does not raise clicked, the signal connected to LoadListLocal, so the list
        // has to be refilled explicitly.
        ViewEnabledCheck->setChecked(true);
        LoadListLocal();
    }
    if (AuditAllRunning && AuditManagedReport) {
        // The report is taken from the visible list, so the filter is switched on and the rows
        // rebuilt before the capture. If the box is already ticked, the list is current.
        if (!ViewEnabledCheck->isChecked()) {
            ViewEnabledCheck->setChecked(true);
            LoadListLocal();
        }
        CaptureListView(ListView1, false);
        AppendReportToFile(AuditReportFolder + QStringLiteral("\\Managed Keys.TXT"), 2, AuditDomain, AuditPolicyName);
        close();
    }
}

void ViewRegKeysFrm::FindNext_Click() { close(); }

void ViewRegKeysFrm::CloseIt_Click() { close(); }

void ViewRegKeysFrm::PrintIt_Click() {
    CaptureListView(ListView1, false);
    ShowPrintDialog(QStringLiteral("ADM Keys"), false);
}

void ViewRegKeysFrm::Helper_Click() { ShowHelp(HelpContext, false); }

void ViewRegKeysFrm::Form_Unload() {
    // One close can come through here several times: closeEvent runs it, QDialog's own close
    // handling then calls done, and the destructor follows. Only the first pass saves anything.
    if (unloaded_) return;
    unloaded_ = true;
    Timer1->stop();
    SaveFormPosition(this, QString());
    // The same condition as for reading the value in Timer1_Timer: otherwise the box is disabled,
    // and its state must not overwrite the stored choice.
    if (main_.LoadedFromGPO)
        SetRegString(HKEY_CURRENT_USER, FormRegKey, QStringLiteral("View Enabled"),
                     ViewEnabledCheck->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), MayExist);
}

// Escape ends a QDialog through done without a close event, so the unload work is needed here as
// well as in closeEvent.
void ViewRegKeysFrm::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

void ViewRegKeysFrm::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QDialog::closeEvent(event);
}

void ViewRegKeysFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F3) {
        // F3 is used up even when no search is active; it then simply has no effect.
        if (SearchFound) FindNext_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ViewRegKeysFrm::eventFilter(QObject* watched, QEvent* event) {
    // With the focus in the list its key presses arrive here first. Returning true keeps Enter
    // from travelling on to the dialog, where it could press a default button; other keys go on to
    // the list as usual.
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The window sees F3 before its controls; Enter on a row edits it.
        if (key == Qt::Key_F3) {
            if (SearchFound) FindNext_Click();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListView1_DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
