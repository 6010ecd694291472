#include "platform/Directory.h"

#include "platform/Dates.h"

#include "platform/Env.h"
#include "platform/Net.h"
#include "platform/PlatformState.h"
#include "platform/Security.h"
#include "platform/SharedLibrary.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

// Has to stand before ldap.h: with 0 the header leaves its deprecated functions undeclared, so
// using one does not compile.
#define LDAP_DEPRECATED 0
#include <fcntl.h>
#include <lber.h>
#include <ldap.h>
#include <netinet/in.h>
#include <openldap.h>
#include <poll.h>
#include <sasl/sasl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The description behind DirectoryErrorDescription(). Fail fills it and Succeed clears it, so it
// belongs to the latest call that ended through either.
QString gLastError;

// Returns the code it was given, so a caller can write "return Fail(...)". The text is the given
// description, else the system's message for the code, else a numbered fallback, so a failure is
// never without words.
int Fail(int code, const QString& description = QString()) {
    gLastError = description.isEmpty() ? FormatMessageText(code).trimmed() : description;
    if (gLastError.isEmpty()) gLastError = QStringLiteral("Directory error %1.").arg(code);
    return code;
}

int Succeed() {
    gLastError.clear();
    return 0;
}

// The LDAP client libraries, opened by the first connection rather than at
// every start of the program (platform/SharedLibrary); every call below
// runs on a connection, so after them.
// clang-format off
#define DIRECTORY_LDAP_FUNCTIONS(X)                                                                      \
    X(ldap_abandon_ext) X(ldap_control_create) X(ldap_control_find) X(ldap_control_free)                 \
    X(ldap_controls_free) X(ldap_create_page_control) X(ldap_first_attribute) X(ldap_first_entry)        \
    X(ldap_get_dn) X(ldap_get_option) X(ldap_get_values_len) X(ldap_init_fd) X(ldap_memfree)             \
    X(ldap_msgfree) X(ldap_next_attribute) X(ldap_next_entry) X(ldap_parse_pageresponse_control)         \
    X(ldap_parse_result) X(ldap_result) X(ldap_sasl_bind) X(ldap_sasl_interactive_bind)                  \
    X(ldap_search_ext) X(ldap_set_option) X(ldap_unbind_ext_s) X(ldap_value_free_len)
// With the flag whose address is LDAP_OPT_ON.
#define DIRECTORY_LBER_FUNCTIONS(X)                                                                      \
    X(ber_alloc_t) X(ber_bvdup) X(ber_bvfree) X(ber_flatten) X(ber_free) X(ber_memfree) X(ber_printf)    \
    X(ber_pvt_opt_on)
// clang-format on

struct LdapFunctions {
    // The same list declares the members here and fills them in FillLdap, so an LDAP function
    // newly used in this file needs one entry there and nothing else.
    DIRECTORY_LDAP_FUNCTIONS(OLTRANE_LIBRARY_MEMBER)
};
struct LberFunctions {
    DIRECTORY_LBER_FUNCTIONS(OLTRANE_LIBRARY_MEMBER)
};
bool FillLdap(SharedLibrary& library, LdapFunctions& table) {
    // Each name of the list expands to one step of the expression, and the final true closes it
    // after the last step.
    return DIRECTORY_LDAP_FUNCTIONS(OLTRANE_LIBRARY_TAKE) true;
}
bool FillLber(SharedLibrary& library, LberFunctions& table) {
    return DIRECTORY_LBER_FUNCTIONS(OLTRANE_LIBRARY_TAKE) true;
}

// Defined before the cached connections, so they outlive them.
LibraryFunctions<LberFunctions> gLberLibrary(OLTRANE_LBER_SONAME, FillLber);
LibraryFunctions<LdapFunctions> gLdapLibrary(OLTRANE_LDAP_SONAME, FillLdap);
// Set while a test's libraries stand in, so that the reset hook puts the real ones back only when
// they were replaced.
bool gLibrariesForTest = false;

// Dereferences without a check: LoadClientLibraries must have succeeded before. OpenConnection
// sees to that before it makes a handle, and the other uses work on an open connection.
const LdapFunctions& Ldap() { return *gLdapLibrary.Get(); }
const LberFunctions& Lber() { return *gLberLibrary.Get(); }

// Loads both, once: a failure is a server that cannot be reached from
// here, as the callers see it, and its description names the library.
int LoadClientLibraries() {
    QString why;
    // The second library is tried only when the first one loaded, so the text in why belongs to
    // the one that failed.
    if (gLberLibrary.Get(&why) && gLdapLibrary.Get(&why)) return 0;
    return Fail(ERROR_DS_SERVER_DOWN, why);
}

using Values = QHash<QString, QList<QByteArray>>;

// Meant for textual attributes; bytes that are not UTF-8 are lost to replacement characters, so
// SIDs, GUIDs and descriptors are passed on as bytes.
QString Text(const QByteArray& b) { return QString::fromUtf8(b); }

QStringList Texts(const QList<QByteArray>& values) {
    QStringList out;
    out.reserve(values.size());
    for (const QByteArray& v : values) out << Text(v);
    return out;
}

int HexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    return -1;
}

// Does not check the range: the caller makes sure that four bytes follow the offset. The casts to
// unsigned keep a high last byte from shifting into a sign bit. The bytes 01 02 00 00 give 513.
quint32 Le32(const QByteArray& b, int at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 Le16(const QByteArray& b, int at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// The length of the SID at an offset of a descriptor, 0 when none fits there.
int SidLengthAt(const QByteArray& b, int at) {
    // The rest of the buffer is handed over, so the length in the SID's own header is measured
    // against the bytes that are really there.
    if (at < 0 || at >= b.size()) return 0;
    return GetLengthSid(b.mid(at));
}

// Empty for bytes that are no SID; callers use that as their test.
QString SidText(const QByteArray& sid) {
    QString text;
    return ConvertSidToStringSid(sid, &text) ? text : QString();
}

}  // namespace

// ---- Texts of the directory ----

QString EscapeLdapFilterValue(const QString& value) {
    // Works on the UTF-8 bytes, since a filter escape stands for one byte: "a*" becomes "a\2a",
    // and a two-byte letter becomes two escapes. The star turns into a plain character here, so a
    // caller that wants a wildcard has to keep it out of the value, as SqlWhere::Compare does.
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = value.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0 || c >= 0x80) {
            out += QLatin1Char('\\');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        } else {
            out += QLatin1Char(char(c));
        }
    }
    return out;
}

QString EscapeLdapFilterBinary(const QByteArray& bytes) {
    static const char hex[] = "0123456789abcdef";
    QString out;
    // Three characters for each byte: 01 05 becomes "\01\05".
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += QLatin1Char('\\');
        out += QLatin1Char(hex[c >> 4]);
        out += QLatin1Char(hex[c & 15]);
    }
    return out;
}

// The parts keep their escapes, so joining them with commas gives a valid DN again, which Parent
// relies on. "CN=a\,b, OU=c" gives "CN=a\,b" and "OU=c".
QStringList SplitDn(const QString& dn) {
    QStringList parts;
    QString current;
    int kept = 0;  // length up to the end of the last escape: "OU=a\ " keeps its blank
    auto finish = [&] {
        int end = int(current.size());
        while (end > kept && current[end - 1].isSpace()) --end;
        QString part = current.left(end);
        int start = 0;
        while (start < part.size() && part[start].isSpace()) ++start;
        parts << part.mid(start);
        current.clear();
        kept = 0;
    };
    for (int i = 0; i < dn.size(); ++i) {
        const QChar c = dn[i];
        // The backslash and the character after it are copied as a pair, so an escaped comma does
        // not split. Of a hex escape the second digit then follows as an ordinary character. A
        // backslash at the very end has no partner and is copied alone.
        if (c == QLatin1Char('\\') && i + 1 < dn.size()) {
            current += c;
            current += dn[++i];
            kept = int(current.size());
        } else if (c == QLatin1Char(',')) {
            finish();
        } else {
            current += c;
        }
    }
    // A blank text gives no parts at all, but after a comma even an empty rest counts: "OU=a,"
    // gives "OU=a" and an empty part.
    if (!current.trimmed().isEmpty() || !parts.isEmpty()) finish();
    return parts;
}

// Gives the unescaped value of one name part. Without an unescaped '=' eq stays -1, and mid(0)
// takes the whole text as the value.
QString RdnValue(const QString& rdn) {
    int eq = -1;
    for (int i = 0; i < rdn.size(); ++i) {
        if (rdn[i] == QLatin1Char('\\')) {
            // Steps over the escaped character, so that an escaped '=' is not taken for the
            // separator.
            ++i;
        } else if (rdn[i] == QLatin1Char('=')) {
            eq = i;
            break;
        }
    }
    const QString raw = rdn.mid(eq + 1);
    // Hex escapes are bytes of UTF-8; collect them before decoding. Blanks
    // around the value go, escaped ones ("a\ ") stay.
    QByteArray bytes;
    // Counts bytes up to the end of the last escape; the trimming at the end must not go below it.
    qsizetype kept = 0;
    int i = 0;
    while (i < raw.size() && raw[i].isSpace()) ++i;
    for (; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            int h = HexDigit(raw[i + 1]);
            int l = i + 2 < raw.size() ? HexDigit(raw[i + 2]) : -1;
            // Two hex digits make one byte, and neighbouring escapes are decoded together at the
            // end: "\C3\BC" is one letter. If either digit is missing, as in "\,", the escaped
            // character stands for itself.
            if (h >= 0 && l >= 0) {
                bytes += char(h * 16 + l);
                i += 2;
            } else {
                bytes += QString(raw[i + 1]).toUtf8();
                ++i;
            }
            kept = bytes.size();
        } else {
            bytes += QString(c).toUtf8();
        }
    }
    while (bytes.size() > kept && (bytes.back() == ' ' || bytes.back() == '\t')) bytes.chop(1);
    return QString::fromUtf8(bytes);
}

QString EscapeRdnValue(const QString& value) {
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const bool special = QStringLiteral(",+\"\\<>;=").contains(c);
        // Only the outermost blanks need the backslash. In "a  " the last blank is escaped, and
        // RdnValue then keeps the one before it as well, because everything up to the last escape
        // is kept.
        const bool edgeBlank = c == QLatin1Char(' ') && (i == 0 || i == value.size() - 1);
        // A value that starts with '#' would be read as hex-encoded binary.
        const bool leadHash = c == QLatin1Char('#') && i == 0;
        // Written as hex, since a real zero character would end the text once it is passed on as a
        // C string.
        if (c.unicode() == 0) {
            out += QStringLiteral("\\00");
            continue;
        }
        if (special || edgeBlank || leadHash) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Minutes, seconds and fraction may be missing, the zone may not. "20240115103000.0Z" becomes
// 45306.4375: day 45306 and 10:30 as a part of a day. On failure the date is 0.
bool GeneralizedTimeToDate(const QString& text, double& date) {
    date = 0;
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})?(\\d{2})?(?:[.,](\\d+))?(Z|[+-]\\d{4}|[+-]\\d{2})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    // Second 60 is let through for leap seconds; being added up in seconds, it runs into the next
    // minute.
    if (!day.isValid() || hour > 23 || minute > 59 || second > 60) return false;
    double seconds = hour * 3600.0 + minute * 60.0 + second;
    if (!m.captured(7).isEmpty()) seconds += (QStringLiteral("0.") + m.captured(7)).toDouble();
    const QString zone = m.captured(8);
    if (zone != QLatin1String("Z")) {
        const int sign = zone[0] == QLatin1Char('-') ? -1 : 1;
        // The sign is dropped and hours and minutes are read by position: "+0200" gives 7200, so
        // 10:30 becomes 08:30 UTC. The result may leave the day on either side, which DateValueOf
        // allows.
        const int offset = zone.mid(1, 2).toInt() * 3600 + (zone.size() > 3 ? zone.mid(3, 2).toInt() * 60 : 0);
        seconds -= sign * offset;  // local time minus its offset is UTC
    }
    date = DateValueOf(day, seconds);
    return true;
}

QString GuidBinaryToText(const QByteArray& g) {
    // Any other length is no GUID and gives an empty text.
    if (g.size() != 16) return {};
    auto hex = [&](int i) {
        return QStringLiteral("%1").arg(static_cast<unsigned char>(g[i]), 2, 16, QLatin1Char('0'));
    };
    // The first three groups are stored low byte first and are turned round, the remaining eight
    // bytes go in order: the bytes 00 to 0F give {03020100-0504-0706-0809-0A0B0C0D0E0F}.
    QString s = QLatin1String("{") + hex(3) + hex(2) + hex(1) + hex(0) + QLatin1Char('-') + hex(5) + hex(4) +
                QLatin1Char('-') + hex(7) + hex(6) + QLatin1Char('-') + hex(8) + hex(9) + QLatin1Char('-');
    for (int i = 10; i < 16; ++i) s += hex(i);
    return (s + QLatin1Char('}')).toUpper();
}

// ---- Paths ----

AdsPath ParseAdsPath(const QString& path) {
    AdsPath p;
    if (!path.startsWith(QLatin1String("LDAP://"), Qt::CaseInsensitive)) return p;
    p.valid = true;
    QString rest = path.mid(7);
    // A server part never holds '='; a DN always does.
    const int slash = rest.indexOf(QLatin1Char('/'));
    const QString head = slash < 0 ? rest : rest.left(slash);
    if (!head.contains(QLatin1Char('=')) && !head.isEmpty()) {
        // Without a slash the word can only mean the root entry of the default server; with a
        // server in front it is tested again below.
        if (slash < 0 && head.compare(QLatin1String("RootDSE"), Qt::CaseInsensitive) == 0) {
            p.rootDse = true;
            return p;
        }
        p.server = head;
        rest = slash < 0 ? QString() : rest.mid(slash + 1);
        if (rest.compare(QLatin1String("RootDSE"), Qt::CaseInsensitive) == 0) {
            p.rootDse = true;
            return p;
        }
    }
    // An LDAP name has no escape for the slash, so the path's "\/" goes back to "/". MakeAdsPath
    // does the reverse.
    p.dn = rest.replace(QLatin1String("\\/"), QLatin1String("/"));
    return p;
}

QString MakeAdsPath(const QString& server, const QString& dn) {
    QString escaped;
    for (int i = 0; i < dn.size(); ++i) {
        if (dn[i] == QLatin1Char('\\') && i + 1 < dn.size()) {
            escaped += dn[i];
            escaped += dn[++i];
        } else if (dn[i] == QLatin1Char('/')) {
            escaped += QLatin1String("\\/");
        } else {
            escaped += dn[i];
        }
    }
    return QLatin1String("LDAP://") + (server.isEmpty() ? QString() : server + QLatin1Char('/')) + escaped;
}

// ---- Security descriptors ----

bool ParseSecurityDescriptor(const QByteArray& b, SecurityDescriptor& sd) {
    // Checks each offset and length against the buffer before reading, since the bytes come from
    // outside. After false the result may be partly filled and is not to be used.
    sd = SecurityDescriptor();
    // The header is 20 bytes: revision, a filler, the control word at 2, then the offsets of
    // owner, group, SACL and DACL at 4, 8, 12 and 16. The SACL is not read.
    if (b.size() < 20 || b[0] != 1) return false;
    sd.revision = b[0];
    sd.control = Le16(b, 2);
    if (!(sd.control & 0x8000)) return false;  // only the self-relative form comes from the directory
    const quint32 ownerAt = Le32(b, 4), groupAt = Le32(b, 8), daclAt = Le32(b, 16);
    auto sidAt = [&](quint32 at, QString& out) {
        // Offset zero means the part is missing, which is valid and leaves the text empty. The
        // comparison with the size comes before the cast to int, so the cast cannot turn negative.
        if (at == 0) return true;
        if (at > quint32(b.size())) return false;
        const int len = SidLengthAt(b, int(at));
        if (!len) return false;
        out = SidText(b.mid(int(at), len));
        return !out.isEmpty();
    };
    if (!sidAt(ownerAt, sd.owner) || !sidAt(groupAt, sd.group)) return false;
    // A DACL that is flagged but has offset zero counts as not present; the control word still
    // shows the flag to a caller who has to tell the two apart.
    sd.daclPresent = (sd.control & 0x0004) && daclAt != 0;
    if (!sd.daclPresent) return true;
    if (daclAt + 8 > quint32(b.size())) return false;
    const int aclAt = int(daclAt);
    // The stated size includes the list's own 8-byte header and bounds all its entries, so an
    // entry may not reach past it even where the buffer goes on.
    const int aclSize = Le16(b, aclAt + 2);
    const int aceCount = Le16(b, aclAt + 4);
    if (aclSize < 8 || aclAt + aclSize > b.size()) return false;
    int at = aclAt + 8;
    const int end = aclAt + aclSize;
    for (int n = 0; n < aceCount; ++n) {
        if (at + 4 > end) return false;
        AccessControlEntry ace;
        ace.aceType = static_cast<unsigned char>(b[at]);
        ace.aceFlags = static_cast<unsigned char>(b[at + 1]);
        const int size = Le16(b, at + 2);
        // The entry's size includes its 4-byte header, so less than 4 is impossible, and body
        // below never gets a negative length.
        if (size < 4 || at + size > end) return false;
        const QByteArray body = b.mid(at + 4, size - 4);
        int p = 0;
        const bool simple = ace.aceType <= 3;                      // allowed, denied, audit, alarm
        const bool object = ace.aceType >= 5 && ace.aceType <= 8;  // their object forms
        if (simple || object) {
            if (body.size() < 4) return false;
            ace.accessMask = Le32(body, 0);
            p = 4;
            // Object entries carry a flag word after the mask, and it says which GUIDs follow.
            // With both present the SID starts at 4 + 4 + 16 + 16 = 40, in a simple entry at 4.
            if (object) {
                if (body.size() < p + 4) return false;
                ace.objectFlags = Le32(body, p);
                p += 4;
                if (ace.objectFlags & ACE_OBJECT_TYPE_PRESENT) {
                    if (body.size() < p + 16) return false;
                    ace.objectType = GuidBinaryToText(body.mid(p, 16));
                    p += 16;
                }
                if (ace.objectFlags & ACE_INHERITED_OBJECT_TYPE_PRESENT) {
                    if (body.size() < p + 16) return false;
                    ace.inheritedObjectType = GuidBinaryToText(body.mid(p, 16));
                    p += 16;
                }
            }
            // The SID's length comes from its own header; bytes of the entry behind it are
            // ignored.
            const int len = SidLengthAt(body, p);
            if (!len) return false;
            ace.trusteeSid = body.mid(p, len);
            ace.trustee = SidText(ace.trusteeSid);
        } else if (body.size() >= 4) {
            ace.accessMask = Le32(body, 0);  // other kinds keep their type and mask only
        }
        sd.dacl.push_back(ace);
        // Advances by the size the entry states rather than by what was parsed, so entries of
        // unknown kinds are stepped over correctly.
        at += size;
    }
    return true;
}

// ---- Connections ----

namespace {

// The defaults mean a GSSAPI bind; user and passwordFile count only when simple is true.
struct BindSettings {
    bool simple = false;
    QString user;
    QString passwordFile;
    int timeoutS = DefaultDirectoryTimeoutS;
};

// The seconds a server may take over one answer, from the setting "timeout".
constexpr int kMostTimeoutS = 86400;

// The settings for one server: the lines before any "[name]" section, then
// those of the section that names the server or a domain it belongs to (the
// longest such name), so each domain of a list can have its own account.
int ReadBindSettings(const QString& host, BindSettings& s) {
    s = BindSettings();
    const QString path = WorldRoot() + QStringLiteral("/directory.conf");
    // No settings file is a normal state: the defaults stay, with GSSAPI and the default time
    // limit.
    if (!QFile::exists(path)) return 0;
    QString text;
    if (!ReadSystemTextFile(path, text))
        return Fail(ERROR_ACCESS_DENIED, QStringLiteral("The directory settings %1 cannot be read.").arg(path));
    struct Section {
        QString mechanism, user, passwordFile;
        int timeoutS = 0;  // 0: not set here
    };
    Section general, chosen;
    // Points to the section that takes the next key. Lines of sections for other servers land in
    // ignored, yet they are parsed like the rest, so a mistake in any section is reported.
    Section* current = &general;
    Section ignored;
    // Starts below any real length. For the server "dc1.a.b" the section [a.b] with length 3 wins
    // over [b] with length 1, whichever comes first; of two equal names the first one stays.
    qsizetype chosenLength = -1;
    const QString server = host.toLower();
    for (const QString& raw : SplitTextLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
            if (name.isEmpty())
                return Fail(ERROR_INVALID_PARAMETER, QStringLiteral("%1 has a section without a name.").arg(path));
            // The dot is part of the comparison, so a section "a.b" applies to "dc1.a.b" but not
            // to "dc1.xa.b".
            const bool applies = server == name || server.endsWith(QLatin1Char('.') + name);
            if (applies && name.size() > chosenLength) {
                chosen = Section();
                chosenLength = name.size();
                current = &chosen;
            } else {
                ignored = Section();
                current = &ignored;
            }
            continue;
        }
        // Only the first '=' separates, so a value may contain more of them, as a DN given as the
        // user does. An index of 0 would be an empty key and is refused like a missing sign.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return Fail(ERROR_INVALID_PARAMETER,
                        QStringLiteral("The line \"%1\" of %2 is not KEY=VALUE.").arg(line, path));
        const QString key = line.left(eq).trimmed().toLower(), value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("mechanism"))
            current->mechanism = value.toUpper();
        else if (key == QLatin1String("user"))
            current->user = value;
        else if (key == QLatin1String("password-file"))
            current->passwordFile = value;
        else if (key == QLatin1String("timeout")) {
            bool number = false;
            const int seconds = value.toInt(&number);
            if (!number || seconds < 1 || seconds > kMostTimeoutS)
                return Fail(ERROR_INVALID_PARAMETER,
                            QStringLiteral("%1: timeout \"%2\" is not a number of seconds from 1 to %3.")
                                .arg(path, value)
                                .arg(kMostTimeoutS));
            current->timeoutS = seconds;
        } else
            return Fail(ERROR_INVALID_PARAMETER,
                        QStringLiteral("%1 has an unknown setting \"%2\" (known: mechanism, user, password-file, "
                                       "timeout).")
                            .arg(path, key));
    }
    // A section's own values replace the general ones.
    const QString mechanism = chosen.mechanism.isEmpty() ? general.mechanism : chosen.mechanism;
    // Chosen value by value, so a section may change the account and still keep the general time
    // limit.
    s.user = chosen.user.isEmpty() ? general.user : chosen.user;
    s.passwordFile = chosen.passwordFile.isEmpty() ? general.passwordFile : chosen.passwordFile;
    // Zero stands for "not set", which cannot clash with a real setting because the smallest
    // accepted value is 1.
    s.timeoutS = chosen.timeoutS ? chosen.timeoutS : general.timeoutS ? general.timeoutS : DefaultDirectoryTimeoutS;
    if (mechanism.isEmpty() || mechanism == QLatin1String("GSSAPI")) return 0;
    if (mechanism != QLatin1String("SIMPLE"))
        return Fail(ERROR_DS_AUTH_METHOD_NOT_SUPPORTED,
                    QStringLiteral("%1: mechanism \"%2\" is not supported (GSSAPI or SIMPLE).").arg(path, mechanism));
    s.simple = true;
    // Tested after the merge, so one of the two may come from the general part and the other from
    // the section.
    if (s.user.isEmpty() || s.passwordFile.isEmpty())
        return Fail(ERROR_INVALID_PARAMETER,
                    QStringLiteral("%1: a SIMPLE bind needs both user and password-file.").arg(path));
    return 0;
}

// The password file's first line, refused unless only its owner may read it.
int ReadPassword(const QString& file, QByteArray& password) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(file);
    // stat follows links, so a link to a regular file is accepted, while folders, pipes and
    // devices are refused.
    if (stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(ERROR_FILE_NOT_FOUND, QStringLiteral("The password file %1 does not exist.").arg(file));
    // Either read bit, for the group or for others, is enough to refuse. The message shows the
    // mode with four digits, such as 0640.
    if (st.st_mode & (S_IRGRP | S_IROTH))
        return Fail(ERROR_ACCESS_DENIED,
                    QStringLiteral("The password file %1 can be read by other users (mode %2); it is not used. "
                                   "Make it readable only by you: chmod 600 %1")
                        .arg(file, QString::number(st.st_mode & 0777, 8).rightJustified(4, QLatin1Char('0'))));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Fail(ERROR_ACCESS_DENIED, QStringLiteral("The password file %1 cannot be read.").arg(file));
    // Only the line end is cut off. Blanks stay, since they may be part of the password.
    password = f.readLine();
    while (password.endsWith('\n') || password.endsWith('\r')) password.chop(1);
    return 0;
}

// A connection is given up sooner than an answer: a server that takes
// none within this time is not there.
constexpr int kConnectTimeoutMs = 10000;
// How often a wait looks at its watcher.
constexpr int kWaitSliceMs = 200;

// Why the last wait for a server ended without its answer.
QString gWaitFailure;

// How a wait ended; WaitCode turns it into the LDAP code that the functions above the wait pass
// on.
enum class WaitEnd { Answered, TimedOut, Cancelled };

// Waits for a server's answer, at most limitMs: ready(sliceMs) waits up to
// sliceMs and tells whether the answer (or a failure) came. The watcher is
// asked before the wait and between the slices, and may end it sooner.
WaitEnd AwaitServer(const QString& server, int limitMs, const std::function<bool(int sliceMs)>& ready) {
    QElapsedTimer clock;
    clock.start();
    WaitEnd end = WaitEnd::TimedOut;
    bool told = false;
    // The first question comes before any waiting, with 0 ms elapsed, so a watcher can refuse a
    // server without any delay.
    if (DirectoryWaitWatcher && !DirectoryWaitWatcher(server, 0, limitMs)) {
        end = WaitEnd::Cancelled;
    } else {
        for (;;) {
            const qint64 waited = clock.elapsed();
            if (waited >= limitMs) break;
            // A slice is at least 1 ms and never longer than the time left: a limit of 450 ms is
            // waited as about 200, 200 and 50.
            if (ready(int(std::clamp<qint64>(limitMs - waited, 1, kWaitSliceMs)))) {
                end = WaitEnd::Answered;
                break;
            }
            if (!DirectoryWaitWatcher) continue;
            // Remembers that the watcher has heard of a running wait, so that it also hears of the
            // end.
            told = true;
            if (!DirectoryWaitWatcher(server, int(clock.elapsed()), limitMs)) {
                end = WaitEnd::Cancelled;
                break;
            }
        }
    }
    // An elapsed time of -1 means the wait is over, however it ended; the answer is not looked at.
    // A wait answered within its first slice sends no such call.
    if (told && DirectoryWaitWatcher) DirectoryWaitWatcher(server, -1, limitMs);
    // The limit is rounded up to whole seconds for the text: 1500 ms is shown as 2 s, 10000 ms as
    // 10 s.
    if (end == WaitEnd::TimedOut)
        gWaitFailure = QStringLiteral("%1 gave no answer within %2 s").arg(server).arg((limitMs + 999) / 1000);
    else if (end == WaitEnd::Cancelled)
        gWaitFailure =
            QStringLiteral("the wait for %1 was cancelled after %2 s").arg(server).arg(clock.elapsed() / 1000);
    return end;
}

// A wait's own end as an LDAP code; LDAP_SUCCESS when the answer came.
int WaitCode(WaitEnd end) {
    return end == WaitEnd::Answered ? LDAP_SUCCESS : end == WaitEnd::TimedOut ? LDAP_TIMEOUT : LDAP_USER_CANCELLED;
}
// The codes whose explanation is in gWaitFailure, and after which the connection is not used
// again.
bool IsWaitCode(int rc) { return rc == LDAP_TIMEOUT || rc == LDAP_USER_CANCELLED; }

// Fail for an LDAP code; a wait that ended says how.
int FailLdap(int rc) {
    const int code = DirectoryCodeFromLdap(rc);
    // Has to run before another wait ends badly, as that would replace the text in gWaitFailure.
    return IsWaitCode(rc) ? Fail(code, gWaitFailure) : Fail(code);
}

// The host and LDAP port of a server ("name" or "name:port"; empty means
// the user's domain): the port the name gives, else the world's hosts
// file's, else 389. False when there is no host to name.
bool ServerHostPort(const QString& server, QString& host, int& port) {
    host = server.isEmpty() ? Environ(QStringLiteral("USERDNSDOMAIN")) : server;
    if (host.isEmpty()) return false;
    port = 389;
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    // Exactly one colon and no bracket means a port: "dc1:3268" gives dc1 and 3268. A text with
    // several colons is an IPv6 address and stays whole.
    if (colon > 0 && !host.contains(QLatin1Char(']')) && host.count(QLatin1Char(':')) == 1) {
        port = host.mid(colon + 1).toInt();
        host = host.left(colon);
        // A port in the name decides; the hosts file is then not asked.
        return true;
    }
    if (auto e = FindHostsName(host); e && e->LdapPort > 0) port = e->LdapPort;
    return true;
}

// A TCP connection within limitMs to the first address of the name that
// answers (the world's hosts file first, then DNS): 0 with fd set,
// ERROR_DS_SERVER_DOWN when none does, ERROR_CANCELLED when the watcher
// ended the wait; why says what failed.
int ConnectTcp(const QString& host, int port, int limitMs, QString& why, int& fd) {
    // Tries the addresses in turn over IPv4. Each one gets the full limit, so a name with several
    // silent addresses can take a multiple of it.
    fd = -1;
    const std::optional<HostEntry> entry = GetHostByName(host);
    if (!entry) {
        why = host + QStringLiteral(": the name cannot be resolved");
        return ERROR_DS_SERVER_DOWN;
    }
    for (const IPv4Address& address : entry->Addresses) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(quint16(port));
        // The field is kept in network order, so the four address bytes are copied as they stand,
        // without a swap.
        std::memcpy(&sa.sin_addr.s_addr, address.data(), 4);
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) continue;
        const int flags = fcntl(s, F_GETFL);
        // Non-blocking only for the connect, so that the wait can be sliced and cancelled; the old
        // flags come back before the socket is handed on.
        fcntl(s, F_SETFL, flags | O_NONBLOCK);
        int err = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno;
        if (err == EINPROGRESS) {
            pollfd pfd{s, POLLOUT, 0};
            const WaitEnd end = AwaitServer(host, limitMs, [&](int sliceMs) {
                const int r = poll(&pfd, 1, sliceMs);
                // A signal that interrupts the poll just means "not yet". Other poll errors count
                // as an answer, and the socket is then asked for its state.
                return r > 0 || (r < 0 && errno != EINTR);
            });
            // Cancelling ends the whole attempt, while a time-out only moves on to the next
            // address.
            if (end == WaitEnd::Cancelled) {
                ::close(s);
                why = gWaitFailure;
                return ERROR_CANCELLED;
            }
            // This value stands when the wait timed out. Otherwise the socket's own result
            // replaces it, and 0 means connected: a writable socket alone does not prove that.
            err = ETIMEDOUT;
            socklen_t len = sizeof err;
            if (end == WaitEnd::Answered) getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
        }
        if (err == 0) {
            fcntl(s, F_SETFL, flags);
            fd = s;
            return 0;
        }
        // Overwritten for each address, so the caller gets the reason of the last one.
        why = QStringLiteral("%1, %2 port %3: %4")
                  .arg(host, FormatIPv4Address(address))
                  .arg(port)
                  .arg(QString::fromLocal8Bit(strerror(err)));
        ::close(s);
    }
    return ERROR_DS_SERVER_DOWN;
}

// Answers each question of the SASL library with its default or an empty text, so the bind never
// stops to ask the user. The list ends with an entry of its own kind.
int SaslInteract(LDAP*, unsigned, void*, void* in) {
    for (auto* i = static_cast<sasl_interact_t*>(in); i->id != SASL_CB_LIST_END; ++i) {
        i->result = i->defresult ? i->defresult : "";
        i->len = unsigned(strlen(static_cast<const char*>(i->result)));
    }
    return LDAP_SUCCESS;
}

QString Diagnostic(LDAP* ld) {
    char* msg = nullptr;
    Ldap().ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &msg);
    QString text = msg ? QString::fromUtf8(msg) : QString();
    // The library allocates the text and its own function has to free it; it is copied into the
    // QString before that.
    Ldap().ldap_memfree(msg);
    return text.trimmed();
}

// One entry as it came from the server. The attribute names are lower-case, so a lookup needs a
// lower-case key.
struct RawEntry {
    QString dn;
    Values values;
};

// Owns the LDAP handle; destroying the object unbinds and closes the socket underneath it. What is
// learned from the root entry is kept here and goes with the connection.
struct Connection {
    LDAP* ld = nullptr;
    QString host;  // the name in the LDAP URL: the one GSSAPI asks a ticket for
    int port = 389;
    int timeoutMs = DefaultDirectoryTimeoutS * 1000;  // for each answer
    bool rootDseLoaded = false;
    Values rootDse;
    QString netbiosDomain;  // of the default naming context, once read
    ~Connection() {
        if (ld) Ldap().ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
};

// Keyed by the server text as the caller gave it, in upper case. "dc1", "dc1:389" and the empty
// default are separate entries, even where they lead to the same machine.
std::map<QString, std::unique_ptr<Connection>> gConnections;

const bool kRegistered = (AddPlatformResetHook([] {
                              // The connections go first, since their destructors still call into
                              // the libraries that are exchanged below.
                              gConnections.clear();
                              gLastError.clear();
                              if (gLibrariesForTest) {
                                  gLdapLibrary.UseForTest(QString());
                                  gLberLibrary.UseForTest(QString());
                                  gLibrariesForTest = false;
                              }
                          }),
                          true);

// Connects to host but names the server urlHost in the URL, because GSSAPI asks for its ticket by
// that name. With NOCANON set, the SASL library does not replace the name by a reverse lookup.
int OpenLdap(const QString& host, int port, const QString& urlHost, int timeoutMs, LDAP*& ld) {
    QString why;
    int fd = -1;
    // The shorter limit counts: a timeout of 5 s also limits the connect to 5 s, one of 30 s
    // leaves it at 10 s.
    if (const int code = ConnectTcp(host, port, std::min(kConnectTimeoutMs, timeoutMs), why, fd))
        return code == ERROR_CANCELLED
                   ? Fail(code, why)
                   : Fail(code, FormatMessageText(code).trimmed() + QStringLiteral(" (") + why + QLatin1Char(')'));
    const QByteArray url = QStringLiteral("ldap://%1:%2").arg(urlHost).arg(port).toUtf8();
    ld = nullptr;
    // Until the handle exists the socket belongs to this function; afterwards unbinding the handle
    // closes it.
    if (Ldap().ldap_init_fd(fd, LDAP_PROTO_TCP, url.constData(), &ld) != LDAP_SUCCESS || !ld) {
        ::close(fd);
        return Fail(ERROR_DS_LOCAL_ERROR);
    }
    const int version = LDAP_VERSION3;
    Ldap().ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // The library would otherwise follow a referral to another server by itself. Switched off, the
    // referral comes back as a code.
    Ldap().ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // LDAP_OPT_ON, which is the address of liblber's own flag.
    Ldap().ldap_set_option(ld, LDAP_OPT_X_SASL_NOCANON, Lber().ber_pvt_opt_on);
    // Covers the library's own synchronous calls. The requests sent from here are limited by
    // AwaitResult.
    timeval tv{timeoutMs / 1000, 0};
    Ldap().ldap_set_option(ld, LDAP_OPT_TIMEOUT, &tv);
    return 0;
}

// Waits for the whole result of request msgid: LDAP_SUCCESS with *res set;
// LDAP_TIMEOUT or LDAP_USER_CANCELLED with the request abandoned; or the
// connection's failure.
int AwaitResult(Connection& c, int msgid, LDAPMessage** res) {
    *res = nullptr;
    int got = 0;
    const WaitEnd end = AwaitServer(c.host, c.timeoutMs, [&](int sliceMs) {
        timeval tv{sliceMs / 1000, (sliceMs % 1000) * 1000};
        // With LDAP_MSG_ALL nothing is handed over until the whole answer is there. The call
        // returns 0 when the slice ran out, a negative number on failure and the message type on
        // success.
        got = Ldap().ldap_result(c.ld, msgid, LDAP_MSG_ALL, &tv, res);
        return got != 0;
    });
    if (end != WaitEnd::Answered) {
        if (*res) Ldap().ldap_msgfree(*res);
        *res = nullptr;
        // Tells the server to stop working on the request. The server sends no reply to this, so
        // its result is not looked at.
        Ldap().ldap_abandon_ext(c.ld, msgid, nullptr, nullptr);
        return WaitCode(end);
    }
    if (got > 0 && *res) return LDAP_SUCCESS;
    if (*res) Ldap().ldap_msgfree(*res);
    *res = nullptr;
    int rc = LDAP_SERVER_DOWN;
    Ldap().ldap_get_option(c.ld, LDAP_OPT_RESULT_CODE, &rc);
    // The call has failed at this point, so a handle that reports success cannot be believed.
    // Server-down is returned instead, which makes WithConnection drop the connection.
    return rc == LDAP_SUCCESS ? LDAP_SERVER_DOWN : rc;
}

int ReadEntries(LDAP* ld, LDAPMessage* res, std::vector<RawEntry>& out) {
    // Steps through the entries only; search references in the same answer are passed over.
    for (LDAPMessage* e = Ldap().ldap_first_entry(ld, res); e; e = Ldap().ldap_next_entry(ld, e)) {
        RawEntry entry;
        char* dn = Ldap().ldap_get_dn(ld, e);
        entry.dn = dn ? QString::fromUtf8(dn) : QString();
        Ldap().ldap_memfree(dn);
        BerElement* ber = nullptr;
        for (char* a = Ldap().ldap_first_attribute(ld, e, &ber); a; a = Ldap().ldap_next_attribute(ld, e, ber)) {
            // The key is made even when no value follows, so callers test for an empty list as
            // well as for a missing key. Options such as ";range=0-1499" stay part of the name for
            // CompleteRanges.
            QList<QByteArray>& list = entry.values[QString::fromUtf8(a).toLower()];
            if (berval** vals = Ldap().ldap_get_values_len(ld, e, a)) {
                // Copied by length, not up to a zero byte, since SIDs, GUIDs and descriptors
                // contain zeros.
                for (int i = 0; vals[i]; ++i) list << QByteArray(vals[i]->bv_val, int(vals[i]->bv_len));
                Ldap().ldap_value_free_len(vals);
            }
            Ldap().ldap_memfree(a);
        }
        // The 0 leaves the buffer alone, because it belongs to the message and is freed with it.
        if (ber) Lber().ber_free(ber, 0);
        out.push_back(std::move(entry));
    }
    return 0;
}

// One search, every page of it, on a connection. Returns the LDAP code.
int SearchOn(Connection& c, const QString& base, int scope, const QString& filter, const QStringList& attributes,
             int pageSize, bool sdFlags, bool tolerateSizeLimit, std::vector<RawEntry>& out, QString& diag) {
    // Cleared on each run, so when WithConnection repeats the operation no rows of the broken
    // attempt remain.
    out.clear();
    const QByteArray baseUtf8 = base.toUtf8(), filterUtf8 = filter.toUtf8();
    std::vector<QByteArray> attrUtf8;
    std::vector<char*> attrs;
    for (const QString& a : attributes) attrUtf8.push_back(a.toUtf8());
    // The pointers lead into attrUtf8, which therefore has to stay unchanged until the last page
    // has been requested. The library expects a null pointer after the last name.
    for (QByteArray& a : attrUtf8) attrs.push_back(a.data());
    attrs.push_back(nullptr);

    LDAPControl* sdControl = nullptr;
    if (sdFlags) {
        // SD flags: owner, group and DACL (1|2|4), never the SACL, which needs
        // a right that readers of GPOs do not have.
        BerElement* ber = Lber().ber_alloc_t(LBER_USE_DER);
        berval* value = nullptr;
        // Encodes a sequence holding the integer 7, in DER the bytes 30 03 02 01 07.
        if (!ber || Lber().ber_printf(ber, "{i}", ber_int_t(7)) < 0 || Lber().ber_flatten(ber, &value) != 0) {
            if (ber) Lber().ber_free(ber, 1);
            return LDAP_ENCODING_ERROR;
        }
        Lber().ber_free(ber, 1);
        // Marked critical, so a server that does not know the control has to refuse the search
        // instead of ignoring the wish. The value is copied into the control, which is why it can
        // be freed next.
        Ldap().ldap_control_create("1.2.840.113556.1.4.801", 1, value, 1, &sdControl);
        Lber().ber_bvfree(value);
    }
    // A scope that is neither base nor one level is searched as a whole subtree.
    const int ldapScope = scope == ADS_SCOPE_BASE       ? LDAP_SCOPE_BASE
                          : scope == ADS_SCOPE_ONELEVEL ? LDAP_SCOPE_ONELEVEL
                                                        : LDAP_SCOPE_SUBTREE;
    berval* cookie = nullptr;
    int result = LDAP_SUCCESS;
    // One round for each page. The first request has no cookie; each later one carries the cookie
    // of the page before, and the loop ends when the server gives none.
    for (;;) {
        LDAPControl* pageControl = nullptr;
        LDAPControl* controls[3] = {nullptr, nullptr, nullptr};
        int n = 0;
        if (pageSize > 0) {
            // The control is not critical: a server without paging sends everything at once and no
            // cookie, and the loop ends after that round.
            if (Ldap().ldap_create_page_control(c.ld, pageSize, cookie, 0, &pageControl) != LDAP_SUCCESS) {
                result = LDAP_ENCODING_ERROR;
                break;
            }
            controls[n++] = pageControl;
        }
        if (sdControl) controls[n++] = sdControl;
        LDAPMessage* res = nullptr;
        // The server is told the same limit for its work.
        timeval tv{c.timeoutMs / 1000, 0};
        int msgid = 0;
        // An empty attribute list becomes a null pointer, which asks for all user attributes. The
        // size limit of 0 sets none from this side.
        int rc = Ldap().ldap_search_ext(c.ld, baseUtf8.constData(), ldapScope, filterUtf8.constData(),
                                        attributes.isEmpty() ? nullptr : attrs.data(), 0, n ? controls : nullptr,
                                        nullptr, &tv, 0, &msgid);
        if (rc == LDAP_SUCCESS) rc = AwaitResult(c, msgid, &res);
        if (pageControl) Ldap().ldap_control_free(pageControl);
        // Without a message there is no server text to parse, so the handle's own diagnostic is
        // taken.
        if (!res) {
            result = rc;
            diag = Diagnostic(c.ld);
            break;
        }
        ReadEntries(c.ld, res, out);
        int err = LDAP_SUCCESS;
        char* msg = nullptr;
        LDAPControl** serverControls = nullptr;
        // The last argument frees the message, so ReadEntries has to copy the entries before this
        // line.
        Ldap().ldap_parse_result(c.ld, res, &err, nullptr, &msg, nullptr, &serverControls, 1);
        diag = msg ? QString::fromUtf8(msg).trimmed() : QString();
        Ldap().ldap_memfree(msg);
        // This page's cookie has been used. It is freed before the next one takes its place, and a
        // null cookie then means the last page.
        if (cookie) {
            Lber().ber_bvfree(cookie);
            cookie = nullptr;
        }
        // The entries that came before the limit are in out already, so a caller that tolerates
        // the limit gets them as a success.
        if (err == LDAP_SIZELIMIT_EXCEEDED && tolerateSizeLimit) err = LDAP_SUCCESS;
        if (err == LDAP_SUCCESS && pageSize > 0 && serverControls) {
            if (LDAPControl* pr = Ldap().ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, serverControls, nullptr)) {
                ber_int_t estimate = 0;
                berval next{0, nullptr};
                // An empty cookie marks the last page. A real one is duplicated, because the
                // parsed value is freed right after.
                if (Ldap().ldap_parse_pageresponse_control(c.ld, pr, &estimate, &next) == LDAP_SUCCESS &&
                    next.bv_len > 0)
                    cookie = Lber().ber_bvdup(&next);
                Lber().ber_memfree(next.bv_val);
            }
        }
        Ldap().ldap_controls_free(serverControls);
        // Entries of earlier pages may be in out at this point, so callers look at the code before
        // they use them.
        if (err != LDAP_SUCCESS) {
            result = err;
            break;
        }
        if (!cookie) break;
    }
    if (cookie) Lber().ber_bvfree(cookie);
    if (sdControl) Ldap().ldap_control_free(sdControl);
    return result;
}

// Reads the server's root entry once for each connection: empty base, base scope. Servers answer
// this without a bind, and the GSSAPI path below depends on that.
int ReadRootDse(Connection& c) {
    if (c.rootDseLoaded) return LDAP_SUCCESS;
    std::vector<RawEntry> entries;
    QString diag;
    int rc = SearchOn(c, QString(), ADS_SCOPE_BASE, QStringLiteral("(objectClass=*)"), {QStringLiteral("*")}, 0, false,
                      false, entries, diag);
    if (rc != LDAP_SUCCESS) return rc;
    if (entries.empty()) return LDAP_NO_SUCH_OBJECT;
    c.rootDse = entries.front().values;
    c.rootDseLoaded = true;
    return LDAP_SUCCESS;
}

// Connects and binds to a server ("name" or "name:port"); empty means the
// user's domain.
int OpenConnection(const QString& server, std::unique_ptr<Connection>& out) {
    // Comes first because everything after it, even the destructor of a Connection, calls through
    // the library tables.
    if (int rc = LoadClientLibraries()) return rc;
    QString host;
    int port = 389;
    if (!ServerHostPort(server, host, port))
        return Fail(ERROR_NO_SUCH_DOMAIN, FormatMessageText(ERROR_NO_SUCH_DOMAIN).trimmed() +
                                              QStringLiteral(" (no server named and USERDNSDOMAIN is not set)"));
    BindSettings settings;
    if (int rc = ReadBindSettings(host, settings)) return rc;
    QByteArray password;
    // Declared after the password, so it runs before the bytes are released and overwrites them on
    // each way out of the function.
    struct Wipe {
        QByteArray& bytes;
        ~Wipe() { bytes.fill('\0'); }
    } wipe{password};
    if (settings.simple)
        if (int rc = ReadPassword(settings.passwordFile, password)) return rc;

    auto c = std::make_unique<Connection>();
    c->host = host;
    c->port = port;
    // The largest accepted setting, 86400 s, gives 86400000 ms, which still fits an int.
    c->timeoutMs = settings.timeoutS * 1000;
    if (int rc = OpenLdap(host, port, host, c->timeoutMs, c->ld)) return rc;
    int rc;
    if (settings.simple) {
        // Only points at the password's bytes, so the password has to stay in place until the
        // request has been sent.
        berval cred{ber_len_t(password.size()), password.data()};
        int msgid = 0;
        rc = Ldap().ldap_sasl_bind(c->ld, settings.user.toUtf8().constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr,
                                   &msgid);
        LDAPMessage* res = nullptr;
        if (rc == LDAP_SUCCESS) rc = AwaitResult(*c, msgid, &res);
        if (res) {
            int err = LDAP_SUCCESS;
            // There are two results: rc tells whether the message could be parsed, err what the
            // server decided. The second counts only when the first is a success. The message is
            // freed by this call.
            rc = Ldap().ldap_parse_result(c->ld, res, &err, nullptr, nullptr, nullptr, nullptr, 1);
            if (rc == LDAP_SUCCESS) rc = err;
        }
    } else {
        // Kerberos asks for a ticket to ldap/<the DC's own name>: read it from
        // the rootDSE when the path named the domain or an alias.
        rc = ReadRootDse(*c);
        if (rc != LDAP_SUCCESS) return FailLdap(rc);
        const QString dnsHostName = Text(c->rootDse.value(QStringLiteral("dnshostname")).value(0));
        // Equal names, whatever their case, need no second connection. A server that gives no name
        // is used under the one asked for.
        if (!dnsHostName.isEmpty() && dnsHostName.compare(host, Qt::CaseInsensitive) != 0) {
            Values rootDse = c->rootDse;
            Ldap().ldap_unbind_ext_s(c->ld, nullptr, nullptr);
            // Emptied at once, so that the destructor does not unbind the old handle again if the
            // next connection fails.
            c->ld = nullptr;
            // Goes to the same host and port as before; only the name in the URL changes.
            if (int orc = OpenLdap(host, port, dnsHostName, c->timeoutMs, c->ld)) return orc;
            c->rootDse = rootDse;
            c->host = dnsHostName;
        }
        // The exchange of the GSSAPI bind, each answer waited for as any other.
        LDAPMessage* res = nullptr;
        const char* mechanism = nullptr;
        int msgid = 0;
        for (;;) {
            // Each round sends one step. The first has no message; later ones get the server's
            // last answer in res and go on until the code is no longer "in progress".
            rc = Ldap().ldap_sasl_interactive_bind(c->ld, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET,
                                                   SaslInteract, nullptr, res, &mechanism, &msgid);
            Ldap().ldap_msgfree(res);
            res = nullptr;
            if (rc != LDAP_SASL_BIND_IN_PROGRESS) break;
            rc = AwaitResult(*c, msgid, &res);
            if (rc != LDAP_SUCCESS) break;
        }
    }
    // A wait that ended has its own text. For the other failures the server's diagnostic is added,
    // and it has to be read while the handle still exists.
    if (IsWaitCode(rc)) return FailLdap(rc);
    if (rc != LDAP_SUCCESS) {
        const int code = DirectoryCodeFromLdap(rc);
        const QString diag = Diagnostic(c->ld);
        QString text = FormatMessageText(code).trimmed();
        if (!diag.isEmpty()) text += QStringLiteral(" (") + diag + QLatin1Char(')');
        return Fail(code, text);
    }
    // Handed over only after a successful bind; on each earlier return the half-made connection is
    // destroyed here.
    out = std::move(c);
    return 0;
}

// Runs an operation on the server's connection; a cached connection that
// the server has dropped meanwhile (idle time-out) is opened once more.
// Returns the Win32 code; the operation returns LDAP codes.
int WithConnection(const QString& server, const std::function<int(Connection&)>& op) {
    const QString key = server.toUpper();
    int rc = LDAP_SERVER_DOWN;
    // The second attempt happens only when the first used a cached connection. A connection just
    // opened that fails the same way ends the loop, so a dead server is not tried twice. The
    // operation may run twice and must therefore start its results afresh.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = gConnections.find(key);
        const bool cached = it != gConnections.end();
        if (!cached) {
            std::unique_ptr<Connection> c;
            // OpenConnection has set the description already, so its code is passed on unchanged.
            if (int code = OpenConnection(server, c)) return code;
            it = gConnections.emplace(key, std::move(c)).first;
        }
        rc = op(*it->second);
        // A server that kept its answer has an abandoned request on the
        // connection: the next call connects anew rather than queue behind it.
        if (IsWaitCode(rc)) {
            gConnections.erase(it);
            break;
        }
        // Any other code, even a failure, means that the server answered; the connection stays
        // cached.
        if (rc != LDAP_SERVER_DOWN && rc != LDAP_CONNECT_ERROR) break;
        gConnections.erase(it);
        if (!cached) break;
    }
    if (rc == LDAP_SUCCESS) return Succeed();
    return FailLdap(rc);
}

// A search as the callers need it: Win32 code, description on failure.
int Search(const QString& server, const QString& base, int scope, const QString& filter, const QStringList& attributes,
           int pageSize, bool sdFlags, bool tolerateSizeLimit, std::vector<RawEntry>& out) {
    QString diag;
    // Puts SearchOn on the server's cached connection. Inside an operation SearchOn is to be used
    // directly: a nested call could erase the connection the outer one still refers to.
    return WithConnection(server, [&](Connection& c) {
        return SearchOn(c, base, scope, filter, attributes, pageSize, sdFlags, tolerateSizeLimit, out, diag);
    });
}

// Attribute values that came in ranges ("member;range=0-1499") are fetched
// to the end and stored under the plain name.
void CompleteRanges(const QString& server, const QString& dn, Values& values) {
    static const QRegularExpression re(QStringLiteral("^([^;]+);range=(\\d+)-(\\d+|\\*)$"));
    // A copy of the keys, since the loop takes entries out and puts others in.
    const QStringList names = values.keys();
    for (const QString& name : names) {
        const auto m = re.match(name);
        if (!m.hasMatch()) continue;
        const QString plain = m.captured(1);
        // Takes the values out from under the ranged name; they are stored again at the end under
        // the plain one.
        QList<QByteArray> all = values.take(name);
        QString high = m.captured(3);
        while (high != QLatin1String("*")) {
            // After "member;range=0-1499" the next request is "member;range=1500-*". The server
            // answers with the range it really sent, and a high end of "*" marks the last piece.
            const QString want = QStringLiteral("%1;range=%2-*").arg(plain).arg(high.toLongLong() + 1);
            std::vector<RawEntry> more;
            // When a follow-up fails or finds nothing, the values that have arrived so far are the
            // ones stored.
            if (Search(server, dn, ADS_SCOPE_BASE, QStringLiteral("(objectClass=*)"), {want}, 0, false, false, more) ||
                more.empty())
                break;
            // Assumed to be the end until the answer shows another range. Without this an answer
            // that lacks the attribute would repeat the same request for ever.
            high = QStringLiteral("*");
            for (auto it = more.front().values.constBegin(); it != more.front().values.constEnd(); ++it) {
                const auto mm = re.match(it.key());
                if (!mm.hasMatch() || mm.captured(1).compare(plain, Qt::CaseInsensitive) != 0) continue;
                all += it.value();
                high = mm.captured(3);
            }
        }
        // Replaces whatever the server sent under the plain name beside the ranged one.
        values.insert(plain.toLower(), all);
    }
}

}  // namespace

// Unlisted codes become the general operations error, so no failure turns into 0. Several LDAP
// codes may share one Win32 code; LookupAccountSidInDirectory relies on both kinds of lost
// connection giving ERROR_DS_SERVER_DOWN.
int DirectoryCodeFromLdap(int rc) {
    switch (rc) {
        case LDAP_SUCCESS: return ERROR_SUCCESS;
        case LDAP_OPERATIONS_ERROR: return ERROR_DS_OPERATIONS_ERROR;
        case LDAP_PROTOCOL_ERROR: return ERROR_DS_PROTOCOL_ERROR;
        case LDAP_TIMELIMIT_EXCEEDED: return ERROR_DS_TIMELIMIT_EXCEEDED;
        case LDAP_SIZELIMIT_EXCEEDED: return ERROR_DS_SIZELIMIT_EXCEEDED;
        case LDAP_AUTH_METHOD_NOT_SUPPORTED: return ERROR_DS_AUTH_METHOD_NOT_SUPPORTED;
        case LDAP_STRONG_AUTH_REQUIRED: return ERROR_DS_STRONG_AUTH_REQUIRED;
        case LDAP_REFERRAL: return ERROR_DS_REFERRAL;
        case LDAP_ADMINLIMIT_EXCEEDED: return ERROR_DS_ADMIN_LIMIT_EXCEEDED;
        case LDAP_UNAVAILABLE_CRITICAL_EXTENSION: return ERROR_DS_UNAVAILABLE_CRIT_EXTENSION;
        case LDAP_CONFIDENTIALITY_REQUIRED: return ERROR_DS_CONFIDENTIALITY_REQUIRED;
        case LDAP_NO_SUCH_ATTRIBUTE:
        case LDAP_UNDEFINED_TYPE: return ERROR_DS_NO_ATTRIBUTE_OR_VALUE;
        case LDAP_INAPPROPRIATE_MATCHING: return ERROR_DS_INAPPROPRIATE_MATCHING;
        case LDAP_CONSTRAINT_VIOLATION: return ERROR_DS_CONSTRAINT_VIOLATION;
        case LDAP_NO_SUCH_OBJECT: return ERROR_DS_NO_SUCH_OBJECT;
        case LDAP_INVALID_DN_SYNTAX: return ERROR_DS_INVALID_DN_SYNTAX;
        case LDAP_INAPPROPRIATE_AUTH: return ERROR_DS_INAPPROPRIATE_AUTH;
        case LDAP_INVALID_CREDENTIALS: return ERROR_LOGON_FAILURE;
        case LDAP_INSUFFICIENT_ACCESS: return ERROR_ACCESS_DENIED;
        case LDAP_BUSY: return ERROR_DS_BUSY;
        case LDAP_UNAVAILABLE: return ERROR_DS_UNAVAILABLE;
        case LDAP_UNWILLING_TO_PERFORM: return ERROR_DS_UNWILLING_TO_PERFORM;
        case LDAP_SERVER_DOWN:
        case LDAP_CONNECT_ERROR: return ERROR_DS_SERVER_DOWN;
        case LDAP_LOCAL_ERROR: return ERROR_DS_LOCAL_ERROR;
        case LDAP_ENCODING_ERROR: return ERROR_DS_ENCODING_ERROR;
        case LDAP_DECODING_ERROR: return ERROR_DS_DECODING_ERROR;
        case LDAP_TIMEOUT: return ERROR_TIMEOUT;
        case LDAP_AUTH_UNKNOWN: return ERROR_DS_AUTH_UNKNOWN;
        case LDAP_FILTER_ERROR: return ERROR_DS_FILTER_UNKNOWN;
        case LDAP_USER_CANCELLED: return ERROR_CANCELLED;
        case LDAP_PARAM_ERROR: return ERROR_DS_PARAM_ERROR;
        case LDAP_NO_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
        case LDAP_NOT_SUPPORTED: return ERROR_DS_NOT_SUPPORTED;
        case LDAP_CONTROL_NOT_FOUND: return ERROR_DS_CONTROL_NOT_FOUND;
        default: return ERROR_DS_OPERATIONS_ERROR;
    }
}

QString DirectoryErrorDescription() { return gLastError; }

// Not to be called from the wait watcher: the operation that is waiting still uses its connection.
void CloseDirectoryConnections() { gConnections.clear(); }

void UseDirectoryLibrariesForTest(const QString& ldapSoname, const QString& lberSoname) {
    // The open handles came from the old libraries and must be unbound by them, so they go before
    // the exchange.
    gConnections.clear();
    gLdapLibrary.UseForTest(ldapSoname);
    gLberLibrary.UseForTest(lberSoname);
    gLibrariesForTest = true;
}

// Connects and closes again without a bind, so it shows only that something accepts connections
// there. The reason goes to why, and the last error text stays as it was.
int ProbeLdapPort(const QString& server, int timeoutMs, QString& why) {
    why.clear();
    QString host;
    int port = 389;
    if (!ServerHostPort(server, host, port)) {
        why = QStringLiteral("no server named");
        return ERROR_NO_SUCH_DOMAIN;
    }
    int fd = -1;
    // At least 1 ms, because with a limit of 0 the wait would end before the socket was looked at
    // once.
    const int code = ConnectTcp(host, port, std::max(timeoutMs, 1), why, fd);
    if (fd >= 0) ::close(fd);
    return code;
}

// ---- Objects ----

class DirectoryAccess {
public:
    // The DN comes from the server's answer, the path from the caller, who may want to keep the
    // spelling it was given.
    static DirectoryObject MakeObject(const QString& server, const QString& path, RawEntry&& e) {
        DirectoryObject o;
        o.bound_ = true;
        o.server_ = server;
        o.dn_ = e.dn;
        o.path_ = path;
        o.values_ = std::move(e.values);
        return o;
    }
    static Values& ValuesOf(DirectoryObject& o) { return o.values_; }
    static std::vector<DirectoryRecordset::Row>& Rows(DirectoryRecordset& rs) { return rs.rows_; }
    static void Rewind(DirectoryRecordset& rs) { rs.pos_ = 0; }
};

namespace {
// Each directory entry has an object class, so this matches whatever lies within the scope.
const QString kAllObjects = QStringLiteral("(objectClass=*)");

// The DN a path names: its own, or the server's domain root for "LDAP://server".
int ResolveDn(const AdsPath& p, QString& dn) {
    dn = p.dn;
    // The root entry has an empty name, so an empty DN is the right answer for it and not a
    // missing one.
    if (!p.dn.isEmpty() || p.rootDse) return 0;
    QString nc;
    const int code = WithConnection(p.server, [&](Connection& c) {
        const int rc = ReadRootDse(c);
        // On a failed read this is simply empty; the code returned by the operation is checked
        // before it is used.
        nc = Text(c.rootDse.value(QStringLiteral("defaultnamingcontext")).value(0));
        return rc;
    });
    if (code) return code;
    if (nc.isEmpty()) return Fail(ERROR_DS_NO_SUCH_OBJECT);
    dn = nc;
    return 0;
}
}  // namespace

// The object is emptied first, so after a failure it is unbound and does not show the entry it
// held before.
int DirectoryObject::Bind(const QString& adsPath) {
    *this = DirectoryObject();
    const AdsPath p = ParseAdsPath(adsPath);
    if (!p.valid)
        return Fail(ERROR_DS_INVALID_DN_SYNTAX,
                    QStringLiteral("\"%1\" is not a directory path (LDAP://[server/]name).").arg(adsPath));
    QString dn;
    if (int code = ResolveDn(p, dn)) return code;
    std::vector<RawEntry> entries;
    // "*" brings the ordinary attributes. Operational and computed ones have to be named, which
    // LoadAttributes is there for.
    if (int code = Search(p.server, dn, ADS_SCOPE_BASE, kAllObjects, {QStringLiteral("*")}, 0, false, false, entries))
        return code;
    if (entries.empty()) return Fail(ERROR_DS_NO_SUCH_OBJECT);
    CompleteRanges(p.server, entries.front().dn, entries.front().values);
    QString path = adsPath;
    if (p.rootDse)
        path = MakeAdsPath(p.server, QStringLiteral("RootDSE"));
    else if (p.dn.isEmpty())
        path = MakeAdsPath(p.server, entries.front().dn);
    *this = DirectoryAccess::MakeObject(p.server, path, std::move(entries.front()));
    return Succeed();
}

// The first part of the DN with its type and escapes, such as "CN=a\,b". RdnValue makes the bare
// value of it.
QString DirectoryObject::Name() const {
    const QStringList parts = SplitDn(dn_);
    return parts.isEmpty() ? QString() : parts.front();
}

QString DirectoryObject::Parent() const {
    QStringList parts = SplitDn(dn_);
    if (parts.isEmpty()) return MakeAdsPath(server_, QString());
    // The remaining parts still have their escapes, so joining them gives the parent's DN. For a
    // DN of one part the rest is empty and the path names just the server.
    parts.removeFirst();
    return MakeAdsPath(server_, parts.join(QLatin1Char(',')));
}

int DirectoryObject::Get(const QString& attribute, QStringList& values) const {
    values.clear();
    auto it = values_.constFind(attribute.toLower());
    // An attribute that came without values is treated like one that did not come.
    if (it == values_.constEnd() || it->isEmpty()) return Fail(ERROR_DS_NO_ATTRIBUTE_OR_VALUE);
    values = Texts(*it);
    return Succeed();
}

int DirectoryObject::GetBinary(const QString& attribute, QList<QByteArray>& values) const {
    values.clear();
    auto it = values_.constFind(attribute.toLower());
    if (it == values_.constEnd() || it->isEmpty()) return Fail(ERROR_DS_NO_ATTRIBUTE_OR_VALUE);
    values = *it;
    return Succeed();
}

// The first value only, or an empty text. Unlike Get it leaves the last error text alone, so it
// can be used while a failure is being reported.
QString DirectoryObject::GetText(const QString& attribute) const {
    auto it = values_.constFind(attribute.toLower());
    return it == values_.constEnd() || it->isEmpty() ? QString() : Text(it->front());
}

int DirectoryObject::LoadAttributes(const QStringList& attributes) {
    if (!bound_) return Fail(ERROR_INVALID_HANDLE);
    std::vector<RawEntry> entries;
    // Adds to what Bind read. Values that come back replace those of the same name, and an
    // attribute the server leaves out keeps its earlier values.
    if (int code = Search(server_, dn_, ADS_SCOPE_BASE, kAllObjects, attributes, 0, false, false, entries)) return code;
    if (entries.empty()) return Fail(ERROR_DS_NO_SUCH_OBJECT);
    CompleteRanges(server_, dn_, entries.front().values);
    for (auto it = entries.front().values.constBegin(); it != entries.front().values.constEnd(); ++it)
        values_.insert(it.key(), it.value());
    return Succeed();
}

// Reads the level directly below the object, in pages of 1000, so that a server's limit for one
// answer does not cut the list short.
int DirectoryObject::Children(std::vector<DirectoryObject>& children, const QString& filter) const {
    children.clear();
    if (!bound_) return Fail(ERROR_INVALID_HANDLE);
    std::vector<RawEntry> entries;
    if (int code = Search(server_, dn_, ADS_SCOPE_ONELEVEL, filter.isEmpty() ? kAllObjects : filter,
                          {QStringLiteral("*")}, 1000, false, false, entries))
        return code;
    children.reserve(entries.size());
    for (RawEntry& e : entries) {
        // May send further searches. The entries are copies by now, so it does not matter if the
        // connection is replaced meanwhile.
        CompleteRanges(server_, e.dn, e.values);
        const QString path = MakeAdsPath(server_, e.dn);
        children.push_back(DirectoryAccess::MakeObject(server_, path, std::move(e)));
    }
    return Succeed();
}

// Asked from the server on each call, since the search needs the control that leaves the SACL out.
// Nothing is kept in the object.
int DirectoryObject::GetSecurityDescriptor(SecurityDescriptor& sd) const {
    sd = SecurityDescriptor();
    if (!bound_) return Fail(ERROR_INVALID_HANDLE);
    std::vector<RawEntry> entries;
    if (int code = Search(server_, dn_, ADS_SCOPE_BASE, kAllObjects, {QStringLiteral("nTSecurityDescriptor")}, 0, true,
                          false, entries))
        return code;
    if (entries.empty()) return Fail(ERROR_DS_NO_SUCH_OBJECT);
    const QList<QByteArray> v = entries.front().values.value(QStringLiteral("ntsecuritydescriptor"));
    if (v.isEmpty()) return Fail(ERROR_DS_NO_ATTRIBUTE_OR_VALUE);
    if (!ParseSecurityDescriptor(v.front(), sd))
        return Fail(ERROR_DS_DECODING_ERROR,
                    QStringLiteral("The security descriptor of %1 cannot be read.").arg(path_));
    return Succeed();
}

// Gives the paths of the groups that list the object directly. Active Directory leaves the primary
// group out of memberOf; TokenGroups includes it, together with the nested ones.
int DirectoryObject::Groups(QStringList& groupPaths) const {
    groupPaths.clear();
    if (!bound_) return Fail(ERROR_INVALID_HANDLE);
    QList<QByteArray> v = values_.value(QStringLiteral("memberof"));
    if (v.isEmpty()) {
        // memberOf may be left out of "*" by some servers: ask for it.
        std::vector<RawEntry> entries;
        if (int code = Search(server_, dn_, ADS_SCOPE_BASE, kAllObjects, {QStringLiteral("memberOf")}, 0, false, false,
                              entries))
            return code;
        if (!entries.empty()) {
            CompleteRanges(server_, dn_, entries.front().values);
            v = entries.front().values.value(QStringLiteral("memberof"));
        }
    }
    for (const QByteArray& dn : v) groupPaths << MakeAdsPath(server_, Text(dn));
    return Succeed();
}

int DirectoryObject::TokenGroups(QStringList& sids) const {
    sids.clear();
    if (!bound_) return Fail(ERROR_INVALID_HANDLE);
    std::vector<RawEntry> entries;
    // tokenGroups is computed by the server, which gives it only when it is named and only in a
    // search of the object itself.
    if (int code = Search(server_, dn_, ADS_SCOPE_BASE, kAllObjects, {QStringLiteral("tokenGroups")}, 0, false, false,
                          entries))
        return code;
    if (entries.empty()) return Fail(ERROR_DS_NO_SUCH_OBJECT);
    for (const QByteArray& sid : entries.front().values.value(QStringLiteral("tokengroups"))) {
        const QString text = SidText(sid);
        // A value that cannot be read as a SID is left out and the others still count.
        if (!text.isEmpty()) sids << text;
    }
    return Succeed();
}

// ---- Searches ----

QString DirectoryRecordset::Value(const QString& field) const {
    const QList<QByteArray> v = BinaryValues(field);
    // The path is a column made here, not an attribute; it is returned as it stands, without the
    // way through UTF-8.
    if (!Eof() && field.compare(QLatin1String("ADsPath"), Qt::CaseInsensitive) == 0) return rows_[pos_].adsPath;
    return v.isEmpty() ? QString() : Text(v.front());
}

QStringList DirectoryRecordset::Values(const QString& field) const {
    if (!Eof() && field.compare(QLatin1String("ADsPath"), Qt::CaseInsensitive) == 0) return {rows_[pos_].adsPath};
    return Texts(BinaryValues(field));
}

QList<QByteArray> DirectoryRecordset::BinaryValues(const QString& field) const {
    // Past the last row each field reads as empty, which also protects the row access below.
    if (Eof()) return {};
    if (field.compare(QLatin1String("ADsPath"), Qt::CaseInsensitive) == 0) return {rows_[pos_].adsPath.toUtf8()};
    return rows_[pos_].values.value(field.toLower());
}

QString DirectoryRecordset::DistinguishedName() const { return Eof() ? QString() : rows_[pos_].dn; }

int ExecuteDirectoryQuery(const DirectoryQuery& q, DirectoryRecordset& rs) {
    // Emptied before anything can fail, so a failed query does not leave the rows of an earlier
    // one to be read.
    DirectoryAccess::Rows(rs).clear();
    DirectoryAccess::Rewind(rs);
    const AdsPath p = ParseAdsPath(q.base);
    if (!p.valid)
        return Fail(ERROR_DS_INVALID_DN_SYNTAX,
                    QStringLiteral("\"%1\" is not a directory path (LDAP://[server/]name).").arg(q.base));
    QString dn;
    if (int code = ResolveDn(p, dn)) return code;
    // ADsPath is made from the DN, never read.
    QStringList attributes;
    for (const QString& a : q.attributes)
        if (a.compare(QLatin1String("ADsPath"), Qt::CaseInsensitive) != 0) attributes << a;
    // "1.1" is LDAP's way to ask for no attributes. When only ADsPath was wanted, the empty list
    // would mean the opposite: all of them.
    if (attributes.isEmpty() && !q.attributes.isEmpty()) attributes << QStringLiteral("1.1");
    std::vector<RawEntry> entries;
    // Without paging a size limit is tolerated, and the rows up to it count as the result. With
    // paging the same code is an error.
    if (int code = Search(p.server, p.rootDse ? QString() : dn, q.scope, q.filter, attributes, q.pageSize, false,
                          q.pageSize <= 0, entries))
        return code;
    auto& rows = DirectoryAccess::Rows(rs);
    rows.reserve(entries.size());
    for (RawEntry& e : entries) {
        // Completed with the entry's own DN, before the values are moved into the row.
        CompleteRanges(p.server, e.dn, e.values);
        rows.push_back({e.dn, MakeAdsPath(p.server, e.dn), std::move(e.values)});
    }
    return Succeed();
}

namespace {

// The SQL dialect's tokens: words, quoted texts, numbers and operators.
struct SqlToken {
    // An End token closes each list. The parser steps only over tokens it has recognised, so it
    // never passes that one and needs no length checks.
    enum Kind { Word, Quoted, Op, End } kind = End;
    QString text;
};

bool TokenizeSql(const QString& s, std::vector<SqlToken>& out) {
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString text;
            ++i;
            for (;;) {
                if (i >= s.size()) return false;
                if (s[i] == QLatin1Char('\'')) {
                    // Two quotes within a quoted text mean one: 'a''b' gives a'b. A text without
                    // its closing quote is the one thing that makes the tokenizer fail.
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            out.push_back({SqlToken::Quoted, text});
        } else if (QStringLiteral("=<>!(),*").contains(c)) {
            QString op(c);
            // Two characters are tried before one, so "<=" is not split into "<" and "=".
            if (i + 1 < s.size() && (s.mid(i, 2) == QLatin1String("<>") || s.mid(i, 2) == QLatin1String("<=") ||
                                     s.mid(i, 2) == QLatin1String(">=") || s.mid(i, 2) == QLatin1String("!=")))
                op = s.mid(i, 2);
            i += op.size();
            out.push_back({SqlToken::Op, op});
        } else {
            // A star does not end a word, so an unquoted a* stays one token. A star at the start
            // of a token has become an operator above.
            QString word;
            while (i < s.size() && !s[i].isSpace() && !QStringLiteral("=<>!(),'").contains(s[i])) word += s[i++];
            out.push_back({SqlToken::Word, word});
        }
    }
    out.push_back({SqlToken::End, QString()});
    return true;
}

// Turns a WHERE condition into an LDAP filter by recursive descent: Or calls And, And calls Not,
// and Not calls Compare or, for a bracket, Or again. Each level leaves i_ behind the tokens it
// used. So a=1 OR b=2 AND c=3 becomes (|(a=1)(&(b=2)(c=3))).
class SqlWhere {
public:
    explicit SqlWhere(const std::vector<SqlToken>& t, size_t at) : t_(t), i_(at) {}
    bool Parse(QString& filter) { return Or(filter); }
    // Where the condition ended, so that ParseSql can check what follows it.
    size_t Position() const { return i_; }

private:
    const std::vector<SqlToken>& t_;
    size_t i_;
    bool IsWord(const char* w) const {
        return t_[i_].kind == SqlToken::Word && t_[i_].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool IsOp(const char* o) const { return t_[i_].kind == SqlToken::Op && t_[i_].text == QLatin1String(o); }
    bool Or(QString& f) {
        QStringList parts;
        do {
            QString part;
            if (!And(part)) return false;
            parts << part;
        } while (IsWord("OR") && ++i_);
        // A single part is passed up as it is, without a pointless (|...) around it.
        f = parts.size() == 1 ? parts.front() : QStringLiteral("(|") + parts.join(QString()) + QLatin1Char(')');
        return true;
    }
    bool And(QString& f) {
        QStringList parts;
        do {
            QString part;
            if (!Not(part)) return false;
            parts << part;
        } while (IsWord("AND") && ++i_);
        f = parts.size() == 1 ? parts.front() : QStringLiteral("(&") + parts.join(QString()) + QLatin1Char(')');
        return true;
    }
    bool Not(QString& f) {
        if (IsWord("NOT")) {
            ++i_;
            QString inner;
            // Calls itself, so NOT may be repeated, and it binds tighter than AND: NOT a=1 AND b=2
            // becomes (&(!(a=1))(b=2)).
            if (!Not(inner)) return false;
            f = QStringLiteral("(!") + inner + QLatin1Char(')');
            return true;
        }
        if (IsOp("(")) {
            ++i_;
            // The inner condition needs no brackets of its own in the filter, as each piece
            // already carries them.
            if (!Or(f) || !IsOp(")")) return false;
            ++i_;
            return true;
        }
        return Compare(f);
    }
    bool Compare(QString& f) {
        // The attribute has to come first; a comparison with the value on the left is refused
        // unless that value happens to read as a word.
        if (t_[i_].kind != SqlToken::Word) return false;
        const QString attribute = t_[i_++].text;
        if (t_[i_].kind != SqlToken::Op) return false;
        const QString op = t_[i_++].text;
        if (t_[i_].kind != SqlToken::Quoted && t_[i_].kind != SqlToken::Word) return false;
        // '*' stays a wildcard; everything else of the value is escaped.
        const QStringList pieces = t_[i_++].text.split(QLatin1Char('*'));
        QStringList escaped;
        for (const QString& piece : pieces) escaped << EscapeLdapFilterValue(piece);
        const QString value = escaped.join(QLatin1Char('*'));
        // All three texts go into one arg call, which replaces in a single pass; with separate
        // calls a "%2" inside a value would be filled in as well.
        auto item = [&](const char* o) { return QStringLiteral("(%1%2%3)").arg(attribute, QLatin1String(o), value); };
        // LDAP filters have no strict comparison, so it is written as the negated opposite: a>5
        // becomes (!(a<=5)).
        if (op == QLatin1String("="))
            f = item("=");
        else if (op == QLatin1String("<>") || op == QLatin1String("!="))
            f = QStringLiteral("(!") + item("=") + QLatin1Char(')');
        else if (op == QLatin1String(">="))
            f = item(">=");
        else if (op == QLatin1String("<="))
            f = item("<=");
        else if (op == QLatin1String(">"))
            f = QStringLiteral("(!") + item("<=") + QLatin1Char(')');
        else if (op == QLatin1String("<"))
            f = QStringLiteral("(!") + item(">=") + QLatin1Char(')');
        else
            return false;
        return true;
    }
};

// Returns 1 for anything it does not understand and sets no error text; ParseAdoCommandText makes
// the message.
int ParseSql(const QString& text, int searchScope, DirectoryQuery& q) {
    std::vector<SqlToken> t;
    if (!TokenizeSql(text, t)) return 1;
    size_t i = 0;
    if (!(t[i].kind == SqlToken::Word && t[i].text.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0))
        return 1;
    ++i;
    QStringList attributes;
    // Commas are stepped over and a star adds nothing, so SELECT * leaves the list empty, which
    // stands for all attributes.
    while (t[i].kind != SqlToken::End &&
           !(t[i].kind == SqlToken::Word && t[i].text.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0)) {
        if (t[i].kind == SqlToken::Word)
            attributes << t[i].text;
        else if (!(t[i].kind == SqlToken::Op && (t[i].text == QLatin1String(",") || t[i].text == QLatin1String("*"))))
            return 1;
        ++i;
    }
    // The index moves onto the token after FROM within the test itself; a base without quotes is
    // refused.
    if (t[i].kind == SqlToken::End || t[++i].kind != SqlToken::Quoted) return 1;
    q.base = t[i++].text.trimmed();
    q.attributes = attributes;
    q.scope = searchScope;
    // The filter when there is no WHERE; a condition replaces it.
    q.filter = QStringLiteral("(objectClass=*)");
    if (t[i].kind == SqlToken::Word && t[i].text.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0) {
        SqlWhere where(t, i + 1);
        if (!where.Parse(q.filter)) return 1;
        i = where.Position();
    }
    // ORDER BY needs a server-side sort; rows come in the server's order.
    if (t[i].kind == SqlToken::Word && t[i].text.compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0) return 0;
    // Anything left over after the condition makes the whole text invalid instead of being
    // dropped.
    return t[i].kind == SqlToken::End ? 0 : 1;
}

}  // namespace

int ParseAdoCommandText(const QString& text, int searchScope, DirectoryQuery& q) {
    q = DirectoryQuery();
    const QString s = text.trimmed();
    auto bad = [&] {
        return Fail(ERROR_DS_FILTER_UNKNOWN, FormatMessageText(ERROR_DS_FILTER_UNKNOWN).trimmed() +
                                                 QStringLiteral(" (") + text + QLatin1Char(')'));
    };
    if (s.startsWith(QLatin1Char('<'))) {
        // The base may hold an escaped '>' ("OU=a\>b"), and a filter value
        // a ';' ("(anr=a;b)"): neither ends its part.
        int close = -1;
        for (int i = 1; i < s.size(); ++i) {
            if (s[i] == QLatin1Char('\\'))
                ++i;
            else if (s[i] == QLatin1Char('>')) {
                close = i;
                break;
            }
        }
        if (close < 0) return bad();
        q.base = s.mid(1, close - 1).trimmed();
        QString tail = s.mid(close + 1).trimmed();
        if (tail.startsWith(QLatin1Char(';'))) tail.remove(0, 1);
        tail = tail.trimmed();
        QString filter;
        if (tail.startsWith(QLatin1Char('('))) {
            int depth = 0, end = -1;
            // Counts brackets to find where the filter ends. In "(&(a=1)(b=2))" the depth goes 1,
            // 2, 1, 2, 1, 0, and the last bracket is the end. An escaped character is skipped and
            // not counted.
            for (int i = 0; i < tail.size() && end < 0; ++i) {
                if (tail[i] == QLatin1Char('\\'))
                    ++i;
                else if (tail[i] == QLatin1Char('('))
                    ++depth;
                else if (tail[i] == QLatin1Char(')') && --depth == 0)
                    end = i;
            }
            if (end < 0) return bad();
            filter = tail.left(end + 1);
            tail = tail.mid(end + 1).trimmed();
            // Directly after the filter only the separator may follow.
            if (!tail.startsWith(QLatin1Char(';'))) return bad();
        } else {
            const int semicolon = tail.indexOf(QLatin1Char(';'));
            if (semicolon < 0) return bad();
            // A filter written without brackets gets them: "cn=a" becomes "(cn=a)".
            filter = QLatin1Char('(') + tail.left(semicolon).trimmed() + QLatin1Char(')');
            tail = tail.mid(semicolon);
        }
        QStringList rest = tail.mid(1).split(QLatin1Char(';'));
        // With the filter put back in front, rest[0] is the filter, rest[1] the attribute list and
        // rest[2] the scope, if given. An empty attribute list asks for all of them.
        rest.prepend(filter);
        if (rest.size() < 2 || rest.size() > 3) return bad();
        q.filter = filter;
        for (const QString& a : rest[1].split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!a.trimmed().isEmpty()) q.attributes << a.trimmed();
        // In this form the scope comes from the text or is the subtree; the searchScope argument
        // counts for the SELECT form only.
        q.scope = ADS_SCOPE_SUBTREE;
        if (rest.size() == 3) {
            const QString scope = rest[2].trimmed().toLower();
            if (scope == QLatin1String("base"))
                q.scope = ADS_SCOPE_BASE;
            else if (scope == QLatin1String("onelevel"))
                q.scope = ADS_SCOPE_ONELEVEL;
            else if (scope == QLatin1String("subtree") || scope.isEmpty())
                q.scope = ADS_SCOPE_SUBTREE;
            else
                return bad();
        }
        return Succeed();
    }
    if (ParseSql(s, searchScope, q) != 0) return bad();
    return Succeed();
}

int ExecuteAdoCommand(const QString& text, DirectoryRecordset& rs, int pageSize, int searchScope) {
    DirectoryQuery q;
    if (int code = ParseAdoCommandText(text, searchScope, q)) {
        // The query itself is not reached on a syntax error, so the old rows are cleared here.
        DirectoryAccess::Rows(rs).clear();
        DirectoryAccess::Rewind(rs);
        return code;
    }
    q.pageSize = pageSize;
    return ExecuteDirectoryQuery(q, rs);
}

// ---- Accounts ----

namespace {
// The NetBIOS name of the server's domain, from its crossRef object.
QString NetbiosDomainName(Connection& c) {
    // Works on the connection it is given, as it runs inside an operation of WithConnection. The
    // name is kept with the connection; an empty result means it could not be found and is tried
    // again next time.
    if (!c.netbiosDomain.isEmpty() || ReadRootDse(c) != LDAP_SUCCESS) return c.netbiosDomain;
    const QString nc = Text(c.rootDse.value(QStringLiteral("defaultnamingcontext")).value(0));
    const QString config = Text(c.rootDse.value(QStringLiteral("configurationnamingcontext")).value(0));
    std::vector<RawEntry> entries;
    QString diag;
    // Each domain has a crossRef object below the Partitions container of the configuration, and
    // its nCName is the domain's DN.
    if (SearchOn(c, QStringLiteral("CN=Partitions,") + config, ADS_SCOPE_ONELEVEL,
                 QStringLiteral("(&(objectClass=crossRef)(nCName=%1))").arg(EscapeLdapFilterValue(nc)),
                 {QStringLiteral("nETBIOSName")}, 0, false, false, entries, diag) == LDAP_SUCCESS &&
        !entries.empty())
        c.netbiosDomain = Text(entries.front().values.value(QStringLiteral("netbiosname")).value(0));
    return c.netbiosDomain;
}
}  // namespace

int LookupAccountSidInDirectory(const QString& systemName, const QByteArray& sid, AccountName* account) {
    QString text;
    // Checked before any connection is made, so an invalid SID costs no wait.
    if (!IsValidSid(sid) || !ConvertSidToStringSid(sid, &text)) return Fail(ERROR_INVALID_SID);
    // A system name may come as "\\DC1"; the directory functions want "DC1".
    QString server = systemName;
    while (server.startsWith(QLatin1Char('\\'))) server.remove(0, 1);
    // Cut to the SID's real length, since extra bytes behind it would become part of the filter
    // and match nothing.
    const QByteArray exact = sid.left(GetLengthSid(sid));
    std::vector<RawEntry> entries;
    QString domain;
    const int code = WithConnection(server, [&](Connection& c) {
        int rc = ReadRootDse(c);
        if (rc != LDAP_SUCCESS) return rc;
        const QString nc = Text(c.rootDse.value(QStringLiteral("defaultnamingcontext")).value(0));
        QString diag;
        rc = SearchOn(c, nc, ADS_SCOPE_SUBTREE, QStringLiteral("(objectSid=%1)").arg(EscapeLdapFilterBinary(exact)),
                      {QStringLiteral("sAMAccountName"), QStringLiteral("objectClass"), QStringLiteral("groupType"),
                       QStringLiteral("name")},
                      0, false, false, entries, diag);
        // An unknown domain name does not fail the lookup; the account then simply has an empty
        // domain.
        if (rc == LDAP_SUCCESS) domain = NetbiosDomainName(c);
        return rc;
    });
    // Callers expect the codes of an account lookup, where a server out of reach is an unavailable
    // RPC server.
    if (code == ERROR_DS_SERVER_DOWN || code == ERROR_NO_SUCH_DOMAIN) return Fail(ERROR_RPC_S_SERVER_UNAVAILABLE);
    if (code) return code;
    // The server answered but knows no such SID, which is reported differently from a failed
    // search. In all failures the account is left untouched.
    if (entries.empty()) return Fail(ERROR_NONE_MAPPED);
    const Values& v = entries.front().values;
    const QStringList classes = Texts(v.value(QStringLiteral("objectclass")));
    auto is = [&](const char* c) { return classes.contains(QLatin1String(c), Qt::CaseInsensitive); };
    account->Name = Text(v.value(QStringLiteral("samaccountname")).value(0));
    // SIDs below S-1-5-32 are the built-in groups, which belong to BUILTIN and not to the domain
    // that stores them.
    account->Domain = text.startsWith(QLatin1String("S-1-5-32-")) ? QStringLiteral("BUILTIN") : domain;
    // Has to come before "user": a computer object lists both classes and would otherwise be taken
    // for a user.
    if (is("computer")) {
        account->Use = SidTypeComputer;
    } else if (is("user")) {
        account->Use = SidTypeUser;
    } else if (is("group")) {
        // Domain-local groups (and the built-in ones) are aliases.
        const qint64 groupType = Text(v.value(QStringLiteral("grouptype")).value(0)).toLongLong();
        // Bit 4 marks a domain-local group. The value is signed text: -2147483644 has the bit and
        // gives an alias, -2147483646 does not and gives a group.
        account->Use = (groupType & 4) ? SidTypeAlias : SidTypeGroup;
    } else if (is("domainDNS")) {
        account->Use = SidTypeDomain;
        // For the SID of the domain itself the NetBIOS name serves as the account name as well.
        account->Name = domain;
    } else {
        account->Use = SidTypeUnknown;
    }
    // Objects without a sAMAccountName are shown under their plain name.
    if (account->Name.isEmpty()) account->Name = Text(v.value(QStringLiteral("name")).value(0));
    return Succeed();
}
