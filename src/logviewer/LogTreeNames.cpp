// The GPO name cache: a GPO's display name looked up by its path or its
// GUID, from the names met so far or from the user's own domain.
#include "logviewer/LogTree.h"
#include "logviewer/LogTreeInternal.h"
#include "platform/Directory.h"

#include <QStringList>

#include <algorithm>
#include <type_traits>

using namespace logtree;

namespace {
// The text between the first "{" and the following "}", upper-cased.
QString BracedGuid(const QString& text) {
    const qsizetype open = text.indexOf(u'{');
    if (open < 0) return QString();
    const qsizetype close = text.indexOf(u'}', open + 1);
    if (close < 0) return QString();
    return text.mid(open + 1, close - open - 1).toUpper();
}

// A DN of the user's own domain: relative names of the form name=value and
// no server part, so nothing from the log chooses where the program connects.
bool IsPlainDn(const QString& p) {
    if (p.contains(u'/')) return false;
    const QStringList parts = SplitDn(p);
    if (parts.isEmpty()) return false;
    for (const QString& part : parts)
        if (part.indexOf(u'=') <= 0) return false;
    return true;
}

bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
}  // namespace

namespace logtree {
// The cache entry of an ASCII parameter's path, found as ResolvePolicy
// finds it (the first entry whose path is the parameter upper-cased and
// trimmed, less what comes up to an "LDAP://" in it and the angle brackets
// around it, with "CN=" before it), but compared letter by letter instead
// of made: a fill looks a GPO up at every line that names it. 0 when there
// is none.
template <typename C>
size_t CachedPolicyEntry(const C* text, qsizetype n) {
    if (PolicyNameCache.size() < 2) return 0;
    const auto at = [text](qsizetype k) { return FoldAscii(char16_t(std::make_unsigned_t<C>(text[k]))); };
    qsizetype b = 0, e = n;
    while (b < e && IsAsciiSpace(at(b))) ++b;
    while (e > b && IsAsciiSpace(at(e - 1))) --e;
    // The first "LDAP://": each colon is looked at, the four letters before it and the two after.
    for (const C* colon = text + b + 4; e - b >= 7 && colon < text + e - 2;) {
        colon = std::find(colon, text + e - 2, C(':'));
        if (colon == text + e - 2) break;
        const qsizetype k = colon - text;
        if (at(k - 4) == u'L' && at(k - 3) == u'D' && at(k - 2) == u'A' && at(k - 1) == u'P' && at(k + 1) == u'/' &&
            at(k + 2) == u'/') {
            b = k + 3;
            break;
        }
        ++colon;
    }
    if (e > b && at(e - 1) == u'>') --e;
    if (e > b && at(b) == u'<') ++b;
    const bool named = e - b >= 3 && at(b) == u'C' && at(b + 1) == u'N' && at(b + 2) == u'=';
    const qsizetype size = e - b + (named ? 0 : 3);
    for (size_t entry = 1; entry < PolicyNameCache.size(); ++entry) {
        const QString& path = PolicyNameCache[entry].Path;
        if (path.size() != size) continue;
        const auto* have = reinterpret_cast<const char16_t*>(path.constData());
        if (!named) {
            if (have[0] != u'C' || have[1] != u'N' || have[2] != u'=') continue;
            have += 3;
        }
        qsizetype k = b;
        while (k < e && at(k) == *have) ++k, ++have;
        if (k == e) return entry;
    }
    return 0;
}
size_t CachedPolicyEntry(const LineText& text) {
    if (!text.IsAscii()) return 0;
    return text.IsWide() ? CachedPolicyEntry(text.Utf16(), text.size()) : CachedPolicyEntry(text.Latin1(), text.size());
}
}  // namespace logtree

namespace {
// The path a GPO's text names, as the cache keeps it.
QString PolicyPath(const QString& text) {
    QString p = text.toUpper().trimmed();
    const qsizetype at = p.indexOf(QLatin1String("LDAP://"));
    if (at >= 0) p = p.mid(at + 7);
    if (p.endsWith(u'>')) p.chop(1);
    if (p.startsWith(u'<')) p.remove(0, 1);
    if (!p.startsWith(QLatin1String("CN="))) p.prepend(QLatin1String("CN="));
    return p;
}
size_t PathEntry(const QString& p) {
    for (size_t e = 1; e < PolicyNameCache.size(); ++e)
        if (PolicyNameCache[e].Path == p) return e;
    return 0;
}
}  // namespace

namespace logtree {
size_t PolicyEntry(const QString& text) {
    if (const size_t e = CachedPolicyEntry(LineText(QStringView(text)))) return e;
    return PathEntry(PolicyPath(text));
}
}  // namespace logtree

QString ResolvePolicy(const QString& text) {
    if (const size_t e = CachedPolicyEntry(LineText(QStringView(text)))) return PolicyNameCache[e].DisplayName;
    const QString p = PolicyPath(text);
    if (const size_t e = PathEntry(p)) return PolicyNameCache[e].DisplayName;
    QString name = p;
    if (!DirectoryUnavailable && IsPlainDn(p)) {
        DirectoryObject rootDse;
        if (rootDse.Bind(QStringLiteral("LDAP://RootDSE")) != 0) {
            DirectoryUnavailable = true;
        } else {
            DirectoryObject gpo;
            if (gpo.Bind(MakeAdsPath(QString(), p)) == 0) {
                const QString shown = gpo.GetText(QStringLiteral("displayName"));
                if (!shown.isEmpty()) name = shown;
            }
        }
    }
    PolicyNameCache.push_back({BracedGuid(p), name, p});
    return name;
}

QString ResolvePolicyShare(const QString& text) {
    const QString g = BracedGuid(text);
    if (!g.isEmpty())
        for (size_t e = 1; e < PolicyNameCache.size(); ++e)
            if (PolicyNameCache[e].Guid == g) return QStringLiteral("for \"") + PolicyNameCache[e].DisplayName + u'"';
    return text;
}
