/*
 * Turns the loaded string table, categories, policies and localized parts into rows of text for
 * the inspector. BuildADMLInspectorLists walks categories, then policies with their parts, and
 * hands each string index to a Builder, which adds a row to the list of the given tab. The Builder
 * remembers which strings it has listed, so the order of that walk decides the tab on which a
 * shared string appears. Two further passes list the whole string table and all localized parts
 * without regard to the tabs. The model arrays are walked from index 1, and cell columns are
 * counted from 1 as well.
 */
#include "diagnostics/ADMLInspectorRows.h"

#include "admleditor/ADMLEditorModel.h"
#include "admx/ADMLLanguages.h"
#include "templatemodel/TemplateModel.h"

#include <vector>

const std::array<const char*, 9> ADMLInspectorTabs = {"Category",       "Cat Explain",  "Policy Name",
                                                      "Policy Explain", "Supported On", "Part Caption",
                                                      "Tab 6",          "Tab 7",        "Tab 8"};

namespace {

InspectorRows Columns(const QStringList& headers) { return InspectorRowsWith(headers); }

// Fills the first three tabs' shared state: which string entries a tab has
// listed already.
class Builder {
public:
    // Slot 0 of LanguageList is not a language, so a list of four entries gives three languages.
    // The shown flags are sized here once, so the string table must not change size while a
    // Builder is in use.
    Builder() : languages_(qint32(LanguageList.size()) - 1), shown_(StringTable.size(), 0) {
        QStringList headers{QStringLiteral("ID String"), QStringLiteral("ADMX file"), QStringLiteral("Def Language")};
        for (qint32 j = 1; j <= languages_; ++j) headers << LanguageList[j];
        for (InspectorRows& list : lists.ListView3) list = Columns(headers);
        lists.ListView1 =
            Columns({QStringLiteral("ID String"), QStringLiteral("Language 1"), QStringLiteral("Language 2"),
                     QStringLiteral("Language 3"), QStringLiteral("Language 4"), QStringLiteral("Language 5")});
        lists.ListView2 =
            Columns({QStringLiteral("Policy Number"), QStringLiteral("Language Num"), QStringLiteral("Part Num"),
                     QStringLiteral("Refid"), QStringLiteral("PartType"), QStringLiteral("Caption"),
                     QStringLiteral("Parameter 1"), QStringLiteral("Param 2"), QStringLiteral("Suggestion(1)"),
                     QStringLiteral("suggestion(2)"), QStringLiteral("Suggestion(3)")});
    }

    // A string entry on a tab, unless an earlier tab (or this one) has it.
    void AddString(int tab, qint32 s) {
        // An index of 0 or below, or one past the table, adds no row. A string used both as a
        // category name and as a policy name stays on tab 0, since categories are walked first.
        if (s <= 0 || size_t(s) >= StringTable.size() || shown_[size_t(s)]) return;
        shown_[size_t(s)] = 1;
        const StringEntry& entry = StringTable[size_t(s)];
        InspectorRows& list = lists.ListView3[size_t(tab)];
        list.AddRow();
        list.Set(1, entry.ID);
        const qint32 owner = entry.OwnerFile;
        if (owner > 0 && size_t(owner) < TemplateFiles.size()) {
            list.Set(2, TemplateFiles[size_t(owner)].Name);
            // The culture the editor's load took the file's own texts from.
            list.Set(3, OwnCultureOf(owner));
        }
        // Language j goes to column 3 + j, after the three fixed columns, so language 1 is column
        // 4. An entry may hold fewer texts than there are languages; the rest of its cells are not
        // set.
        for (qint32 j = 1; j <= languages_; ++j)
            if (size_t(j) < entry.LanguageTexts.size()) list.Set(3 + j, entry.LanguageTexts[size_t(j)].Text);
    }

    // The captions of one part of a policy in every language. The own-culture
    // part is the one at the same position in the policy's part order, as
    // the editor's load stores them; its LanguageMatch names, per language,
    // the position of its counterpart in that language's list.
    void AddPartCaptions(qint32 policy, qint32 part) {
        InspectorRows& list = lists.ListView3[5];
        // The row is added before the checks below, so a part whose captions cannot be found still
        // takes a row, with no cells set.
        list.AddRow();
        const PolicyEntry& p = PolicyArray[size_t(policy)];
        const qint32 column = p.LanguageColumn;
        if (column <= 0 || LanguageParts.empty() || size_t(column) >= LanguageParts[0].size()) return;
        // Row 0 of LanguageParts holds facts about each policy column, here its own language; the
        // parts themselves are in rows 1 and up.
        const qint32 own = LanguageParts[0][size_t(column)].ColumnLanguage;
        if (own <= 0 || size_t(own) >= LanguageParts.size() || size_t(column) >= LanguageParts[size_t(own)].size())
            return;
        const std::vector<LocalizedPart>& ownParts = LanguageParts[size_t(own)][size_t(column)].Parts;
        // Positions count from 1: with FirstPart 7, part 9 is at position 3. The 64-bit type keeps
        // the subtraction from overflowing.
        const qint64 position = qint64(part) - p.FirstPart + 1;
        if (position < 1 || position >= qint64(ownParts.size())) return;
        const LocalizedPart& ownPart = ownParts[size_t(position)];
        for (qint32 l = 1; l <= languages_; ++l) {
            // The own culture's caption is the part's own; its match list
            // names only the other languages' counterparts.
            if (l == own) {
                list.Set(3 + l, ownPart.Caption);
                continue;
            }
            if (size_t(l) >= ownPart.LanguageMatch.size() || size_t(l) >= LanguageParts.size()) continue;
            const qint32 match = ownPart.LanguageMatch[size_t(l)];
            const std::vector<LanguageCell>& row = LanguageParts[size_t(l)];
            // A match below 1 means no counterpart in that language, and the cell is left unset.
            if (match < 1 || size_t(column) >= row.size() || size_t(match) >= row[size_t(column)].Parts.size())
                continue;
            list.Set(3 + l, row[size_t(column)].Parts[size_t(match)].Caption);
        }
    }

    void AddStringEntries() {
        InspectorRows& list = lists.ListView1;
        // Reserves the cells of all rows at once, so that a large string table does not make the
        // vector grow again and again.
        list.Cells.reserve(StringTable.size() * size_t(list.ColumnCount()));
        for (size_t s = 1; s < StringTable.size(); ++s) {
            const StringEntry& entry = StringTable[s];
            list.AddRow();
            list.Set(1, entry.ID);
            // Text j goes to column j + 1, as column 1 holds the ID. The list has room for five
            // languages, so texts from the sixth on are left out.
            for (size_t j = 1; j <= 5 && j < entry.LanguageTexts.size(); ++j)
                list.Set(int(j) + 1, entry.LanguageTexts[j].Text);
        }
    }

    void AddLocalizedParts() {
        if (LanguageParts.empty()) return;
        InspectorRows& list = lists.ListView2;
        const QString na = QStringLiteral("N/A");
        for (size_t p = 1; p < LanguageParts[0].size(); ++p) {
            const qint32 q = LanguageParts[0][p].ColumnPolicy;
            // Columns of split copies are skipped. A column whose policy index is out of range is
            // still listed.
            if (q > 0 && size_t(q) < PolicyArray.size() && PolicyArray[size_t(q)].IsSplitCopy) continue;
            for (size_t l = 1; l < LanguageParts.size(); ++l) {
                if (p >= LanguageParts[l].size()) continue;
                const std::vector<LocalizedPart>& parts = LanguageParts[l][p].Parts;
                for (size_t k = 1; k < parts.size(); ++k) {
                    const LocalizedPart& part = parts[k];
                    list.AddRow();
                    // This is the column number within LanguageParts, not the index into
                    // PolicyArray, which is q above.
                    list.Set(1, NumberCell(qint64(p)));
                    list.Set(2, NumberCell(qint64(l)));
                    list.Set(3, NumberCell(qint64(k)));
                    list.Set(4, part.RefId);
                    list.Set(5, NumberCell(part.PartType));
                    list.Set(6, part.Caption);
                    list.Set(7, part.Parameters[1]);
                    list.Set(8, part.Parameters[2]);
                    // Suggestions 1 to 3 go to columns 9 to 11. N/A marks a suggestion the part
                    // does not have, while an empty one stays empty: a list of size 2 fills column
                    // 9 and gives N/A in 10 and 11.
                    for (int g = 1; g <= 3; ++g)
                        list.Set(8 + g, g < part.Suggestions.size() ? part.Suggestions[g] : na);
                }
            }
        }
    }

    ADMLInspectorLists lists;

private:
    qint32 languages_;
    std::vector<char> shown_;
};

}  // namespace

ADMLInspectorLists BuildADMLInspectorLists() {
    Builder b;
    for (size_t c = 1; c < Categories.size(); ++c) {
        b.AddString(0, Categories[c].DisplayName);
        b.AddString(1, Categories[c].Explain);
    }
    for (size_t p = 1; p < PolicyArray.size(); ++p) {
        const PolicyEntry& policy = PolicyArray[p];
        b.AddString(2, policy.DisplayName);
        b.AddString(3, policy.Explain);
        b.AddString(4, GetSupportedOnStringIndex(qint32(p)));
        // Parts are numbered on from FirstPart: FirstPart 7 with NumParts 3 gives 7, 8 and 9. The
        // end is computed in 64 bits so that the sum cannot overflow.
        for (qint64 k = policy.FirstPart; policy.NumParts > 0 && k < qint64(policy.FirstPart) + policy.NumParts; ++k)
            b.AddPartCaptions(qint32(p), qint32(k));
    }
    b.AddStringEntries();
    b.AddLocalizedParts();
    // The move is needed: a member of a local object is not moved on return by itself, so all the
    // lists would be copied.
    return std::move(b.lists);
}
