/*
 * Shows the catalogued ADMX files as a checkable list and turns the ticks into load marks. The
 * constructor builds the controls and ends in Form_Load, which captures the layout, restores the
 * position and fills the list. A row carries its record's index in TemplateFiles, and
 * Command1_Click uses it to get from a ticked row back to the record, whatever order sorting has
 * left the rows in. The outcome leaves through shared state: CancelFlag, the marks made by
 * MarkADMXFileNeeded and, with the wizard active, CurrentFileName and WizardFileIndex.
 * TemplateFiles must therefore keep its order while the form is open.
 */
#include "editor/ZADMXfileForm.h"

#include "admx/ADMXCatalogue.h"
#include "editor/MRUList.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"

#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

namespace {
constexpr int TagRoleZADMXfileForm = Qt::UserRole;

// A row without stored data gives 0, which Command1_Click rejects because it takes indices from 1
// up.
qint32 RowFile(const QTreeWidgetItem* row) { return row->data(0, TagRoleZADMXfileForm).toInt(); }

// Records that fail this test get no row and take no part in the duplicate namespace check either.
bool Listed(const TemplateFileEntry& f) { return f.IsADMX && !f.Name.isEmpty() && f.Source == 2; }
}  // namespace

ZADMXfileForm::ZADMXfileForm(QWidget* parent) : PositionSavedOnClose(parent), AddMRUList(AddMRUPath) {
    setObjectName(QStringLiteral("ZADMXfileForm"));
    setWindowTitle(QStringLiteral("Load ADMX Files"));
    setSizeGripEnabled(true);
    // Placed by hand: the layout table stretches the list and moves the frame.
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setHeaderLabels(
        {QStringLiteral("FIleName"), QStringLiteral("Loaded"), QStringLiteral("Prefix - Namespace")});
    // These widths must be set before Form_Load runs: ListADMXFiles reads them as the least width
    // a column may shrink to.
    ListView1->setColumnWidth(0, 2400 / TwipsPerPixel);
    ListView1->setColumnWidth(1, 1050 / TwipsPerPixel);
    ListView1->setColumnWidth(2, 4200 / TwipsPerPixel);
    ListView1->setGeometry(TwipsRect(120, 120, 10440, 4800));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(1320, 5040, 8040, 960));
    // Upper row: the four check buttons; lower row: Load, Cancel, Help.
    ClearSel = {MakeCommandButton(Frame1, QStringLiteral("ClearSel"), QStringLiteral("'Uncheck' Selected"),
                                  TwipsRect(2040, 0, 1920, 375)),
                MakeCommandButton(Frame1, QStringLiteral("ClearSel"), QStringLiteral("'Check' Selected"),
                                  TwipsRect(0, 0, 1920, 375))};
    // The index is the state a button sets, not its place: 'Check' All is index 1 but stands left
    // of index 0, at 4080 against 6120 twips.
    ClearSet = {MakeCommandButton(Frame1, QStringLiteral("ClearSet"), QStringLiteral("'Uncheck' All"),
                                  TwipsRect(6120, 0, 1920, 375)),
                MakeCommandButton(Frame1, QStringLiteral("ClearSet"), QStringLiteral("'Check' All"),
                                  TwipsRect(4080, 0, 1920, 375))};
    for (short i = 0; i < 2; ++i) {
        SetControlArrayMember(ClearSel[size_t(i)], QStringLiteral("ClearSel"), i);
        SetControlArrayMember(ClearSet[size_t(i)], QStringLiteral("ClearSet"), i);
    }
    Command1 = new QPushButton(QStringLiteral("Load 'Checked' files"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(1020, 540, 2400, 375));
    Command1->setDefault(true);
    Command2 = MakeCommandButton(Frame1, QStringLiteral("Command2"), QStringLiteral("Cancel"),
                                 TwipsRect(3600, 540, 1440, 375));
    Helper =
        MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(5220, 540, 1440, 375));

    // The lambdas copy i, so a button keeps its own index after the loop has ended.
    for (short i = 0; i < 2; ++i) {
        connect(ClearSel[size_t(i)], &QPushButton::clicked, this, [this, i] { ClearSel_Click(i); });
        connect(ClearSet[size_t(i)], &QPushButton::clicked, this, [this, i] { ClearSet_Click(i); });
    }
    connect(Command1, &QPushButton::clicked, this, &ZADMXfileForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ZADMXfileForm::Command2_Click);
    connect(Helper, &QPushButton::clicked, this, &ZADMXfileForm::Helper_Click);
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) { lastClicked_ = row; });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        lastClicked_ = row;
        ListView1_DblClick();
    });
    // Header sections count from 0 while the sort is handed the number plus one: a click on
    // "Loaded", section 1, passes 2.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { SortListViewByColumn(ListView1, section + 1, 0); });
    resize(10680 / TwipsPerPixel, 6120 / TwipsPerPixel);
    // Comes last because Form_Load captures the geometry set above as the designed one.
    Form_Load();
}

void ZADMXfileForm::Form_Load() {
    // The last four numbers are shares for top, left, width and height. If the form grows by 100
    // pixels both ways, the list grows by 100 both ways, while the frame moves 100 down and 50
    // right and so stays centred.
    FormLayout = {LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100),
                  LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0)};
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());
    ListADMXFiles();
}

// Adds rows without clearing the list, so it expects to find it empty.
void ZADMXfileForm::ListADMXFiles() {
    QString report;
    // The earlier listed records by their upper-cased target namespace, in
    // index order, so each file meets its duplicates without a second pass.
    QHash<QString, std::vector<qint32>> earlier;
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        const TemplateFileEntry& f = TemplateFiles[i];
        if (!Listed(f)) continue;
        auto* row = new QTreeWidgetItem(ListView1);
        row->setText(0, f.Name);
        row->setData(0, TagRoleZADMXfileForm, qint32(i));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        row->setText(1, f.ExplicitMark >= 1 ? QStringLiteral("Displayed") : QString());
        row->setText(2, f.Target.Prefix + QStringLiteral(" - ") + f.Target.Namespace);
        // Element 0 of Using holds no entry to show: a size of 4 means three used namespaces. An
        // empty vector gives -1, and both loops below are skipped.
        const int usedCount = int(f.Using.size()) - 1;
        // The column count follows the file with the most entries. A file using two namespaces
        // needs 5 columns, so from the first three this adds columns 3 and 4; files using fewer
        // leave their extra cells blank.
        while (ListView1->columnCount() < 3 + usedCount) {
            const int column = ListView1->columnCount();
            ListView1->setColumnCount(column + 1);
            ListView1->headerItem()->setText(column, QStringLiteral("Using Prefix - Namespace"));
            ListView1->setColumnWidth(column, UsingColumnTwips / TwipsPerPixel);
        }
        for (int u = 1; u <= usedCount; ++u)
            row->setText(2 + u, f.Using[size_t(u)].Prefix + QStringLiteral("- ") + f.Using[size_t(u)].Namespace);

        std::vector<qint32>& same = earlier[UpperText(f.Target.Namespace)];
        // Every pair is reported once, the later file first. If A, B and C share a namespace, the
        // lines are B A, then C A and C B.
        for (const qint32 j : same) {
            if (report.isEmpty()) report = QStringLiteral("Following files have duplicate Namespaces");
            report += Cr + f.Name + QStringLiteral("  ") + TemplateFiles[size_t(j)].Name;
        }
        // Added after the loop, or the file would be reported as its own duplicate.
        same.push_back(qint32(i));
    }
    // The name and namespace columns, the using ones too, fit their texts,
    // never narrower than designed; a cell still cut shows it as its tooltip.
    ShowCutCellTips(ListView1);
    // The designed width is read before the fit overwrites it. A column designed 160 wide whose
    // texts need 120 goes back to 160; one that needs 300 keeps 300.
    for (int c = 0; c < ListView1->columnCount(); ++c) {
        const int designed = ListView1->columnWidth(c);
        ListView1->resizeColumnToContents(c);
        if (ListView1->columnWidth(c) < designed) ListView1->setColumnWidth(c, designed);
    }
    if (!report.isEmpty()) {
        MsgBox(report, vbOKOnly);
    } else if (ListView1->topLevelItemCount() == 0) {
        MsgBox(QStringLiteral("No ADMX Files were located in '") + ADMXDirectory + QStringLiteral("'") + Cr + Cr +
                   QStringLiteral("You can change the location of the ADMX files via Setup"),
               vbOKOnly);
    }
}

void ZADMXfileForm::Command1_Click() {
    QStringList chosen;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (row->checkState(0) != Qt::Checked) continue;
        const qint32 i = RowFile(row);
        if (i < 1 || size_t(i) >= TemplateFiles.size()) continue;
        // The wizard takes one file, the topmost ticked row in the current sort order.
        // CurrentFileName has to be empty when the form opens, since a name already there makes
        // the first ticked row count as a second choice.
        if (WizardActive) {
            if (!CurrentFileName.isEmpty()) {
                MsgBox(QStringLiteral("You can only select one ADMX file when using the wizard. Only ") +
                           CurrentFileName + QStringLiteral(" will be loaded"),
                       vbOKOnly);
                break;
            }
            CurrentFileName = row->text(0) + QStringLiteral(".admx");
            WizardFileIndex = i;
        }
        // A file already marked is neither marked again nor added to the recent paths, but the
        // wizard has recorded it as its choice by now.
        if (TemplateFiles[size_t(i)].ExplicitMark != 0) continue;
        chosen.append(ADMXFilePath(i));
        // Missing prerequisites bring a message and nothing more: the path stays among the chosen
        // ones and the loop goes on to the next row.
        if (!MarkADMXFileNeeded(i, true))
            MsgBox(
                QStringLiteral("Unable to locate all prerequisite ADMX Templates for ") + TemplateFiles[size_t(i)].Name,
                vbOKOnly);
    }
    // A large choice is not what the user will look for again.
    if (!chosen.isEmpty() && chosen.size() <= 3)
        for (const QString& path : chosen)
            if (AddMRUList) AddMRUList(path);
    // Cleared here because done leaves the flag untouched for an accepted result.
    CancelFlag = VbFalse;
    accept();
}

void ZADMXfileForm::Command2_Click() {
    CancelFlag = VbTrue;
    reject();
}

void ZADMXfileForm::ClearSel_Click(short Index) {
    const Qt::CheckState state = Index == 1 ? Qt::Checked : Qt::Unchecked;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (row->isSelected()) row->setCheckState(0, state);
    }
}

void ZADMXfileForm::ClearSet_Click(short Index) {
    const Qt::CheckState state = Index == 1 ? Qt::Checked : Qt::Unchecked;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) ListView1->topLevelItem(r)->setCheckState(0, state);
}

// A double click ticks and never unticks, so repeating it changes nothing.
void ZADMXfileForm::ListView1_DblClick() {
    if (lastClicked_) lastClicked_->setCheckState(0, Qt::Checked);
}

void ZADMXfileForm::Helper_Click() { ShowHelp(HelpContext, false); }

void ZADMXfileForm::Form_Activate() { ShowHelp(HelpContext, true); }

void ZADMXfileForm::Form_Resize() { ResizeFormControls(this, FormLayout); }

// accept and reject both end here, so the flag is settled before the base class closes the dialog
// and the opener goes on.
void ZADMXfileForm::done(int result) {
    // The close box and Escape are Cancel.
    if (result != Accepted) CancelFlag = VbTrue;
    PositionSavedOnClose::done(result);
}
