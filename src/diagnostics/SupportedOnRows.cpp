/*
 * Flattens the supported-on part of the template model into four lists: policies with the
 * definition they refer to, products with their versions, and definitions shown twice, once with a
 * row per definition and once with a row per item. Both definition lists walk the items through
 * ForEachItem, so they agree on the order. Cells are set in the last row only, so a builder must
 * finish one row before it adds the next. The caption lists fix the column counts.
 */
#include "diagnostics/SupportedOnRows.h"

#include "diagnostics/ModelInspectorRows.h"

#include "templatemodel/TemplateModel.h"

#include <functional>

namespace {

InspectorRows WithHeaders(const QStringList& headers) { return InspectorRowsWith(headers); }

// Every item of a definition in item order: and-blocks, then or-blocks;
// in a block its ranges, then its references. j and k count from 1.
struct DefinitionItem {
    // One of Range and Reference is set and the other null, and the builders tell the kinds apart
    // by testing Range alone. The pointers lead into the model and hold only while its arrays stay
    // unchanged.
    bool And = false;
    const SupportedOnRange* Range = nullptr;
    const QString* Reference = nullptr;
    size_t Block = 0, Index = 0;
};

void ForEachItem(const SupportedOnDefinition& def, const std::function<void(const DefinitionItem&)>& f) {
    for (bool isAnd : {true, false}) {
        const std::vector<SupportedOnBlock>& blocks = isAnd ? def.AndBlocks : def.OrBlocks;
        for (size_t j = 1; j < blocks.size(); ++j) {
            // k starts again at 1 for the references: an and-block with two ranges and one
            // reference gives range 1, range 2, reference 1, all with the same j.
            for (size_t k = 1; k < blocks[j].Ranges.size(); ++k) f({isAnd, &blocks[j].Ranges[k], nullptr, j, k});
            for (qsizetype k = 1; k < blocks[j].References.size(); ++k)
                f({isAnd, nullptr, &blocks[j].References[k], j, size_t(k)});
        }
    }
}

}  // namespace

// Every column that shows something says what; the product references'
// last four columns stay empty in every row.
QStringList PolicyReferenceHeaders() {
    // The empty captions still count as columns, so the list is 14 wide though its rows fill at
    // most the first seven.
    return {"Desc",
            "i",
            "Filename",
            "Supported String",
            "Definition Name",
            "Definition Display",
            "Display ID",
            "",
            "",
            "",
            "",
            "",
            "",
            ""};
}
QStringList ProductReferenceHeaders() {
    return {"Desc", "i",         "Filename",  "Refid", "j", "Item", "Range MaxIndex",
            "k",    "Range Ref", "Reference", "",      "",  "",     ""};
}
QStringList ProductHeaders() {
    return {"Desc",       "i",           "Filename", "Displayname",   "Name",       "j",          "Major-DisplayName",
            "Major name", "Major Index", "K",        "Minor Display", "Minor Name", "Minor Index"};
}
QStringList DefinitionItemHeaders() {
    // Four columns describe the definition, the other six take its items.
    return {"Desc", "i", "Filename", "Refid", "j", "K", "Range MaxIndex", "Range Min Index", "Range Ref", "Ref Ref"};
}

InspectorRows BuildPolicyReferenceRows() {
    InspectorRows list = WithHeaders(PolicyReferenceHeaders());
    // Goes through all of PolicyArray, not just up to PolicyCount as the Policy list does.
    for (size_t i = 1; i < PolicyArray.size(); ++i) {
        list.AddRow();
        list.Set(1, QStringLiteral("PolicyArray"));
        list.Set(2, NumberCell(qint64(i)));
        list.Set(3, TemplateFileBaseName(PolicyArray[i].OwnerFile));
        list.Set(4, NumberCell(GetSupportedOnStringIndex(qint32(i))));
        // Only a reference to a definition names one.
        const SupportedOnEntry& ref = PolicyArray[i].SupportedOn;
        // The index is followed only when Kind is 1 and it lies in the array; other policies keep
        // columns 5 to 7 empty.
        if (ref.Kind == 1 && ref.SupportedOnIndex > 0 && size_t(ref.SupportedOnIndex) < SupportedArray.size()) {
            const SupportedOnDefinition& def = SupportedArray[size_t(ref.SupportedOnIndex)];
            list.Set(5, def.Name);
            list.Set(6, NumberCell(def.DisplayName));
            if (def.DisplayName > 0 && size_t(def.DisplayName) < StringTable.size())
                list.Set(7, StringTable[size_t(def.DisplayName)].ID);
        }
    }
    return list;
}

InspectorRows BuildProductRows() {
    InspectorRows list = WithHeaders(ProductHeaders());
    for (size_t i = 1; i < SupportedOnProduct.size(); ++i) {
        const SupportedOnProductEntry& p = SupportedOnProduct[i];
        // Starts a new row and fills the product's columns. major builds on it, so a version row
        // repeats its product and can still be read when sorted away from it. A product with two
        // majors, the first with three minors, gives 1 + 4 + 1 = 6 rows.
        auto product = [&](const char* desc) {
            list.AddRow();
            list.Set(1, QString::fromLatin1(desc));
            list.Set(2, NumberCell(qint64(i)));
            list.Set(3, TemplateFileBaseName(p.OwnerFile));
            list.Set(4, NumberCell(p.DisplayName));
            list.Set(5, p.Name);
        };
        product("SupportedOnProduct");
        for (size_t j = 1; j < p.Majors.size(); ++j) {
            const SupportedOnMajor& m = p.Majors[j];
            auto major = [&](const char* desc) {
                product(desc);
                list.Set(6, NumberCell(qint64(j)));
                list.Set(7, NumberCell(m.DisplayName));
                list.Set(8, m.Name);
                list.Set(9, NumberCell(m.VersionIndex));
            };
            major("Major");
            for (size_t k = 1; k < m.Minors.size(); ++k) {
                // A row of its own with the major's columns filled again, which the minor's
                // columns then complete.
                major("Minor");
                list.Set(10, NumberCell(qint64(k)));
                list.Set(11, NumberCell(m.Minors[k].DisplayName));
                list.Set(12, m.Minors[k].Name);
                list.Set(13, NumberCell(m.Minors[k].VersionIndex));
            }
        }
    }
    return list;
}

InspectorRows BuildDefinitionItemRows() {
    // Six items fit the design's ten columns; a longer definition widens the list.
    size_t most = 6;
    // The widest definition has to be known before a row is added, since the row width comes from
    // the captions and Set drops what lies beyond.
    for (size_t i = 1; i < SupportedArray.size(); ++i) {
        size_t n = 0;
        ForEachItem(SupportedArray[i], [&](const DefinitionItem&) { ++n; });
        most = std::max(most, n);
    }
    QStringList headers = DefinitionItemHeaders();
    // Items beyond the design's six: named by their place in the definition.
    while (size_t(headers.size()) < 4 + most) headers << QStringLiteral("Item %1").arg(headers.size() - 3);
    // A longest definition of eight items widens the list from 10 to 12 columns, the new ones
    // named "Item 7" and "Item 8".
    InspectorRows list = WithHeaders(headers);
    for (size_t i = 1; i < SupportedArray.size(); ++i) {
        const SupportedOnDefinition& def = SupportedArray[i];
        list.AddRow();
        list.Set(1, QStringLiteral("SupportedArray"));
        list.Set(2, NumberCell(qint64(i)));
        list.Set(3, TemplateFileBaseName(def.OwnerFile));
        list.Set(4, def.Name);
        // Item n lands in column 4 + n, counted across the blocks; a definition without items
        // still gets its row.
        int column = 5;
        ForEachItem(def, [&](const DefinitionItem& item) {
            const QString side = item.And ? QStringLiteral("And-") : QStringLiteral("OR-");
            // A range reads side, reference, minimum and maximum version index, such as
            // "And-Range-X-2-5".
            if (item.Range)
                list.Set(column++, side + QStringLiteral("Range-") + item.Range->Ref + QLatin1Char('-') +
                                       item.Range->MinVersionIndex + QLatin1Char('-') + item.Range->MaxVersionIndex);
            else
                list.Set(column++, side + QStringLiteral("Reference-") + *item.Reference);
        });
    }
    return list;
}

InspectorRows BuildProductReferenceRows() {
    InspectorRows list = WithHeaders(ProductReferenceHeaders());
    for (size_t i = 1; i < SupportedArray.size(); ++i) {
        const SupportedOnDefinition& def = SupportedArray[i];
        // One row per item, so a definition without items adds none.
        ForEachItem(def, [&](const DefinitionItem& item) {
            const QString side = item.And ? QStringLiteral("And-") : QStringLiteral("OR-");
            list.AddRow();
            list.Set(1, side + (item.Range ? QStringLiteral("Range") : QStringLiteral("Reference")));
            list.Set(2, NumberCell(qint64(i)));
            list.Set(3, TemplateFileBaseName(def.OwnerFile));
            list.Set(4, def.Name);
            list.Set(5, NumberCell(qint64(item.Block)));
            list.Set(6, NumberCell(qint64(item.Index)));
            if (item.Range) {
                list.Set(7, item.Range->MaxVersionIndex);
                list.Set(8, item.Range->MinVersionIndex);
                list.Set(9, item.Range->Ref);
            } else {
                list.Set(10, *item.Reference);
            }
        });
    }
    return list;
}
