/*
 * Builds the list of supportedOn items for a policy, turns entries into text keys and back, and
 * counts who else uses an entry. Kind 1 refers to a definition, 2 to a product, 3 to a major and 4
 * to a minor version, by indexes into shared tables whose rows are used from 1. The policy's own
 * item is found by comparing keys, so SupportedOnItems and SupportedOnKey must write the same
 * format. CurrentSupportedOn is shared state that some of these functions overwrite.
 */
#include "policyeditor/SupportedOnChoice.h"

#include "platform/Text.h"

namespace {
// A file can use its own entries and those of the files in its Using list. References with
// FileIndex 0 are skipped, so an owner of 0 never matches through one.
bool Uses(qint32 editedFile, qint32 owner) {
    if (owner == editedFile) return true;
    if (editedFile <= 0 || size_t(editedFile) >= TemplateFiles.size()) return false;
    for (const NamespaceRef& u : TemplateFiles[size_t(editedFile)].Using)
        if (u.FileIndex != 0 && u.FileIndex == owner) return true;
    return false;
}

bool OwnedByADMX(qint32 owner) {
    return owner > 0 && size_t(owner) < TemplateFiles.size() && TemplateFiles[size_t(owner)].IsADMX;
}

// A missing or non-numeric field counts as 0, so a short key still decodes.
qint32 Field(const QStringList& fields, int i) { return i < fields.size() ? fields[i].toInt() : 0; }

// Numbers are compared only as deep as the kind goes: two entries of kind 3 with the same product
// and major match whatever their Minor holds.
bool SameEntry(const SupportedOnEntry& a, const SupportedOnEntry& b) {
    if (a.Kind != b.Kind) return false;
    if (a.Kind == 1) return a.SupportedOnIndex == b.SupportedOnIndex;
    return a.Product == b.Product && (a.Kind < 3 || a.Major == b.Major) && (a.Kind < 4 || a.Minor == b.Minor);
}

qint32 FileOfEntry(const SupportedOnEntry& e) {
    if (e.Kind == 1)
        return e.SupportedOnIndex > 0 && size_t(e.SupportedOnIndex) < SupportedArray.size()
                   ? SupportedArray[size_t(e.SupportedOnIndex)].OwnerFile
                   : 0;
    return e.Product > 0 && size_t(e.Product) < SupportedOnProduct.size()
               ? SupportedOnProduct[size_t(e.Product)].OwnerFile
               : 0;
}
}  // namespace

QString SupportedOnKey(const SupportedOnEntry& e) {
    switch (e.Kind) {
        case 1: return QStringLiteral("1-") + QString::number(e.SupportedOnIndex);
        case 2: return QStringLiteral("2-") + QString::number(e.Product);
        case 3: return QStringLiteral("3-%1-%2").arg(e.Product).arg(e.Major);
        case 4: return QStringLiteral("4-%1-%2-%3").arg(e.Product).arg(e.Major).arg(e.Minor);
        default: return QString();
    }
}

// "3-5-2" becomes kind 3, product 5, major 2 and minor 0. Kinds below 2 put their second field
// into SupportedOnIndex instead.
SupportedOnEntry BuildSupportedOnEntry(const QString& key) {
    const QStringList fields = key.split(QLatin1Char('-'));
    SupportedOnEntry e;
    e.Kind = short(Field(fields, 0));
    if (e.Kind >= 2) {
        e.Product = Field(fields, 1);
        e.Major = Field(fields, 2);
        e.Minor = Field(fields, 3);
    } else {
        e.SupportedOnIndex = Field(fields, 1);
    }
    return e;
}

std::vector<SupportedOnItem> SupportedOnItems(qint32 policy, qint32 editedFile, bool admxMode, size_t& chosen) {
    std::vector<SupportedOnItem> items{SupportedOnItem{}};
    chosen = 0;
    // A policy index outside the table gives an entry of kind 0, whose empty key leaves the empty
    // item chosen.
    const SupportedOnEntry own = policy > 0 && size_t(policy) < PolicyArray.size()
                                     ? PolicyArray[size_t(policy)].SupportedOn
                                     : SupportedOnEntry{};
    for (size_t d = 1; d < SupportedArray.size(); ++d) {
        const SupportedOnDefinition& def = SupportedArray[d];
        // Each mode offers only definitions from its own sort of file; ADMX mode also requires
        // that the edited file uses the owner.
        if (OwnedByADMX(def.OwnerFile) != admxMode) continue;
        if (admxMode && !Uses(editedFile, def.OwnerFile)) continue;
        items.push_back({TemplateText(def.DisplayName), QStringLiteral("1-") + QString::number(d)});
    }
    // Versions follow their parent directly: "2-2", then "3-2-1", then "4-2-1-1". Outside ADMX
    // mode no products are offered.
    if (admxMode) {
        for (size_t p = 1; p < SupportedOnProduct.size(); ++p) {
            const SupportedOnProductEntry& product = SupportedOnProduct[p];
            if (!Uses(editedFile, product.OwnerFile)) continue;
            items.push_back({TemplateText(product.DisplayName), QStringLiteral("2-") + QString::number(p)});
            for (size_t m = 1; m < product.Majors.size(); ++m) {
                const SupportedOnMajor& major = product.Majors[m];
                items.push_back({TemplateText(major.DisplayName), QStringLiteral("3-%1-%2").arg(p).arg(m)});
                for (size_t n = 1; n < major.Minors.size(); ++n)
                    items.push_back(
                        {TemplateText(major.Minors[n].DisplayName), QStringLiteral("4-%1-%2-%3").arg(p).arg(m).arg(n)});
            }
        }
    }
    const QString ownKey = SupportedOnKey(own);
    if (ownKey.isEmpty()) return items;
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i].Key == ownKey) {
            chosen = i;
            return items;
        }
    // The call with -1 names no entry, so the entry has to be in CurrentSupportedOn before its
    // text is asked for.
    CurrentSupportedOn = own;
    items.push_back({TemplateText(GetSupportedOnStringIndex(-1)), ownKey});
    chosen = items.size() - 1;
    return items;
}

qint32 CountSupportedOnSharers(const SupportedOnEntry& entry, qint32 policy, bool& notAccurate) {
    CurrentSupportedOn = entry;
    // Kinds 0 and 1 are counted by the shared routine, which is also handed notAccurate; the loops
    // below serve products and versions.
    if (entry.Kind <= 1) return CountSupportedOnUsers(entry.SupportedOnIndex, policy, notAccurate);
    qint32 count = 0;
    for (size_t i = 1; i < PolicyArray.size(); ++i) {
        const PolicyEntry& p = PolicyArray[i];
        // Rows without an owner file and the policy itself are not counted.
        if (p.OwnerFile != 0 && qint32(i) != policy && SameEntry(p.SupportedOn, entry)) ++count;
    }
    notAccurate = false;
    const qint32 owner = FileOfEntry(entry);
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        const TemplateFileEntry& file = TemplateFiles[f];
        // Files with LoadMark 2 are skipped. One other ADMX file that refers to the owner is
        // enough to make the count a minimum.
        if (!file.IsADMX || file.LoadMark == 2) continue;
        for (const NamespaceRef& u : file.Using)
            if (u.FileIndex != 0 && u.FileIndex == owner) notAccurate = true;
    }
    return count;
}

qint32 SupportedOnTextOwner(const SupportedOnEntry& entry) {
    CurrentSupportedOn = entry;
    const qint32 s = GetSupportedOnStringIndex(-1);
    // An index outside the string table, 0 included, gives owner 0.
    return s > 0 && size_t(s) < StringTable.size() ? StringTable[size_t(s)].OwnerFile : 0;
}
