// The settings viewer's tree printing (the whole tree or one branch, one
// report sheet per kind of content, every setting through the detail
// report) and the opening of the Preference Properties window.
#include "viewer/VarnekFrm.h"

#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Reports.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "readers/SettingDetail.h"
#include "readers/ViewPreference.h"

#include <QCheckBox>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {
// The row number after the first letter (either case), up to the other
// head letter; 0 when the key has no such letter.
qint32 ChainStart(const QString& key, QChar letter, QChar other) {
    const int at = key.indexOf(letter, 0, Qt::CaseInsensitive);
    if (at < 0) return 0;
    QString rest = key.mid(at + 1);
    const int end = rest.indexOf(other, 0, Qt::CaseInsensitive);
    if (end >= 0) rest.truncate(end);
    const double v = LeadingNumber(rest);
    if (!std::isfinite(v) || v < 1 || v > 2147483647.0) return 0;
    return qint32(v);
}

// The sheet of that name, made (with its reserved header line) when the
// walk meets it first.
void SelectSheet(const QString& name) {
    for (size_t s = 1; s < ReportSheets.size(); ++s)
        if (ReportSheets[s].SheetName == name) {
            CurrentSheet = qint32(s);
            return;
        }
    ReportSheet sheet;
    sheet.SheetName = name;
    ++LineCount;
    while (LineBuffer.size() <= LineCount) LineBuffer.append(QString());
    while (LineSheet.size() <= LineCount) LineSheet.append(QString());
    if (LineBold.size() <= size_t(LineCount)) LineBold.resize(size_t(LineCount) + 1, false);
    LineSheet[LineCount] = name;
    sheet.HeaderLine = LineCount;
    ReportSheets.push_back(sheet);
    CurrentSheet = qint32(ReportSheets.size()) - 1;
}
}  // namespace

bool VarnekFrm::IsTreeNode(const QTreeWidgetItem* node) const {
    // Compared as pointers only: a node of an earlier tree is never read.
    return node && std::find(builtItems_.begin(), builtItems_.end(), node) != builtItems_.end();
}

bool VarnekFrm::PreferenceRowSelected() const {
    if (!PreferenceItem || PreferenceViewIndex < 0 || size_t(PreferenceViewIndex) >= PreferenceView.size())
        return false;
    return PreferenceView[size_t(PreferenceViewIndex)]->indexOfTopLevelItem(PreferenceItem) >= 0;
}

const QTreeWidget* VarnekFrm::PreferenceList(short index) const {
    return index >= 0 && size_t(index) < PreferenceView.size() ? PreferenceView[size_t(index)] : nullptr;
}

QTreeWidgetItem* VarnekFrm::SelectedPreferenceRow() const { return PreferenceItem; }

qint32 VarnekFrm::SelectedSettingRow() const { return SelectedPolFrmItemIndex; }

ReportSource VarnekFrm::ReportOrigin() const {
    ReportSource source;
    source.ScreenType = ScreenType;
    source.PreferenceType = PreferenceType;
    source.HideMatchingVisible = !HideMatching->isHidden();
    source.DomainPrefix = [](const QString& domain) { return DomainPrefix(domain); };
    return source;
}

void VarnekFrm::SetReportMarks() const { SetReportFormSettings(formSettings_); }

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

void VarnekFrm::Print2_Click() { SaveFileCmd_Click(0); }
void VarnekFrm::PrintThisNode_Click() { SaveFileCmd_Click(1); }
void VarnekFrm::PrintFlot_Click() { SaveFileCmd_Click(1); }

void VarnekFrm::SaveFileCmd_Click(short index) {
    ReportColumns.assign(1, ReportColumn());
    ClearReportSheets();
    BothDataSets = (!ListView1[0]->isHidden() && !ListView1[1]->isHidden()) ||
                   (!PreferenceView[0]->isHidden() && !PreferenceView[1]->isHidden());
    LineBuffer = QStringList{QString()};
    LineCount = 0;
    LineSheet = QStringList{QString()};
    LineBold.assign(1, false);
    CurrentSheet = 0;

    if (index != 0 && !IsTreeNode(GlobalNode)) {
        MsgBox(QStringLiteral("You must select a node to print"), vbOKOnly);
        return;
    }
    // The marks do not change while the report is made: one copy serves
    // every printed node.
    SetReportMarks();
    printing_ = true;
    // Each printed node sets the Preferences type the report reads; the
    // window's own (the current node's) comes back afterwards.
    const QString shownType = PreferenceType;
    if (index == 0) {
        for (int r = 0; r < 2 && r < RegTree->topLevelItemCount(); ++r)
            PrintChildNodePolicy(RegTree->topLevelItem(r), QString());
    } else {
        PrintChildNodePolicy(GlobalNode, QString());
    }
    printing_ = false;
    PreferenceType = shownType;

    ShowPrintDialog(QString(), false);
    ClearReportSheets();
}

void VarnekFrm::PrintChildNodePolicy(QTreeWidgetItem* node, QString name) {
    if (!node) return;
    if (name.isEmpty()) {
        // The sheet is decided on level 3: below "Preferences" the type's
        // own sheet, anywhere else "Policies".
        for (QTreeWidgetItem* n = node; n && n->parent() && n->parent()->parent(); n = n->parent()) {
            QTreeWidgetItem* parent = n->parent();
            if (parent->parent()->parent()) continue;
            name = parent->text(0) == QStringLiteral("Preferences") ? n->text(0) : QStringLiteral("Policies");
            SelectSheet(name);
        }
    }
    PrintNode(node, name);
    for (int c = 0; c < node->childCount(); ++c) PrintChildNodePolicy(node->child(c), name);
}

void VarnekFrm::PrintNode(QTreeWidgetItem* node, const QString& name) {
    if (!node) return;
    const QString path = Buildname(node);
    PreferenceType = BuildPreferenceType(node);
    const QString key = NodeKey(node);
    const qint32 start[2] = {ChainStart(key, QLatin1Char('I'), QLatin1Char('J')),
                             ChainStart(key, QLatin1Char('J'), QLatin1Char('I'))};
    if (!printing_) SetReportMarks();

    const ReportSource source = ReportOrigin();
    const qint64 limit = qint64(formSettings_.size());
    for (short k = 0; k <= 1; ++k) {
        qint64 steps = 0;
        for (qint32 r = start[k]; r > 0 && size_t(r) < formSettings_.size() && steps <= limit;
             r = formSettings_[size_t(r)].NodeLink, ++steps)
            ReportSettingDetail(name, r, k, path, source);
    }
    while (LineSheet.size() <= LineCount) LineSheet.append(name);
}

// ---------------------------------------------------------------------------
// The Preference Properties window
// ---------------------------------------------------------------------------

void VarnekFrm::ViewPrefbutton_Click() {
    const QString refused = QStringLiteral("You must select an item to view");
    if (!PreferenceRowSelected()) {
        MsgBox(refused, vbOKOnly);
        return;
    }
    ViewPreference window(this);
    window.PreferenceViewIndex = PreferenceViewIndex;
    window.SourceFrm = this;
    window.IsIE =
        GlobalNode && IsTreeNode(GlobalNode) && GlobalNode->text(0).toUpper().contains(QStringLiteral("INTERNET"));
    if (!window.Load()) {
        MsgBox(refused, vbOKOnly);
        return;
    }
    ShowModal(&window);
}

void VarnekFrm::PreferenceView_DblClick(short index) {
    Q_UNUSED(index);
    if (PreferenceRowSelected()) ViewPrefbutton_Click();
}
