/*
 * Keeps the per-language side of the template model as a grid, languages down and policies across,
 * with cursors naming the part last stored. SizeLanguageModel must run first, once LanguageList is
 * filled; AddPolicyLanguageColumn then gives a policy its column, and StoreLocalizedPart fills the
 * cell where that column meets CurrentLanguage.
 */
#include "admx/ADMLLanguages.h"

#include "platform/PlatformState.h"
#include "templatemodel/TemplateModel.h"

namespace {
const bool kRegistered = KeepStartValues(ADMLMode, LanguageList, CurrentLanguage, SaveLanguageIndex, ADMLRepaired,
                                         LanguageParts, ADMLChanged, LanguageOnlyStringsFrom, LocalizedPolicyIndex,
                                         LocalizedPartIndex, LocalizedLanguageIndex, LocalizedColumnIndex);

// The pointer holds only until the grid is resized or gains a column, since either can move the
// cells.
LanguageCell* Cell(qint32 language, qint32 column) {
    if (language < 0 || size_t(language) >= LanguageParts.size()) return nullptr;
    std::vector<LanguageCell>& row = LanguageParts[size_t(language)];
    if (column < 0 || size_t(column) >= row.size()) return nullptr;
    return &row[size_t(column)];
}
}  // namespace

// Earlier parts and texts are discarded. A list of the empty element and two cultures gives three
// rows; an empty list still gets row 0.
void SizeLanguageModel() {
    const size_t languages = size_t(std::max<qsizetype>(LanguageList.size(), 1));
    LanguageParts.assign(languages, std::vector<LanguageCell>(1));
    for (StringEntry& s : StringTable) s.LanguageTexts.assign(languages, LanguageText{});
    // The old columns are gone, so a kept number would point at a missing or foreign column.
    for (size_t p = 1; p < PolicyArray.size(); ++p) PolicyArray[p].LanguageColumn = 0;
    LanguageOnlyStringsFrom = qint32(StringTable.size());
}

void AddPolicyLanguageColumn(qint32 policy) {
    if (LanguageParts.empty() || policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    // Each row grows together, so one column number fits all languages; the first policy gets
    // column 1.
    for (std::vector<LanguageCell>& row : LanguageParts) row.emplace_back();
    const qint32 column = qint32(LanguageParts[0].size()) - 1;
    LanguageCell& head = LanguageParts[0].back();
    head.Parts.clear();
    head.ColumnLanguage = CurrentLanguage;
    head.ColumnPolicy = policy;
    PolicyArray[size_t(policy)].LanguageColumn = column;
}

bool StoreLocalizedPart(short partType, const QString& caption, const QString& refId, bool overwrite) {
    LocalizedLanguageIndex = CurrentLanguage;
    LocalizedColumnIndex = LocalizedPolicyIndex > 0 && size_t(LocalizedPolicyIndex) < PolicyArray.size()
                               ? PolicyArray[size_t(LocalizedPolicyIndex)].LanguageColumn
                               : 0;
    LanguageCell* cell = Cell(LocalizedLanguageIndex, LocalizedColumnIndex);
    if (cell == nullptr || LocalizedLanguageIndex == 0) return false;
    if (cell->Parts.empty()) cell->Parts.resize(1);
    LocalizedPartIndex = qint32(cell->Parts.size()) - 1;
    // Part 0 is a placeholder, so a fresh cell gets part 1 even with overwrite. A second call with
    // overwrite reuses part 1 and keeps its parameters and suggestions; without it, part 2 is
    // added.
    if (!overwrite || LocalizedPartIndex == 0) {
        cell->Parts.emplace_back();
        ++LocalizedPartIndex;
    }
    LocalizedPart& part = cell->Parts[size_t(LocalizedPartIndex)];
    part.PartType = partType;
    part.Caption = caption;
    part.RefId = refId;
    return true;
}

LocalizedPart* CurrentLocalizedPart() {
    LanguageCell* cell = Cell(LocalizedLanguageIndex, LocalizedColumnIndex);
    if (cell == nullptr || LocalizedPartIndex < 1 || size_t(LocalizedPartIndex) >= cell->Parts.size()) return nullptr;
    return &cell->Parts[size_t(LocalizedPartIndex)];
}

QString NumberText(qint32 number) { return number == 0 ? QString() : QString::number(number); }

// The header's anchor calls this, which ties every file including the header to this one and its
// registration.
bool ADMLLanguagesResetLinked() { return kRegistered; }
