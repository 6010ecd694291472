/*
 * Builds the text a scanner gives back for one requested machine, in one of two ways. The full
 * scan reads the machine's remote registry through a single reader that remembers a refusal; the
 * refusal is tested after the last read and then replaces every line gathered. The version check
 * asks the controller's directory first and walks its SYSVOL share second, merging both into one
 * map keyed by GUID. Tab and CR give the answers their structure, so free text from hives and GPOs
 * has them replaced before it is joined in.
 */
#include "scanning/ScannerAnswers.h"

#include "acquisition/GpoModel.h"
#include "platform/Dates.h"
#include "platform/Directory.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/MachineName.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"
#include "scanning/Module1.h"

#include <QFile>

#include <algorithm>
#include <map>
#include <optional>

namespace {
const QString kHistory = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\History");
const QString kCurrentVersion = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
const QString kSystemPolicies = QStringLiteral("SOFTWARE\\Policies\\Microsoft\\Windows\\System");
const QString kVolatile = QStringLiteral("Volatile Environment");
const QString kLocalPolicyScannerAnswers = QStringLiteral("Local Group Policy");
const QString kLdapPrefix = QStringLiteral("LDAP://");
// A GPT.INI is a few lines; a larger one is read only this far.
constexpr qint64 kGptIniLimit = 1 << 20;

// A value from a hive goes into one field of one result line.
QString Field(const QString& text) {
    // Tab parts the fields and CR the lines of an answer, so one of them inside a GPO name would
    // shift every later field. Each becomes one space, which keeps the length: "A", tab, "B" turns
    // into "A B".
    QString out = text;
    for (QChar& c : out)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return out;
}

// Reads keys of one machine; a key or a hive that refuses the user, or a hive
// that cannot be read, marks the whole answer refused.
class MachineReader {
public:
    // Once set it stays set, so a later successful read does not hide an earlier refusal.
    bool refused = false;

    // The reader does not own the root yet: after a success the caller must hand it to KeepRoot,
    // or it is not closed. The code is returned because the caller tells an unreachable machine
    // from a refusing one.
    LONG Connect(const QString& machine, HKEY hive, HKEY& root) {
        const LONG rc = RegConnectRegistry(machine, hive, &root);
        Note(rc);
        return rc;
    }
    // Gives 0 for a missing key and for a refused one alike; only the refused flag tells them
    // apart. A handle that is returned belongs to the reader and must not be closed by the caller.
    HKEY Open(HKEY parent, const QString& path) {
        HKEY h = 0;
        const LONG rc = RegOpenKeyEx(parent, path, KEY_READ, &h);
        Note(rc);
        if (rc != ERROR_SUCCESS) return 0;
        opened_.push_back(h);
        return h;
    }
    // Numeric values come back as decimal text, so a caller can read a value without knowing how
    // it was stored. Other types, and a numeric value with too few bytes, count as absent.
    std::optional<QString> Text(HKEY key, const QString& name) {
        std::uint32_t type = 0;
        QByteArray data;
        if (!Query(key, name, type, data)) return std::nullopt;
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) return RegStringFromData(data);
        if (const auto n = NumberOf(type, data)) return QString::number(*n);
        return std::nullopt;
    }
    std::optional<quint64> Number(HKEY key, const QString& name) {
        std::uint32_t type = 0;
        QByteArray data;
        if (!Query(key, name, type, data)) return std::nullopt;
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            bool ok = false;
            // Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, while a
            // leading zero means octal, so "010" gives 8. Text that is not wholly a number counts
            // as absent, not as 0.
            const quint64 n = RegStringFromData(data).trimmed().toULongLong(&ok, 0);
            return ok ? std::optional<quint64>(n) : std::nullopt;
        }
        return NumberOf(type, data);
    }
    QStringList Subkeys(HKEY key) {
        QStringList names;
        QString name;
        LONG rc = ERROR_SUCCESS;
        for (std::uint32_t i = 0; (rc = RegEnumKeyEx(key, i, &name)) == ERROR_SUCCESS; ++i) names.append(name);
        // Running out of subkeys is the normal end. With another error the names read so far are
        // still returned, and a refusal is remembered so that the shortened list does not pass for
        // a full one.
        if (rc != ERROR_NO_MORE_ITEMS) Note(rc);
        return names;
    }
    // Keys opened below a root are closed before the roots themselves. The destructor closes raw
    // handles, so pass the reader by reference; a copy would close the same handles again.
    ~MachineReader() {
        for (HKEY h : opened_) RegCloseKey(h);
        for (HKEY h : roots_) RegCloseKey(h);
    }
    void KeepRoot(HKEY root) { roots_.push_back(root); }

private:
    void Note(LONG rc) {
        // Other errors, such as a key that does not exist, are ordinary: many machines lack a
        // policy key or a history, and that must not turn the answer into a refusal.
        if (rc == ERROR_ACCESS_DENIED || rc == ERROR_CANTREAD) refused = true;
    }
    bool Query(HKEY key, const QString& name, std::uint32_t& type, QByteArray& data) {
        // A null key reads as an absent value without marking a refusal. That is why callers can
        // pass the result of Open straight on to Text or Number.
        if (!key) return false;
        const LONG rc = RegQueryValueEx(key, name, &type, &data);
        Note(rc);
        return rc == ERROR_SUCCESS;
    }
    static std::optional<quint64> NumberOf(std::uint32_t type, const QByteArray& data) {
        if (type == REG_DWORD && data.size() >= 4) {
            quint32 v = 0;
            // The bytes are stored lowest first, so the loop starts at the highest. Bytes 05 00 03
            // 00 build up as 0, 3, 0x300, 0x30005, which is 196613.
            for (int i = 3; i >= 0; --i) v = (v << 8) | uchar(data[i]);
            return v;
        }
        if (type == REG_QWORD && data.size() >= 8) {
            quint64 v = 0;
            for (int i = 7; i >= 0; --i) v = (v << 8) | uchar(data[i]);
            return v;
        }
        return std::nullopt;
    }
    std::vector<HKEY> opened_, roots_;
};

// The GPO lines of one side from a History key: per extension (in stored
// order), its entries 0, 1, 2... in the order they were applied.
void AppendHistory(MachineReader& reg, HKEY history, int side, QStringList& lines) {
    if (!history) return;
    for (const QString& extension : reg.Subkeys(history)) {
        if (!IsGuidForm(extension)) continue;
        const HKEY ext = reg.Open(history, extension);
        if (!ext) continue;
        std::vector<std::pair<quint64, QString>> entries;
        for (const QString& n : reg.Subkeys(ext)) {
            bool ok = false;
            // Entries whose name is not a number are dropped, as they have no place in the order.
            const quint64 number = n.toULongLong(&ok);
            if (ok) entries.emplace_back(number, n);
        }
        // Sorted by value because as text "10" would come before "2". Names of equal value, such
        // as "1" and "01", keep the order in which they were enumerated.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [number, name] : entries) {
            const HKEY entry = reg.Open(ext, name);
            if (!entry) continue;
            const QString display = reg.Text(entry, QStringLiteral("DisplayName")).value_or(QString());
            const QString gpo = reg.Text(entry, QStringLiteral("GPOName")).value_or(QString());
            // An entry needs a GUID as its GPOName; the local policy is let through by its display
            // name instead.
            if (!IsGuidForm(gpo) && display.compare(kLocalPolicyScannerAnswers, Qt::CaseInsensitive) != 0) continue;
            QString link = reg.Text(entry, QStringLiteral("Link")).value_or(QString());
            if (link.startsWith(kLdapPrefix, Qt::CaseInsensitive)) link = link.mid(kLdapPrefix.size());
            // The whole version: user part high, machine part low 16 bits.
            const quint32 version = quint32(reg.Number(entry, QStringLiteral("Version")).value_or(0));
            // Each side reports only its own half: for 196613 (0x00030005) side 0 gives 5 and side
            // 1 gives 3. A missing Version counts as 0.
            const quint32 sideVersion = side == 0 ? (version & 0xFFFFu) : (version >> 16);
            const QString path = reg.Text(entry, QStringLiteral("FileSysPath")).value_or(QString());
            // The field order is the format of the line. The entry number is raised by one, so the
            // key named "0" is reported as 1.
            lines.append(QStringList{Field(extension), Field(display), Field(gpo), Field(link), QString::number(side),
                                     QString::number(number + 1), QString::number(sideVersion), Field(path)}
                             .join(QLatin1Char('\t')));
        }
    }
}

// HKEY_USERS also holds service accounts, .DEFAULT and a separate "_Classes" hive for each user.
// Only the account hive itself can lead to a logged-on user here.
bool IsUserSid(const QString& name) {
    return name.startsWith(QLatin1String("S-1-5-21-"), Qt::CaseInsensitive) &&
           !name.endsWith(QLatin1String("_Classes"), Qt::CaseInsensitive);
}

QString VersionText(MachineReader& reg, HKEY current) {
    if (!current) return QString();
    QString version;
    // The major and minor numbers are preferred because Windows 10 and later keep CurrentVersion
    // at "6.3". Major 10, minor 0 and build 19045 give "10.0.19045", followed by a space and the
    // product name. With neither source the result is empty and the caller leaves out the VERSION
    // line.
    if (const auto major = reg.Number(current, QStringLiteral("CurrentMajorVersionNumber")))
        version = QString::number(*major) + QLatin1Char('.') +
                  QString::number(reg.Number(current, QStringLiteral("CurrentMinorVersionNumber")).value_or(0));
    else
        version = reg.Text(current, QStringLiteral("CurrentVersion")).value_or(QString()).trimmed();
    if (version.isEmpty()) return QString();
    const QString build = reg.Text(current, QStringLiteral("CurrentBuild")).value_or(QString()).trimmed();
    if (!build.isEmpty()) version += QLatin1Char('.') + build;
    const QString product = reg.Text(current, QStringLiteral("ProductName")).value_or(QString()).trimmed();
    if (!product.isEmpty()) version += QLatin1Char(' ') + product;
    return Field(version);
}

// ---- Version check ----

struct GpoVersions {
    QString description;
    // -1 means that the GPO was not found, or not readable, on that side; 0 means that it was
    // found without a version. The two must stay distinct in the answer.
    qint64 sysvolVersion = -1;
    qint64 adVersion = -1;
    double sysvolDate = 0;
    double adDate = 0;
};

// These codes lead to an empty answer; any other failure of the query is reported as NO ACCESS.
bool ControllerDidNotAnswer(int rc) {
    return rc == ERROR_DS_SERVER_DOWN || rc == ERROR_NO_SUCH_DOMAIN || rc == ERROR_TIMEOUT || rc == ERROR_BAD_NETPATH ||
           rc == ERROR_RPC_S_SERVER_UNAVAILABLE;
}

// [General] Version and displayName of a GPT.INI, keys without case.
void ReadGptIni(const QString& linuxPath, GpoVersions& gpo) {
    QFile f(linuxPath);
    // Leaving here keeps the version at -1 and the date at 0. Once the file is open the version
    // starts from 0, so a file without a Version line still counts as present.
    if (!f.open(QIODevice::ReadOnly)) return;
    const QString text = DecodeWindowsText(f.read(kGptIniLimit));
    f.close();
    FileStatus status;
    if (StatFile(linuxPath, status) == ERROR_SUCCESS) gpo.sysvolDate = LocalDateValue(status.Modified());
    gpo.sysvolVersion = 0;
    const GptIniGeneral general = ParseGptIniGeneral(text);
    if (general.HasVersion) gpo.sysvolVersion = qint64(LeadingNumber(general.Version));
    // The name from the directory wins; the file's name serves only a GPO for which the directory
    // gave none.
    if (gpo.description.isEmpty()) gpo.description = general.DisplayName;
}

// Fixed notation with six decimals and a point, whatever the locale. A date that was never found
// is written as 0.000000.
QString DateText(double date) { return QString::number(date, 'f', 6); }
}  // namespace

GptIniGeneral ParseGptIniGeneral(const QString& text) {
    GptIniGeneral values;
    bool general = false;
    bool named = false;
    for (const QString& raw : SplitTextLines(text)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The text up to the first "]" is compared, so "[ general ] x" opens the section too.
            // Any other header closes it, and lines before the first header are ignored.
            general = line.mid(1)
                          .section(QLatin1Char(']'), 0, 0)
                          .trimmed()
                          .compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!general) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0) {
            // The last Version line wins, and an empty one still sets HasVersion. For displayName
            // the first non-empty value wins: "displayName=" followed by "displayName=Test" gives
            // "Test".
            values.Version = value;
            values.HasVersion = true;
        } else if (key.compare(QLatin1String("displayName"), Qt::CaseInsensitive) == 0 && !named) {
            values.DisplayName = value;
            named = !value.isEmpty();
        }
    }
    return values;
}

QString GptIniText(const QString& linuxPath, bool* opened) {
    QFile f(linuxPath);
    // Cleared before the attempt, so the flag is defined on both returns and separates an
    // unreadable file from an empty one. The pointer may be null.
    if (opened) *opened = false;
    if (!f.open(QIODevice::ReadOnly)) return {};
    if (opened) *opened = true;
    return DecodeWindowsText(f.read(kGptIniLimit));
}

bool IsScanHostName(const QString& name) { return !name.isEmpty() && IsMachineName(name); }

QString FullScanAnswer(const QString& name) {
    if (!IsScanHostName(name)) return ScanOffline;
    MachineReader reg;
    HKEY hklm = 0, users = 0;
    const LONG rc = reg.Connect(name, HKEY_LOCAL_MACHINE, hklm);
    // Only this code means offline. Any other failure to connect is reported as NO ACCESS.
    if (rc == ERROR_BAD_NETPATH) return ScanOffline;
    if (rc != ERROR_SUCCESS) return ScanNoAccess;
    reg.KeepRoot(hklm);
    // Every Windows machine's registry holds its version key. A machine
    // without one (the world keeps only its shares, as for a controller
    // reached through SYSVOL alone) gives the scan nothing to read: it
    // could not be accessed, and is not a scanned machine with nothing.
    const HKEY current = reg.Open(hklm, kCurrentVersion);
    if (!current) return ScanNoAccess;
    if (reg.Connect(name, HKEY_USERS, users) != ERROR_SUCCESS) return ScanNoAccess;
    reg.KeepRoot(users);

    QStringList lines;
    QString userSid;
    for (const QString& sid : reg.Subkeys(users)) {
        if (!IsUserSid(sid)) continue;
        const HKEY volatileEnv = reg.Open(users, sid + QLatin1Char('\\') + kVolatile);
        const QString user = reg.Text(volatileEnv, QStringLiteral("USERNAME")).value_or(QString()).trimmed();
        const QString domain = reg.Text(volatileEnv, QStringLiteral("USERDOMAIN")).value_or(QString()).trimmed();
        // A hive without both names is passed over. The first one that has them is taken and the
        // loop ends, so with several users logged on only one is reported.
        if (user.isEmpty() || domain.isEmpty()) continue;
        userSid = sid;
        lines << QStringLiteral("USERNAME=") + Field(user) << QStringLiteral("USERDOMAIN=") + Field(domain);
        break;
    }
    const QString version = VersionText(reg, current);
    if (!version.isEmpty()) lines << QStringLiteral("VERSION=") + version;
    // UserPolicyMode 1 merge, 2 replace; the answer says 2 merge, 3 replace.
    const quint64 mode = reg.Number(reg.Open(hklm, kSystemPolicies), QStringLiteral("UserPolicyMode")).value_or(0);
    lines << QStringLiteral("LOOPBACK=") + QString::number(mode == 1 ? 2 : mode == 2 ? 3 : 0);
    AppendHistory(reg, reg.Open(hklm, kHistory), 0, lines);
    // The user side is read from the hive of the very user named above; with no such user the
    // answer holds machine lines only.
    if (!userSid.isEmpty()) AppendHistory(reg, reg.Open(users, userSid + QLatin1Char('\\') + kHistory), 1, lines);
    // Must stay after the last read. One refused key discards all lines, so a partial GPO list is
    // not handed on as a complete one.
    if (reg.refused) return ScanNoAccess;
    return lines.join(QLatin1Char('\r'));
}

QString VersionCheckAnswer(const QString& name) {
    if (!IsScanHostName(name)) return ScanOffline;
    QString host = name;
    while (host.endsWith(QLatin1Char('.'))) host.chop(1);
    // "DC1.corp.example" splits into controller "DC1" and domain "corp.example". A bare name takes
    // the domain of the scanner's own environment, and without a usable domain the answer is
    // empty.
    const QString controller = host.section(QLatin1Char('.'), 0, 0);
    QString domain = host.section(QLatin1Char('.'), 1);
    if (domain.isEmpty()) domain = Environ(QStringLiteral("USERDNSDOMAIN"));
    if (domain.isEmpty() || !IsMachineName(domain)) return QString();
    QStringList labels;
    // "corp.example" becomes "DC=corp,DC=example". Each label is escaped because it goes into a
    // distinguished name.
    for (const QString& label : domain.split(QLatin1Char('.'))) labels << QStringLiteral("DC=") + EscapeRdnValue(label);

    DirectoryQuery query;
    query.base = MakeAdsPath(host, QStringLiteral("CN=Policies,CN=System,") + labels.join(QLatin1Char(',')));
    query.filter = QStringLiteral("(objectClass=groupPolicyContainer)");
    query.attributes = {QStringLiteral("cn"), QStringLiteral("displayName"), QStringLiteral("versionNumber"),
                        QStringLiteral("whenChanged")};
    query.scope = ADS_SCOPE_ONELEVEL;
    query.pageSize = 500;
    DirectoryRecordset rs;
    const int rc = ExecuteDirectoryQuery(query, rs);
    if (ControllerDidNotAnswer(rc)) return QString();
    if (rc != ERROR_SUCCESS) return ScanNoAccess;

    // Both passes convert the GUID to upper case, so a directory record and a SYSVOL folder that
    // differ only in case share one entry. The map also puts the sections in GUID order.
    std::map<QString, GpoVersions> gpos;  // by the upper-case GUID
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        const QString guid = rs.Value(QStringLiteral("cn")).toUpper();
        if (!IsGuidForm(guid)) continue;
        GpoVersions& gpo = gpos[guid];
        gpo.description = rs.Value(QStringLiteral("displayName"));
        const QString number = rs.Value(QStringLiteral("versionNumber"));
        gpo.adVersion = number.isEmpty() ? 0 : qint64(LeadingNumber(number));
        double utc = 0;
        // Converted from UTC to local time so that it can be compared with the SYSVOL date, which
        // is local as well. If the text cannot be parsed the date stays 0.
        if (GeneralizedTimeToDate(rs.Value(QStringLiteral("whenChanged")), utc))
            gpo.adDate = LocalDateValue(DateValueToDateTime(utc));
    }

    PathLookupScope scope;
    // The share is reached by the short controller name, while the directory query used the full
    // host name: \\DC1\SYSVOL\corp.example\Policies.
    const QString policies =
        QStringLiteral("\\\\") + controller + QStringLiteral("\\SYSVOL\\") + domain + QStringLiteral("\\Policies");
    const QString policiesPath = ToLinuxPath(policies);
    for (const FolderEntry& e : ListFolder(policiesPath, QStringLiteral("*"))) {
        if (!IsGuidForm(e.name)) continue;
        // A folder unknown to the directory gets a new entry here whose ADVersion stays -1, so a
        // GPO left on one side only still appears in the answer.
        GpoVersions& gpo = gpos[e.name.toUpper()];
        ReadGptIni(ToLinuxPath(JoinWinPath(JoinWinPath(policies, e.name), QStringLiteral("GPT.INI"))), gpo);
    }

    QStringList lines;
    for (const auto& [guid, gpo] : gpos) {
        lines << QLatin1Char('[') + guid << QStringLiteral("DESCRIPTION=") + Field(gpo.description)
              << QStringLiteral("SysvolVersion=") + QString::number(gpo.sysvolVersion)
              << QStringLiteral("ADVersion=") + QString::number(gpo.adVersion)
              << QStringLiteral("SysvolDate=") + DateText(gpo.sysvolDate)
              << QStringLiteral("ADDate=") + DateText(gpo.adDate);
    }
    // Written even when no GPO was found, so a controller that answered with nothing gives "[" and
    // differs from the empty text of one that did not answer.
    lines << QStringLiteral("[");
    return lines.join(QLatin1Char('\r'));
}

QString ScanAnswer(const QString& mode, const QString& name) {
    // Only the mode is trimmed; the name is passed on exactly as it was requested.
    return mode.trimmed() == ScanModeFull ? FullScanAnswer(name) : VersionCheckAnswer(name);
}
