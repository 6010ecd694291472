// The template editor window's tree selection, policy list and registry
// values: what a node click and a policy click show and which commands they
// leave usable.
#include "acquisition/DomainInfo.h"
#include "admx/ADMXTree.h"
#include "editor/ZMainScreen.h"
#include "foundation/ListColumns.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"
#include "templatemodel/TreeImages.h"
#include "writers/PolicyChainIndex.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {
const Qt::ItemDataRole kTagRole = Qt::UserRole;
const int kKeyRole = Qt::UserRole + 1;

void SetMenuEnabled(QMenu* menu, bool on) {
    menu->setEnabled(on);
    menu->menuAction()->setEnabled(on);
}

qint32 RowTag(const QTreeWidgetItem* item) { return item ? item->data(0, kTagRole).toInt() : 0; }

void SetRowBold(QTreeWidgetItem* item, bool bold) {
    for (int c = 0; c < item->columnCount(); ++c) {
        QFont f = item->font(c);
        f.setBold(bold);
        item->setFont(c, f);
    }
}

// Text widths in one font. Shaping a text is what a column fit costs, and
// the same texts come back click after click (headers, value types, "Not
// Configured", a category's key path): each is shaped once. The advances of
// the Latin-1 characters, in fractions of a pixel, estimate a text's width
// without shaping it (kerning and ligatures aside).
class TextWidths {
public:
    explicit TextWidths(const QFont& f) : font(f), metrics_(f), metricsF_(f) { advances_.fill(-1); }

    int Width(const QString& text) {
        if (const auto known = widths_.constFind(text); known != widths_.cend()) return *known;
        // A bound on what is kept: the texts of a few thousand clicks.
        if (widths_.size() >= 20000) widths_.clear();
        const int w = metrics_.horizontalAdvance(text);
        widths_.insert(text, w);
        return w;
    }
    // -1 when a character lies outside the table.
    double Estimate(const QString& text) {
        double sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= advances_.size()) return -1;
            double& a = advances_[u];
            if (a < 0) a = metricsF_.horizontalAdvance(c);
            sum += a;
        }
        return sum;
    }

    const QFont font;

private:
    QFontMetrics metrics_;
    QFontMetricsF metricsF_;
    std::array<double, 256> advances_;
    QHash<QString, int> widths_;
};

// Kept for the program's run; never destroyed, so no font outlives the
// application object at exit.
TextWidths& WidthsIn(const QFont& font) {
    static auto* fonts = new std::vector<std::unique_ptr<TextWidths>>;
    for (const auto& t : *fonts)
        if (t->font == font) return *t;
    if (fonts->size() == 8) fonts->erase(fonts->begin());
    return *fonts->emplace_back(std::make_unique<TextWidths>(font));
}

// A read-only box's text, shown from its start with the cursor there and
// nothing selected. The box's own setter also selects the whole text to
// reset its character format, which lays the text out once more; a
// read-only plain box never has another format. The text the box already
// holds (policies often share one) keeps its layout: only the cursor and
// the scroll go back.
void ShowPlainText(QPlainTextEdit* box, const QString& text) {
    QTextDocument* document = box->document();
    // The document holds each line break as a paragraph separator.
    const QChar separator = QChar::ParagraphSeparator;
    QString held = text;
    held.replace(QLatin1String("\r\n"), QString(separator)).replace(u'\r', separator).replace(u'\n', separator);
    if (document->toRawText() != held) {
        // The new text goes in after the old one, which then goes: a cursor
        // at the start moves with neither edit, so it need not be put back
        // afterwards, which would lay the first lines out once more to find
        // where it stands. An empty box gets a stand-in first, as a cursor
        // on the only position would move with what goes in there.
        const bool undo = document->isUndoRedoEnabled();
        document->setUndoRedoEnabled(false);
        QTextCursor edit(document);
        if (document->isEmpty()) edit.insertText(QStringLiteral(" "));
        if (const QTextCursor at = box->textCursor(); at.position() != 0 || at.hasSelection())
            box->setTextCursor(QTextCursor(document));
        edit.beginEditBlock();
        edit.movePosition(QTextCursor::End);
        const int oldEnd = edit.position();
        edit.insertText(text);
        edit.setPosition(0);
        edit.setPosition(oldEnd, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        edit.endEditBlock();
        document->setUndoRedoEnabled(undo);
    } else if (const QTextCursor at = box->textCursor(); at.position() != 0 || at.hasSelection()) {
        box->setTextCursor(QTextCursor(document));
    }
    box->verticalScrollBar()->setValue(0);
    box->horizontalScrollBar()->setValue(0);
}

// Each column as wide as its widest text, measured with the font's metrics,
// not by laying every cell out as the view's own fit does: the texts are
// taken widest estimate first and measured only while an estimate can still
// beat the widest measured so far.
std::vector<int> ColumnWidthsOf(QTreeWidget* list) {
    QFont boldFont = list->font();
    boldFont.setBold(true);
    TextWidths& plain = WidthsIn(list->font());
    TextWidths& bold = WidthsIn(boldFont);
    const int margin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 12;
    const int rows = list->topLevelItemCount();
    struct Candidate {
        double estimate;
        QString text;
        TextWidths* in;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(rows));
    std::vector<int> widths;
    for (int c = 0; c < list->columnCount(); ++c) {
        int width = plain.Width(list->headerItem()->text(c)) + margin + 8;
        candidates.clear();
        for (int r = 0; r < rows; ++r) {
            const QTreeWidgetItem* item = list->topLevelItem(r);
            QString text = item->text(c);
            if (text.isEmpty()) continue;
            TextWidths& in = item->font(c).bold() ? bold : plain;
            const double e = in.Estimate(text);
            candidates.push_back({e < 0 ? std::numeric_limits<double>::max() : e, std::move(text), &in});
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.estimate > b.estimate; });
        int widest = 0;
        for (const Candidate& k : candidates) {
            // Kerning takes a few per cent off a text at most: a text whose
            // estimate lies further below the widest is not the widest.
            if (k.estimate * 1.05 + 4 < widest) break;
            widest = std::max(widest, k.in->Width(k.text));
        }
        if (!candidates.empty()) width = std::max(width, widest + margin);
        widths.push_back(width);
    }
    return widths;
}

void FitColumns(QTreeWidget* list) {
    const std::vector<int> widths = ColumnWidthsOf(list);
    for (size_t c = 0; c < widths.size(); ++c) list->setColumnWidth(int(c), widths[c]);
}
}  // namespace

void ZMainScreen::tree_NodeClick(TreeNodeId node) {
    // The reset every click starts from.
    ViewRegKeys->setEnabled(false);
    SelectedPolicyItem = nullptr;
    PolView->clear();
    ViewKeys->clear();
    MoveUp->setEnabled(false);
    MoveDown->setEnabled(false);
    PolicySelected = 0;
    // The explain text is emptied at the end unless a policy shows its own:
    // the box lays its text out once per click.
    SupportedOn->clear();
    ADMXEditing = false;
    ADMXProperties->setVisible(false);
    SelectedNode = node;
    SelectedADMXIndex = SelectedCatADMXIndex = SelectedCatIndex = 0;
    // A command's selection becomes the current item once the event loop
    // runs; any other click makes it so at once, and a waiting one goes.
    // The list is filled afresh below, so no row of it waits.
    pending_.policyRow = 0;
    if (!selectingLater_) pending_.node = 0;
    // A command's selection is shown where it stands; the commands that
    // want it in view scroll to it themselves.
    if (!selectingLater_) SetCurrentQuietly(TreeHost->Item(node));
    // The Audit menu's entries for the levels above the node, root down.
    if (!ViewViaADMMode) {
        for (QAction* a : AuditSubLevel) a->setVisible(false);
        SetAuditCommands(node);
    }
    const QString key = TreeHost->NodeKey(node);
    const DecodedNodeKey d = DecodeNodeKey(key);
    SelectedCatIndex = d.category;
    SelectedADMXIndex = d.file;
    ADMXEditing = d.isADMX;
    SelectedClass = d.nodeClass;
    const qint32 type = d.nodeType;
    if (type < 1 || type > 8) {
        MsgBox(QStringLiteral("Unexpected nodekey:") + key, vbOKOnly);
    } else if (type == NodeTemplateFile) {
        SetCategoryCommands(true, false);
        AuditThisNode->setVisible(true);
        FloatUnloadThisPolicy->setVisible(false);
        if (ADMXEditing) ADMXProperties->setVisible(true);
    } else if (type == NodeCategoryWithSuffix || type == NodeCategory) {
        SetCategoryCommands(true, true);
        AuditThisNode->setVisible(false);
        FloatUnloadThisPolicy->setVisible(false);
        FillPolicyList(d);
    } else {
        SetCategoryCommands(false, false);
        SelectedADMXIndex = 0;
        ADMXEditing = false;
        SetGroupCommands(type, node);
    }
    if (PolicySelected == 0) ShowExplain(QString(), true);
    // ADMX categories are made and pasted by level, .adm ones by position.
    for (int i = 0; i < 5; ++i) {
        const bool byLevel = i >= 3;
        CreateCat[size_t(i)]->setVisible(byLevel == ADMXEditing);
        PasteCat[size_t(i)]->setVisible(byLevel == ADMXEditing);
    }
}

void ZMainScreen::SelectAfterCommand(TreeNodeId node) {
    selectingLater_ = true;
    tree_NodeClick(node);
    selectingLater_ = false;
    if (TreeHost->Item(node)) pending_.node = node;
    if ((!pending_.node && !pending_.policyRow && !pending_.explain) || pending_.posted) return;
    pending_.posted = true;
    // Posted events come before the paint the command's changes asked for.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (pending_.posted) ShowPendingSelection();
        },
        Qt::QueuedConnection);
}

void ZMainScreen::ShowPendingSelection() {
    pending_.posted = false;
    if (pending_.explain) {
        pending_.explain = false;
        if (pending_.clearExplain)
            Explain->clear();
        else
            ShowPlainText(Explain, pending_.explainText);
        pending_.explainText.clear();
    }
    if (const int row = std::exchange(pending_.policyRow, 0); row > 0) {
        QTreeWidgetItem* item = PolView->topLevelItem(row - 1);
        if (item && item == SelectedPolicyItem && PolView->currentItem() != item) {
            const QSignalBlocker quiet(PolView);
            PolView->setCurrentItem(item);
        }
    }
    const TreeNodeId node = std::exchange(pending_.node, 0);
    QTreeWidgetItem* item = node == SelectedNode ? TreeHost->Item(node) : nullptr;
    if (!item) return;
    // Quietly, as the click it stands for already ran.
    SetCurrentQuietly(item);
    tree->scrollToItem(item);
}

void ZMainScreen::SetCurrentQuietly(QTreeWidgetItem* item) {
    if (!item || tree->currentItem() == item) return;
    const QSignalBlocker quiet(tree);
    const bool scrolls = tree->hasAutoScroll();
    tree->setAutoScroll(false);
    tree->setCurrentItem(item);
    tree->setAutoScroll(scrolls);
}

void ZMainScreen::ShowExplain(const QString& text, bool clear) {
    if (selectingLater_) {
        pending_.explain = true;
        pending_.clearExplain = clear;
        pending_.explainText = text;
        return;
    }
    pending_.explain = false;
    pending_.explainText.clear();
    if (clear)
        Explain->clear();
    else
        ShowPlainText(Explain, text);
}

void ZMainScreen::SetCategoryCommands(bool categoryMenu, bool onACategory) {
    // A template file node opens the Category menu for its children and
    // ADMX properties only; a category node for all of it.
    SetMenuEnabled(EditIt, categoryMenu);
    for (int i : {0, 2, 3}) {
        CreateCat[size_t(i)]->setEnabled(onACategory);
        PasteCat[size_t(i)]->setEnabled(onACategory);
    }
    CopyCat->setEnabled(onACategory);
    DelCat->setEnabled(onACategory);
    SetMenuEnabled(EditPolMenu, onACategory);
    CatFrame->setVisible(onACategory);
}

void ZMainScreen::SetGroupCommands(qint32 type, TreeNodeId node) {
    for (QAction* a :
         {FloatClear, FloatAddExistingADM, FloatAddNewADM, FloatAddNewADMX, FloatAuditThisNode, FloatUnloadThisPolicy})
        a->setVisible(false);
    bool admx = false;
    const QString key = TreeHost->NodeKey(node);
    switch (type) {
        case NodeClassRoot:
        case NodeSuperseded: FloatClear->setVisible(true); break;
        case NodePolicySet:
            FloatAuditThisNode->setVisible(true);
            FloatUnloadThisPolicy->setVisible(true);
            break;
        case NodeADMXGroup:
            FloatAuditThisNode->setVisible(true);
            if (TreeHost->NodeKey(TreeHost->Parent(node)).size() < 2) {
                admx = true;
                FloatAddNewADMX->setVisible(true);
            }
            break;
        case NodeADMGroup:
            FloatAuditThisNode->setVisible(true);
            if (key.size() < 3) {
                FloatAddExistingADM->setVisible(true);
                FloatAddNewADM->setVisible(true);
            }
            break;
        default: break;
    }
    FloatAddExistingADMX->setVisible(admx);
}

void ZMainScreen::FillPolicyList(const DecodedNodeKey& d) {
    const qint32 c = SelectedCatIndex;
    const bool known = c > 0 && size_t(c) < Categories.size();
    SelectedCatADMXIndex = known ? Categories[size_t(c)].OwnerFile : 0;
    // The agreement to change another file's category lasts one selection,
    // whether or not the name box changes.
    CategoryChangeConfirmed = false;
    FillingCategoryFields = true;
    CatName->setText(TreeHost->NodeText(SelectedNode));
    CatKey->setText(known ? Categories[size_t(c)].Key : QString());
    CatExplain->setText(known ? GetCategoryExplain(c) : QString());
    FillingCategoryFields = false;
    // ADMX policies keep their file's order; a view orders nothing.
    if (ADMXEditing || ViewViaADMMode) {
        MoveUp->setVisible(false);
        MoveDown->setVisible(false);
    } else {
        StopListViewSort(PolView);
        MoveUp->setVisible(true);
        MoveDown->setVisible(true);
    }

    // The chain of the node's class; under an ADMX file only that file's own
    // policies, from the per-file index.
    std::vector<qint32> policies;
    if (known) {
        // The index once a load moved the chains; after this window's own
        // edits the one chain is read directly, which gives the same list.
        if (ADMXEditing && TemplateChainEdits != chainEditsOfMine_) KeepChainIndex();
        if (ADMXEditing && ChainIndexCurrent()) {
            for (const FileChainEntry& e : FileChain(c, SelectedClass, SelectedADMXIndex))
                if (e.Own && PolicyArray[size_t(e.Policy)].OwnerFile == SelectedADMXIndex) policies.push_back(e.Policy);
        } else if (ADMXEditing) {
            for (qint32 p = Categories[size_t(c)].FirstPolicy[size_t(SelectedClass)], steps = 0;
                 p > 0 && size_t(p) < PolicyArray.size() && steps <= PolicyCount;
                 p = PolicyArray[size_t(p)].NextPolicy, ++steps)
                if (PolicyArray[size_t(p)].OwnerFile == SelectedADMXIndex) policies.push_back(p);
        } else {
            for (qint32 p = Categories[size_t(c)].FirstPolicy[size_t(SelectedClass)], steps = 0;
                 p > 0 && size_t(p) < PolicyArray.size() && steps <= PolicyCount;
                 p = PolicyArray[size_t(p)].NextPolicy, ++steps)
                policies.push_back(p);
        }
    }
    const qint32 set = d.policySet;
    const bool domains = DomainInfo.size() > 1;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(policies.size()));
    for (qint32 p : policies) {
        const qint32 state = GetPolicySetState(p, set);
        if (ShowActiveOnly && state == 0) continue;
        auto* row = new QTreeWidgetItem;
        row->setText(0, TemplateText(PolicyArray[size_t(p)].DisplayName));
        row->setData(0, kTagRole, p);
        row->setData(0, kKeyRole, QStringLiteral("I") + QString::number(p));
        if (domains) {
            if (state == StateEnabled || state == StateDisabled) {
                row->setText(1, state == StateEnabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
                SetRowBold(row, true);
            } else if (state == StateNotConfigured) {
                row->setText(1, QStringLiteral("Not Configured"));
            }
        }
        rows.append(row);
    }
    {
        const QSignalBlocker quiet(PolView);
        PolView->addTopLevelItems(rows);
    }
    if (ADMXEditing) SetListViewSort(PolView, 1, 0);
    // Every column in sight: the Setting column keeps its contents' width
    // and the policy names take the rest, a cut name showing whole as its tip.
    FitColumnsToWidths(PolView, ColumnWidthsOf(PolView), true);
    const bool any = PolView->topLevelItemCount() > 0;
    CopyPol->setEnabled(any);
    CutPol->setEnabled(any);
    EditPol->setEnabled(any);
    ViewRegKeys->setEnabled(any);
    if (any)
        PolView_ItemClick(PolView->topLevelItem(0));
    else
        ViewKeys->clear();
}

bool ZMainScreen::CheckNodeOwnership() const { return !(ADMXEditing && SelectedCatADMXIndex != SelectedADMXIndex); }

QString ZMainScreen::GetBaseADMX_Key(const QString& key) { return BaseADMXKey(key); }

void ZMainScreen::PolView_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    SelectedPolicyItem = item;
    SelectedPolicyRow = PolView->indexOfTopLevelItem(item) + 1;
    PolicySelected = RowTag(item);
    // The list lays its rows out to show the current one: a command's
    // selection leaves that to the event loop, a click of its own drops it.
    pending_.policyRow = selectingLater_ ? SelectedPolicyRow : 0;
    if (!selectingLater_) {
        const QSignalBlocker quiet(PolView);
        PolView->setCurrentItem(item);
    }
    ShowExplain(GetPolicyExplain(PolicySelected), false);
    const int rows = PolView->topLevelItemCount();
    MoveUp->setEnabled(SelectedPolicyRow > 1);
    MoveDown->setEnabled(SelectedPolicyRow < rows);
    SetMenuEnabled(EditPolMenu, true);
    ManagedKeys.assign(1, ManagedKey());
    ManagedKeyPaths.assign(1, ManagedKey());
    CalcPolicyStateForNode(*TreeHost, SelectedNode, PolicySelected,
                           GetNodeCategoryPath(TreeHost->NodeKey(SelectedNode)));
    LoadList();
    SupportedOnlab->setVisible(true);
    SupportedOn->setText(GetSupportedOnText(PolicySelected));
}

void ZMainScreen::PolView_DblClick() {
    if (!ViewViaADMMode && PolicySelected != 0) EditPol_Click();
}

void ZMainScreen::PolView_MouseDown(Qt::MouseButton button, const QPoint& at) {
    if (button != Qt::RightButton || ViewViaADMMode) return;
    const QPoint global = PolView->viewport()->mapToGlobal(at);
    if (PolView->topLevelItemCount() == 0) {
        if (EditPolMenu->menuAction()->isEnabled())
            EditPolMenu->popup(global);
        else
            MsgBox(QStringLiteral("You must select a Category in the left hand panel before creating a policy"),
                   vbOKOnly);
        return;
    }
    QTreeWidgetItem* item = PolView->itemAt(at);
    if (!item) item = PolView->topLevelItem(PolView->topLevelItemCount() - 1);
    PolView_ItemClick(item);
    EditPolMenu->popup(global);
}

void ZMainScreen::tree_MouseDown(Qt::MouseButton button, const QPoint& at) {
    if (ViewViaADMMode || button != Qt::RightButton) return;
    QTreeWidgetItem* item = tree->itemAt(at);
    const TreeNodeId node = TreeHost->IdOf(item);
    if (!item || !IsNodeValid(*TreeHost, node)) return;
    {
        const QSignalBlocker quiet(tree);
        tree->setCurrentItem(item);
    }
    const QString key = TreeHost->NodeKey(node);
    if (key.size() >= 2 && key[1].toUpper() == QLatin1Char('S')) return;
    tree_NodeClick(node);
    const QPoint global = tree->viewport()->mapToGlobal(at);
    if (EditIt->menuAction()->isEnabled())
        EditIt->popup(global);
    else
        Floater->popup(global);
}

void ZMainScreen::LoadList() {
    ViewKeys->clear();
    struct Row {
        QString Key, Name, Type, Value;
        bool Bold = false;
    };
    std::vector<Row> rows;
    const QString del = QStringLiteral("**Del.");
    auto typeName = [](short t) {
        return t >= 0 && size_t(t) < ValueTypeNames.size() ? ValueTypeNames[size_t(t)] : QString();
    };
    for (size_t i = 1; i < ManagedKeys.size(); ++i) {
        const ManagedKey& e = ManagedKeys[i];
        if (e.Policy < 0) continue;
        Row* row = nullptr;
        for (Row& r : rows) {
            if (r.Key != e.Key) continue;
            if (r.Name == e.ValueName || e.ValueName.compare(del + r.Name, Qt::CaseInsensitive) == 0 ||
                r.Name.compare(del + e.ValueName, Qt::CaseInsensitive) == 0) {
                row = &r;
                break;
            }
        }
        if (!row) {
            rows.push_back({e.Key, e.ValueName, typeName(e.ValueType), QStringLiteral("Not Configured"), false});
            row = &rows.back();
        }
        if (e.Active) {
            row->Name = e.ValueName;
            row->Type = typeName(e.ValueType);
            row->Value = e.Value;
            row->Bold = true;
        } else if (row->Type == QLatin1String("Delete")) {
            row->Name = e.ValueName;
            if (e.ValueType == TypeNumeric)
                row->Type = QStringLiteral("Dword");
            else if (e.ValueType == TypeString)
                row->Type = QStringLiteral("String");
        }
    }
    const QString prefix = ManagedKeys.size() > 1 ? ManagedKeys[1].Class.Text() + QLatin1Char('\\') : QString();
    QList<QTreeWidgetItem*> items;
    for (const Row& r : rows) {
        auto* item = new QTreeWidgetItem(QStringList{prefix + r.Key, r.Name, r.Type, r.Value});
        if (r.Bold) SetRowBold(item, true);
        items.append(item);
    }
    ViewKeys->addTopLevelItems(items);
    FitColumns(ViewKeys);
}
