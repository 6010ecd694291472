/*
 * Compares a snapshot of the policy editor's controls with the per-language model in memory and
 * writes back what differs. SaveChanges takes the title, the explain text and the supported-on
 * text first, then the presentation parts; WantChanges decides on each difference, asking the user
 * once and keeping the answer in closeAction. Part edits are collected in a copy of the stored
 * list, which then goes to the column of each policy sharing the presentation. Policy, part and
 * string indexes start at 1, while the item lists of the snapshot start at 0. Files touched by a
 * save are flagged in ADMLChanged.
 */
#include "admleditor/ADMLPolicyTexts.h"

#include "admleditor/ADMLEditorModel.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <limits>

namespace {

// Two texts that differ, passed to WantChanges where the caller has already found a difference
// that is not one between two strings to write, such as a part count or type.
const QString kA = QStringLiteral("A");
const QString kB = QStringLiteral("B");
const QString kTrue = QStringLiteral("TRUE");

// The sign is tested before the cast, since a negative index would turn into a huge size_t.
bool ValidPolicy(qint32 policy) { return policy > 0 && size_t(policy) < PolicyArray.size(); }

// The part records of a policy's own presentation, as PartIndex lists them.
template <typename F>
void ForEachPolicyPart(qint32 policy, F&& f) {
    if (!ValidPolicy(policy)) return;
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    // A FirstPart of 0 means no parts and the loop never starts; FirstPart 5 with NumParts 3
    // visits 5, 6 and 7. The callback ends the walk early by returning true.
    for (qint32 i = p.FirstPart; p.FirstPart > 0 && i < p.FirstPart + p.NumParts && i <= PartIndexCount; ++i)
        if (size_t(i) < PartIndex.size() && f(PartIndex[size_t(i)])) return;
}

void MarkChanged(qint32 language, qint32 file) {
    // An index outside the table is ignored, and so is file 0, which stands for no file.
    if (language < 0 || size_t(language) >= ADMLChanged.size()) return;
    std::vector<ADMLFileMark>& row = ADMLChanged[size_t(language)];
    if (file > 0 && size_t(file) < row.size()) row[size_t(file)].Changed = true;
}

}  // namespace

bool WantChanges(qint32& closeAction, const QString& newText, const QString& oldText) {
    // Equal texts return before the question, so closing an unedited window asks nothing. Qt
    // treats a null and an empty string as equal here.
    if (newText == oldText) return false;
    // The answer is stored in the caller's variable: after a No, each later call returns false
    // without asking, and after a Yes each later difference is accepted.
    if (closeAction == CloseUndecided)
        closeAction = MsgBox(QStringLiteral("Save Changes?"), vbYesNo) == vbYes ? CloseSave : CloseDiscard;
    return closeAction == CloseSave;
}

PolicyPartRecords RecordsOf(qint32 policy) {
    PolicyPartRecords records;
    ForEachPolicyPart(policy, [&](const PartIndexEntry& e) {
        // The first part of a refId wins, as the ADML writer matches them.
        if (e.PartType == PartDropDownList && e.Index > 0 && size_t(e.Index) < DropDownListParts.size()) {
            const QString& refId = DropDownListParts[size_t(e.Index)].RefId;
            if (!records.DropLists.contains(refId)) records.DropLists.insert(refId, e.Index);
        } else if (e.PartType == PartNumeric && e.Index > 0 && size_t(e.Index) < NumericParts.size()) {
            const QString& refId = NumericParts[size_t(e.Index)].RefId;
            if (!records.LongDecimals.contains(refId))
                records.LongDecimals.insert(refId, NumericParts[size_t(e.Index)].LongDecimal);
        }
        // False keeps the walk going, because both tables need all the parts.
        return false;
    });
    return records;
}

// Walks the policy's parts on each call; a loop over parts should keep one RecordsOf result
// instead, as SaveChanges does.
qint32 PolicyDropListRecord(qint32 policy, const QString& refId) { return RecordsOf(policy).DropLists.value(refId, 0); }

bool NumericDefaultAcceptable(const PolicyPartRecords& records, const QString& refId, const QString& text) {
    if (text.isEmpty()) return true;
    // Checked by hand because toULongLong would also take surrounding blanks or a plus sign.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    // 4294967295 fits either kind of part, 4294967296 only a long decimal, and
    // 18446744073709551616 overflows 64 bits and clears ok. A refId without a numeric record is
    // held to 32 bits.
    return ok && (records.LongDecimals.value(refId, false) || value <= std::numeric_limits<quint32>::max());
}

bool NumericDefaultAcceptable(qint32 policy, const QString& refId, const QString& text) {
    return NumericDefaultAcceptable(RecordsOf(policy), refId, text);
}

QString SpinAmountText(const QString& typed) {
    const double v = LeadingNumber(typed);
    if (v == 0.0) return QStringLiteral("No Spin");
    // Up to 15 significant digits without trailing zeros, so 0.1 reads as 0.1 and not as its
    // longer binary value.
    return QString::number(v, 'g', 15);
}

QString SpinStepText(const QString& shown) {
    double v = LeadingNumber(shown);
    const double low = std::numeric_limits<qint32>::min(), high = std::numeric_limits<qint32>::max();
    // Clamped before the cast to qint32, which is undefined for a double out of range: 3000000000
    // becomes 2147483647.
    v = std::clamp(v, low, high);
    const int previous = std::fegetround();
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and then put back. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const double whole = std::nearbyint(v);
    std::fesetround(previous);
    return NumberText(qint32(whole));
}

std::vector<qint32> PoliciesSharingPresentation(qint32 policy) {
    std::vector<qint32> out;
    if (!ValidPolicy(policy)) return out;
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    // The policy itself comes first and is not put through the tests below, so a valid policy
    // gives at least one entry.
    out.push_back(policy);
    // Without this return, policies that have no presentation would match one another on the empty
    // reference.
    if (p.PresentationRef.isEmpty()) return out;
    for (qint32 q = 1; q <= PolicyCount && size_t(q) < PolicyArray.size(); ++q) {
        const PolicyEntry& other = PolicyArray[size_t(q)];
        if (q == policy || other.IsSplitCopy || other.OwnerFile != p.OwnerFile || other.LanguageColumn < 1) continue;
        if (other.PresentationRef.compare(p.PresentationRef, Qt::CaseInsensitive) == 0) out.push_back(q);
    }
    return out;
}

// A closeAction of CloseSave on entry saves the differences without asking, and CloseDiscard
// returns at once. If nothing differs, an undecided closeAction stays undecided.
PolicyTextsSaved SaveChanges(qint32& closeAction, const PolicyTextsSnapshot& shown) {
    PolicyTextsSaved saved;
    if (closeAction == CloseDiscard || !ValidPolicy(shown.EditedPolicy)) return saved;
    const qint32 language = shown.SelectedLanguage;
    const qint32 policy = shown.EditedPolicy;

    {
        PolicyEntry& p = PolicyArray[size_t(policy)];
        if (WantChanges(closeAction, shown.Title, FetchString(p.DisplayName, language))) {
            SaveADMLString(p.DisplayName, language, shown.Title, p.OwnerFile);
            saved.TitleSaved = true;
        }
    }
    // A policy without an explain string has nothing the ADMX file would
    // refer to: the window keeps that box read-only.
    if (PolicyArray[size_t(policy)].Explain != 0) {
        PolicyEntry& p = PolicyArray[size_t(policy)];
        if (WantChanges(closeAction, shown.Explain, FetchString(p.Explain, language))) {
            SaveADMLString(p.Explain, language, shown.Explain, p.OwnerFile);
            saved.ExplainSaved = true;
        }
    }
    // Compared with the text shown at the opening, not with the string table as the title and
    // explain text are.
    if (WantChanges(closeAction, shown.SupportedOnTag, shown.SupportedOnText)) {
        qint32 s = GetSupportedOnStringIndex(policy);
        // Only a file whose ADML file in this language takes part can be
        // saved; the window refuses the edit otherwise.
        if (s != 0 && ADMLPairTakesPart(language, shown.SupportedOnFile)) {
            SaveADMLString(s, language, shown.SupportedOnText);
            // The supported-on text may belong to another file than the selected one, which is
            // marked at the end, so its own file is marked here.
            MarkChanged(language, shown.SupportedOnFile);
        }
    }

    // A policy without a presentation has no column of its own: column 0 is
    // shared by all of them, so it takes no parts.
    const qint32 column = shown.PolicyColumn;
    const PolicyPartRecords records = RecordsOf(policy);
    if (column > 0 && language > 0 && size_t(language) < LanguageParts.size() &&
        size_t(column) < LanguageParts[size_t(language)].size()) {
        // A working copy: the model keeps its parts until the loop at the end stores the list, and
        // only if something in it was written.
        std::vector<LocalizedPart> list = LanguageParts[size_t(language)][size_t(column)].Parts;
        // Slot 0 is unused, but it must exist: size() - 1 is the part count, and on an empty
        // vector it would wrap around.
        if (list.empty()) list.resize(1);
        const size_t n = shown.Parts.empty() ? 0 : shown.Parts.size() - 1;
        bool partsWritten = false;
        if (list.size() - 1 != n) {
            // WantChanges returns false here only when the choice is to discard. Nothing was saved
            // before this point then, so leaving early skips no pending mark.
            if (!WantChanges(closeAction, kA, kB)) return saved;
            // The stored parts are dropped as a whole; the loop below then fills the n blank ones
            // from the snapshot.
            list.assign(n + 1, LocalizedPart{});
            partsWritten = true;
        }
        for (size_t k = 1; k <= n; ++k) {
            const PartControlsSnapshot& w = shown.Parts[k];
            LocalizedPart& r = list[k];
            // The inequality comes first because kA and kB always count as a change and would
            // otherwise raise the question for an unedited part.
            if (w.PartType != r.PartType && WantChanges(closeAction, kA, kB)) {
                r.PartType = w.PartType;
                partsWritten = true;
            }
            if (r.RefId != w.RefId && WantChanges(closeAction, kA, kB)) {
                r.RefId = w.RefId;
                partsWritten = true;
            }
            if (r.Caption != w.Caption && WantChanges(closeAction, kA, kB)) {
                r.Caption = w.Caption;
                partsWritten = true;
            }
            // Slots 1 and 2 match r.Parameters[1] and [2]; slot 0 is unused. Whatever a case
            // leaves unset stays empty and is compared as such after the switch.
            std::array<QString, 3> P;
            switch (w.PartType) {
                case PartDropDownList: {
                    qint32 record = records.DropLists.value(w.RefId, 0);
                    // With no record for this refId among the policy's own parts, the record kept
                    // with the default language's column is used.
                    if (record == 0 && size_t(shown.DefaultLanguage) < LanguageParts.size() &&
                        size_t(column) < LanguageParts[size_t(shown.DefaultLanguage)].size())
                        record = LanguageParts[size_t(shown.DefaultLanguage)][size_t(column)].DropListPart;
                    if (record > 0 && size_t(record) < DropDownListParts.size()) {
                        const std::vector<qint32>& items = DropDownListParts[size_t(record)].ItemNames;
                        // ItemNames starts at 1 and the shown items at 0, so items[1] pairs with
                        // w.Items[0]. The walk ends with the shorter of the two.
                        for (size_t j = 1; j < items.size() && j - 1 < size_t(w.Items.size()); ++j) {
                            const qint32 s = items[j];
                            if (s < 1 || size_t(s) >= StringTable.size()) continue;
                            std::vector<LanguageText>& texts = StringTable[size_t(s)].LanguageTexts;
                            // A string may hold texts for fewer languages than this one, so the
                            // vector is grown before it is read.
                            if (size_t(language) >= texts.size()) texts.resize(size_t(language) + 1);
                            if (WantChanges(closeAction, w.Items[qsizetype(j - 1)], texts[size_t(language)].Text)) {
                                // Item texts live in the string table and not in the part list, so
                                // partsWritten stays as it is; the mark on the file at the end
                                // covers them.
                                texts[size_t(language)].Text = w.Items[qsizetype(j - 1)];
                                texts[size_t(language)].Present = true;  // the save writes it
                            }
                        }
                    }
                    // The selection is stored counting from 1: index 2 is written as 3, and no
                    // selection (-1) gives 0.
                    P[1] = NumberText(w.ListIndex + 1);
                    // The window has no control for the no-sort flag: it stays as stored.
                    P[2] = r.Parameters[2];
                    break;
                }
                case PartEditText: P[1] = w.Text; break;
                case PartCheckBox: P[1] = w.Ticked ? kTrue : QString(); break;
                case PartText:
                case PartListBox: break;
                case PartComboBox: {
                    const qsizetype count = w.Items.size();
                    if (count != r.Suggestions.size() - 1 && WantChanges(closeAction, kA, kB)) {
                        // Suggestions has an unused slot 0 as well, so three shown items need four
                        // entries.
                        r.Suggestions = QStringList(count + 1);
                        partsWritten = true;
                    }
                    // Tested again because a refused resize leaves the old length, and the loop
                    // would then read past the end.
                    if (count == r.Suggestions.size() - 1) {
                        for (qsizetype j = 1; j <= count; ++j)
                            if (WantChanges(closeAction, w.Items[j - 1], r.Suggestions[j])) {
                                r.Suggestions[j] = w.Items[j - 1];
                                partsWritten = true;
                            }
                        P[1] = w.Text;
                        P[2] = w.Ticked ? kTrue : QString();
                    }
                    break;
                }
                case PartNumeric:
                    // The window puts an unusable default back when it is left;
                    // one that slipped through keeps what is stored.
                    P[1] = NumericDefaultAcceptable(records, w.RefId, w.Text) ? w.Text : r.Parameters[1];
                    P[2] = SpinStepText(w.SpinText);
                    break;
                default: MsgBox(QStringLiteral("Unknown Part type"), vbOKOnly); break;
            }
            // Text and list box parts set neither value, so any parameter still stored for them is
            // cleared here.
            for (size_t m = 1; m <= 2; ++m)
                if (WantChanges(closeAction, P[m], r.Parameters[m])) {
                    r.Parameters[m] = P[m];
                    partsWritten = true;
                }
        }
        // The ADML file holds a presentation once, for every policy that
        // shows it: each of their columns gets the edited list.
        if (partsWritten)
            for (qint32 q : PoliciesSharingPresentation(policy)) {
                // The edited policy uses the column from the snapshot, the others the column in
                // their own entry.
                const qint32 c = q == policy ? column : PolicyArray[size_t(q)].LanguageColumn;
                if (c > 0 && size_t(c) < LanguageParts[size_t(language)].size())
                    LanguageParts[size_t(language)][size_t(c)].Parts = list;
            }
    }
    // Reached with CloseSave also when the caller chose it beforehand; the selected file is then
    // marked even if no text differed.
    if (closeAction == CloseSave) MarkChanged(language, shown.SelectedADMXIndex);
    return saved;
}
