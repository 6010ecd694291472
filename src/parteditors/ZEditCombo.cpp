/*
 * Loads a combo part into boxes and a two-column list, and writes everything back to
 * WorkComboBoxParts only on OK, so Cancel leaves the record alone. The list is the working copy:
 * column 0 holds the suggestion, column 1 the default mark. Its current row drives the edit box
 * and the buttons, while typing in the box writes straight into that row; copyingRow_ breaks the
 * loop between the two. While ComboSort is ticked, added and edited rows go through
 * PlaceSortedRow, which relies on the others being in order, as SortRows leaves them.
 */
#include "parteditors/ZEditCombo.h"

#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/EditWorkingSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Column 1 holds this text or nothing, and until OK it is the only record of which suggestion is
// the default.
const QString kDefaultMark = QStringLiteral("Default");

// A strict "less than" that ignores case, so "apple" and "Apple" are equal and neither sorts
// before the other.
bool SortsBefore(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }
}  // namespace

ZEditCombo::ZEditCombo(QWidget* host)
    : PartEditorFrame(host, QStringLiteral("ZEditCombo"), QStringLiteral("Combo Properties"), HelpContext) {
    Label1 = AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Title:"), TwipsRect(120, 150, 1950, 255));
    Title = AddBox(this, QStringLiteral("Title"), TwipsRect(2100, 120, 5760, 315));
    Label2 = AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Registry Key:"), TwipsRect(120, 570, 1950, 255));
    RegKey = AddBox(this, QStringLiteral("RegKey"), TwipsRect(2100, 540, 5760, 315));
    Label3 = AddLabel(this, QStringLiteral("Label3"), QStringLiteral("Registry Value Name:"),
                      TwipsRect(120, 990, 1950, 255));
    RegKeyValueName = AddBox(this, QStringLiteral("RegKeyValueName"), TwipsRect(2100, 960, 4560, 315));
    BrowseReg =
        MakeCommandButton(this, QStringLiteral("BrowseReg"), QStringLiteral("Browse"), TwipsRect(6780, 930, 1080, 375));

    UsingTheWizard = new QGroupBox(this);
    UsingTheWizard->setObjectName(QStringLiteral("UsingTheWizard"));
    UsingTheWizard->setGeometry(TwipsRect(60, 1380, 7920, 1380));
    AddClientTextRow(UsingTheWizard, QStringLiteral("NumericLabel8"), TwipsRect(60, 150, 1800, 255),
                     QStringLiteral("Clientext"), TwipsRect(2040, 120, 5760, 315), TwipsRect(2040, 480, 5760, 255),
                     NumericLabel8, Clientext, ClienttextExplain);
    ComboRequired = AddTick(UsingTheWizard, QStringLiteral("ComboRequired"), QStringLiteral("Selection Required"),
                            TwipsRect(60, 870, 2160, 255));
    ComboOemconvert = AddTick(UsingTheWizard, QStringLiteral("ComboOemconvert"), QStringLiteral("OEM Convert"),
                              TwipsRect(2220, 870, 1560, 255));
    ComboExpandableText = AddTick(UsingTheWizard, QStringLiteral("ComboExpandableText"),
                                  QStringLiteral("ExpandableText"), TwipsRect(3780, 870, 1800, 255));
    Label4 = AddLabel(UsingTheWizard, QStringLiteral("Label4"), QStringLiteral("Max Length:"),
                      TwipsRect(5640, 870, 1260, 255));
    ComboMaxLen = AddBox(UsingTheWizard, QStringLiteral("ComboMaxLen"), TwipsRect(6900, 840, 900, 315));

    ComboSuggestFrame = new QGroupBox(QStringLiteral("Suggestions"), this);
    ComboSuggestFrame->setObjectName(QStringLiteral("ComboSuggestFrame"));
    ComboSuggestFrame->setGeometry(TwipsRect(60, 2880, 7920, 3300));
    ComboSuggestionList = new QTreeWidget(ComboSuggestFrame);
    ComboSuggestionList->setObjectName(QStringLiteral("ComboSuggestionList"));
    ComboSuggestionList->setGeometry(TwipsRect(120, 300, 5160, 2400));
    ComboSuggestionList->setHeaderLabels({QStringLiteral("Suggestion"), QStringLiteral("Default")});
    ComboSuggestionList->setRootIsDecorated(false);
    ComboSuggestionList->setUniformRowHeights(true);
    ComboSuggestionList->setColumnWidth(0, 3900 / TwipsPerPixel);
    ComboSuggestionList->header()->setSectionsClickable(false);
    ComboSuggestionText =
        AddBox(ComboSuggestFrame, QStringLiteral("ComboSuggestionText"), TwipsRect(120, 2820, 5160, 315));
    ComboAddSuggestion = MakeCommandButton(ComboSuggestFrame, QStringLiteral("ComboAddSuggestion"),
                                           QStringLiteral("Add Suggestion"), TwipsRect(5400, 300, 2400, 375));
    ComboDeleteSuggestion = MakeCommandButton(ComboSuggestFrame, QStringLiteral("ComboDeleteSuggestion"),
                                              QStringLiteral("Delete Suggestion"), TwipsRect(5400, 750, 2400, 375));
    ComboMakeDefault = MakeCommandButton(ComboSuggestFrame, QStringLiteral("ComboMakeDefault"),
                                         QStringLiteral("Make Default"), TwipsRect(5400, 1200, 2400, 375));
    ComboUpCmd = MakeCommandButton(ComboSuggestFrame, QStringLiteral("ComboUpCmd"), QStringLiteral("Up"),
                                   TwipsRect(5400, 1650, 1140, 375));
    ComboDownCmd = MakeCommandButton(ComboSuggestFrame, QStringLiteral("ComboDownCmd"), QStringLiteral("Down"),
                                     TwipsRect(6660, 1650, 1140, 375));
    ComboSort = AddTick(ComboSuggestFrame, QStringLiteral("ComboSort"), QStringLiteral("Keep Entries Sorted"),
                        TwipsRect(5400, 2160, 2400, 255));
    MakeEndButtons(this, 2100, 6300, OkCmd, Cancel, Helper);
    resize(TwipsRect(0, 0, 8100, 6840).size());
    setFixedSize(size());
    ComboSuggestionText->hide();

    // Wired before the record is loaded, so ticking ComboSort and choosing the first row further
    // down already run their handlers.
    connect(BrowseReg, &QPushButton::clicked, this, &ZEditCombo::BrowseReg_Click);
    connect(OkCmd, &QPushButton::clicked, this, &ZEditCombo::OkCmd_Click);
    connect(ComboAddSuggestion, &QPushButton::clicked, this, &ZEditCombo::ComboAddSuggestion_Click);
    connect(ComboDeleteSuggestion, &QPushButton::clicked, this, &ZEditCombo::ComboDeleteSuggestion_Click);
    connect(ComboMakeDefault, &QPushButton::clicked, this, &ZEditCombo::ComboMakeDefault_Click);
    connect(ComboUpCmd, &QPushButton::clicked, this, &ZEditCombo::ComboUpCmd_Click);
    connect(ComboDownCmd, &QPushButton::clicked, this, &ZEditCombo::ComboDownCmd_Click);
    connect(ComboSort, &QCheckBox::toggled, this, &ZEditCombo::ComboSort_Click);
    connect(ComboSuggestionText, &QLineEdit::textChanged, this, &ZEditCombo::ComboSuggestionText_Change);
    // A row reached by the arrow keys is chosen as a click chooses it.
    connect(ComboSuggestionList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ComboSuggestionList_ItemClick(current); });
    // Releasing the mouse over the list sends the user on to the box.
    connect(ComboSuggestionList, &QTreeWidget::itemClicked, this, [this] { ComboSuggestionText->setFocus(); });
    WatchKeyBox(RegKey);

    // Load.
    SetUpClientExt(Clientext, NumericLabel8, ClienttextExplain);
    // For a new part (index 0) the loading is skipped, and the list starts empty and unsorted.
    const size_t i = size_t(EditPartIndex);
    if (EditPartIndex != 0 && i < WorkComboBoxParts.size()) {
        const ComboBoxPart& r = WorkComboBoxParts[i];
        Title->setText(r.Text);
        RegKey->setText(r.Key);
        RegKeyValueName->setText(r.ValueName);
        // A maximum of 0 is shown as an empty box, and OK reads an empty box as 0 again.
        if (r.MaxLen > 0) ComboMaxLen->setText(QString::number(r.MaxLen));
        ComboRequired->setChecked(r.Required);
        ComboOemconvert->setChecked(r.OEMConvert);
        ComboExpandableText->setChecked(r.ExpandableText);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(r.Suggestions.size());
        // Element 0 is a placeholder, so the suggestions start at 1.
        for (qsizetype s = 1; s < r.Suggestions.size(); ++s) {
            const QString& text = r.Suggestions[s];
            // The default is matched ignoring case: with Default "Red" a suggestion "RED" gets the
            // mark.
            rows << new QTreeWidgetItem(
                QStringList{text, text.compare(r.Default, Qt::CaseInsensitive) == 0 ? kDefaultMark : QString()});
        }
        ComboSuggestionList->addTopLevelItems(rows);
        // The record holds the opposite of the tick. Ticking emits toggled, which sorts the rows
        // at once, so this must come before the first row is chosen.
        ComboSort->setChecked(!r.NoSort);
        if (ComboSuggestionList->topLevelItemCount() > 0)
            ComboSuggestionList->setCurrentItem(ComboSuggestionList->topLevelItem(0));
        Clientext->setEditText(r.ClientExt);
    }
    // Outside the loading block, so a new part and a loaded part without a key both get the
    // default key.
    PrefillKey(RegKey);
    // With no rows no selection signal has come, and the buttons still have to be set.
    SetComboButtons();
    PlaceBesideHost();
    // The hidden controls keep their loaded values, and OK writes them back as usual.
    if (WizardActive) {
        UsingTheWizard->hide();
        ComboSort->hide();
    }
}

// Works out the buttons from the current row and the sort tick alone, so it has to run after a
// change to the selection, the mark, the row order or the tick. Up and Down vanish while the list
// is sorted, since the texts then decide the order.
void ZEditCombo::SetComboButtons() {
    QTreeWidgetItem* row = ComboSuggestionList->currentItem();
    const bool sorted = ComboSort->isChecked();
    ComboUpCmd->setVisible(!sorted);
    ComboDownCmd->setVisible(!sorted);
    ComboSuggestionText->show();
    if (!row) {
        ComboMakeDefault->setEnabled(false);
        ComboDeleteSuggestion->setEnabled(false);
        ComboUpCmd->setEnabled(false);
        ComboDownCmd->setEnabled(false);
        return;
    }
    // More than a caption: ComboMakeDefault_Click reads this text to decide whether to set or
    // clear the mark.
    ComboMakeDefault->setText(row->text(1) == kDefaultMark ? QStringLiteral("Clear Default")
                                                           : QStringLiteral("Make Default"));
    ComboMakeDefault->setEnabled(true);
    ComboDeleteSuggestion->setEnabled(true);
    // Of three rows, row 0 can only go down and row 2 only up; a single row can do neither.
    const int at = ComboSuggestionList->indexOfTopLevelItem(row);
    ComboUpCmd->setEnabled(at > 0);
    ComboDownCmd->setEnabled(at + 1 < ComboSuggestionList->topLevelItemCount());
}

void ZEditCombo::ComboSuggestionList_ItemClick(QTreeWidgetItem* item) {
    // Setting the box emits textChanged, which would write the text back into the row and place it
    // again in a sorted list. The flag makes ComboSuggestionText_Change ignore the copy.
    copyingRow_ = true;
    ComboSuggestionText->setText(item ? item->text(0) : QString());
    SetComboButtons();
    copyingRow_ = false;
}

void ZEditCombo::ComboSuggestionText_Change() {
    if (copyingRow_) return;
    QTreeWidgetItem* row = ComboSuggestionList->currentItem();
    // Without a current row the typed text belongs to no suggestion and goes nowhere.
    if (!row) return;
    row->setText(0, ComboSuggestionText->text());
    // Runs on each change of the text, so a row may move while it is being typed; it stays
    // current, and the box keeps its text and cursor.
    if (ComboSort->isChecked()) PlaceSortedRow(row);
}

void ZEditCombo::ComboAddSuggestion_Click() {
    auto* row = new QTreeWidgetItem(QStringList{QString(), QString()});
    ComboSuggestionList->addTopLevelItem(row);
    // The new text is empty and so sorts ahead of any non-empty one; the row goes to the top,
    // after other empty rows.
    if (ComboSort->isChecked()) PlaceSortedRow(row);
    ComboSuggestionList->setCurrentItem(row);
    // Fills the box and sets the buttons even if the row was current already and the line above
    // caused no signal.
    ComboSuggestionList_ItemClick(row);
    ComboSuggestionText->setFocus();
}

void ZEditCombo::ComboDeleteSuggestion_Click() {
    QTreeWidgetItem* row = ComboSuggestionList->currentItem();
    if (!row) {
        MsgBox(QStringLiteral("You must select a Suggestion"), vbOKOnly);
        return;
    }
    const int at = ComboSuggestionList->indexOfTopLevelItem(row);
    // Choose the row that takes its place before it goes, so the box follows it.
    const int count = ComboSuggestionList->topLevelItemCount();
    // The following row, or the one before when the last goes: of three rows, deleting row 1
    // chooses row 2, and deleting row 2 chooses row 1. Deleting the only row leaves null.
    QTreeWidgetItem* next = count > 1 ? ComboSuggestionList->topLevelItem(at + 1 < count ? at + 1 : at - 1) : nullptr;
    ComboSuggestionList->setCurrentItem(next);
    // takeTopLevelItem hands the row over to the caller, who must delete it. The index is still
    // right, as changing the current row moves nothing.
    delete ComboSuggestionList->takeTopLevelItem(at);
    // A null row empties the box and disables the row buttons. The call is also needed because the
    // buttons were last set while the deleted row was still counted.
    ComboSuggestionList_ItemClick(next);
}

void ZEditCombo::ComboMakeDefault_Click() {
    QTreeWidgetItem* row = ComboSuggestionList->currentItem();
    const bool make = ComboMakeDefault->text() == QStringLiteral("Make Default");
    // Every mark goes first, so at most one row is the default afterwards; for "Clear Default"
    // this is the whole job.
    for (int r = 0; r < ComboSuggestionList->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = ComboSuggestionList->topLevelItem(r);
        if (!item->text(1).isEmpty()) item->setText(1, QString());
    }
    if (make && row) row->setText(1, kDefaultMark);
    SetComboButtons();
}

// Moves the current entry by one place: step is -1 for up and 1 for down. The rows stay where they
// are and exchange their texts and marks, then the selection follows the entry.
void ZEditCombo::ComboSwap(short step) {
    QTreeWidgetItem* row = ComboSuggestionList->currentItem();
    const int at = row ? ComboSuggestionList->indexOfTopLevelItem(row) : -1;
    // topLevelItem gives null outside the list, so moving row 0 up asks for row -1 and ends in the
    // message instead of a swap.
    QTreeWidgetItem* other = at >= 0 ? ComboSuggestionList->topLevelItem(at + step) : nullptr;
    if (!row || !other) {
        MsgBox(QStringLiteral("You must select a suggestion"), vbOKOnly);
        return;
    }
    for (int c = 0; c < 2; ++c) {
        const QString t = row->text(c);
        row->setText(c, other->text(c));
        other->setText(c, t);
    }
    // The neighbour now holds the moved entry, so pressing the button again carries the same entry
    // further.
    ComboSuggestionList->setCurrentItem(other);
}

void ZEditCombo::ComboUpCmd_Click() {
    ComboSwap(-1);
    SetComboButtons();
}

void ZEditCombo::ComboDownCmd_Click() {
    ComboSwap(1);
    SetComboButtons();
}

// Unticking restores no earlier order: the rows stay as sorted and can then be moved by hand.
void ZEditCombo::ComboSort_Click() {
    if (ComboSort->isChecked()) SortRows();
    SetComboButtons();
}

void ZEditCombo::SortRows() {
    const int count = ComboSuggestionList->topLevelItemCount();
    std::vector<QTreeWidgetItem*> rows(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) rows[size_t(r)] = ComboSuggestionList->topLevelItem(r);
    std::vector<QTreeWidgetItem*> order = rows;
    // Stable, so entries that differ only in case keep their relative order.
    std::stable_sort(order.begin(), order.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return SortsBefore(a->text(0), b->text(0));
    });
    // Already in order: nothing is rewritten and the selection is left alone.
    if (order == rows) return;
    // The rows stay; their texts move, and the selection moves with its entry.
    QTreeWidgetItem* current = ComboSuggestionList->currentItem();
    // The texts are copied out before any row is written. With rows "b" and "a", writing "a" into
    // the first row straight away would lose the "b" that the second still needs.
    std::vector<std::pair<QString, QString>> texts(static_cast<size_t>(count));
    int selected = -1;
    for (int r = 0; r < count; ++r) {
        texts[size_t(r)] = {order[size_t(r)]->text(0), order[size_t(r)]->text(1)};
        // Notes where the current entry will land, so that the selection can follow it.
        if (order[size_t(r)] == current) selected = r;
    }
    // Keeps the change of current row from reloading the edit box; the entry chosen, and so its
    // text, is the same as before.
    const QSignalBlocker block(ComboSuggestionList);
    for (int r = 0; r < count; ++r) {
        rows[size_t(r)]->setText(0, texts[size_t(r)].first);
        rows[size_t(r)]->setText(1, texts[size_t(r)].second);
    }
    if (selected >= 0) ComboSuggestionList->setCurrentItem(rows[size_t(selected)]);
}

// Moves one row to its sorted place, given that all the other rows are in order. With "bee", "cat"
// as the others and "ant" in row 0 changed to "bob", the search ends at 1 and gives "bee", "bob",
// "cat".
void ZEditCombo::PlaceSortedRow(QTreeWidgetItem* row) {
    const int count = ComboSuggestionList->topLevelItemCount();
    const int at = ComboSuggestionList->indexOfTopLevelItem(row);
    const QString text = row->text(0);
    // Binary search among the other rows, which are in order.
    int lo = 0, hi = count - 1;
    // lo and hi count places among the other rows, so hi starts at their number. An equal text
    // sends the search to the right, which puts the row after its equals.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // Steps over the row being placed: if it stands at 2, place 1 is row 1 but place 2 is row
        // 3.
        const int m = mid < at ? mid : mid + 1;
        if (SortsBefore(text, ComboSuggestionList->topLevelItem(m)->text(0)))
            hi = mid;
        else
            lo = mid + 1;
    }
    // lo is the row's index once it has been taken out and put back, so an equal index means it is
    // in place already.
    if (lo == at) return;
    const QSignalBlocker block(ComboSuggestionList);
    // Taking the row out makes the list choose another current row, so this is noted first and
    // restored after the insertion. The blocked signals keep that passing change from the edit
    // box.
    const bool wasCurrent = ComboSuggestionList->currentItem() == row;
    ComboSuggestionList->takeTopLevelItem(at);
    ComboSuggestionList->insertTopLevelItem(lo, row);
    if (wasCurrent) ComboSuggestionList->setCurrentItem(row);
}

void ZEditCombo::BrowseReg_Click() {
    // The chosen key is in the boxes by now. What follows only adjusts the tick or warns; it does
    // not take the choice back.
    if (!BrowseForKey(RegKey, RegKeyValueName) || RegBrowseType == RegBrowseNoValue) return;
    if (RegBrowseType == TypeString)
        ComboExpandableText->setChecked(true);
    else if (RegBrowseType == TypeMulti)
        ComboExpandableText->setChecked(false);
    else
        MsgBox(QStringLiteral("** Warning **") + Cr +
                   QStringLiteral("You have loaded a keyvalue which is not a string value"),
               vbOKOnly);
}

void ZEditCombo::OkCmd_Click() {
    const size_t i = size_t(EditPartIndex);
    if (i >= WorkComboBoxParts.size()) return;
    // Also trims the box, so the key read further down has no outer blanks. All checks come before
    // the first write, and a refusal leaves the record as it was.
    if (!RefuseEmptyKey(RegKey)) return;
    const int count = ComboSuggestionList->topLevelItemCount();
    if (count == 0) return void(Refuse(QStringLiteral("You must have at least one suggestion"), RegKey));
    qint32 maxLen = 0;
    // The record's own maximum is passed along so that a longer one already there survives: 40000
    // left unchanged is accepted, while changing it to 40001 is refused.
    if (!StoredMaxLength(ComboMaxLen->text(), maxLen, WorkComboBoxParts[i].MaxLen))
        return void(Refuse(QStringLiteral("The Max Length must be a number from 0 to 32767"), ComboMaxLen));
    TakeDefaultKey(RegKey->text());
    EditPartTitle = Title->text();
    ComboBoxPart& r = WorkComboBoxParts[i];
    r.MaxLen = maxLen;
    r.Text = Title->text();
    r.Key = RegKey->text();
    r.ValueName = RegKeyValueName->text();
    r.Required = ComboRequired->isChecked();
    r.OEMConvert = ComboOemconvert->isChecked();
    r.ExpandableText = ComboExpandableText->isChecked();
    r.NoSort = !ComboSort->isChecked();
    // Puts the placeholder back in element 0, so three suggestions make a list of four and loading
    // can start at 1 again.
    r.Suggestions = QStringList{QString()};
    r.Suggestions.reserve(count + 1);
    r.Default.clear();
    for (int row = 0; row < count; ++row) {
        const QTreeWidgetItem* item = ComboSuggestionList->topLevelItem(row);
        r.Suggestions << item->text(0);
        // Takes the marked row's own spelling. If loading marked several rows that differ only in
        // case, the last one wins; with no mark Default stays empty.
        if (item->text(1) == kDefaultMark) r.Default = item->text(0);
    }
    r.ClientExt = Clientext->currentText();
    FinishOk();
}
