/*
 * Converts SIDs between their binary and text forms, reads single parts out of the bytes, and
 * finds the account name that belongs to one. LookupAccountSid ties the pieces together: it turns
 * the bytes into canonical text, tries the built-in table with that text, and only then asks the
 * function installed through SetAccountLookup. That installed function is the one piece of state
 * that changes here; the table and its index stay fixed. Results go out through pointers, which
 * the parsers and converters write only once the whole input has been accepted.
 */
#include "platform/Security.h"

#include "platform/Win32Errors.h"
#include "platform/Wiring.h"

#include <QHash>

namespace {
// LookupAccountSid tests Available() before each call, so a SID outside the table gives 1332 while
// no lookup is installed.
Hook<int(const QString&, const QByteArray&, AccountName*)> gLookup{QStringLiteral("SetAccountLookup"),
                                                                   QStringLiteral("the directory's account lookup")};

// -1 means there is no count byte at all. The cast matters where char is signed: a byte 0xFF must
// read as 255 and fail the upper limit, not turn into -1.
int SubAuthorityCount(const QByteArray& sid) { return sid.size() >= 2 ? static_cast<std::uint8_t>(sid[1]) : -1; }

// One row of the built-in table. The sid must be spelled exactly as ConvertSidToStringSid writes
// it, because the index compares whole strings.
struct WellKnown {
    const char* sid;
    const char* domain;
    const char* name;
    SidNameUse use;
};

// The names Windows gives the SIDs that are the same on every system.
const WellKnown kWellKnown[] = {
    {"S-1-0-0", "", "NULL SID", SidTypeWellKnownGroup},
    {"S-1-1-0", "", "Everyone", SidTypeWellKnownGroup},
    {"S-1-2-0", "", "LOCAL", SidTypeWellKnownGroup},
    {"S-1-2-1", "", "CONSOLE LOGON", SidTypeWellKnownGroup},
    {"S-1-3-0", "", "CREATOR OWNER", SidTypeWellKnownGroup},
    {"S-1-3-1", "", "CREATOR GROUP", SidTypeWellKnownGroup},
    {"S-1-3-2", "", "CREATOR OWNER SERVER", SidTypeWellKnownGroup},
    {"S-1-3-3", "", "CREATOR GROUP SERVER", SidTypeWellKnownGroup},
    {"S-1-3-4", "", "OWNER RIGHTS", SidTypeWellKnownGroup},
    {"S-1-5-1", "NT AUTHORITY", "DIALUP", SidTypeWellKnownGroup},
    {"S-1-5-2", "NT AUTHORITY", "NETWORK", SidTypeWellKnownGroup},
    {"S-1-5-3", "NT AUTHORITY", "BATCH", SidTypeWellKnownGroup},
    {"S-1-5-4", "NT AUTHORITY", "INTERACTIVE", SidTypeWellKnownGroup},
    {"S-1-5-6", "NT AUTHORITY", "SERVICE", SidTypeWellKnownGroup},
    {"S-1-5-7", "NT AUTHORITY", "ANONYMOUS LOGON", SidTypeWellKnownGroup},
    {"S-1-5-8", "NT AUTHORITY", "PROXY", SidTypeWellKnownGroup},
    {"S-1-5-9", "NT AUTHORITY", "ENTERPRISE DOMAIN CONTROLLERS", SidTypeWellKnownGroup},
    {"S-1-5-10", "NT AUTHORITY", "SELF", SidTypeWellKnownGroup},
    {"S-1-5-11", "NT AUTHORITY", "Authenticated Users", SidTypeWellKnownGroup},
    {"S-1-5-12", "NT AUTHORITY", "RESTRICTED", SidTypeWellKnownGroup},
    {"S-1-5-13", "NT AUTHORITY", "TERMINAL SERVER USER", SidTypeWellKnownGroup},
    {"S-1-5-14", "NT AUTHORITY", "REMOTE INTERACTIVE LOGON", SidTypeWellKnownGroup},
    {"S-1-5-15", "NT AUTHORITY", "This Organization", SidTypeWellKnownGroup},
    {"S-1-5-17", "NT AUTHORITY", "IUSR", SidTypeWellKnownGroup},
    {"S-1-5-18", "NT AUTHORITY", "SYSTEM", SidTypeWellKnownGroup},
    {"S-1-5-19", "NT AUTHORITY", "LOCAL SERVICE", SidTypeWellKnownGroup},
    {"S-1-5-20", "NT AUTHORITY", "NETWORK SERVICE", SidTypeWellKnownGroup},
    {"S-1-5-32-544", "BUILTIN", "Administrators", SidTypeAlias},
    {"S-1-5-32-545", "BUILTIN", "Users", SidTypeAlias},
    {"S-1-5-32-546", "BUILTIN", "Guests", SidTypeAlias},
    {"S-1-5-32-547", "BUILTIN", "Power Users", SidTypeAlias},
    {"S-1-5-32-548", "BUILTIN", "Account Operators", SidTypeAlias},
    {"S-1-5-32-549", "BUILTIN", "Server Operators", SidTypeAlias},
    {"S-1-5-32-550", "BUILTIN", "Print Operators", SidTypeAlias},
    {"S-1-5-32-551", "BUILTIN", "Backup Operators", SidTypeAlias},
    {"S-1-5-32-552", "BUILTIN", "Replicator", SidTypeAlias},
    {"S-1-5-32-554", "BUILTIN", "Pre-Windows 2000 Compatible Access", SidTypeAlias},
    {"S-1-5-32-555", "BUILTIN", "Remote Desktop Users", SidTypeAlias},
    {"S-1-5-32-556", "BUILTIN", "Network Configuration Operators", SidTypeAlias},
    {"S-1-5-32-557", "BUILTIN", "Incoming Forest Trust Builders", SidTypeAlias},
    {"S-1-5-32-558", "BUILTIN", "Performance Monitor Users", SidTypeAlias},
    {"S-1-5-32-559", "BUILTIN", "Performance Log Users", SidTypeAlias},
    {"S-1-5-32-560", "BUILTIN", "Windows Authorization Access Group", SidTypeAlias},
    {"S-1-5-32-561", "BUILTIN", "Terminal Server License Servers", SidTypeAlias},
    {"S-1-5-32-562", "BUILTIN", "Distributed COM Users", SidTypeAlias},
    {"S-1-5-32-568", "BUILTIN", "IIS_IUSRS", SidTypeAlias},
    {"S-1-5-32-569", "BUILTIN", "Cryptographic Operators", SidTypeAlias},
    {"S-1-5-32-573", "BUILTIN", "Event Log Readers", SidTypeAlias},
    {"S-1-5-32-574", "BUILTIN", "Certificate Service DCOM Access", SidTypeAlias},
    {"S-1-5-32-575", "BUILTIN", "RDS Remote Access Servers", SidTypeAlias},
    {"S-1-5-32-576", "BUILTIN", "RDS Endpoint Servers", SidTypeAlias},
    {"S-1-5-32-577", "BUILTIN", "RDS Management Servers", SidTypeAlias},
    {"S-1-5-32-578", "BUILTIN", "Hyper-V Administrators", SidTypeAlias},
    {"S-1-5-32-579", "BUILTIN", "Access Control Assistance Operators", SidTypeAlias},
    {"S-1-5-32-580", "BUILTIN", "Remote Management Users", SidTypeAlias},
    {"S-1-5-64-10", "NT AUTHORITY", "NTLM Authentication", SidTypeWellKnownGroup},
    {"S-1-5-64-14", "NT AUTHORITY", "SChannel Authentication", SidTypeWellKnownGroup},
    {"S-1-5-64-21", "NT AUTHORITY", "Digest Authentication", SidTypeWellKnownGroup},
    {"S-1-5-80-0", "NT SERVICE", "ALL SERVICES", SidTypeWellKnownGroup},
    {"S-1-5-113", "NT AUTHORITY", "Local account", SidTypeWellKnownGroup},
    {"S-1-5-114", "NT AUTHORITY", "Local account and member of Administrators group", SidTypeWellKnownGroup},
    {"S-1-16-0", "Mandatory Label", "Untrusted Mandatory Level", SidTypeLabel},
    {"S-1-16-4096", "Mandatory Label", "Low Mandatory Level", SidTypeLabel},
    {"S-1-16-8192", "Mandatory Label", "Medium Mandatory Level", SidTypeLabel},
    {"S-1-16-8448", "Mandatory Label", "Medium Plus Mandatory Level", SidTypeLabel},
    {"S-1-16-12288", "Mandatory Label", "High Mandatory Level", SidTypeLabel},
    {"S-1-16-16384", "Mandatory Label", "System Mandatory Level", SidTypeLabel},
    {"S-1-16-20480", "Mandatory Label", "Protected Process Mandatory Level", SidTypeLabel},
};

// Built on the first call; the language makes that initialisation safe when several threads arrive
// together. The values point into kWellKnown, which lives as long as the program. If two rows had
// the same SID, the later one would win.
const QHash<QString, const WellKnown*>& WellKnownIndex() {
    static const QHash<QString, const WellKnown*> index = [] {
        QHash<QString, const WellKnown*> h;
        for (const WellKnown& w : kWellKnown) h.insert(QString::fromLatin1(w.sid), &w);
        return h;
    }();
    return index;
}

// Decimal digits only, no sign or blank; false past maxValue.
bool ParseDecimal(QStringView text, std::uint64_t maxValue, std::uint64_t* value) {
    // Without this test an empty part, as in "S-1-5-", would pass as 0.
    if (text.isEmpty()) return false;
    std::uint64_t v = 0;
    for (QChar c : text) {
        // Compared with the ASCII digits rather than isDigit(), which also accepts the digits of
        // other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        v = v * 10 + static_cast<std::uint64_t>(c.unicode() - '0');
        // Checked after each digit, so v is at most maxValue before the next multiplication. With
        // the limits used here (48 bits at most) the 64-bit value cannot wrap. With a limit of
        // 255, "256" goes 2, 25, 256 and is refused at the last digit.
        if (v > maxValue) return false;
    }
    *value = v;
    return true;
}

// The same contract as ParseDecimal, for digits of either case. The caller has already cut off the
// "0x", so "1F" gives 1, then 1 * 16 + 15 = 31.
bool ParseHex(QStringView text, std::uint64_t maxValue, std::uint64_t* value) {
    if (text.isEmpty()) return false;
    std::uint64_t v = 0;
    for (QChar c : text) {
        int d;
        char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            return false;
        v = v * 16 + static_cast<std::uint64_t>(d);
        if (v > maxValue) return false;
    }
    *value = v;
    return true;
}
}  // namespace

bool IsValidSid(const QByteArray& sid) {
    const int count = SubAuthorityCount(sid);
    // The count is tested first because it proves that sid[0] exists. The size test is a minimum,
    // so trailing bytes pass: two sub-authorities need 8 + 4 * 2 = 16 bytes, and 20 are accepted
    // too.
    return count >= 0 && static_cast<std::uint8_t>(sid[0]) == SID_REVISION && count <= SID_MAX_SUB_AUTHORITIES &&
           sid.size() >= 8 + 4 * count;
}

// Differs from sid.size() when other data follows the SID, so it tells a caller where the SID
// ends.
int GetLengthSid(const QByteArray& sid) { return IsValidSid(sid) ? 8 + 4 * SubAuthorityCount(sid) : 0; }

int GetSidIdentifierAuthority(const QByteArray& sid, SidIdentifierAuthority* authority) {
    // Only the fixed 8-byte head has to be there; the revision and the sub-authorities are not
    // looked at.
    if (sid.size() < 8) return ERROR_INVALID_SID;
    for (int i = 0; i < 6; ++i) authority->Value[static_cast<size_t>(i)] = static_cast<std::uint8_t>(sid[2 + i]);
    return ERROR_SUCCESS;
}

// Gives the byte as stored, without comparing it with the limit of 15 or with the bytes that
// follow; IsValidSid does both.
int GetSidSubAuthorityCount(const QByteArray& sid, std::uint8_t* count) {
    if (sid.size() < 8) return ERROR_INVALID_SID;
    *count = static_cast<std::uint8_t>(sid[1]);
    return ERROR_SUCCESS;
}

int GetSidSubAuthority(const QByteArray& sid, int index, std::uint32_t* value) {
    const int count = SubAuthorityCount(sid);
    if (sid.size() < 8) return ERROR_INVALID_SID;
    // The size test above has already ruled out a count of -1. An index is judged against the
    // stored count first, and only then against the bytes really present, which is why the two
    // failures have different codes.
    if (index < 0 || index >= count) return ERROR_INVALID_PARAMETER;
    const int at = 8 + 4 * index;
    if (sid.size() < at + 4) return ERROR_INVALID_SID;
    std::uint32_t v = 0;
    // Little-endian, so the highest byte is taken first and shifted up: the bytes 20 02 00 00 give
    // 0x220, which is 544.
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<std::uint8_t>(sid[at + b]);
    *value = v;
    return ERROR_SUCCESS;
}

QByteArray MakeSid(std::uint64_t authority, const std::vector<std::uint32_t>& subAuthorities) {
    // Past these limits the authority would lose its top bits, or the result would be a SID that
    // IsValidSid refuses.
    if (authority > SID_MAX_AUTHORITY || subAuthorities.size() > static_cast<size_t>(SID_MAX_SUB_AUTHORITIES))
        return {};
    QByteArray sid;
    sid.reserve(8 + 4 * static_cast<int>(subAuthorities.size()));
    sid.append(static_cast<char>(SID_REVISION));
    sid.append(static_cast<char>(subAuthorities.size()));
    // The two number kinds have opposite byte orders: the authority goes out from its highest
    // byte, each sub-authority from its lowest. Authority 5 with 32 and 544 becomes 01 02, 00 00
    // 00 00 00 05, 20 00 00 00, 20 02 00 00.
    for (int shift = 40; shift >= 0; shift -= 8) sid.append(static_cast<char>((authority >> shift) & 0xFF));
    for (std::uint32_t s : subAuthorities)
        for (int shift = 0; shift < 32; shift += 8) sid.append(static_cast<char>((s >> shift) & 0xFF));
    return sid;
}

bool ConvertStringSidToSid(const QString& text, QByteArray* sid) {
    if (text.size() < 2 || (text[0] != QLatin1Char('S') && text[0] != QLatin1Char('s')) || text[1] != QLatin1Char('-'))
        return false;
    // The split keeps empty parts, so a doubled or trailing hyphen leaves an empty text that
    // ParseDecimal refuses. "S-1-5-32-544" gives the four parts 1, 5, 32 and 544.
    const QList<QStringView> parts = QStringView(text).mid(2).split(QLatin1Char('-'));
    // Revision and authority at least.
    if (parts.size() < 2 || parts.size() > 2 + SID_MAX_SUB_AUTHORITIES) return false;
    std::uint64_t revision = 0;
    if (!ParseDecimal(parts[0], 255, &revision) || revision != SID_REVISION) return false;
    std::uint64_t authority = 0;
    const QStringView auth = parts[1];
    // Hexadecimal is accepted for small authorities as well, so "S-1-0x5-18" and "S-1-5-18" give
    // the same bytes. A bare "0x" fails because ParseHex refuses an empty text.
    if (auth.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        if (!ParseHex(auth.mid(2), SID_MAX_AUTHORITY, &authority)) return false;
    } else if (!ParseDecimal(auth, SID_MAX_AUTHORITY, &authority)) {
        return false;
    }
    // Gathered locally, so that a bad part late in the text leaves *sid as it was. The number of
    // parts and the authority are already within MakeSid's limits, so it cannot return an empty
    // SID here.
    std::vector<std::uint32_t> subs;
    for (qsizetype i = 2; i < parts.size(); ++i) {
        std::uint64_t v = 0;
        if (!ParseDecimal(parts[i], 0xFFFFFFFFull, &v)) return false;
        subs.push_back(static_cast<std::uint32_t>(v));
    }
    *sid = MakeSid(authority, subs);
    return true;
}

bool ConvertSidToStringSid(const QByteArray& sid, QString* text) {
    // This check covers the revision, the count and the length, so the part readers below cannot
    // fail and their codes need no test.
    if (!IsValidSid(sid)) return false;
    SidIdentifierAuthority a;
    GetSidIdentifierAuthority(sid, &a);
    std::uint64_t authority = 0;
    for (std::uint8_t b : a.Value) authority = (authority << 8) | b;
    QString out = QStringLiteral("S-1-");
    // Two zero bytes at the top mean that the authority is below 2^32. The "0x" is joined on
    // separately, so toUpper touches only the digits and the x stays small.
    if (a.Value[0] == 0 && a.Value[1] == 0)
        out += QString::number(authority);
    else
        out += QStringLiteral("0x") + QStringLiteral("%1").arg(authority, 12, 16, QLatin1Char('0')).toUpper();
    const int count = SubAuthorityCount(sid);
    for (int i = 0; i < count; ++i) {
        std::uint32_t v = 0;
        GetSidSubAuthority(sid, i, &v);
        out += QLatin1Char('-') + QString::number(v);
    }
    *text = out;
    return true;
}

// Expects the canonical spelling: "S-1-5-18" is found, while "s-1-5-18" and "S-1-0x5-18" are not,
// though ConvertStringSidToSid reads all three. The account is left alone when nothing matches.
bool LookupWellKnownSid(const QString& sidText, AccountName* account) {
    const auto it = WellKnownIndex().constFind(sidText);
    if (it == WellKnownIndex().constEnd()) return false;
    account->Name = QString::fromLatin1((*it)->name);
    account->Domain = QString::fromLatin1((*it)->domain);
    account->Use = (*it)->use;
    return true;
}

void SetAccountLookup(AccountLookup lookup) { gLookup = std::move(lookup); }

int LookupAccountSid(const QString& systemName, const QByteArray& sid, QString* name, std::uint32_t* nameLength,
                     QString* domain, std::uint32_t* domainLength, SidNameUse* use) {
    QString text;
    if (!ConvertSidToStringSid(sid, &text)) return ERROR_INVALID_SID;
    AccountName account;
    // The table goes first, so these names work with no lookup installed, and an installed one is
    // never asked about them.
    if (!LookupWellKnownSid(text, &account)) {
        const int rc = gLookup.Available() ? gLookup(systemName, sid, &account) : int(ERROR_NONE_MAPPED);
        // The lookup's own code goes straight to the caller, before any length is touched.
        if (rc != ERROR_SUCCESS) return rc;
    }
    // The sizes count the closing NUL. For SYSTEM in NT AUTHORITY, 7 and 13 are needed, and
    // success reports 6 and 12.
    const auto needName = static_cast<std::uint32_t>(account.Name.size() + 1);
    const auto needDomain = static_cast<std::uint32_t>(account.Domain.size() + 1);
    // One short buffer is enough to refuse both texts, and both sizes are then reported, so a
    // single retry suffices. The length pointers are read without a test and must not be null;
    // name, domain and use may be.
    if (*nameLength < needName || *domainLength < needDomain) {
        *nameLength = needName;
        *domainLength = needDomain;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    if (name) *name = account.Name;
    if (domain) *domain = account.Domain;
    *nameLength = needName - 1;
    *domainLength = needDomain - 1;
    if (use) *use = account.Use;
    return ERROR_SUCCESS;
}
