/*
 * Lets the user choose which ADMX files the edited one references, by moving entries between a
 * left list (referenced) and a right list (available). The constructor builds the controls and
 * ends with Form_Load, which sorts the model's files into the two lists by matching the namespaces
 * in the caller's tree. An entry carries its TemplateFiles index, negated when FileInUse finds
 * that the edited file depends on it, and Command2_Click refuses to move such entries. OK rebuilds
 * the caller's tree from the left list; the model itself is read here and not written.
 */
#include "editor/ZADMXFilesUsed.h"

#include "editor/ZADMXProperties.h"
#include "foundation/OKGeneral.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"

#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

#include <cstdlib>

namespace {
// Holds the TemplateFiles index: positive for a movable file, negative for one in use, 0 for a
// reference without a file.
constexpr int ValueRole = Qt::UserRole;
// A reference no catalogued file declares carries its own names.
constexpr int PrefixRole = Qt::UserRole + 1;
constexpr int NamespaceRole = Qt::UserRole + 2;

qint32 ItemValue(const QListWidgetItem* item) { return item->data(ValueRole).toInt(); }

// Index 0 or one past the end counts as owned by no file, so a category without a valid parent can
// be passed in directly.
bool OwnedBy(qint32 category, qint32 file) {
    return category >= 1 && size_t(category) < Categories.size() && Categories[size_t(category)].OwnerFile == file;
}
}  // namespace

ZADMXFilesUsed::ZADMXFilesUsed(qint32 fileIndex, QTreeWidget* references, QWidget* parent)
    : PositionSavedOnClose(parent), file_(fileIndex), references_(references) {
    setObjectName(QStringLiteral("ZADMXFilesUsed"));
    setWindowTitle(QStringLiteral("Add/Remove Referenced ADMX files"));
    setSizeGripEnabled(true);
    Label1 = MakeWrappedLabel(this, "Label1", QStringLiteral("Referenced ADMX files"), TwipsRect(120, 120, 3240, 285));
    Label2 =
        MakeWrappedLabel(this, "Label2", QStringLiteral("Other Available ADMX files"), TwipsRect(4560, 120, 3240, 285));
    for (short i = 0; i < 2; ++i) {
        auto* list = new QListWidget(this);
        // Both lists share one object name; the control array index set next tells them apart, and
        // the layout table in Form_Load addresses them by that pair.
        list->setObjectName(QStringLiteral("List1"));
        SetControlArrayMember(list, QStringLiteral("List1"), i);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setGeometry(TwipsRect(i == 0 ? 120 : 4560, 450, 3240, 3720));
        List1.push_back(list);
    }
    Command2 = {
        MakeCommandButton(this, QStringLiteral("Command2"), QStringLiteral(">>"), TwipsRect(3600, 1620, 720, 375)),
        MakeCommandButton(this, QStringLiteral("Command2"), QStringLiteral("<<"), TwipsRect(3600, 2340, 720, 375))};
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(TwipsRect(2040, 4380, 1140, 375));
    ok->setDefault(true);
    Command1 = {ok, MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Cancel"),
                                      TwipsRect(3360, 4380, 1140, 375))};
    HelpButton =
        MakeCommandButton(this, QStringLiteral("HelpButton"), QStringLiteral("Help"), TwipsRect(4680, 4380, 1140, 375));
    // The index is captured by value, so one handler serves both members of a pair and learns from
    // it which list or button was used.
    for (short i = 0; i < 2; ++i) {
        SetControlArrayMember(Command2[size_t(i)], QStringLiteral("Command2"), i);
        SetControlArrayMember(Command1[size_t(i)], QStringLiteral("Command1"), i);
        connect(Command2[size_t(i)], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        connect(List1[size_t(i)], &QListWidget::itemDoubleClicked, this, [this, i] { List1_DblClick(i); });
    }
    connect(HelpButton, &QPushButton::clicked, this, &ZADMXFilesUsed::HelpButton_Click);
    resize(7920 / TwipsPerPixel, 4920 / TwipsPerPixel);
    // Has to come last: it fills the lists and captures a layout that names the controls made
    // above.
    Form_Load();
}

// Looks for three kinds of dependency and stops at the first one found. An edited index outside
// the model depends on nothing. Form_Load calls it once for a file it puts on the left, so the
// answer reflects the model as it was when the dialog opened.
bool ZADMXFilesUsed::FileInUse(qint32 edited, qint32 i) {
    if (edited < 1 || size_t(edited) >= TemplateFiles.size()) return false;
    // a. A category of the edited file in file i, or placed below one of file i.
    qint32 steps = 0;
    // The step count caps the walk at the number of categories, so a chain that loops back on
    // itself still ends.
    for (qint32 c = TemplateFiles[size_t(edited)].FirstCategory;
         c >= 1 && size_t(c) < Categories.size() && steps < qint32(Categories.size());
         c = Categories[size_t(c)].NextOfFile, ++steps) {
        // Looks at the direct parent alone; ancestors further up are not followed.
        if (Categories[size_t(c)].OwnerFile == i || OwnedBy(Categories[size_t(c)].Parent, i)) return true;
    }
    // b. A policy of the edited file in a category of file i.
    for (size_t c = 1; c < Categories.size(); ++c) {
        if (Categories[c].OwnerFile != i) continue;
        // A category heads two separate policy chains, and a policy in either one is enough.
        for (size_t cls = 0; cls < 2; ++cls) {
            qint32 links = 0;
            for (qint32 p = Categories[c].FirstPolicy[cls];
                 p >= 1 && size_t(p) < PolicyArray.size() && links < qint32(PolicyArray.size());
                 p = PolicyArray[size_t(p)].NextPolicy, ++links)
                if (PolicyArray[size_t(p)].OwnerFile == edited) return true;
        }
    }
    // c. A policy of the edited file supported on what file i defines.
    for (size_t p = 1; p < PolicyArray.size(); ++p) {
        const PolicyEntry& policy = PolicyArray[p];
        if (policy.OwnerFile != edited) continue;
        const SupportedOnEntry& s = policy.SupportedOn;
        // Kind decides which index is meaningful: 1 points into SupportedArray, 2 to 4 into
        // SupportedOnProduct. Both arrays are used from 1, so 0 means no definition.
        if (s.Kind == 1 && s.SupportedOnIndex >= 1 && size_t(s.SupportedOnIndex) < SupportedArray.size() &&
            SupportedArray[size_t(s.SupportedOnIndex)].OwnerFile == i)
            return true;
        // A product and its versions belong to their file as much.
        if (s.Kind >= 2 && s.Kind <= 4 && s.Product >= 1 && size_t(s.Product) < SupportedOnProduct.size() &&
            SupportedOnProduct[size_t(s.Product)].OwnerFile == i)
            return true;
    }
    return false;
}

// Fills both lists. The layout is captured before the saved position is restored, so FormLayout is
// complete if restoring resizes the dialog.
void ZADMXFilesUsed::Form_Load() {
    FormLayout = {LayoutEntry(QStringLiteral("List1"), 0, 0, 0, 50, 100),
                  LayoutEntry(QStringLiteral("List1"), 1, 0, 50, 50, 100),
                  LayoutEntry(QStringLiteral("Label2"), 0, 0, 50, 0, 0),
                  LayoutEntry(QStringLiteral("Command2"), 0, 50, 50, 0, 0),
                  LayoutEntry(QStringLiteral("Command2"), 1, 50, 50, 0, 0),
                  LayoutEntry(QStringLiteral("Command1"), 0, 100, 50, 0, 0),
                  LayoutEntry(QStringLiteral("Command1"), 1, 100, 50, 0, 0),
                  LayoutEntry(QStringLiteral("HelpButton"), 0, 100, 50, 0, 0)};
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());

    // The records by upper-cased target namespace, in index order.
    QHash<QString, std::vector<qint32>> declared;
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        const TemplateFileEntry& f = TemplateFiles[i];
        // Several files may declare the same namespace, hence a vector. The edited file is left
        // out, so it cannot be offered as a reference to itself.
        if (f.IsADMX && !f.Name.isEmpty() && qint32(i) != file_)
            declared[UpperText(f.Target.Namespace)].push_back(qint32(i));
    }
    // The left list in the order of the properties list, so that OK with
    // nothing moved gives the same rows.
    std::vector<bool> left(TemplateFiles.size(), false);
    for (int r = 0; r < references_->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = references_->topLevelItem(r);
        // Column 2 of the tree is the namespace; it is upper-cased like the keys, so the match
        // ignores case.
        const auto files = declared.constFind(UpperText(row->text(2)));
        if (files == declared.constEnd()) {
            // No file of the model declares it: it stays under its own names.
            auto* item = new QListWidgetItem(row->text(1) + QStringLiteral(" - ") + row->text(2) + QStringLiteral(" ") +
                                             ZADMXProperties::UnresolvedFileText);
            // With 0 the entry is not locked: it can be moved away, and OK then drops the
            // reference.
            item->setData(ValueRole, 0);
            item->setData(PrefixRole, row->text(1));
            item->setData(NamespaceRole, row->text(2));
            List1[0]->addItem(item);
            continue;
        }
        for (const qint32 i : *files) {
            // Two rows with the same namespace lead to the same files; the flag keeps a file from
            // being listed twice.
            if (left[size_t(i)]) continue;
            left[size_t(i)] = true;
            auto* item = new QListWidgetItem(TemplateFiles[size_t(i)].Name);
            // The sign is the lock: file 7 is stored as -7 when in use and as 7 otherwise.
            item->setData(ValueRole, FileInUse(file_, i) ? -i : i);
            List1[0]->addItem(item);
        }
    }
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        const TemplateFileEntry& f = TemplateFiles[i];
        if (!f.IsADMX || f.Name.isEmpty() || qint32(i) == file_ || left[i]) continue;
        auto* item = new QListWidgetItem(f.Name);
        // Stored positive, so an entry that starts on the right can be moved over and back again.
        item->setData(ValueRole, qint32(i));
        List1[1]->addItem(item);
    }
}

// Index names the source list, and 1 - Index the target: button 0 takes from the left list, button
// 1 from the right.
void ZADMXFilesUsed::Command2_Click(short Index) {
    if (Index < 0 || Index > 1) return;
    QListWidget* from = List1[size_t(Index)];
    QListWidget* to = List1[size_t(1 - Index)];
    // The files in use stay, named in one message; the others move.
    QStringList kept;
    // Runs from the bottom up, since takeItem shifts the rows below the one removed. Moved entries
    // are therefore appended in reverse: selected rows 1 and 3 arrive as 3, 1.
    for (int r = from->count() - 1; r >= 0; --r) {
        QListWidgetItem* item = from->item(r);
        if (!item->isSelected()) continue;
        if (ItemValue(item) < 0) {
            // Prepending undoes the reversed walk, so the message names the files in list order.
            kept.prepend(item->text());
            continue;
        }
        // takeItem hands the item over to the caller and addItem gives it to the other list, so
        // its roles travel with it and nothing is copied or freed.
        QListWidgetItem* moved = from->takeItem(r);
        moved->setSelected(false);
        to->addItem(moved);
    }
    // Two locked files a and b give "Cannot remove 'a', 'b'" and the plural sentence.
    if (!kept.isEmpty())
        MsgBox(QStringLiteral("Cannot remove '") + kept.join(QStringLiteral("', '")) + QStringLiteral("'") + Cr + Cr +
                   (kept.size() == 1 ? QStringLiteral("It is already referenced by this ADMX file")
                                     : QStringLiteral("They are already referenced by this ADMX file")),
               vbOKOnly);
}

void ZADMXFilesUsed::List1_DblClick(short Index) { Command2_Click(Index); }

void ZADMXFilesUsed::Command1_Click(short Index) {
    if (Index != 0) {
        reject();
        return;
    }
    // Deletes the old rows, so no pointer to one may be kept across OK. The names needed for
    // unresolved references were copied into item roles by Form_Load.
    references_->clear();
    for (int r = 0; r < List1[0]->count(); ++r) {
        const QListWidgetItem* item = List1[0]->item(r);
        // Drops the lock sign, so -7 and 7 both write file 7.
        const qint32 i = std::abs(ItemValue(item));
        auto* row = new QTreeWidgetItem(references_);
        if (i >= 1 && size_t(i) < TemplateFiles.size()) {
            const TemplateFileEntry& f = TemplateFiles[size_t(i)];
            row->setText(0, f.Name);
            row->setText(1, f.Target.Prefix);
            row->setText(2, f.Target.Namespace);
        } else {
            row->setText(0, ZADMXProperties::UnresolvedFileText);
            row->setText(1, item->data(PrefixRole).toString());
            row->setText(2, item->data(NamespaceRole).toString());
        }
        // The same role ZADMXProperties reads as TagRole; 0 marks a reference that no file
        // resolves.
        row->setData(0, Qt::UserRole, i);
    }
    accept();
}

void ZADMXFilesUsed::HelpButton_Click() { ShowHelp(HelpContext, false); }

void ZADMXFilesUsed::Form_Activate() { ShowHelp(HelpContext, true); }

void ZADMXFilesUsed::Form_Resize() { ResizeFormControls(this, FormLayout); }
