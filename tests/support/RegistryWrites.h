#pragma once
// What each policy of a loaded template file writes to the registry, as a
// client applies it: on Enable (the policy's own and enabled values, and
// for each element every choice it offers) and on Disable (the disabled
// values and the deletions of the element values). The writes of a policy
// are sorted, so two models of one template (an .adm file and its
// conversion, an ADMX file and its save) compare line by line whatever
// order their files held values in.
//
// A key left empty is the key in force: a value of the policy's lists takes
// the policy's key, a further value of a drop-down item the list's own key,
// an element's value the policy's key.
#include "templatemodel/TemplateModel.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace registrywrites {

struct Write {
    QString When;  // empty: the policy itself; else the element and its choice ("part 2 ticked")
    QString Key;
    QString ValueName;
    QString Type;  // REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD, REG_MULTI_SZ, DELETE, DELETEVALUES
    QString Data;  // the value; for a value the user types, what the element accepts
    QString Line() const {
        return When + QLatin1Char('|') + Key + QLatin1Char('|') + ValueName + QLatin1Char('|') + Type +
               QLatin1Char('|') + Data;
    }
};

struct PolicyWrites {
    QString Class;  // Machine or User
    QString Name;   // the display name
    std::vector<Write> Enable, Disable;
};

inline QString TypeName(short type) {
    switch (type) {
        case TypeString: return QStringLiteral("REG_SZ");
        case TypeNumeric: return QStringLiteral("REG_DWORD");
        case TypeDelete: return QStringLiteral("DELETE");
        case TypeQword: return QStringLiteral("REG_QWORD");
        case TypeMulti: return QStringLiteral("REG_MULTI_SZ");
        default: return QString();
    }
}

inline const ActionEntry* ActionAt(qint32 i) {
    return i >= 1 && i <= ActionCount && size_t(i) < ActionList.size() ? &ActionList[size_t(i)] : nullptr;
}

inline QString Or(const QString& key, const QString& inForce) { return key.isEmpty() ? inForce : key; }

// The side of each defined value of a run of ActionList entries.
inline void RunWrites(std::vector<Write>& out, const QString& when, qint32 first, qint32 count, int side,
                      const QString& key) {
    for (qint32 i = first; i < first + count; ++i) {
        const ActionEntry* a = ActionAt(i);
        if (a == nullptr || a->ValueType[size_t(side)] == TypeUndefined) continue;
        const short type = a->ValueType[size_t(side)];
        out.push_back({when, Or(a->Key, key), a->ValueName, TypeName(type),
                       type == TypeDelete ? QString() : a->Value[size_t(side)]});
    }
}

inline QString Typed(const QString& what, qint32 maxLen, const QString& def) {
    QString s = QStringLiteral("<typed %1").arg(what);
    if (maxLen != 0) s += QStringLiteral(" maxlen ") + QString::number(maxLen);
    if (!def.isEmpty()) s += QStringLiteral(" default ") + def;
    return s + QLatin1Char('>');
}

inline void PartWrites(PolicyWrites& w, const PolicyEntry& p, qint32 position, const PartIndexEntry& pi) {
    const size_t at = size_t(pi.Index);
    const QString part = QStringLiteral("part ") + QString::number(position);
    auto deletion = [&](const QString& key, const QString& name) {
        if (!name.isEmpty()) w.Disable.push_back({part, key, name, QStringLiteral("DELETE"), QString()});
    };
    switch (pi.PartType) {
        case PartCheckBox: {
            if (at >= CheckBoxParts.size()) return;
            const CheckBoxPart& c = CheckBoxParts[at];
            RunWrites(w.Enable, part + QStringLiteral(" ticked"), c.FirstAction, c.NumActions, 0, p.Key);
            RunWrites(w.Enable, part + QStringLiteral(" unticked"), c.FirstAction, c.NumActions, 1, p.Key);
            if (const ActionEntry* own = c.NumActions > 0 ? ActionAt(c.FirstAction) : nullptr)
                deletion(Or(own->Key, p.Key), own->ValueName);
            return;
        }
        case PartEditText: {
            if (at >= EditTextParts.size()) return;
            const EditTextPart& e = EditTextParts[at];
            const QString key = Or(e.Key, p.Key);
            w.Enable.push_back({part, key, e.ValueName,
                                e.MultiLine        ? QStringLiteral("REG_MULTI_SZ")
                                : e.ExpandableText ? QStringLiteral("REG_EXPAND_SZ")
                                                   : QStringLiteral("REG_SZ"),
                                Typed(QStringLiteral("text"), e.MaxLen, e.Default)});
            deletion(key, e.ValueName);
            return;
        }
        case PartComboBox: {
            if (at >= ComboBoxParts.size()) return;
            const ComboBoxPart& c = ComboBoxParts[at];
            const QString key = Or(c.Key, p.Key);
            w.Enable.push_back({part, key, c.ValueName,
                                c.ExpandableText ? QStringLiteral("REG_EXPAND_SZ") : QStringLiteral("REG_SZ"),
                                Typed(QStringLiteral("text"), c.MaxLen, c.Default)});
            deletion(key, c.ValueName);
            return;
        }
        case PartNumeric: {
            if (at >= NumericParts.size()) return;
            const NumericPart& n = NumericParts[at];
            const QString key = Or(n.Key, p.Key);
            QString range = QStringLiteral("number");
            if (!n.Min.isEmpty()) range += QStringLiteral(" min ") + n.Min;
            if (!n.Max.isEmpty()) range += QStringLiteral(" max ") + n.Max;
            w.Enable.push_back({part, key, n.ValueName,
                                n.TxtConvert    ? QStringLiteral("REG_SZ")
                                : n.LongDecimal ? QStringLiteral("REG_QWORD")
                                                : QStringLiteral("REG_DWORD"),
                                Typed(range, 0, n.Default)});
            deletion(key, n.ValueName);
            return;
        }
        case PartListBox: {
            if (at >= ListBoxParts.size()) return;
            const ListBoxPart& l = ListBoxParts[at];
            const QString key = Or(l.Key, p.Key);
            // Named by the user, numbered after a prefix (an empty one too),
            // or named after their data.
            const QString names = l.ExplicitValue                                ? QStringLiteral("<typed name>")
                                  : l.ValuePrefixSet || !l.ValuePrefix.isEmpty() ? l.ValuePrefix + QStringLiteral("<n>")
                                                                                 : QStringLiteral("<data>");
            if (!l.Additive) w.Enable.push_back({part, key, QString(), QStringLiteral("DELETEVALUES"), QString()});
            w.Enable.push_back({part, key, names,
                                l.Expandable ? QStringLiteral("REG_EXPAND_SZ") : QStringLiteral("REG_SZ"),
                                QStringLiteral("<typed list>")});
            w.Disable.push_back({part, key, QString(), QStringLiteral("DELETEVALUES"), QString()});
            return;
        }
        case PartDropDownList: {
            if (at >= DropDownListParts.size()) return;
            const DropDownListPart& d = DropDownListParts[at];
            if (d.KeyList.size() < 2) return;
            const QString ownKey = Or(d.KeyList[1].Key, p.Key);
            for (size_t n = 1; n < d.ItemNames.size(); ++n) {
                const QString when = part + QStringLiteral(" item ") + QString::number(n);
                for (size_t r = 1; r < d.KeyList.size(); ++r) {
                    if (r >= d.Items.size() || n >= d.Items[r].size()) continue;
                    const DropListItem& item = d.Items[r][n];
                    if (item.ValueType == TypeUndefined) continue;
                    w.Enable.push_back({when, r == 1 ? ownKey : Or(d.KeyList[r].Key, ownKey), d.KeyList[r].ValueName,
                                        TypeName(item.ValueType),
                                        item.ValueType == TypeDelete ? QString() : item.Value});
                }
            }
            deletion(ownKey, d.KeyList[1].ValueName);
            return;
        }
        default: return;
    }
}

inline bool Before(const Write& a, const Write& b) { return a.Line() < b.Line(); }

inline PolicyWrites OfPolicy(qint32 policy, int side) {
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    PolicyWrites w;
    w.Class = side == 1 ? QStringLiteral("User") : QStringLiteral("Machine");
    w.Name = TemplateText(p.DisplayName);
    RunWrites(w.Enable, QString(), p.FirstValue, p.NumValues, 0, p.Key);
    RunWrites(w.Disable, QString(), p.FirstValue, p.NumValues, 1, p.Key);
    for (qint32 k = p.FirstPart; k > 0 && k < p.FirstPart + p.NumParts && k <= PartIndexCount; ++k)
        PartWrites(w, p, k - p.FirstPart + 1, PartIndex[size_t(k)]);
    std::sort(w.Enable.begin(), w.Enable.end(), Before);
    std::sort(w.Disable.begin(), w.Disable.end(), Before);
    return w;
}

// Every policy of the file, sorted by class and name: its class from the
// category chain that holds it (category 0 holds those whose parent did not
// resolve), else from the class the file gave it.
inline std::vector<PolicyWrites> OfFile(qint32 file) {
    std::vector<int> sideOf(PolicyArray.size(), -1);
    for (size_t c = 0; c < Categories.size(); ++c)
        for (int side = 0; side < 2; ++side)
            for (qint32 p = Categories[c].FirstPolicy[size_t(side)], guard = 0;
                 p > 0 && size_t(p) < PolicyArray.size() && guard <= PolicyCount;
                 p = PolicyArray[size_t(p)].NextPolicy, ++guard)
                sideOf[size_t(p)] = side;
    std::vector<PolicyWrites> all;
    for (qint32 p = 1; p <= PolicyCount && size_t(p) < PolicyArray.size(); ++p) {
        if (PolicyArray[size_t(p)].OwnerFile != file) continue;
        int side = sideOf[size_t(p)];
        if (side < 0) side = PolicyClasses.value(p).compare(QStringLiteral("User"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        all.push_back(OfPolicy(p, side));
    }
    std::stable_sort(all.begin(), all.end(), [](const PolicyWrites& a, const PolicyWrites& b) {
        return a.Class != b.Class ? a.Class < b.Class : a.Name < b.Name;
    });
    return all;
}

// The writes as lines ("Machine|name|enable|when|key|value name|type|data"),
// for a comparison whose failure shows what differs.
inline QStringList Lines(const std::vector<PolicyWrites>& policies) {
    QStringList out;
    for (const PolicyWrites& p : policies) {
        const QString head = p.Class + QLatin1Char('|') + p.Name + QLatin1Char('|');
        if (p.Enable.empty() && p.Disable.empty()) out << head + QStringLiteral("writes nothing");
        for (const Write& w : p.Enable) out << head + QStringLiteral("enable|") + w.Line();
        for (const Write& w : p.Disable) out << head + QStringLiteral("disable|") + w.Line();
    }
    return out;
}

inline QStringList Lines(qint32 file) { return Lines(OfFile(file)); }

}  // namespace registrywrites
