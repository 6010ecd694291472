// The template editor window's policy commands: Create Policy, the policy
// clipboard (copy, cut, paste and the copy of a policy into another file)
// and the order of the policies within a category.
#include "admx/ADMXTree.h"
#include "admx/NewADMXFile.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"

#include <QAction>
#include <QTreeWidget>

namespace {
// Creates, copies, cuts, pastes and reorders policies by relinking index-based records. A category
// keeps a first and a last policy for each side (0 for nodes whose key starts with M, 1 for the
// others), and NextPolicy leads from one policy to the next, with 0 ending the chain. The commands
// work on the shared selection (PolicySelected, SelectedCatIndex, SelectedClass, SelectedNode),
// change the links, call ChainsChanged, and then refill the list and select a row through
// ResetPolicy. Row numbers passed between these methods count from 1, while the list widget counts
// from 0.
const Qt::ItemDataRole kTagRoleZMainScreenPolicies = Qt::UserRole;

// Index 0 stands for "none" in these tables, so a valid index starts at 1.
bool ValidFileZMainScreenPolicies(qint32 f) { return f > 0 && size_t(f) < TemplateFiles.size(); }
bool ValidCategoryZMainScreenPolicies(qint32 c) { return c > 0 && size_t(c) < Categories.size(); }
// Two upper limits apply: PolicyCount tells which records are in use, and the array size tells
// what may be indexed.
bool ValidPolicy(qint32 p) { return p > 0 && p <= PolicyCount && size_t(p) < PolicyArray.size(); }

// An index that names no file is ignored, so callers can pass the selected file unchecked.
void MarkChangedZMainScreenPolicies(qint32 file) {
    if (ValidFileZMainScreenPolicies(file)) TemplateFiles[size_t(file)].Changed = true;
}

// Each list row carries its policy's index as data of column 0. A null item gives 0, which
// ValidPolicy refuses.
qint32 RowTagZMainScreenPolicies(const QTreeWidgetItem* item) {
    return item ? item->data(0, kTagRoleZMainScreenPolicies).toInt() : 0;
}

// Appends a copy of one part record and returns its index; with 8 entries in the vector the copy
// gets index 8. An index outside the vector yields a default part instead of a failure. The
// reference ID is emptied so that the copy does not share the one of its source.
template <class Part>
qint32 DuplicatePart(std::vector<Part>& parts, qint32 index) {
    // Copied once and moved in: a drop-down list's items are many strings.
    Part copy = index > 0 && size_t(index) < parts.size() ? parts[size_t(index)] : Part();
    copy.RefId.clear();
    parts.push_back(std::move(copy));
    return qint32(parts.size()) - 1;
}
}  // namespace

// Returns the row counted from 1, or 0 when the list does not show the policy.
int ZMainScreen::RowOfPolicy(qint32 policy) const {
    for (int r = 0; r < PolView->topLevelItemCount(); ++r)
        if (RowTagZMainScreenPolicies(PolView->topLevelItem(r)) == policy) return r + 1;
    return 0;
}

// ---- Copy of a policy ----

void ZMainScreen::CopyString(qint32& index, qint32 ownerFile) {
    // The index parameter is input and result: it names the string to copy and comes back naming
    // the new entry, which belongs to ownerFile. An index outside the table gives an empty string,
    // so the caller ends up with an entry of its own either way.
    StringEntry copy;
    if (index > 0 && size_t(index) < StringTable.size()) copy.Text = StringTable[size_t(index)].Text;
    copy.OwnerFile = ownerFile;
    StringTable.push_back(std::move(copy));
    index = qint32(StringTable.size()) - 1;
}

// Makes an independent copy of a policy, owned by the selected file, and appends it to the
// category's chain. Strings and parts are duplicated rather than shared, so a later edit of the
// copy leaves the source as it was.
void ZMainScreen::CopyPolicy(qint32 source, qint32 category) {
    const qint32 target = SelectedADMXIndex;
    MarkChangedZMainScreenPolicies(target);
    if (!ValidPolicy(source) || !ValidCategoryZMainScreenPolicies(category)) return;
    // The new record's number is the count after this call. References into PolicyArray are taken
    // only afterwards, because growth of the array would leave earlier ones dangling.
    IncrementNumPolicies();
    const qint32 n = PolicyCount;
    PolicyArray[size_t(n)] = PolicyArray[size_t(source)];
    PolicyEntry& copy = PolicyArray[size_t(n)];
    // CopyString writes the new index back into the record. It grows only StringTable, so the
    // reference into PolicyArray stays valid.
    CopyString(copy.DisplayName, target);
    CopyString(copy.Explain, target);
    copy.PresentationRef.clear();
    copy.Name.clear();
    copy.OwnerFile = target;
    // The source's partner, if it has one, points to the source and not to this copy, so the copy
    // starts as an ordinary policy without a partner.
    copy.SplitOriginal = 0;
    copy.IsSplitCopy = false;
    copy.AdmxWritten = copy.AdmlWritten = false;

    // The supportedOn definition: kept when the target file can refer to it,
    // else one of the target's with the same text, else a copy of its own.
    const qint32 d = copy.SupportedOn.SupportedOnIndex;
    if (d > 0 && size_t(d) < SupportedArray.size()) {
        const qint32 owner = SupportedArray[size_t(d)].OwnerFile;
        // The target can refer to a definition it owns or, in ADMX editing, to one owned by a file
        // in its Using list. That list is read from entry 1.
        bool reachable = owner == target;
        if (!reachable && ADMXEditing && ValidFileZMainScreenPolicies(target)) {
            const std::vector<NamespaceRef>& used = TemplateFiles[size_t(target)].Using;
            for (size_t u = 1; u < used.size() && !reachable; ++u) reachable = used[u].FileIndex == owner && owner > 0;
        }
        if (!reachable) {
            const QString text = TemplateText(SupportedArray[size_t(d)].DisplayName);
            qint32 same = 0;
            // An earlier copy into the same target is remembered by target and definition. The
            // records may have changed since, so the entry counts only if its owner and text still
            // match; otherwise the whole table is searched.
            if (const auto hit = supportedCopies_.constFind({target, d}); hit != supportedCopies_.constEnd()) {
                const qint32 s = *hit;
                if (s > 0 && size_t(s) < SupportedArray.size() && SupportedArray[size_t(s)].OwnerFile == target &&
                    TemplateText(SupportedArray[size_t(s)].DisplayName) == text)
                    same = s;
            }
            for (size_t s = 1; same == 0 && s < SupportedArray.size(); ++s)
                if (SupportedArray[s].OwnerFile == target && TemplateText(SupportedArray[s].DisplayName) == text)
                    same = qint32(s);
            if (same == 0) {
                const SupportedOnDefinition definition = SupportedArray[size_t(d)];
                SupportedArray.push_back(definition);
                SupportedOnDefinition& made = SupportedArray.back();
                // The reference into SupportedArray survives this call, since only StringTable
                // grows here.
                CopyString(made.DisplayName, target);
                made.Name.clear();
                made.OwnerFile = target;
                made.Written = false;
                same = qint32(SupportedArray.size()) - 1;
            }
            // Inserting also replaces a remembered entry that no longer matched.
            supportedCopies_.insert({target, d}, same);
            copy.SupportedOn.SupportedOnIndex = same;
        }
    }

    // The parts: own records of each kind, with empty reference IDs.
    const qint32 firstSource = copy.FirstPart;
    const qint32 count = copy.NumParts;
    // A policy's parts stand in consecutive PartIndex records, so the first index and the count
    // describe them all. If the source has parts 12 to 14 and PartIndexCount is 40, the copy
    // starts at 41 and fills 41 to 43.
    copy.FirstPart = PartIndexCount + 1;
    for (qint32 k = 0; k < count; ++k) {
        const qint32 at = firstSource + k;
        // Taken by value, because adding a record to PartIndex may move the entries a reference
        // would point to.
        const PartIndexEntry part = at > 0 && size_t(at) < PartIndex.size() ? PartIndex[size_t(at)] : PartIndexEntry();
        IncrementNumParts();
        PartIndexEntry& made = PartIndex[size_t(PartIndexCount)];
        made = part;
        switch (part.PartType) {
            case PartDropDownList: {
                made.Index = DuplicatePart(DropDownListParts, part.Index);
                DropDownListPart& list = DropDownListParts[size_t(made.Index)];
                // The duplicated list still holds the source's string indices, so each item name
                // gets its own string in the target file. Items count from 1.
                for (size_t item = 1; item < list.ItemNames.size(); ++item) CopyString(list.ItemNames[item], target);
                break;
            }
            case PartEditText: made.Index = DuplicatePart(EditTextParts, part.Index); break;
            case PartCheckBox: made.Index = DuplicatePart(CheckBoxParts, part.Index); break;
            case PartText: made.Index = DuplicatePart(TextParts, part.Index); break;
            case PartListBox: made.Index = DuplicatePart(ListBoxParts, part.Index); break;
            case PartComboBox: made.Index = DuplicatePart(ComboBoxParts, part.Index); break;
            case PartNumeric: made.Index = DuplicatePart(NumericParts, part.Index); break;
            default: MsgBox(QStringLiteral("Unknown Part type"), vbOKOnly); break;
        }
    }

    // At the end of the category's chain on the selected side.
    PolicyEntry& policy = PolicyArray[size_t(n)];
    // The link came over with the source's record; left in place, it would lead from the copy into
    // the source's chain.
    policy.NextPolicy = 0;
    CategoryEntry& cat = Categories[size_t(category)];
    const size_t side = SelectedClass == 1 ? 1 : 0;
    qint32 last = cat.LastPolicy[side];
    // The kept last policy is trusted only when it ends a chain; otherwise
    // the chain is walked to its end.
    if (cat.FirstPolicy[side] != 0 && (!ValidPolicy(last) || PolicyArray[size_t(last)].NextPolicy != 0 || last == n)) {
        last = 0;
        // The step limit ends the walk even if the links form a loop. For a chain 5, 9 with no
        // known last policy it stops at 9, and the copy is then linked behind 9.
        for (qint32 p = cat.FirstPolicy[side], steps = 0; ValidPolicy(p) && p != n && steps <= PolicyCount;
             p = PolicyArray[size_t(p)].NextPolicy, ++steps)
            last = p;
    }
    if (cat.FirstPolicy[side] == 0 || last == 0)
        cat.FirstPolicy[side] = n;
    else
        PolicyArray[size_t(last)].NextPolicy = n;
    cat.LastPolicy[side] = n;
    ChainsChanged();
}

// ---- Copy, cut and paste ----

void ZMainScreen::CopyPol_Click() {
    PastePol->setEnabled(true);
    DebugLog(QStringLiteral("Copying a Policy"));
    // Only the index is kept, so a paste copies the policy as it stands at that moment, including
    // edits made after the copy command.
    PolicyClipboard = PolicySelected;
}

// Unlinks the selected policy from its category and returns whether that was done. An ordinary
// policy goes to the clipboard, while half of a split policy is only separated from its partner.
// CreatePol_Click also uses this to take back a policy whose edit was cancelled.
bool ZMainScreen::CutPol_Click() {
    DebugLog(QStringLiteral("Cutting a Policy"));
    if (RefuseArchived(QStringLiteral("This Category is from an archived ADMX file and so cannot be modified")))
        return false;
    const qint32 cut = PolicySelected;
    if (!ValidPolicy(cut) || !ValidCategoryZMainScreenPolicies(SelectedCatIndex)) return false;
    PolicyEntry& policy = PolicyArray[size_t(cut)];
    if (const qint32 partner = policy.SplitOriginal; partner != 0) {
        // One half of a policy of both classes: the other half stays as an
        // ordinary policy of its class, which the ADMX writer writes (it
        // skips split copies, and a half without partner is no copy).
        if (ValidPolicy(partner)) {
            PolicyArray[size_t(partner)].SplitOriginal = 0;
            PolicyArray[size_t(partner)].IsSplitCopy = false;
        }
        policy.SplitOriginal = 0;
        policy.IsSplitCopy = false;
    } else {
        PastePol->setEnabled(true);
        PolicyClipboard = cut;
        // The policy now belongs to no file, but its record stays in PolicyArray, which is what
        // lets PastePol_Click copy from it later.
        policy.OwnerFile = 0;
    }
    // The row is read before the list is refilled, while the selected item still belongs to it.
    int row = SelectedPolicyItem ? PolView->indexOfTopLevelItem(SelectedPolicyItem) + 1 : 0;

    // Out of the chain of the selected side; the policy before it ends the
    // chain when the cut one did.
    CategoryEntry& cat = Categories[size_t(SelectedCatIndex)];
    const size_t side = SelectedClass == 1 ? 1 : 0;
    qint32 before = 0;
    bool found = false;
    for (qint32 p = cat.FirstPolicy[side], steps = 0; ValidPolicy(p) && steps <= PolicyCount;
         p = PolicyArray[size_t(p)].NextPolicy, ++steps) {
        if (p == cut) {
            found = true;
            break;
        }
        before = p;
    }
    // In the chain 4, 7, 9, cutting 9 finds 7 before it and nothing after: 7 gets link 0 and
    // becomes the last policy. Cutting 4 finds nothing before it, so 7 becomes the first.
    if (found) {
        const qint32 next = policy.NextPolicy;
        if (before == 0)
            cat.FirstPolicy[side] = next;
        else
            PolicyArray[size_t(before)].NextPolicy = next;
        if (next == 0)
            cat.LastPolicy[side] = before;
        else if (cat.LastPolicy[side] == cut)
            cat.LastPolicy[side] = 0;  // unknown: the next append walks the chain
        policy.NextPolicy = 0;
        ChainsChanged();
    }
    // The list still shows the cut row here. Cutting row 3 of 3 therefore selects row 2, and row 1
    // of 3 stays 1, where the following policy moves up. Cutting the only row gives 0, and then
    // just the node is clicked, since ResetPolicy reports an error for an empty list.
    if (row >= PolView->topLevelItemCount()) --row;
    MarkChangedZMainScreenPolicies(SelectedADMXIndex);
    if (row < 1)
        tree_NodeClick(SelectedNode);
    else
        ResetPolicy(row);
    ResetImageBranch(SelectedClass);
    return true;
}

// The clipboard is left as it is, so the same policy can be pasted repeatedly, each time as a new
// record.
void ZMainScreen::PastePol_Click() {
    if (RefuseArchived(QStringLiteral("This Category is from an archived ADMX file and so cannot be modified"))) return;
    if (!ValidPolicy(PolicyClipboard) || !ValidCategoryZMainScreenPolicies(SelectedCatIndex)) return;
    // The row after the one selected before the paste; none in an empty list.
    const int row = SelectedPolicyItem ? PolView->indexOfTopLevelItem(SelectedPolicyItem) + 1 : 0;
    MarkChangedZMainScreenPolicies(SelectedADMXIndex);
    CopyPolicy(PolicyClipboard, SelectedCatIndex);
    ResetPolicy(row + 1);
    ResetImageBranch(SelectedClass);
}

// ---- Create Policy ----

void ZMainScreen::CreatePol_Click() {
    // One failed lookup stops only its own edit.
    DontEdit = false;
    // Only an ADMX file whose Source is 2 accepts a new policy; .adm files pass this check.
    if (ADMXEditing && ValidFileZMainScreenPolicies(SelectedADMXIndex) &&
        TemplateFiles[size_t(SelectedADMXIndex)].IsADMX && TemplateFiles[size_t(SelectedADMXIndex)].Source != 2) {
        MsgBox(QStringLiteral("This Category is from an archived ADMX file and so a new policy cannot be added"),
               vbOKOnly);
        return;
    }
    if (!ValidCategoryZMainScreenPolicies(SelectedCatIndex)) return;
    // A cancelled input box gives an empty text, so cancelling and entering only blanks end the
    // command alike.
    const QString name =
        InputBox(QStringLiteral("Enter the text for the new Policy"), ProgramTitle).value_or(QString()).trimmed();
    if (name.isEmpty()) {
        CancelFlag = VbTrue;
        return;
    }
    // The text becomes the policy's display text and, in an ADMX file, its name.
    if (const std::optional<QChar> c = ControlCharacterIn(name)) {
        MsgBox(QStringLiteral("The text '") + PrintableText(name) +
                   QStringLiteral("' cannot be used for a policy: it holds ") + ShownCharacter(*c) +
                   QStringLiteral(", which a template cannot hold."),
               vbOKOnly);
        CancelFlag = VbTrue;
        return;
    }
    DebugLog(QStringLiteral("Creating a policy"));
    const qint32 file = SelectedADMXIndex;
    // Kept so that a cancelled edit can put the file's mark back to what it was before the
    // command.
    const bool wasChanged = ValidFileZMainScreenPolicies(file) && TemplateFiles[size_t(file)].Changed;

    NewPolicyRecord();
    const qint32 made = PolicyCount;
    {
        // SetTemplateString takes no file argument, so the node's file is made current just for
        // this call and the previous one is restored at once.
        const qint32 owner = CurrentFileIndex;
        CurrentFileIndex = file;
        SetTemplateString(name, PolicyArray[size_t(made)].DisplayName);
        CurrentFileIndex = owner;
    }
    // Owned by the node's file for .adm files too, as the parser does: the
    // state and location of a policy follow its owner.
    PolicyArray[size_t(made)].OwnerFile = file;

    CategoryEntry& cat = Categories[size_t(SelectedCatIndex)];
    const size_t side = TreeHost->NodeKey(SelectedNode).startsWith(QLatin1Char('M'), Qt::CaseInsensitive) ? 0 : 1;
    int insertRow = 0;
    PolicyEntry& policy = PolicyArray[size_t(made)];
    // The new policy goes directly behind the selected one: with chain 4, 9 and policy 4 selected,
    // new policy 12 gives 4, 12, 9. If 4 stood in row 1, insertRow is 1 and row 2 is selected
    // further down.
    if (PolView->topLevelItemCount() > 0 && ValidPolicy(PolicySelected)) {
        policy.NextPolicy = PolicyArray[size_t(PolicySelected)].NextPolicy;
        PolicyArray[size_t(PolicySelected)].NextPolicy = made;
        insertRow = SelectedPolicyItem ? PolView->indexOfTopLevelItem(SelectedPolicyItem) + 1 : 0;
    } else {
        // An empty list may still stand for a chain (policies of other files,
        // or none configured in the active-only view): the new policy goes
        // first and the chain follows it.
        policy.NextPolicy = cat.FirstPolicy[side];
        cat.FirstPolicy[side] = made;
    }
    if (policy.NextPolicy == 0) cat.LastPolicy[side] = made;
    ChainsChanged();

    if (ADMXEditing) {
        tree_NodeClick(SelectedNode);
        // In ADMX editing the row is looked up in the refilled list instead of being derived from
        // the old selection. One is subtracted because ResetPolicy below is given insertRow + 1.
        const int at = RowOfPolicy(made);
        if (at > 0) {
            insertRow = at - 1;
        } else {
            MsgBox(QStringLiteral("Error Adding New Policy. Please report to Morvit for support"), vbOKOnly);
            DontEdit = true;
        }
    }
    // The new row must be selected first, because both the edit and a cut that undoes it act on
    // PolicySelected.
    if (ResetPolicy(insertRow + 1)) {
        if (!DontEdit) {
            CancelFlag = VbFalse;
            EditPol_Click();
            // EditPol_Click raises CancelFlag as it starts, so a flag still set on return means
            // the edit was not completed, and the new policy is removed again.
            if (CancelFlag) {
                CutPol_Click();
                // This has to follow the cut, which marks the file as changed itself.
                if (ValidFileZMainScreenPolicies(file)) TemplateFiles[size_t(file)].Changed = wasChanged;
                return;
            }
        }
        MarkChangedZMainScreenPolicies(file);
    }
    SetAllImages(*TreeHost);
}

// ---- Order ----

qint32 ZMainScreen::GetPrevious(qint32 policy) {
    // Gives the policy before the one asked for on the selected side. The result is 0 when that
    // policy comes first or no category is selected, and -1, after a message, when the chain does
    // not hold it.
    if (!ValidCategoryZMainScreenPolicies(SelectedCatIndex)) return 0;
    qint32 previous = 0;
    qint32 p = Categories[size_t(SelectedCatIndex)].FirstPolicy[SelectedClass == 1 ? 1 : 0];
    for (qint32 steps = 0; p != policy; ++steps) {
        if (!ValidPolicy(p) || steps > PolicyCount) {
            MsgBox(QStringLiteral("Moving of Entry failed"), vbOKOnly);
            return -1;
        }
        previous = p;
        p = PolicyArray[size_t(p)].NextPolicy;
    }
    return previous;
}

// Exchanges the policies in the given row and the one below it by changing links only; the records
// keep their indices. A row without a neighbour below, or row 0 from a move up at the top, changes
// nothing.
void ZMainScreen::SwapPol(int row) {
    if (row < 1 || row >= PolView->topLevelItemCount() || !ValidCategoryZMainScreenPolicies(SelectedCatIndex)) return;
    const qint32 a = RowTagZMainScreenPolicies(PolView->topLevelItem(row - 1));
    const qint32 b = RowTagZMainScreenPolicies(PolView->topLevelItem(row));
    if (!ValidPolicy(a) || !ValidPolicy(b) || a == b) return;
    CategoryEntry& cat = Categories[size_t(SelectedCatIndex)];
    const size_t side = SelectedClass == 1 ? 1 : 0;
    PolicyEntry& pa = PolicyArray[size_t(a)];
    PolicyEntry& pb = PolicyArray[size_t(b)];
    const qint32 p = GetPrevious(a);
    if (p < 0) return;  // a chain that does not hold it stays as it is
    // The two are direct neighbours in the chain. With 3, 5, 8 and the pair 5 and 8, policy 5
    // takes the end, 8 leads to 5, and 3 is then linked to 8, giving 3, 8, 5.
    if (pa.NextPolicy == b) {
        pa.NextPolicy = pb.NextPolicy;
        pb.NextPolicy = a;
    } else {
        // Rows next to each other can have policies between them in the chain. In 2, 5, 6, 8, 9
        // the exchange of 5 and 8 finds 6 before 8 and gives 2, 8, 6, 5, 9. Nothing has been
        // changed yet if this lookup fails.
        const qint32 q = GetPrevious(b);
        if (q <= 0) return;
        const qint32 aNext = pa.NextPolicy;
        pa.NextPolicy = pb.NextPolicy;
        pb.NextPolicy = aNext;
        PolicyArray[size_t(q)].NextPolicy = a;
    }
    if (p != 0)
        PolicyArray[size_t(p)].NextPolicy = b;
    else
        cat.FirstPolicy[side] = b;
    // The policy that ends the chain now; a chain read without its last
    // policy gets it from the walk on from the pair.
    if (pa.NextPolicy == 0) {
        cat.LastPolicy[side] = a;
    } else if (pb.NextPolicy == 0) {
        cat.LastPolicy[side] = b;
    } else if (const qint32 last = cat.LastPolicy[side];
               !ValidPolicy(last) || PolicyArray[size_t(last)].NextPolicy != 0) {
        qint32 end = pa.NextPolicy;
        for (qint32 steps = 0; ValidPolicy(PolicyArray[size_t(end)].NextPolicy) && steps <= PolicyCount; ++steps)
            end = PolicyArray[size_t(end)].NextPolicy;
        cat.LastPolicy[side] = end;
    }
    ChainsChanged();
}

// Clicks the node again to refill the list, then clicks the given row and scrolls to it. It
// returns false without selecting a row when the list is empty, which is reported, or when the row
// is out of range, which is not.
bool ZMainScreen::ResetPolicy(int row) {
    tree_NodeClick(SelectedNode);
    const int rows = PolView->topLevelItemCount();
    if (rows == 0) {
        MsgBox(QStringLiteral("Unexpected error. Cannot reselect Policy"), vbOKOnly, ProgramTitle);
        return false;
    }
    if (row < 1 || row > rows) return false;
    QTreeWidgetItem* item = PolView->topLevelItem(row - 1);
    PolView_ItemClick(item);
    PolView->scrollToItem(item);
    return true;
}

void ZMainScreen::MoveDown_Click() {
    if (!SelectedPolicyItem) return;
    const int row = PolView->indexOfTopLevelItem(SelectedPolicyItem) + 1;
    // Remembered before the list is refilled, because ResetPolicy moves the selection.
    const qint32 moved = PolicySelected;
    SwapPol(row);
    ResetPolicy(row + 1);
    // In ADMX editing the change is recorded for the file that owns the moved policy, which can
    // differ from the selected file.
    MarkChangedZMainScreenPolicies(ADMXEditing && ValidPolicy(moved) ? PolicyArray[size_t(moved)].OwnerFile
                                                                     : SelectedADMXIndex);
}

void ZMainScreen::MoveUp_Click() {
    if (!SelectedPolicyItem) return;
    const int row = PolView->indexOfTopLevelItem(SelectedPolicyItem) + 1;
    const qint32 moved = PolicySelected;
    // SwapPol expects the upper row of the pair: moving row 3 up exchanges rows 2 and 3, and row 2
    // is then selected.
    SwapPol(row - 1);
    ResetPolicy(row - 1);
    MarkChangedZMainScreenPolicies(ADMXEditing && ValidPolicy(moved) ? PolicyArray[size_t(moved)].OwnerFile
                                                                     : SelectedADMXIndex);
}
