/*
 * Lists the registry settings of a policy set that no template matched and, on request, makes
 * template policies for them. Rows come in through AddRow, which takes only what IsOrphan accepts.
 * "Add to ADM File" runs EditCmd_Click: CreateADMBranch adds a file record and its tree nodes,
 * each side in use gets one category, and AddTheExtras feeds a made-up policy per row to the .adm
 * parser. The work goes through shared editor state such as EditorGPOIndex, CurrentFileIndex and
 * the token array, so the order of the steps matters. The new file is entered in the model and
 * marked changed, not written here.
 */
#include "editor/ShowADMErrors.h"

#include "acquisition/GpoModel.h"
#include "admx/ADMXTree.h"
#include "editor/ZMainScreen.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "runstate/ExtensionTable.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "writers/SaveADMFile.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Sizes are in twips and divided by TwipsPerPixel for the window.
constexpr int DesignWidthShowADMErrors = 9600;
constexpr int DesignHeightShowADMErrors = 5400;
constexpr int FrameHeightShowADMErrors = 600;

// The order must match the header labels. OrphanName, headed "Key Name", holds the setting's name,
// and OrphanValue, headed "Value Name", holds its value.
enum ColumnShowADMErrors { OrphanSide, OrphanKey, OrphanName, OrphanType, OrphanValue };
}  // namespace

ShowADMErrors::ShowADMErrors(ZMainScreen& target, QWidget* parent) : DialogFormEvents(parent), target_(target) {
    setObjectName(QStringLiteral("ShowADMErrors"));
    setWindowTitle(QStringLiteral("Orphan Entries in Policy"));
    setSizeGripEnabled(true);
    int top = 120;
    for (const char* text : {"The following entries exist in the Policy but are not referenced in the ADM file",
                             "Press 'Add to ADM File' to create ADM file entries to manage the Policy entries",
                             "Click 'Help' for more information"}) {
        QLabel* label = MakeWrappedLabel(this, "Label1", QString::fromLatin1(text),
                                         TwipsRect(120, top, DesignWidthShowADMErrors - 240, 285));
        SetControlArrayMember(label, QStringLiteral("Label1"), short(Labels.size()));
        Labels.push_back(label);
        top += 300;
    }
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Machine or User"), QStringLiteral("Registry Key"),
                                QStringLiteral("Key Name"), QStringLiteral("Value Type"),
                                QStringLiteral("Value Name")});
    // The three labels move top from 120 to 1020, so the list starts at 1080, is 3600 high and
    // ends at 4680, 60 above the button frame at 4740.
    ListView1->setGeometry(TwipsRect(120, top + 60, DesignWidthShowADMErrors - 240,
                                     DesignHeightShowADMErrors - top - 60 - FrameHeightShowADMErrors - 120));
    ListView1->setSortingEnabled(true);
    ShowCutCellTips(ListView1);
    ButtonFrame = new QFrame(this);
    ButtonFrame->setObjectName(QStringLiteral("ButtonFrame"));
    ButtonFrame->setGeometry(TwipsRect(DesignWidthShowADMErrors / 2 - 3000,
                                       DesignHeightShowADMErrors - FrameHeightShowADMErrors - 60, 6000,
                                       FrameHeightShowADMErrors));
    EditCmd = MakeCommandButton(ButtonFrame, QStringLiteral("EditCmd"), QStringLiteral("Add to ADM File"),
                                TwipsRect(0, 120, 1900, 375));
    CloseIt = MakeCommandButton(ButtonFrame, QStringLiteral("CloseIt"), QStringLiteral("Leave As Is"),
                                TwipsRect(2050, 120, 1900, 375));
    Helper = MakeCommandButton(ButtonFrame, QStringLiteral("Helper"), QStringLiteral("Help"),
                               TwipsRect(4100, 120, 1900, 375));
    connect(EditCmd, &QPushButton::clicked, this, &ShowADMErrors::EditCmd_Click);
    connect(CloseIt, &QPushButton::clicked, this, &ShowADMErrors::CloseIt_Click);
    connect(Helper, &QPushButton::clicked, this, [] { ShowHelp(HelpContext, false); });
    resize(DesignWidthShowADMErrors / TwipsPerPixel, DesignHeightShowADMErrors / TwipsPerPixel);
    // Comes last because the layout entries name ListView1 and ButtonFrame, which must exist by
    // then, and because the design size must be set before it becomes the minimum.
    Form_Load();
}

void ShowADMErrors::Form_Load() {
    FormLayout.clear();
    FormLayout.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100));
    FormLayout.push_back(LayoutEntry(QStringLiteral("ButtonFrame"), 0, 100, 50, 0, 0));
    CaptureFormLayout(this, FormLayout);
    // The minimum is taken from the design size, before the saved position is restored.
    setMinimumSize(size());
    RestoreFormPosition(this, QString());
    ListView1->sortByColumn(OrphanSide, Qt::AscendingOrder);
}

// An index outside ActiveSettings is no orphan. Entry 0 is never one either.
bool ShowADMErrors::IsOrphan(qint32 activeSetting) {
    if (activeSetting < 1 || size_t(activeSetting) >= ActiveSettings.size()) return false;
    const ActiveSetting& a = ActiveSettings[size_t(activeSetting)];
    if (a.Matched) return false;
    // Certificates, Safer rules, QoS and vendor values have extensions of
    // their own: no template left them out.
    const short ext = a.Setting.ExtInt;
    // Extension 0 is accepted first, so that a setting without an extension is not dropped when
    // one of the compared extension variables is itself 0.
    return ext == 0 || (ext != EFSRecoveryExt && ext != EnterpriseQoSExt && ext != PolicyPakExt);
}

// The texts are set before the row joins the list, because a sorted list places a row by its text
// on insertion. The ActiveSettings index travels in the user data of the first column, so
// AddTheExtras finds the setting again whatever the sort order.
void ShowADMErrors::AddRow(qint32 activeSetting) {
    if (!IsOrphan(activeSetting)) return;
    const SettingEntry& s = ActiveSettings[size_t(activeSetting)].Setting;
    auto* row = new QTreeWidgetItem;
    row->setText(OrphanSide, s.UserMach == 0 ? QStringLiteral("Machine") : QStringLiteral("User"));
    row->setText(OrphanKey, s.KeyPath);
    row->setText(OrphanName, s.Name);
    row->setText(OrphanType, s.Type);
    row->setText(OrphanValue, s.Value);
    row->setData(OrphanSide, Qt::UserRole, activeSetting);
    ListView1->addTopLevelItem(row);
}

int ShowADMErrors::RowCount() const { return ListView1->topLevelItemCount(); }

// Tries Orphan.adm, then Orphan1.adm, Orphan2.adm and so on until MyDir1 finds nothing under the
// name. policySet must be a valid GPOs index, as it is not checked here.
QString ShowADMErrors::OrphanFileName(qint32 policySet) {
    const GPOEntry& gpo = GPOs[size_t(policySet)];
    QString folder = gpo.RootDirectory;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
    folder += gpo.GUID;
    QString name = folder + QStringLiteral("\\adm\\Orphan.adm");
    for (int counter = 1; !MyDir1(name).isEmpty(); ++counter)
        name = folder + QStringLiteral("\\adm\\Orphan") + QString::number(counter) + QStringLiteral(".adm");
    return name;
}

// Returns the index of the new record, which is also part of the node keys: file 7 in policy set 2
// gives "MF-A7-P2" and "UF-A7-P2". EditCmd_Click builds the same keys to find the nodes, so both
// places must change together.
qint32 ShowADMErrors::CreateADMBranch(ZMainScreen& target) {
    DebugLog(QStringLiteral("Adding Empty ADM file"));
    TemplateFiles.emplace_back();
    const qint32 file = qint32(TemplateFiles.size()) - 1;
    TemplateFiles.back().Name = QStringLiteral("** New File **");
    TemplateFiles.back().Changed = true;
    const QString set = QString::number(EditorGPOIndex);
    const QString suffix = QString::number(file) + QStringLiteral("-P") + set;
    TemplateTreeHost& tree = *target.TreeHost;
    for (const QString& side : {QStringLiteral("M"), QStringLiteral("U")}) {
        // The View-via-ADM window keeps the set's "ADM Files" nodes under the roots.
        TreeNodeId parent = tree.FindNode(side + QStringLiteral("A-P") + set);
        if (!parent) parent = tree.FindNode(side);
        tree.AddNode(parent, side + QStringLiteral("F-A") + suffix, QStringLiteral("** New File **"), 18, 18);
    }
    return file;
}

void ShowADMErrors::EditCmd_Click() {
    ZMainScreen& target = target_;
    const qint32 file = CreateADMBranch(target);
    TemplateFileEntry& record = TemplateFiles[size_t(file)];
    record.GPOIndex = EditorGPOIndex;
    record.Name = OrphanFileName(EditorGPOIndex);
    record.Changed = true;
    record.IsADMX = false;
    // The orphan policies and their texts belong to this file, not to the
    // last file the load read.
    CurrentFileIndex = file;
    const QString set = QString::number(EditorGPOIndex);
    const QString suffix = QString::number(file) + QStringLiteral("-P") + set;
    // Indexed by side, 0 machine and 1 user: the category made for the side, and the policy added
    // to it last, to which the next one is linked.
    std::array<qint32, 2> category{}, previous{};
    std::array<bool, 2> started{};
    // A key or name an .adm file cannot hold would read back as another
    // value: such rows stay out, and are told.
    QStringList leftOut;
    // The rows in the order shown.
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(r);
        const QString key = row->text(OrphanKey), name = row->text(OrphanName);
        // This comes before the category is made, so a side whose rows are all left out gets no
        // empty category.
        if (AdmUnholdableAt(key) >= 0 || AdmUnholdableAt(name) >= 0) {
            leftOut << row->text(OrphanSide) + QLatin1Char(' ') + AdmShownWithCodes(key) + QLatin1Char('\\') +
                           AdmShownWithCodes(name);
            continue;
        }
        // The side is read back from the text AddRow wrote, so the word "Machine" must be the same
        // in both places.
        const short side = row->text(OrphanSide) == QLatin1String("Machine") ? 0 : 1;
        CurrentPolicyClass = side;
        // The first row of a side makes its category the way the editor does: the file's node is
        // selected, the clipboard is filled with a blank category text, and AddACatNode inserts
        // it. The new category is then taken to be the last element of Categories, so nothing may
        // append another in between.
        if (!started[size_t(side)]) {
            started[size_t(side)] = true;
            target.SelectedNode =
                target.TreeHost->FindNode((side == 0 ? QStringLiteral("MF-A") : QStringLiteral("UF-A")) + suffix);
            target.SelectedADMXIndex = file;
            ADMXEditing = false;
            SelectedClass = side;
            target.EmptyCategoryClipboard();
            target.CategoryClipboard[0].CatIndex = 0;
            target.CategoryClipboard[0].CatText = QString::fromLatin1(CategoryText);
            target.AddACatNode(1);
            category[size_t(side)] = qint32(Categories.size()) - 1;
            previous[size_t(side)] = 0;
        }
        AddTheExtras(row, previous[size_t(side)], category[size_t(side)]);
        TemplateFiles[size_t(target.SelectedADMXIndex)].Changed = true;
    }
    if (!leftOut.isEmpty())
        MsgBox(QStringLiteral("These registry values were left out of '") + record.Name +
                   QStringLiteral("': an .adm file cannot hold the characters their keys or names hold.") + CrLf +
                   leftOut.join(CrLf),
               vbOKOnly);
    accept();
}

// Builds the tokens of one policy as the .adm reader would deliver them and lets ParseADMPolicy
// enter it. previousPolicy is updated only when a policy was really added, so a failed row leaves
// the chain's end where it was.
void ShowADMErrors::AddTheExtras(const QTreeWidgetItem* row, qint32& previousPolicy, qint32 category) {
    const QString key = row->text(OrphanKey);
    QString name = row->text(OrphanName);
    qint32 state = StateEnabled;
    // A name such as "**del.Proxy" orders the deletion of Proxy. The policy therefore manages
    // "Proxy" and starts as disabled, while a plain name starts as enabled.
    if (name.left(6).toUpper() == QLatin1String("**DEL.")) {
        name = name.mid(6);
        state = StateDisabled;
    }
    // Slot 0 is a filler, as the parser starts from index 0 and the policy's name stands at 1. The
    // doubled backslashes leave a literal \n in the text, the line break mark of .adm strings. The
    // two "End" tokens close the part first, then the policy around it.
    const QString tokens[15] = {
        QString(),
        QStringLiteral("Policy to manage ") + key + QLatin1Char('\\') + name,
        QStringLiteral("Explain"),
        QStringLiteral("Created by Varnek to manage an Orphan key:\\n\\nKeyname=") + key +
            QStringLiteral("\\nKeyname=") + name,
        QStringLiteral("KeyName"),
        key,
        QStringLiteral("Part"),
        QStringLiteral("Orphan Key:-") + key,
        row->text(OrphanType) == QLatin1String("Dword") ? QStringLiteral("NUMERIC") : QStringLiteral("EDITTEXT"),
        QStringLiteral("ValueName"),
        name,
        QStringLiteral("End"),
        QStringLiteral("Part"),
        QStringLiteral("End"),
        QStringLiteral("Policy"),
    };
    ADMTokenIndex = 0;
    ADMTokens.assign(15, ADMToken());
    for (int t = 1; t < 15; ++t) {
        ADMTokens[size_t(t)].Text = tokens[t];
        // The texts the user's registry holds are texts, never keywords.
        ADMTokens[size_t(t)].Quoted = t == 1 || t == 3 || t == 5 || t == 7 || t == 10;
    }
    // The parser gives no result here, so a grown PolicyCount is the sign of success, and its new
    // value is the index of the policy just added.
    const qint32 before = PolicyCount;
    ParseADMPolicy(previousPolicy, category);
    if (PolicyCount <= before) return;
    const qint32 policy = PolicyCount;
    previousPolicy = policy;
    PolicyEntry& p = PolicyArray[size_t(policy)];
    // States has one element per policy set and may be shorter than this set's index; it is
    // widened with zeros before the write.
    if (p.States.size() <= size_t(EditorGPOIndex)) p.States.resize(size_t(EditorGPOIndex) + 1, 0);
    p.States[size_t(EditorGPOIndex)] = state;
    const qint32 entry = row->data(OrphanSide, Qt::UserRole).toInt();
    // If this row is the setting the View-via-ADM window is after, the new policy becomes its
    // target. Row number 0 means none and must not match an unset ViewViaADMSettingIndex.
    if (entry > 0 && size_t(entry) < ActiveSettings.size() && ActiveSettings[size_t(entry)].SettingRow != 0 &&
        ActiveSettings[size_t(entry)].SettingRow == ViewViaADMSettingIndex) {
        TargetPolicy = policy;
        TargetActiveSetting = entry;
    }
}

// The model is changed only by EditCmd_Click, so leaving this way keeps the templates as they
// were.
void ShowADMErrors::CloseIt_Click() { reject(); }

void ShowADMErrors::showEvent(QShowEvent* event) {
    // The rows are in: the columns fit what they hold.
    FitColumnsToContents(ListView1, true);
    QDialog::showEvent(event);
}

void ShowADMErrors::closeEvent(QCloseEvent* event) {
    SaveFormPosition(this, QString());
    QDialog::closeEvent(event);
}
