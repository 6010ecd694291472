#include "acquisition/PolicyInfo.h"

#include "acquisition/ADSI.h"
#include "acquisition/CurrentPolicy.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "acquisition/SecurityFilter.h"
#include "acquisition/Snapshot.h"
#include "foundation/EventLoop.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/sid.h"
#include "platform/Directory.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>

namespace {
const bool kRegisteredPolicyInfo = KeepStartValues(LoadErrorReported);

// A GUID in its braced form: "{", 36 characters without braces, "}".
bool IsBracedGuid(QStringView text) {
    if (text.size() != 38 || text.front() != QLatin1Char('{') || text.back() != QLatin1Char('}')) return false;
    return !text.mid(1, 36).contains(QLatin1Char('{')) && !text.mid(1, 36).contains(QLatin1Char('}'));
}

// For each extension row, whether the extension list names its GUID (in any
// case). A braced GUID can only stand in the list at one of its "{", so the
// list is walked once from brace to brace instead of searched once for every
// row of the table; another form of GUID is searched for as it stands.
std::vector<char> ExtensionsNamedIn(const QString& list) {
    std::vector<char> named(size_t(std::max<qint32>(LastExtIndex, 0)) + 1, 0);
    if (list.isEmpty()) return named;
    const size_t rows = std::min(named.size(), ExtDescriptor.size());
    std::vector<size_t> braced;
    for (size_t e = 1; e < rows; ++e) {
        const QString& guid = ExtDescriptor[e].GUID;
        if (guid.isEmpty()) continue;
        if (IsBracedGuid(guid))
            braced.push_back(e);
        else
            named[e] = list.contains(guid, Qt::CaseInsensitive);
    }
    if (braced.empty()) return named;
    for (qsizetype at = list.indexOf(QLatin1Char('{')); at >= 0; at = list.indexOf(QLatin1Char('{'), at + 1)) {
        const QStringView token = QStringView(list).mid(at, 38);
        if (!IsBracedGuid(token)) continue;
        for (size_t e : braced)
            if (!named[e] && token.compare(ExtDescriptor[e].GUID, Qt::CaseInsensitive) == 0) named[e] = 1;
    }
    return named;
}

// The extension table the kept answers below were given for, numbered anew
// whenever it is found changed: checked once per GPO for both its lists.
struct KeptTable {
    ExtensionTableMark mark;
    qint32 lastExt = -1;
    quint64 number = 0;
};
KeptTable& KeptExtensionTable() {
    static KeptTable table;
    return table;
}
void CheckKeptExtensionTable() {
    KeptTable& table = KeptExtensionTable();
    if (table.number != 0 && table.lastExt == LastExtIndex && table.mark.Current()) return;
    table.mark.Take();
    table.lastExt = LastExtIndex;
    ++table.number;
}

// ExtensionsNamedIn for the last few lists: a load gives most GPOs the same
// few lists. An answer is kept with the number of the table it came from;
// CheckKeptExtensionTable comes first.
const std::vector<char>& KeptExtensionsNamedIn(const QString& list) {
    struct Kept {
        QString list;
        quint64 table = 0;
        std::vector<char> named;
    };
    static std::vector<Kept> kept;
    const quint64 table = KeptExtensionTable().number;
    for (const Kept& k : kept)
        if (k.table == table && (k.list.isSharedWith(list) || k.list == list)) return k.named;
    if (kept.size() >= 8) kept.erase(kept.begin());
    kept.push_back({list, table, ExtensionsNamedIn(list)});
    return kept.back().named;
}

double DateOf(const DirectoryObject& o, const QString& attribute) {
    double date = 0;
    GeneralizedTimeToDate(o.GetText(attribute), date);
    return date;
}

// The WMI filter's display text: its relative name, then its description,
// then its name, each non-empty value replacing the one before. A filter
// that cannot be opened has no name; a controller that stopped answering is
// noted for the load.
QString WmiFilterName(const QString& id) {
    DirectoryObject filter;
    if (const int code =
            filter.Bind(QStringLiteral("LDAP://") + CurrentDomain.ServerPrefix + QStringLiteral("cn=") + id +
                        QStringLiteral(",CN=som,CN=wmipolicy,cn=system,") + CurrentDomain.DomainStructure)) {
        NoteDirectoryFailure(code);
        return {};
    }
    QString name = filter.Name();
    QStringList values;
    filter.Get(QStringLiteral("msWMI-Parm1"), values);
    for (const QString& v : values)
        if (!v.isEmpty()) name = v;
    filter.Get(QStringLiteral("msWMI-Name"), values);
    for (const QString& v : values)
        if (!v.isEmpty()) name = v;
    return name;
}

// The server a UNC path names ("\\\\host\\share..." gives "host"); empty
// for any other path.
QString UncHost(const QString& path) {
    if (!path.startsWith(QLatin1String("\\\\"))) return {};
    const qsizetype end = path.indexOf(QLatin1Char('\\'), 2);
    return path.mid(2, end < 0 ? -1 : end - 2);
}

// Whether a host serves the domain's SYSVOL: the domain's own names, the
// controller in use, or a controller the directory lists for it (asked
// only for a name that is none of the others, once per domain and load).
class DomainHosts {
public:
    bool Serves(const QString& host) {
        if (host.isEmpty()) return true;
        const QString upper = host.toUpper();
        const QString usedFqdn = CurrentDomain.ServerPrefix.left(CurrentDomain.ServerPrefix.indexOf(QLatin1Char('/')));
        for (const QString& name : {CurrentDomain.DNSName, CurrentDomain.Domain, CurrentDomain.UsedServer, usedFqdn})
            if (!name.isEmpty() && name.toUpper() == upper) return true;
        if (domain_ != CurrentDomain.DNSName.toUpper()) {
            domain_ = CurrentDomain.DNSName.toUpper();
            std::vector<QString> list;
            GetDomainControllers(CurrentDomain.DomainStructure, list);
            controllers_.clear();
            for (size_t i = 1; i < list.size(); ++i) controllers_ << list[i].toUpper();
        }
        const QString shortName = upper.section(QLatin1Char('.'), 0, 0);
        const QString suffix = QLatin1Char('.') + CurrentDomain.DNSName.toUpper();
        // A controller is listed by its short name; its full name is that
        // name in the domain.
        return controllers_.contains(upper) ||
               (upper.endsWith(suffix) && upper.size() == shortName.size() + suffix.size() &&
                controllers_.contains(shortName));
    }

private:
    QString domain_;
    QStringList controllers_;
};

}  // namespace

QString WmiFilterId(const QString& wqlFilter) {
    if (wqlFilter.isEmpty()) return {};
    QString id = wqlFilter;
    const int first = id.indexOf(QLatin1Char(';'));
    if (first >= 0) {
        id = id.mid(first + 1);
        const int next = id.indexOf(QLatin1Char(';'));
        if (next >= 0) id = id.left(next);
    }
    // The id becomes part of a DN: nothing but a GUID may get there.
    return IsGuidForm(id) ? id : QString();
}

void LoadPolicyInfo(short k, const QString& folder) {
    LoadWindow().ShowStatus(QStringLiteral("Loading Policy Info.."));
    if (!folder.isEmpty()) {
        LoadPolicyInfoFromFolder(k, folder);
        return;
    }
    ForgetTrusteeNames();
    DomainHosts hosts;
    QElapsedTimer sinceTest;
    bool tested = false;
    auto finish = [&] {
        SidLookupServer.clear();
        NumGPO[size_t(k)] = qint32(GPOs.size()) - 1 - FirstGPO[size_t(k)];
    };
    for (size_t d = 1; d < DomainInfo.size(); ++d) {
        // A domain without a usable controller was reported when it was
        // validated; reading it would only fail and stop the other domains.
        if (!DomainInfo[d].Valid) continue;
        CurrentDomain = DomainInfo[d];
        SidLookupServer = CurrentDomain.UsedServer;
        DirectoryObject policies;
        std::vector<DirectoryObject> children;
        int code = policies.Bind(QStringLiteral("LDAP://") + CurrentDomain.ServerPrefix +
                                 QStringLiteral("cn=policies,cn=system,") + CurrentDomain.DomainStructure);
        if (code == 0) code = policies.Children(children);
        if (code != 0 && NoteDirectoryFailure(code)) {
            finish();
            return;
        }
        if (code != 0) {
            MsgBox(QStringLiteral("Unable to load Domain Information") + Cr + DirectoryErrorDescription(), vbOKOnly);
            LoadErrorReported = true;
            finish();
            return;
        }
        for (const DirectoryObject& child : children) {
            if (!tested || sinceTest.elapsed() > 1000) {
                LetEventsRun();
                LetEventsRun();
                if (CancelFlag) {
                    finish();
                    return;
                }
                sinceTest.start();
                tested = true;
            }
            const qint32 g = AddGpoEntry();
            GPOEntry& gpo = GPOs[size_t(g)];
            gpo.RootDirectory = CurrentDomain.RootDirectory;
            const QString fileSysPath = child.GetText(QStringLiteral("gpcfilesyspath"));
            const QString pathGuid = fileSysPath.mid(fileSysPath.lastIndexOf(QLatin1Char('\\')) + 1);
            // The object's own name is the GPO's GUID; the file system path
            // is only the usual place to read it, and an odd one (ending in
            // "\..", say) must not leave the GPO without its GUID.
            const QStringList rdns = SplitDn(ParseAdsPath(child.ADsPath()).dn);
            const QString nameGuid = rdns.isEmpty() ? QString() : RdnValue(rdns.front());
            const bool pathOk = IsGuidForm(pathGuid);
            // A path that names another GPO's folder would give this GPO that
            // GPO's identity and settings: the object's name decides.
            const bool otherGpo =
                pathOk && IsGuidForm(nameGuid) && pathGuid.compare(nameGuid, Qt::CaseInsensitive) != 0;
            const QString guid = (pathOk && !otherGpo) || !IsGuidForm(nameGuid) ? pathGuid : nameGuid;
            gpo.Domain = CurrentDomain.Domain;
            gpo.Selected = true;
            gpo.name = child.GetText(QStringLiteral("DisplayName"));
            gpo.WhenChanged = DateOf(child, QStringLiteral("WhenChanged"));
            gpo.WhenCreated = DateOf(child, QStringLiteral("WhenCreated"));
            gpo.VersionNumber = child.GetText(QStringLiteral("VersionNumber")).toInt();
            gpo.Flags = short(child.GetText(QStringLiteral("flags")).toInt());
            gpo.ADsPath = child.ADsPath();
            // The GUID names the GPO's folder, its cache file and what an
            // archive deletes: only the GUID form may get there.
            const bool guidOk = IsGuidForm(guid);
            if (guidOk) gpo.GUID = guid;
            if (guidOk && !pathOk)
                LoadWindow().AddLoadError(QStringLiteral("The file system path \"") + fileSysPath +
                                              QStringLiteral("\" does not end in a GPO GUID; the GUID ") + guid +
                                              QStringLiteral(" of the object's name is used"),
                                          gpo.name, CurrentDomain.Domain);
            if (otherGpo)
                LoadWindow().AddLoadError(QStringLiteral("The file system path \"") + fileSysPath +
                                              QStringLiteral("\" names the folder of another GPO, ") + pathGuid +
                                              QStringLiteral("; the GUID ") + guid +
                                              QStringLiteral(" of the object's name is used and its own folder read"),
                                          gpo.name, CurrentDomain.Domain);
            // The files are read from the domain's own SYSVOL whatever the
            // path names; a path on another server is worth a word.
            if (const QString host = UncHost(fileSysPath); !hosts.Serves(host))
                LoadWindow().AddLoadError(QStringLiteral("The file system path \"") + fileSysPath +
                                              QStringLiteral("\" names the server ") + host +
                                              QStringLiteral(", which is not a domain controller of the domain"),
                                          gpo.name, CurrentDomain.Domain);
            QString allow, deny;
            if (ReadSecurityFilterLists(child, allow, deny)) {
                GPOs[size_t(g)].Allowlist = allow;
                GPOs[size_t(g)].Denylist = deny;
            }
            const QString userList = child.GetText(QStringLiteral("gpcuserextensionnames"));
            const QString machineList = child.GetText(QStringLiteral("gpcmachineextensionnames"));
            const QString wmiId = WmiFilterId(child.GetText(QStringLiteral("gpcwqlfilter")));
            if (!wmiId.isEmpty()) GPOs[size_t(g)].WMIFilter = WmiFilterName(wmiId);
            // A GPO whose object could not be read to its end is left out:
            // the data set holds no GPO with missing filtering.
            if (DirectoryLost) {
                GPOs.pop_back();
                finish();
                return;
            }
            if (guidOk) {
                LoadGpoSettings(g, userList, machineList);
            } else {
                LoadWindow().AddLoadError(
                    QStringLiteral("The file system path \"") + fileSysPath +
                        QStringLiteral("\" does not end in a GPO GUID; the GPO's files are not read"),
                    GPOs[size_t(g)].name, CurrentDomain.Domain);
                LoadGpoSettings(g, QString(), QString());  // its range table, without rows
            }
        }
    }
    finish();
}

void LoadGpoSettings(qint32 g, const QString& userExtensions, const QString& machineExtensions) {
    NewSettings.assign(1, SettingEntry());
    const GPOEntry& entry = GPOs[size_t(g)];
    if (!entry.GUID.isEmpty())
        LoadGpoSettingsCached(entry.RootDirectory, entry.GUID, entry.Domain, userExtensions, machineExtensions);
    GPOEntry& gpo = GPOs[size_t(g)];
    // Rows grouped by side and extension, kept in their order: counted per
    // group, then placed. Group k is side s, extension e at
    // k = s * (LastExtIndex + 1) + e; rows of extension 0 or of no known
    // side or extension belong to no group and are not placed.
    const qint32 lastExt = LastExtIndex;
    const size_t perSide = size_t(lastExt + 1);
    const size_t groups = 2 * perSide;
    const size_t rows = NewSettings.size() - 1;
    // Kept between GPOs: a load places GPO after GPO without allocating.
    static std::vector<quint32> rowGroup;
    static std::vector<size_t> groupStart;  // group k's rows: order[groupStart[k], groupStart[k + 1])
    static std::vector<size_t> runStart;    // where group k's run starts in NewSettings
    static std::vector<size_t> order;       // rows by group, where a group's rows are not one run
    rowGroup.resize(rows);
    groupStart.assign(groups + 2, 0);
    runStart.resize(groups + 1);
    // Loopback processing is a setting of the Machine side's administrative
    // templates; a later row overrides an earlier one.
    const short adminTemplate = AdminTemplateExt > 0 ? AdminTemplateExt : short(8);
    // Readers add rows extension by extension: each group's rows usually
    // stand together, and such a run is placed as it stands.
    bool inRuns = true;
    size_t lastGroup = groups + 1;
    for (size_t i = 1; i <= rows; ++i) {
        const SettingEntry& row = NewSettings[i];
        // Side 0 or 1, extension 1 to lastExt, each told by one comparison.
        const bool known = quint16(row.UserMach) <= 1u && quint32(row.ExtInt - 1) < quint32(lastExt);
        const size_t k = known ? size_t(row.UserMach) * perSide + size_t(row.ExtInt) : groups;
        rowGroup[i - 1] = quint32(k);
        if (k != lastGroup) {
            // A group met again after another one is not one run.
            if (groupStart[k + 1] != 0) inRuns = false;
            runStart[k] = i;
            lastGroup = k;
        }
        ++groupStart[k + 1];
        // A key of another length is another key: most rows are told apart
        // without comparing their texts.
        static constexpr QLatin1String systemKey("Software\\Policies\\Microsoft\\Windows\\System");
        if (row.UserMach != 0 || row.ExtInt != adminTemplate || row.KeyPath.size() != systemKey.size() ||
            row.KeyPath.compare(systemKey, Qt::CaseInsensitive) != 0)
            continue;
        if (row.Name.compare(QLatin1String("USERPOLICYMODE"), Qt::CaseInsensitive) == 0)
            gpo.Loopback = qint32(LeadingNumber(row.Value)) + 1;
        else if (row.Name.compare(QLatin1String("**DEL.USERPOLICYMODE"), Qt::CaseInsensitive) == 0)
            gpo.Loopback = 1;
    }
    for (size_t k = 1; k < groupStart.size(); ++k) groupStart[k] += groupStart[k - 1];
    // Room for this GPO's rows, growing geometrically: reserving the exact
    // size for every GPO would copy the whole array once per GPO.
    const size_t before = Settings.size();
    const size_t needed = before + rows;
    if (needed > Settings.capacity()) Settings.reserve(std::max(needed, 2 * Settings.capacity()));
    // Each row moves to Settings; the read rows are not needed once placed.
    // Groups go side by side, extension by extension.
    if (inRuns) {
        for (size_t s = 0; s <= 1; ++s)
            for (size_t k = s * perSide + 1; k < (s + 1) * perSide; ++k) {
                const size_t count = groupStart[k + 1] - groupStart[k];
                if (count == 0) continue;
                const auto run = NewSettings.begin() + qsizetype(runStart[k]);
                Settings.insert(Settings.end(), std::make_move_iterator(run),
                                std::make_move_iterator(run + qsizetype(count)));
            }
    } else {
        order.resize(rows);
        for (size_t i = 0; i < rows; ++i) order[groupStart[rowGroup[i]]++] = i + 1;
        // Each group's start moved to its end, the next group's start.
        for (size_t k = groupStart.size() - 1; k > 0; --k) groupStart[k] = groupStart[k - 1];
        groupStart[0] = 0;
        for (size_t s = 0; s <= 1; ++s)
            for (size_t at = groupStart[s * perSide + 1]; at < groupStart[(s + 1) * perSide]; ++at)
                Settings.push_back(std::move(NewSettings[order[at]]));
    }
    for (size_t i = before; i < Settings.size(); ++i) Settings[i].GPOSource = g;
    qint32 first = qint32(before) - 1;
    CheckKeptExtensionTable();
    for (int s = 0; s <= 1; ++s) {
        const std::vector<char>& named = KeptExtensionsNamedIn(s == 0 ? machineExtensions : userExtensions);
        for (int e = 1; e <= lastExt; ++e) {
            ExtRange& range = gpo.ExtSettings[size_t(s)][size_t(e)];
            const size_t k = size_t(s) * perSide + size_t(e);
            range.First = first;
            range.Count = qint32(groupStart[k + 1] - groupStart[k]);
            first += range.Count;
            if (range.Count > 0) {
                gpo.HasSettings = true;
                (s == 0 ? gpo.HasMachineSettings : gpo.HasUserSettings) = true;
            }
            range.Listed = range.Listed || named[size_t(e)];
        }
    }
    NewSettings.resize(1);
}

bool ExtensionTableMark::Current() const {
    if (guids_.size() != ExtDescriptor.size()) return false;
    for (size_t i = 0; i < guids_.size(); ++i) {
        const QString& now = ExtDescriptor[i].GUID;
        if (guids_[i].constData() != now.constData() || guids_[i].size() != now.size()) return false;
    }
    return true;
}

void ExtensionTableMark::Take() {
    guids_.clear();
    guids_.reserve(ExtDescriptor.size());
    for (const ExtDescriptorEntry& d : ExtDescriptor) guids_.push_back(d.GUID);
}

bool PolicyInfoResetLinked() { return kRegisteredPolicyInfo; }
