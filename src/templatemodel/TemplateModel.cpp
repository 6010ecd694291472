/*
 * Keeps the in-memory tables of the loaded templates: empties them, hands out new records,
 * detaches a file's records and turns indices into display text. The tables count from 1 behind a
 * blank record 0, so an index of 0 stands for none. Records refer to one another by index, which
 * is why unloading a file leaves them in place and only clears their owner. Policies, parts and
 * actions have a count beside an array with spare room: the count goes up first, and the record at
 * the count is the new one. SetTemplateString and NoteLoadedID work for the file in
 * CurrentFileIndex, so it must be set before they run.
 */
#include "templatemodel/TemplateModel.h"

#include "platform/PlatformState.h"
#include "runstate/StartupState.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateKept.h"

#include <limits>
#include <memory>
#include <type_traits>

namespace {
const bool kRegisteredTemplateModel = KeepStartValues(
    TemplateFiles, Categories, PolicyArray, PolicyCount, PolicyParentRefs, PolicyClasses, PartIndex, PartIndexCount,
    CheckBoxParts, ComboBoxParts, EditTextParts, NumericParts, DropDownListParts, ListBoxParts, TextParts,
    DropListScratch, ActionList, ActionCount, StringTable, SupportedArray, SupportedOnProduct, Presentations,
    CurrentSupportedOn, CatalogueLoaded, CultureNames, CurrentFileIndex, EditorGPOIndex, WizardActive, WizardFileIndex);
const bool kRegisteredTemplateKept = KeepStartValues(KeptFiles, KeptCategories, KeptPolicies, KeptParts,
                                                     KeptPresentationParts, KeptPolicySides, KeptCheckBoxSides);
}  // namespace

// Every table must get its blank record 0 back, since the loops start at 1 and new records take
// the index size() - 1. The counts are zeroed together with their arrays, or the next record would
// land far beyond the fresh storage.
void ResetTemplateModel() {
    ++TemplateChainEdits;
    PartIndexCount = 0;
    PolicyCount = 0;
    ActionCount = 0;
    Presentations.assign(1, PresentationEntry{});
    // Entry 0 and room for 1000 actions, so the first 1000 calls of IncrementNumActions allocate
    // nothing.
    ActionList.assign(1001, ActionEntry{});
    PartIndex.assign(1001, PartIndexEntry{});
    PolicyArray.assign(11, PolicyEntry{});
    SupportedArray.assign(1, SupportedOnDefinition{});
    SupportedOnProduct.assign(1, SupportedOnProductEntry{});
    CheckBoxParts.assign(1, CheckBoxPart{});
    ComboBoxParts.assign(1, ComboBoxPart{});
    EditTextParts.assign(1, EditTextPart{});
    NumericParts.assign(1, NumericPart{});
    ListBoxParts.assign(1, ListBoxPart{});
    TextParts.assign(1, TextPart{});
    DropDownListParts.assign(1, DropDownListPart{});  // KeyList 0..1, Items 0..10 by 0..1
    Categories.assign(1, CategoryEntry{});
    ADMSpecialStrings.assign(1, ADMSpecialString{});
    ADMTokens.assign(1, ADMToken{});
    TemplateFiles.assign(1, TemplateFileEntry{});
    StringTable.assign(1, StringEntry{});
    CatalogueLoaded.fill(false);
    ClearTemplateKept();
    EmptyActiveSettings();
}

void EmptyTemplateFiles() { TemplateFiles.assign(1, TemplateFileEntry{}); }

// ActionList must hold at least two entries. The doubling leaves entry 0 out, so 1001 entries
// become 2001, but a list of one entry would stay at one and the loop would not end.
void IncrementNumActions() {
    ++ActionCount;
    while (size_t(ActionCount) >= ActionList.size()) ActionList.resize(2 * (ActionList.size() - 1) + 1);
}

// The new part is PartIndex[PartIndexCount]. Reaching 1001 with 1001 entries grows the array to
// 2003, which moves the records, so references into PartIndex must not be held across this call.
void IncrementNumParts() {
    ++PartIndexCount;
    if (size_t(PartIndexCount) >= PartIndex.size()) PartIndex.resize(size_t(2 * PartIndexCount) + 1);
}

// The new policy is PolicyArray[PolicyCount], as good as empty whatever the slot held before.
// Growing moves the records: a count of 11 with 11 entries gives 23, and references taken earlier
// are then stale.
void IncrementNumPolicies() {
    ++PolicyCount;
    if (size_t(PolicyCount) >= PolicyArray.size()) PolicyArray.resize(size_t(2 * PolicyCount) + 1);
    // Made again in place: a record beyond the count is nearly always the
    // empty one the array grew with, so taking it apart costs little where
    // an assigned temporary moved every field and was taken apart itself.
    static_assert(std::is_nothrow_default_constructible_v<PolicyEntry>, "a record taken apart must be made again");
    PolicyEntry& p = PolicyArray[size_t(PolicyCount)];
    std::destroy_at(&p);
    std::construct_at(&p);
    // The record starts with one state, 0, which is StateNotConfigured.
    p.States.push_back(0);
}

// Call this before adding the policy's actions and parts. Its ranges start at the next free index:
// with 40 actions so far, FirstValue is 41, the very entry the next IncrementNumActions hands out,
// and NumValues of 0 keeps the range empty until then.
void NewPolicyRecord() {
    IncrementNumPolicies();
    PolicyEntry& p = PolicyArray[size_t(PolicyCount)];
    p.GPOIndex = EditorGPOIndex;
    p.NumValues = 0;
    p.FirstValue = ActionCount + 1;
    p.FirstPart = PartIndexCount + 1;
}

void UnloadTemplateFile(qint32 fileIndex) {
    ++TemplateChainEdits;
    for (size_t i = 1; i < Categories.size(); ++i)
        if (Categories[i].OwnerFile == fileIndex) Categories[i].OwnerFile = 0;
    for (size_t i = 1; i < SupportedArray.size(); ++i)
        if (SupportedArray[i].OwnerFile == fileIndex) SupportedArray[i].OwnerFile = 0;
    // Products too: a reload adds a fresh set, and the old one must not be written again.
    for (size_t i = 1; i < SupportedOnProduct.size(); ++i)
        if (SupportedOnProduct[i].OwnerFile == fileIndex) SupportedOnProduct[i].OwnerFile = 0;
    // Walks the whole array and not just up to PolicyCount; the spare records do no harm here.
    for (size_t i = 1; i < PolicyArray.size(); ++i)
        if (PolicyArray[i].OwnerFile == fileIndex) PolicyArray[i].OwnerFile = 0;
    // Checked only after the loops, so records owned by an index outside TemplateFiles are still
    // detached.
    if (fileIndex < 1 || size_t(fileIndex) >= TemplateFiles.size()) return;
    TemplateFileEntry& f = TemplateFiles[size_t(fileIndex)];
    f.LoadMark = f.ExplicitMark = 0;
    f.ActiveMark = false;
    f.FirstCategory = f.LastCategory = f.FirstString = f.LastString = 0;
    f.FirstSupported = f.LastSupported = f.FirstPresentation = f.LastPresentation = 0;
    // A reload counts up again from the IDs it reads, through NoteLoadedID.
    f.IDCounter = 0;
}

// Frees the part lists of a file's presentations but keeps the presentation records, so indices to
// them and the chain itself stay valid. It must run before UnloadTemplateFile, which zeroes
// FirstPresentation and leaves this walk nothing to follow.
void ReleasePresentationParts(qint32 fileIndex) {
    if (fileIndex < 1 || size_t(fileIndex) >= TemplateFiles.size()) return;
    // Swapped with empty vectors: clearing them would keep their storage.
    const auto release = [](auto& parts) { std::decay_t<decltype(parts)>().swap(parts); };
    qint32 p = TemplateFiles[size_t(fileIndex)].FirstPresentation;
    // The presentations are linked by NextOfFile and need not lie side by side. The step limit
    // ends the walk even if the links form a ring that never meets LastPresentation.
    for (size_t steps = 0; p > 0 && size_t(p) < Presentations.size() && steps < Presentations.size(); ++steps) {
        PresentationEntry& e = Presentations[size_t(p)];
        release(e.ElementOrder);
        release(e.Texts);
        release(e.EditTexts);
        release(e.ListBoxes);
        release(e.DropDownLists);
        release(e.Numerics);
        release(e.CheckBoxes);
        release(e.ComboBoxes);
        if (p == TemplateFiles[size_t(fileIndex)].LastPresentation) break;
        p = e.NextOfFile;
    }
}

// Counts the policies other than the given one that refer to the definition; policies of unloaded
// files have owner 0 and are left out.
qint32 CountSupportedOnUsers(qint32 definition, qint32 policy, bool& notAccurate) {
    notAccurate = false;
    qint32 count = 0;
    for (size_t i = 1; i < PolicyArray.size(); ++i) {
        const PolicyEntry& p = PolicyArray[i];
        if (p.OwnerFile != 0 && qint32(i) != policy && p.SupportedOn.SupportedOnIndex == definition) ++count;
    }
    // A file that uses the definition's file but is not loaded may hold more users.
    const qint32 g = CurrentSupportedOn.SupportedOnIndex;
    const qint32 owner = g > 0 && size_t(g) < SupportedArray.size() ? SupportedArray[size_t(g)].OwnerFile : 0;
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        const TemplateFileEntry& file = TemplateFiles[f];
        if (!file.IsADMX) continue;
        // Without the test for 0, a reference with no file index would match an owner of 0 and set
        // notAccurate when there is no owning file at all.
        for (const NamespaceRef& u : file.Using)
            if (u.FileIndex != 0 && u.FileIndex == owner && file.LoadMark != 2) notAccurate = true;
    }
    return count;
}

// Case is ignored. A name not in the list gives 0, the same answer as the first name.
short ValueTypeIndex(const QString& name) {
    for (size_t i = 0; i < ValueTypeNames.size(); ++i)
        if (ValueTypeNames[i].compare(name, Qt::CaseInsensitive) == 0) return short(i);
    return 0;
}

// Takes any index: 0, a negative one or one past the table gives an empty string, so callers pass
// record fields on unchecked.
QString TemplateText(qint32 stringIndex) {
    return stringIndex > 0 && size_t(stringIndex) < StringTable.size() ? StringTable[size_t(stringIndex)].Text
                                                                       : QString();
}

QString GetPolicyExplain(qint32 policy) {
    return policy > 0 && size_t(policy) < PolicyArray.size() ? TemplateText(PolicyArray[size_t(policy)].Explain)
                                                             : QString();
}

QString GetCategoryExplain(qint32 category) {
    return category > 0 && size_t(category) < Categories.size() ? TemplateText(Categories[size_t(category)].Explain)
                                                                : QString();
}

// A policy of -1 asks about CurrentSupportedOn as it stands. Any other valid index first copies
// that policy's entry into CurrentSupportedOn, so the call changes what a later -1 answers; an
// index out of range returns 0 and leaves it alone.
qint32 GetSupportedOnStringIndex(qint32 policy) {
    if (policy != -1) {
        if (policy < 0 || size_t(policy) >= PolicyArray.size()) return 0;
        CurrentSupportedOn = PolicyArray[size_t(policy)].SupportedOn;
    }
    const SupportedOnEntry& e = CurrentSupportedOn;
    switch (e.Kind) {
        case 1:
            return e.SupportedOnIndex > 0 && size_t(e.SupportedOnIndex) < SupportedArray.size()
                       ? SupportedArray[size_t(e.SupportedOnIndex)].DisplayName
                       : 0;
        // Kinds 2, 3 and 4 go one level deeper each: product, major, minor. Kind 3 with Product 2
        // and Major 1 gives SupportedOnProduct[2].Majors[1].DisplayName, and an index outside its
        // level gives 0.
        case 2:
        case 3:
        case 4: {
            if (e.Product < 0 || size_t(e.Product) >= SupportedOnProduct.size()) return 0;
            const SupportedOnProductEntry& p = SupportedOnProduct[size_t(e.Product)];
            if (e.Kind == 2) return p.DisplayName;
            if (e.Major < 0 || size_t(e.Major) >= p.Majors.size()) return 0;
            const SupportedOnMajor& m = p.Majors[size_t(e.Major)];
            if (e.Kind == 3) return m.DisplayName;
            return e.Minor >= 0 && size_t(e.Minor) < m.Minors.size() ? m.Minors[size_t(e.Minor)].DisplayName : 0;
        }
        default: return 0;
    }
}

QString GetSupportedOnText(qint32 policy) { return TemplateText(GetSupportedOnStringIndex(policy)); }

// An index of 0 appends a string owned by the current file and writes its new index back to the
// caller. Any other valid index is overwritten in place, so every record sharing it shows the new
// text.
void SetTemplateString(const QString& text, qint32& index) {
    if (index == 0) {
        // Appending may move the table, so text must not refer to a string held in StringTable.
        StringTable.emplace_back();
        index = qint32(StringTable.size()) - 1;
        StringTable.back().OwnerFile = CurrentFileIndex;
    }
    if (index > 0 && size_t(index) < StringTable.size()) StringTable[size_t(index)].Text = text;
}

QString DropListItemName(const DropDownListPart& part, size_t s) {
    // A pending name wins even when it is empty; only rows beyond the pending list fall back to
    // the string table.
    if (s < part.PendingNames.size()) return part.PendingNames[s];
    return s < part.ItemNames.size() ? TemplateText(part.ItemNames[s]) : QString();
}

void WritePendingItemNames(DropDownListPart& part) {
    if (part.PendingNames.empty()) return;
    const size_t n = part.PendingNames.size();
    // The pending list sets the new length. With ItemNames {0, 12} and three pending entries, row
    // 1 overwrites string 12, while row 2 starts at 0 and so gets a string of its own. Row 0 is
    // not an item.
    part.ItemNames.resize(n, 0);
    for (size_t s = 1; s < n; ++s) SetTemplateString(part.PendingNames[s], part.ItemNames[s]);
    part.PendingNames.clear();
}

namespace {
// The number a run of ASCII digits spells, -1 when the run is empty, holds
// anything else or passes the 64-bit range: the usual ID ending read
// without a conversion.
qint64 PlainDigits(QStringView digits) {
    // Eighteen digits stay below 10^18 and fit in 64 bits, so the loop needs no overflow check.
    // Longer runs return -1 and are left to the caller's full parse.
    if (digits.isEmpty() || digits.size() > 18) return -1;
    qint64 n = 0;
    for (const QChar c : digits) {
        if (c.unicode() < u'0' || c.unicode() > u'9') return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}
}  // namespace

// Raises the current file's IDCounter to the number that ends an ID. For "ABC_17" the scan stops
// at 4, just past the underscore, and the tail "17" lifts a counter of 5 to 17 but leaves one of
// 20 alone. An ID without an underscore is ignored.
void NoteLoadedID(const QString& id) {
    // The last underscore, looked for from the end in place: a load notes
    // every ID it reads, and the tail after it is short.
    const char16_t* units = reinterpret_cast<const char16_t*>(id.constData());
    qsizetype after = id.size();
    while (after > 0 && units[after - 1] != u'_') --after;
    if (after == 0 || CurrentFileIndex < 1 || size_t(CurrentFileIndex) >= TemplateFiles.size()) return;
    const QStringView tail = QStringView(id).mid(after);
    qint64 n = PlainDigits(tail);
    bool ok = n >= 0;
    // Most IDs end in a word, not a number: a tail that starts with a
    // letter is none, without the parse.
    if (!ok && !tail.isEmpty() && tail.front().isLetter()) return;
    // Catches what PlainDigits turns down, such as a tail with spaces around it or one of 19
    // digits.
    if (!ok) n = tail.trimmed().toLongLong(&ok);
    // A number this large was never counted to: counting on from it would
    // run past the end of the range, so new IDs count on from the others.
    if (!ok || n <= 0 || n > std::numeric_limits<qint64>::max() / 2) return;
    qint64& counter = TemplateFiles[size_t(CurrentFileIndex)].IDCounter;
    if (n > counter) counter = n;
}

// Makes Items[keyCount] a valid row and adds ten spare ones: keyCount 5 on two rows gives 16.
// Nothing happens when the row already exists.
void GrowDropListItems(DropDownListPart& part, qint32 keyCount) {
    if (keyCount < 0 || size_t(keyCount) < part.Items.size()) return;
    // Only the key dimension needs the copy; items grow in place.
    const size_t itemCount = part.Items.empty() ? 1 : part.Items.front().size();
    // The row width has to be read before this move, which takes the rows out of the part.
    DropListScratch = std::move(part.Items);
    part.Items.assign(size_t(keyCount) + 11, std::vector<DropListItem>(itemCount));
    // Row 0 and item 0 are placeholders and come back blank.
    for (size_t k = 1; k < DropListScratch.size(); ++k)
        for (size_t i = 1; i < DropListScratch[k].size() && i < itemCount; ++i)
            part.Items[k][i] = std::move(DropListScratch[k][i]);
    DropListScratch.clear();
}

void LoadCultureNames() {
    // Entry 0 is empty, so the names count from 1 like the tables. Their letter case is mixed, so
    // an exact comparison with "lv-lv" finds nothing.
    CultureNames =
        QStringList{QString(), "ar-SA", "bg-bg", "cs-cz", "da-dk", "de-de", "el-gr", "en-us", "es-es", "et-ee",
                    "fi-fi",   "fr-fr", "he-il", "hi-in", "hr-hr", "hu-hu", "it-it", "ja-jp", "ko-kr", "lt-lt",
                    "LV-LV",   "nb-no", "nl-nl", "pl-pl", "pt-br", "pt-pt", "ro-ro", "ru-ru", "sk-sk", "sl-si",
                    "sv-se",   "th-th", "tr-tr", "uk-ua", "zh-cn", "zh-hk", "zh-tw"};
}

// Adds a new definition and a new string each time, without looking for an equal text. The string
// is stored directly because SetTemplateString would give it to CurrentFileIndex instead of
// ownerFile.
qint32 AddSupportedOnDefinition(const QString& text, qint32 ownerFile) {
    SupportedArray.emplace_back();
    const qint32 n = qint32(SupportedArray.size()) - 1;
    StringTable.emplace_back();
    StringTable.back().Text = text;
    StringTable.back().OwnerFile = ownerFile;
    SupportedArray.back().DisplayName = qint32(StringTable.size()) - 1;
    SupportedArray.back().OwnerFile = ownerFile;
    return n;
}

// Reading both constants ties a caller of this function to this object file, and so to the
// registrations that run when they are initialised.
bool TemplateModelResetLinked() { return kRegisteredTemplateModel && kRegisteredTemplateKept; }

// Tests length and characters only, not whether the culture exists: "xx-1" passes, while "en_US",
// an empty name and non-ASCII letters do not.
bool IsCultureName(const QString& name) {
    if (name.isEmpty() || name.size() > 85) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-';
        if (!ok) return false;
    }
    return true;
}

QString UsualCultureSpelling(const QString& culture) {
    // language-Script-REGION: the language in lower case, a four-letter
    // script capitalised, a region (and anything after) in upper case.
    QStringList pieces = culture.split(QLatin1Char('-'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString& p = pieces[i];
        // The first piece is tested before the length, so a four-letter language is still
        // lower-cased. "ZH-hant-tw" becomes "zh-Hant-TW".
        if (i == 0)
            p = p.toLower();
        else if (p.size() == 4)
            p = p.left(1).toUpper() + p.mid(1).toLower();
        else
            p = p.toUpper();
    }
    return pieces.join(QLatin1Char('-'));
}
