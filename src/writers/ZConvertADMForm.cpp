/*
 * Lists the loaded .adm files and copies the chosen one's categories into a new ADMX file.
 * FillList stores each file's Machine node key in its row; ConvertIt_Click turns that key into the
 * Machine and the User source node and, branch by branch, selects the target, fills the clipboard
 * and pastes. Selection, clipboard and CurrentPolicyClass are shared with the editor, so the order
 * of these calls matters. The first show starts the check for an empty list, and done runs the
 * unload step before the window closes.
 */
#include "writers/ZConvertADMForm.h"

#include "admx/ADMXTree.h"
#include "admx/NewADMXFile.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Ui.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/TemplateModel.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Nodes below which template file nodes stand: the class roots, the group
// nodes and the policy-set nodes. Categories hold none.
bool HoldsFileNodes(qint32 nodeType) {
    return nodeType == NodeClassRoot || nodeType == NodePolicySet || nodeType == NodeADMXGroup ||
           nodeType == NodeADMGroup;
}

}  // namespace

ZConvertADMForm::ZConvertADMForm(TemplateTreeHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("ZConvertADMForm"));
    setWindowTitle(QStringLiteral("ADM to ADMX Conversion"));
    setSizeGripEnabled(true);
    // Placed by hand: the layout table stretches the list and moves the frame.
    Label1 = MakeWrappedLabel(this, "Label1", QStringLiteral("Select the ADM File that you wish to convert."),
                              TwipsRect(120, 120, 7200, 285));
    Label2 =
        MakeWrappedLabel(this, "Label2", QStringLiteral("Note: You must load the ADM file before you can convert it."),
                         TwipsRect(120, 450, 7200, 285));
    Label3 = MakeWrappedLabel(this, "Label3", QStringLiteral("Note: The orignial ADM file will not be modified."),
                              TwipsRect(120, 780, 7200, 285));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setHeaderLabels({QStringLiteral("Directory"), QStringLiteral("File Name")});
    ListView1->setColumnWidth(0, 4200 / TwipsPerPixel);
    ListView1->setColumnWidth(1, 2400 / TwipsPerPixel);
    ListView1->setGeometry(TwipsRect(120, 1140, 7200, 2880));
    UseFreeWidth(ListView1);
    ShowCutCellTips(ListView1);

    Frame1 = new QGroupBox(QStringLiteral("Load"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(1200, 4140, 5040, 780));
    ConvertIt = new QPushButton(QStringLiteral("Convert"), Frame1);
    ConvertIt->setObjectName(QStringLiteral("ConvertIt"));
    ConvertIt->setGeometry(TwipsRect(240, 300, 1440, 375));
    ConvertIt->setDefault(true);
    CancelIt = MakeCommandButton(Frame1, QStringLiteral("CancelIt"), QStringLiteral("Cancel"),
                                 TwipsRect(1800, 300, 1440, 375));
    Helper =
        MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(3360, 300, 1440, 375));

    // The empty-list check runs once, after the window has opened.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    Timer1->setSingleShot(true);

    connect(ConvertIt, &QPushButton::clicked, this, &ZConvertADMForm::ConvertIt_Click);
    connect(CancelIt, &QPushButton::clicked, this, &ZConvertADMForm::CancelIt_Click);
    connect(Helper, &QPushButton::clicked, this, &ZConvertADMForm::Helper_Click);
    connect(Timer1, &QTimer::timeout, this, &ZConvertADMForm::Timer1_Timer);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &ZConvertADMForm::ListView1_ColumnClick);
    resize(7440 / TwipsPerPixel, 5100 / TwipsPerPixel);
    // Runs last, as it needs the list and the frame in place. Until it fills FormLayout,
    // resizeEvent does no layout work, so the resize above moves nothing.
    Form_Load();
}

void ZConvertADMForm::Form_Load() {
    FormLayout = {LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100),
                  LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0)};
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());
    FillList();
}

// Walks the Machine branch depth first with its own stack of nodes and collects the file nodes
// before making rows. A missing root node just leaves the list empty, which Timer1_Timer then
// reports.
void ZConvertADMForm::FillList() {
    // Every loaded .adm file has one Machine file node: its row.
    std::vector<TreeNodeId> pending{host_.FindNode(QStringLiteral("M"))};
    std::vector<TreeNodeId> found;
    while (!pending.empty()) {
        const TreeNodeId node = pending.back();
        pending.pop_back();
        if (!IsNodeValid(host_, node)) continue;
        const DecodedNodeKey d = DecodeNodeKey(host_.NodeKey(node));
        if (d.nodeType == NodeTemplateFile) {
            // The range test is what allows the plain index into TemplateFiles in the row loop
            // below; entry 0 is not taken as a file.
            if (d.nodeClass == 0 && !d.isADMX && d.file >= 1 && size_t(d.file) < TemplateFiles.size())
                found.push_back(node);
            continue;
        }
        if (!HoldsFileNodes(d.nodeType)) continue;
        // Children pushed last first, so the walk keeps the tree's order.
        std::vector<TreeNodeId> children;
        for (TreeNodeId c = host_.FirstChild(node); IsNodeValid(host_, c); c = host_.NextSibling(c))
            children.push_back(c);
        // With children A and B the stack gets B, then A: A is popped next and its whole branch is
        // done before B comes up.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    for (const TreeNodeId node : found) {
        const QString key = host_.NodeKey(node);
        const QString name = TemplateFiles[size_t(DecodeNodeKey(key).file)].Name;
        auto* row = new QTreeWidgetItem(ListView1);
        // A path of this computer from the open dialog is split at its
        // slashes, so the file name proposed is the base name.
        const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
        // C:\adm\x.adm is cut at 6 into C:\adm and x.adm. Without a slash cut is -1, so the
        // directory stays empty and mid(0) gives the whole name.
        row->setText(0, cut < 0 ? QString() : name.left(cut));
        row->setText(1, name.mid(cut + 1));
        row->setData(0, TagRole, key);
    }
    FitColumnsToContents(ListView1);
}

void ZConvertADMForm::Timer1_Timer() {
    Timer1->stop();
    if (ListView1->topLevelItemCount() > 0) return;
    MsgBox(QStringLiteral("You can only convert ADM files that have already been loaded."), vbOKOnly);
    reject();
}

void ZConvertADMForm::ListView1_ColumnClick(int column) {
    // "Directory" ascending, "File Name" descending, on every click.
    SetListViewSort(ListView1, column + 1, column == 0 ? 0 : 1);
}

void ZConvertADMForm::ConvertIt_Click() {
    // Set before NewADMXFile runs, so the copy goes on only if the flag has been cleared by the
    // time that call returns; otherwise the window stays open for another try.
    CancelFlag = VbTrue;
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty()) {
        MsgBox(QStringLiteral("Please select the ADM file that you wish to convert."), vbOKOnly);
        return;
    }
    const QTreeWidgetItem* row = selected.first();
    const QString tag = row->data(0, TagRole).toString();
    const QString name = TruncLeftLast(row->text(1), QStringLiteral("."), MayExist, WholeString, 0);

    NewADMXFile(name, host_);
    ADMXEditing = true;
    if (CancelFlag) return;

    ScopedWaitCursor busy;
    // Takes the last entry of TemplateFiles to be the new file, so nothing may be appended between
    // NewADMXFile and here. With five entries the targets are MF-A4 and UF-A4.
    const QString file = QString::number(qint32(TemplateFiles.size()) - 1);
    for (short c = 0; c <= 1; ++c) {
        CurrentPolicyClass = c;
        const QString letter = c == 0 ? QStringLiteral("M") : QStringLiteral("U");
        // The row keeps the Machine key; replacing its first letter gives the same file's node in
        // the class being copied.
        const TreeNodeId source = host_.FindNode(letter + tag.mid(1));
        const TreeNodeId target = host_.FindNode(letter + QStringLiteral("F-A") + file);
        // A class missing on either side is passed over, and the other one is still copied.
        if (!IsNodeValid(host_, source) || !IsNodeValid(host_, target)) continue;
        for (TreeNodeId child = host_.FirstChild(source); IsNodeValid(host_, child); child = host_.NextSibling(child)) {
            // The selection a click on the new file's node makes: the paste
            // goes below it, into that file, on this side.
            host_.NodeClick(target);
            // Set again after the click, so the paste works with this class whatever the selection
            // did to it.
            CurrentPolicyClass = c;
            // Emptied for each branch, or the paste would bring the earlier branches in again.
            ConversionCalls.EmptyCategoryClipboard(host_);
            ConversionCalls.StoreKids(host_, child, true);
            ConversionCalls.AddACatNode(host_, 4, true, true);
        }
    }
    ConversionCalls.ResetImageBranch(host_, 2);
    accept();
}

void ZConvertADMForm::CancelIt_Click() { reject(); }

void ZConvertADMForm::Helper_Click() { ShowHelp(HelpContext, false); }

void ZConvertADMForm::Form_Activate() { ShowHelp(HelpContext, true); }

void ZConvertADMForm::Form_Resize() { ResizeFormControls(this, FormLayout); }

void ZConvertADMForm::Form_Unload() {
    // The flag keeps a second close from saving the position again, and the timer stopped below
    // cannot bring up its message on a closed window.
    if (unloaded_) return;
    unloaded_ = true;
    Timer1->stop();
    SaveFormPosition(this, QString());
}

void ZConvertADMForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!FormLayout.empty()) Form_Resize();
}

void ZConvertADMForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt sends a show event on every showing, also when a minimized window comes back; the flag
    // limits the timer and the help call to the first.
    if (!activated_) {
        activated_ = true;
        Timer1->start();
        Form_Activate();
    }
}

void ZConvertADMForm::done(int result) {
    // accept, reject and the window's close button end up here, so the position is saved for each
    // way out, before the window is hidden.
    Form_Unload();
    QDialog::done(result);
}
