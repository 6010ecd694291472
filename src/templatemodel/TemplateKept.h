#pragma once
// What a template file holds that the records of TemplateModel.h have no
// field for and that a save must still write back as read: elements without
// registry meaning (seeAlso, keywords, annotation, further supersededAdm),
// attributes outside the schema, a presentation's spin attributes as
// written, and which sides of a policy's or check box's own value the file
// gave. Kept beside the records, by record index, only for the records that
// have something; emptied with the model.
#include <QString>
#include <QStringList>

#include "templatemodel/LastingTable.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

// An attribute as read: its name and its value.
using KeptAttribute = std::pair<QString, QString>;
using KeptAttributes = std::vector<KeptAttribute>;

// An annotation element: its attributes and its text, as read.
struct KeptAnnotation {
    KeptAttributes Attributes;
    QString Text;
};

struct KeptFile {
    // The supersededAdm file names after the first (TemplateFileEntry holds that).
    QStringList FurtherSupersededAdm;
    std::vector<KeptAnnotation> AdmxAnnotations;
    std::vector<KeptAnnotation> AdmlAnnotations;
};

struct KeptCategory {
    // Every seeAlso in order (CategoryEntry::SeeAlso holds the last).
    QStringList SeeAlso;
    std::vector<KeptAnnotation> Annotations;
};

// An element kept whole as read: its name, attributes, text and children.
struct KeptElement {
    QString Name;
    KeptAttributes Attributes;
    QString Text;
    std::vector<KeptElement> Children;
};

struct KeptPolicy {
    QStringList SeeAlso;
    bool KeywordsRead = false;
    QString Keywords;
    std::vector<KeptAnnotation> Annotations;
    // Elements whose id names no part of the presentation the ADML file
    // gave (an older language file), in the order read.
    std::vector<KeptElement> UnheldElements;
    // Its presentation reference named none the ADML file holds.
    bool PresentationUnheld = false;
};

// String references that did not resolve where the record keeps only an
// index: a drop-down item's display name (by part index and item row), a
// supportedOn definition's (by index) and a product's or version's (by
// product, major and minor position, 0 for the level above).
enum KeptRefKind : short { KeptRefItem = 1, KeptRefDefinition, KeptRefProduct };
inline LastingTable<std::map<std::tuple<short, qint32, qint32, qint32>, QString>> KeptNameRefsStore;
inline std::map<std::tuple<short, qint32, qint32, qint32>, QString>& KeptNameRefs = KeptNameRefsStore.Value;

struct KeptPart {
    // Attributes the schema does not define, in the order read.
    KeptAttributes AdmxExtra;
    KeptAttributes AdmlExtra;
    // A number's spin and spinStep as written, and the step they gave the
    // record: written back while the record still holds that step.
    bool SpinKept = false;
    QString SpinText, SpinStepText;
    bool SpinRead = false, SpinStepRead = false;
    qint32 SpinAsRead = 0;
};

// What a file gave of a record's own value, by record index, for policies
// (PolicyArray) and check boxes (CheckBoxParts): a policy read with a
// valueName, a box read from an element (the first record of its range is
// then its own value, whatever its lists hold), and which of the two sides
// (enabledValue and disabledValue, trueValue and falseValue) it gave. A
// record without the mark (one made here) writes both sides.
enum KeptSideBits : quint8 { KeptOwnValue = 1, KeptFirstSide = 2, KeptSecondSide = 4 };
inline std::vector<quint8> KeptPolicySides;
inline std::vector<quint8> KeptCheckBoxSides;
inline void MarkKeptSides(std::vector<quint8>& marks, qint32 index, quint8 bits) {
    if (index < 0) return;
    if (size_t(index) >= marks.size()) marks.resize(std::max(size_t(index) + 1, marks.size() * 2), 0);
    marks[size_t(index)] |= bits;
}
inline quint8 KeptSidesOf(const std::vector<quint8>& marks, qint32 index) {
    return index >= 0 && size_t(index) < marks.size() ? marks[size_t(index)] : 0;
}

// A conditional block of an .adm file that the reader passes over (one for
// template versions below 3), as read: its class (0 Machine, 1 User), the
// captions of the categories open around it, outermost first, and its lines
// from #if to #endif.
struct KeptAdmBlock {
    short Class = 0;
    QStringList CategoryPath;
    QStringList Lines;
};
// By template file.
inline std::unordered_map<qint32, std::vector<KeptAdmBlock>> KeptAdmBlocks;

inline LastingTable<std::unordered_map<qint32, KeptFile>> KeptFilesStore;
inline std::unordered_map<qint32, KeptFile>& KeptFiles = KeptFilesStore.Value;
inline LastingTable<std::unordered_map<qint32, KeptCategory>> KeptCategoriesStore;
inline std::unordered_map<qint32, KeptCategory>& KeptCategories = KeptCategoriesStore.Value;
inline LastingTable<std::unordered_map<qint32, KeptPolicy>> KeptPoliciesStore;
inline std::unordered_map<qint32, KeptPolicy>& KeptPolicies = KeptPoliciesStore.Value;
// By part kind (PartTypeCode) and index in the kind's part array.
inline LastingTable<std::map<std::pair<short, qint32>, KeptPart>> KeptPartsStore;
inline std::map<std::pair<short, qint32>, KeptPart>& KeptParts = KeptPartsStore.Value;
// By presentation, part kind and index in the presentation's list of the
// kind: copied to the model's part when a policy's parts are built.
inline LastingTable<std::map<std::tuple<qint32, short, qint32>, KeptPart>> KeptPresentationPartsStore;
inline std::map<std::tuple<qint32, short, qint32>, KeptPart>& KeptPresentationParts = KeptPresentationPartsStore.Value;

inline void ClearTemplateKept() {
    KeptFiles.clear();
    KeptAdmBlocks.clear();
    KeptCategories.clear();
    KeptPolicies.clear();
    KeptParts.clear();
    KeptPresentationParts.clear();
    KeptNameRefs.clear();
    KeptPolicySides.clear();
    KeptCheckBoxSides.clear();
}

template <class Map, class Key>
const typename Map::mapped_type* FindKept(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}
inline const KeptPart* FindKeptPart(short type, qint32 index) { return FindKept(KeptParts, std::pair{type, index}); }
// The reference as read, or empty.
inline QString KeptNameRef(short kind, qint32 a, qint32 b = 0, qint32 c = 0) {
    const QString* ref = FindKept(KeptNameRefs, std::tuple{kind, a, b, c});
    return ref ? *ref : QString();
}
