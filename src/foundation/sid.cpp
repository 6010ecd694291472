#include "foundation/sid.h"

#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"
#include "platform/Security.h"
#include "platform/Text.h"
#include "platform/Ui.h"

namespace {
const bool kRegisteredSid = KeepStartValues(SidNameCache, SidLookupServer);
}  // namespace

namespace {
// Every change of any table takes the next value, so a stamp names one
// state of the records wherever the table is copied to.
quint64 gSidTableClock = 0;
quint64 gSidLookups = 0;
}  // namespace

void SidNameTable::Changed() { stamp_ = ++gSidTableClock; }

void SidNameTable::Note(size_t index) {
    const SidNameEntry& e = entries_[index];
    holdsSid_[index] =
        e.Name.contains(QStringView(e.Sid).mid(std::min<qsizetype>(1, e.Sid.size())), Qt::CaseInsensitive);
}

quint64 SidLookupsMade() { return gSidLookups; }

void SidNameTable::resize(size_t n) {
    if (n < 1) n = 1;
    if (n >= entries_.size()) return;
    Changed();
    entries_.resize(n);
    holdsSid_.resize(n);
    for (auto it = index_.begin(); it != index_.end();) {
        if (size_t(it.value()) >= n)
            it = index_.erase(it);
        else
            ++it;
    }
}

int SidNameTable::Find(const QString& sid) const { return index_.value(sid, 0); }

int SidNameTable::Add(const QString& sid, const QString& name) {
    if (int found = Find(sid)) return found;
    Changed();
    entries_.push_back({sid, name});
    holdsSid_.push_back(0);
    const int at = int(entries_.size() - 1);
    Note(size_t(at));
    index_.insert(sid, at);
    return at;
}

void SidNameTable::SetName(size_t index, const QString& name) {
    if (index < 1 || index >= entries_.size()) return;
    // An unknown account is asked for at every read and set to the SID text
    // it has already: no change, so what was kept with the table holds.
    if (entries_[index].Name == name && entries_[index].Name.isNull() == name.isNull()) return;
    Changed();
    entries_[index].Name = name;
    Note(index);
}

namespace {
void ShowSidError(const QString& headline, int code) {
    LoggedMsgBox(headline + Str(code) + Cr + GetSystemErrorText(code), vbOKOnly);
}
}  // namespace

QString HexByte(std::uint32_t value, int width) {
    return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

QString GetTextualSid(const QByteArray& sid) {
    SidIdentifierAuthority authority;
    int rc = GetSidIdentifierAuthority(sid, &authority);
    if (rc != 0) {
        LogMessage(QStringLiteral("GetSidIdentifierAuthority Error: ") + Str(rc) +
                   QStringLiteral(" Called within GetTextualSID"));
        return {};
    }
    const auto& a = authority.Value;
    QString text = QStringLiteral("S-1-");
    if (a[0] == 0 && a[1] == 0) {
        const std::uint32_t value = std::uint32_t(a[5]) + (std::uint32_t(a[4]) << 8) + (std::uint32_t(a[3]) << 16) +
                                    (std::uint32_t(a[2]) << 24);
        text += QString::number(value);
    } else {
        text += QStringLiteral("0x");
        for (std::uint8_t b : a) text += HexByte(b, 2);
    }
    std::uint8_t count = 0;
    rc = GetSidSubAuthorityCount(sid, &count);
    if (rc != 0) {
        ShowSidError(QStringLiteral("Error in GetTextualSid: "), rc);
        return {};
    }
    for (int i = 0; i < count; ++i) {
        std::uint32_t sub = 0;
        rc = GetSidSubAuthority(sid, i, &sub);
        if (rc != 0) {
            ShowSidError(QStringLiteral("Error in GetTextualSid: "), rc);
            return {};
        }
        text += QLatin1Char('-') + QString::number(sub);
    }
    return text;
}

QString GetAccountNameFromSid(const QByteArray& sid) {
    IsValidSid(sid);  // checked as before every lookup; the lookup judges for itself
    std::uint32_t nameLength = 0, domainLength = 0;
    SidNameUse use = SidTypeUnknown;
    QString server;  // this computer
    int rc = LookupAccountSid(server, sid, nullptr, &nameLength, nullptr, &domainLength, &use);
    if (nameLength == 0 && !SidLookupServer.isEmpty()) {
        server = SidLookupServer;
        rc = LookupAccountSid(server, sid, nullptr, &nameLength, nullptr, &domainLength, &use);
    }
    if (nameLength == 0) return GetTextualSid(sid);
    if (rc == 0) return {};
    QString name, domain;
    rc = LookupAccountSid(server, sid, &name, &nameLength, &domain, &domainLength, &use);
    if (rc != 0) {
        ShowSidError(QStringLiteral("Error in LookupAccountSid: "), rc);
        return {};
    }
    return domain.isEmpty() ? name : domain + QLatin1Char('\\') + name;
}

QString StringSidToName(const QString& sidText) {
    QByteArray sid;
    if (!ConvertStringSidToSid(sidText, &sid)) return {};
    return GetAccountNameFromSid(sid);
}

namespace {
QString TranslateSidEntry(const QString& entry) {
    const int cached = SidNameCache.Find(entry);
    // A record whose name still holds the SID's text is an unresolved SID:
    // it is looked up again.
    if (cached != 0 && !SidNameCache.NameHoldsSid(size_t(cached))) return SidNameCache[size_t(cached)].Name;
    // Only "*" marks a SID; any other entry is a name already.
    if (!entry.startsWith(QLatin1Char('*'))) return entry;
    ++gSidLookups;
    const QString answer = StringSidToName(entry.mid(1));
    if (answer.isEmpty()) return entry;
    // One record per SID, so the cache and its snapshot file stay bounded.
    if (cached != 0)
        SidNameCache.SetName(size_t(cached), answer);
    else
        SidNameCache.Add(entry, answer);
    return answer;
}
}  // namespace

namespace {
// Lists translated from the table alone, by their text: the same account
// lists stand in setting after setting, GPO after GPO. They hold while the
// table keeps its stamp; a list that needed a lookup is not kept, as its
// answer may change while the program runs.
struct TranslatedLists {
    QHash<QString, QString> byList;
    quint64 stamp = 0;
    bool valid = false;
    static constexpr qsizetype kMostKept = 4096;
};
TranslatedLists gTranslated;

QString TranslateList(const QString& list) {
    // Most lists name one account: the list is its own entry.
    qsizetype comma = list.indexOf(QLatin1Char(','));
    if (comma < 0) {
        // Empty as a joined list is: null.
        QString name = TranslateSidEntry(list);
        return name.isEmpty() ? QString() : name;
    }
    QString out;
    out.reserve(2 * list.size());
    for (qsizetype from = 0;;) {
        out += TranslateSidEntry(list.mid(from, comma < 0 ? -1 : comma - from));
        if (comma < 0) break;
        out += QLatin1Char(',');
        from = comma + 1;
        comma = list.indexOf(QLatin1Char(','), from);
    }
    return out;
}
}  // namespace

QString SidListToNames(const QString& list) {
    if (list.size() >= 101) return list;
    if (!gTranslated.valid || gTranslated.stamp != SidNameCache.Stamp()) {
        gTranslated.byList.clear();
        gTranslated.stamp = SidNameCache.Stamp();
        gTranslated.valid = true;
    }
    if (const auto kept = gTranslated.byList.constFind(list); kept != gTranslated.byList.constEnd()) return *kept;
    const quint64 lookups = gSidLookups;
    QString names = TranslateList(list);
    if (gSidLookups == lookups && gTranslated.stamp == SidNameCache.Stamp()) {
        if (gTranslated.byList.size() >= TranslatedLists::kMostKept) gTranslated.byList.clear();
        gTranslated.byList.insert(list, names);
    }
    return names;
}

bool SidResetLinked() { return kRegisteredSid; }
