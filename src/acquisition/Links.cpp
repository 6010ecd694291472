#include "acquisition/Links.h"

#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "acquisition/Snapshot.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
const QChar kTab = QLatin1Char('\t');

bool BlankText(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

// The part of a GPO path that a gPLink entry is matched on: after the first
// "{", upper-cased, so a server prefix and letter case do not matter.
QString GpoMatchKey(QStringView path) {
    const qsizetype brace = path.indexOf(QLatin1Char('{'));
    return (brace < 0 ? path : path.mid(brace + 1)).toString().toUpper();
}

void AppendLink(qint32 ou, qint32 gpo, short options) {
    OUEntry& entry = OU[size_t(ou)];
    entry.Numlinks = short(entry.Numlinks + 1);
    ConnectionEntry link;
    link.OUSource = ou;
    link.GPOSource = gpo;
    link.LinkOptions = options;
    link.LinkOrder = entry.Numlinks;
    Connection.push_back(link);
}

// The first c at or after a position, remembered: the split below only moves
// forward, so each separator's search does too and a text of any shape is
// split in one pass.
class NextOf {
public:
    NextOf(QStringView text, QChar c) : text_(text), c_(c) {}
    qsizetype From(qsizetype pos) {
        if (at_ == -1 || at_ >= pos) return at_;
        at_ = text_.indexOf(c_, pos);
        return at_;
    }

private:
    QStringView text_;
    QChar c_;
    qsizetype at_ = -2;  // not searched yet
};

// The start of a text that may be long, for the trace: a long gPLink must
// not make the trace grow with its square.
QString Traced(QStringView text) {
    constexpr qsizetype kShown = 200;
    return text.size() <= kShown ? text.toString() : text.left(kShown).toString() + QStringLiteral("...");
}

// The entries of a gPLink text: "[" opens one, ";" ends its path and "]" its
// options; a missing "[" or ";" leaves the text as it is, a missing "]"
// takes the rest. For each entry in text order the visitor gets the part of
// its path that GPOs are matched on (after its first "{", else all of it)
// and its options.
template <typename Visit>
void ForEachGpLinkEntry(QStringView text, bool tracing, Visit visit) {
    NextOf open(text, QLatin1Char('[')), semicolon(text, QLatin1Char(';')), close(text, QLatin1Char(']')),
        brace(text, QLatin1Char('{'));
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        if (tracing) DebugLog(QStringLiteral("Processing Link Parameter  =") + Traced(text.mid(pos)));
        if (const qsizetype at = open.From(pos); at >= 0) pos = at + 1;
        const qsizetype pathStart = pos;
        qsizetype pathEnd = n;
        if (const qsizetype at = semicolon.From(pos); at >= 0) {
            pathEnd = at;
            pos = at + 1;
        }
        QStringView options = text.mid(pos);
        if (const qsizetype at = close.From(pos); at >= 0) {
            options = text.mid(pos, at - pos);
            pos = at + 1;
        } else {
            pos = n;
        }
        const QStringView path = text.mid(pathStart, pathEnd - pathStart);
        if (tracing) {
            DebugLog(QStringLiteral("LocLDAP  =") + Traced(path));
            DebugLog(QStringLiteral("LocParameters  =") + Traced(options));
        }
        const qsizetype at = brace.From(pathStart);
        visit(at >= 0 && at < pathEnd ? text.mid(at + 1, pathEnd - at - 1) : path, options);
    }
}

bool Tracing() { return !DebugLogFile.isEmpty(); }
}  // namespace

QString ReverseDnPath(const QString& list) {
    // Split only at unescaped commas: "OU=Smith\, Jones" is one name.
    const QStringList rdns = SplitDn(list);
    QStringList names;
    for (auto it = rdns.crbegin(); it != rdns.crend(); ++it) names << RdnValue(*it);
    return names.join(QLatin1Char('\\'));
}

QString DnToDisplayPath(const QString& path) {
    // "LDAP://", a server (a first part without "=") and the domain's
    // components are not shown.
    QString dn = path;
    if (dn.startsWith(QLatin1String("LDAP://"), Qt::CaseInsensitive)) dn = dn.mid(7);
    const qsizetype slash = dn.indexOf(QLatin1Char('/'));
    if (slash >= 0 && !dn.left(slash).contains(QLatin1Char('='))) dn = dn.mid(slash + 1);
    QStringList rdns = SplitDn(dn);
    for (qsizetype i = 0; i < rdns.size(); ++i) {
        if (rdns[i].startsWith(QLatin1String("DC="), Qt::CaseInsensitive)) {
            rdns = rdns.mid(0, i);
            break;
        }
    }
    if (rdns.isEmpty()) return QStringLiteral("[Domain]");
    const QString name = RdnValue(rdns.front());
    const QStringList rest = rdns.mid(1);
    if (!rest.isEmpty() &&
        rest.join(QLatin1Char(',')).compare(QLatin1String("CN=Sites,CN=Configuration"), Qt::CaseInsensitive) == 0)
        return name.isEmpty() ? QStringLiteral("[Domain]") : QStringLiteral("[Site] ") + name;
    if (!rest.isEmpty()) return ReverseDnPath(rest.join(QLatin1Char(','))) + QLatin1Char('\\') + name;
    return name.isEmpty() ? QStringLiteral("[Domain]") : name;
}

void ReadLinkInfoFile(short k, const QString& folder) {
    const QString fileName = JoinWinPath(folder, LinkInfoFile);
    FileErrorState = 0;
    OpenFile(fileName, MayExist, SkipNothing);
    // A damaged file shows its first bad parent; the others are counted.
    LineMessages messages(fileName);
    qint32 root = 0;  // the last domain root read
    for (qint32 i = 2; i <= LineCount; ++i) {
        const QString& line = LineBuffer[i];
        if (line.isEmpty()) continue;
        // A column whose TAB is missing takes the rest of the line.
        QStringView rest(line);
        QStringView column[7];
        for (int c = 1; c <= 6 && !rest.isNull(); ++c) {
            const qsizetype tab = rest.indexOf(kTab);
            column[c] = tab < 0 ? rest : rest.left(tab);
            rest = tab < 0 ? QStringView() : rest.mid(tab + 1);
        }
        OU.emplace_back();
        const qint32 index = qint32(OU.size()) - 1;
        OUEntry& entry = OU.back();
        entry.ADsPath = column[1].toString();
        entry.GPLink = column[2].toString();
        entry.GPOptions = SnapshotWhole<qint32>(column[3]);
        const qint32 stored = SnapshotWhole<qint32>(column[4]);
        entry.Domain = column[5].toString();
        entry.name = DnToDisplayPath(entry.ADsPath);
        // The users container is named as a live load names it.
        if (entry.ADsPath.compare(QLatin1String("CN=USERS"), Qt::CaseInsensitive) == 0)
            entry.name = QStringLiteral("User");

        if (entry.name.startsWith(QLatin1Char('[')) && entry.name.endsWith(QLatin1Char(']'))) {
            entry.Parent = 0;
            if (entry.name.compare(QLatin1String("[DOMAIN]"), Qt::CaseInsensitive) == 0) {
                root = index;
            } else {
                entry.name = entry.name.mid(1, entry.name.size() - 2);
                entry.Special = true;
                // A site's DN, where the file keeps it (older files do not).
                if (!column[6].isEmpty()) entry.ADsPath = column[6].toString();
            }
        } else if (!entry.name.contains(QLatin1Char('\\'))) {
            entry.Parent = root;
        } else {
            // Stored 0 means no parent, in whichever data set the file is read.
            entry.Parent = stored == 0 ? 0 : FirstOU[k] + stored;
        }
        // A parent must be an earlier entry of the same data set.
        if (entry.Parent != 0 && (entry.Parent >= index || entry.Parent <= FirstOU[k])) {
            messages.Report(QStringLiteral("Invalid Value for Parent loading file:- ") + Cr +
                                QStringLiteral("   File  name =") + fileName + Cr + QStringLiteral("   Parent value=") +
                                Str(entry.Parent) + Cr + QStringLiteral("   Index =") + Str(index),
                            entry.name, entry.Domain);
            OU[size_t(index)].Parent = 0;
        }
    }
    messages.Finish();
}

void Loadparent(qint32 p, qint32 firstOU) {
    const bool tracing = Tracing();
    // Climbed with a list, not by recursion: a damaged file may chain any
    // number of containers. Each step goes to a smaller index, so a cycle in
    // the parents ends the climb (with the box) instead of looping.
    std::vector<qint32> chain;
    for (qint32 c = p;;) {
        if (tracing) {
            DebugLog(QStringLiteral("Entering Loadparent.  ParentIndex=") + Str(c));
            DebugLog(QStringLiteral("    FirstOUEntry=") + Str(firstOU));
        }
        if (c <= firstOU) {
            if (tracing) DebugLog(QStringLiteral("Exitting. Parent index is too small"));
            break;
        }
        if (c >= qint32(OU.size())) break;
        if (OU[size_t(c)].Numlinks > 0) {
            if (tracing) DebugLog(QStringLiteral("Exitting. Numlinks > 0"));
            break;
        }
        chain.push_back(c);
        const qint32 q = OU[size_t(c)].Parent;
        const QString parentName = q >= 0 && q < qint32(OU.size()) ? OU[size_t(q)].name : QString();
        if (tracing) {
            DebugLog(QStringLiteral("OU(ParentIndex).name") + OU[size_t(c)].name);
            DebugLog(QStringLiteral("OU(OU(ParentIndex).Parent).name)") + parentName);
        }
        // Climb only while the parent's path is part of this one: a domain
        // root ("[Domain]") ends the chain below a top-level OU.
        if (!OU[size_t(c)].name.toUpper().contains(parentName.toUpper())) break;
        if (tracing) DebugLog(QStringLiteral("Attempting to Loading Parent from within loadParent"));
        if (q >= c) {
            MsgBox(QStringLiteral("Error in OU Parent"), vbOKOnly);
            if (tracing) {
                DebugLog(QStringLiteral("Invalid Parent value: Parent = ") + Str(q));
                DebugLog(QStringLiteral("      ParentIndex = ") + Str(c));
            }
            break;
        }
        if (tracing) DebugLog(QStringLiteral("Attempting to Loading Parent from within loadParent"));
        c = q;
    }
    // Placeholders from the top of the chain down.
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) AppendLink(*c, -1, 0);
}

void InterpretLinks(short k) {
    const bool tracing = Tracing();
    // The data set's GPOs by the matched part of their path; the first wins.
    QHash<QString, qint32> gpoByPath;
    qsizetype longestKey = 0;
    for (qint32 g = FirstGPO[k] + 1; g < qint32(GPOs.size()); ++g) {
        const QString key = GpoMatchKey(GPOs[size_t(g)].ADsPath);
        longestKey = std::max(longestKey, key.size());
        if (!gpoByPath.contains(key)) gpoByPath.insert(key, g);
    }

    const qint32 first = FirstOU[k] + 1;
    const qint32 last = std::min<qint32>(FirstOU[k] + NumOU[k], qint32(OU.size()) - 1);
    if (tracing) {
        DebugLog(QStringLiteral("Interpreting links1=") + Str(first));
        DebugLog(QStringLiteral("Interpreting links1=") + Str(last));
    }
    std::vector<std::pair<qint32, short>> found;  // GPO index and link options
    for (qint32 i = first; i <= last; ++i) {
        OU[size_t(i)].Numlinks = 0;
        const QString t = OU[size_t(i)].GPLink;
        if (tracing) {
            const OUEntry& ou = OU[size_t(i)];
            DebugLog(QString(28, QLatin1Char('*')));
            DebugLog(QStringLiteral("Processing OU Number =") + Str(i));
            DebugLog(QStringLiteral("OU ADSPath  =") + ou.ADsPath);
            DebugLog(QStringLiteral("OU name  =") + ou.name);
            DebugLog(QStringLiteral("OU Parent  =") + Str(ou.Parent));
            DebugLog(QStringLiteral("OU GPOptions  =") + Str(ou.GPOptions));
            DebugLog(QStringLiteral("Link =") + ou.GPLink);
        }
        if (BlankText(t) && OU[size_t(i)].GPOptions == 1) {
            Loadparent(OU[size_t(i)].Parent, FirstOU[k]);
            AppendLink(i, -1, 0);
        }
        if (!t.isEmpty() && !t.endsWith(QLatin1Char(']')) && tracing) {
            DebugLog(QStringLiteral("******Potential problem last character is not ']'*****"));
            DebugLog(QStringLiteral("tempstr = ") + t);
        }

        // Only the entries whose GPO is loaded are kept; the last entry of
        // the gPLink text is the first link.
        found.clear();
        ForEachGpLinkEntry(t, tracing, [&](QStringView key, QStringView options) {
            // A key longer than every GPO's matches none (upper-casing never
            // shortens a text); it is not copied, as a path without ";" runs
            // to the end of the text.
            if (key.size() > longestKey) return;
            const auto gpo = gpoByPath.constFind(key.toString().toUpper());
            if (gpo != gpoByPath.cend()) found.emplace_back(gpo.value(), SnapshotWhole<short>(options));
        });
        for (auto link = found.rbegin(); link != found.rend(); ++link) {
            Loadparent(OU[size_t(i)].Parent, FirstOU[k]);
            AppendLink(i, link->first, link->second);
        }
    }
    if (tracing) DebugLog(QStringLiteral("Finished Interpreting links"));
    NumConnection[k] = qint32(Connection.size()) - 1 - FirstConnection[k];
    ReportMissingGpoLinks(k);
}

void LoadLinksFromFolder(short k, const QString& folder) {
    DebugLog(QStringLiteral("Loading Links.."));
    DebugLog(QStringLiteral("WhereFrom=") + folder);
    ReadLinkInfoFile(k, folder);
    NumOU[k] = qint32(OU.size()) - 1 - FirstOU[k];
    InterpretLinks(k);
}

QString ContainerDomain(qint32 i) {
    if (i < 1 || size_t(i) >= OU.size()) return {};
    const OUEntry& ou = OU[size_t(i)];
    if (!ou.Domain.isEmpty() || ou.Special) return ou.Domain;
    const qint32 parent = ou.Parent;
    if (parent < 1 || parent >= i) return ou.Domain;
    return OU[size_t(parent)].Domain;
}

std::vector<MissingGpoLink> MissingGpoLinks(short k) {
    std::vector<MissingGpoLink> missing;
    if (k < 0 || k > 1) return missing;
    QSet<QString> loaded;
    for (qint32 g = FirstGPO[k] + 1; g <= FirstGPO[k] + NumGPO[k] && g < qint32(GPOs.size()); ++g)
        loaded.insert(GpoMatchKey(GPOs[size_t(g)].ADsPath));
    const qint32 last = std::min<qint32>(FirstOU[k] + NumOU[k], qint32(OU.size()) - 1);
    for (qint32 i = FirstOU[k] + 1; i <= last; ++i) {
        std::vector<MissingGpoLink> ofContainer;
        short position = 0;
        ForEachGpLinkEntry(OU[size_t(i)].GPLink, false, [&](QStringView key, QStringView options) {
            ++position;
            // Only an entry that names a GPO by its GUID can name one that is missing.
            const QString guid = QLatin1Char('{') + key.left(37).toString().toUpper();
            if (!IsGuidForm(guid) || loaded.contains(key.toString().toUpper())) return;
            MissingGpoLink m;
            m.OUSource = i;
            m.GUID = guid;
            m.LinkOptions = SnapshotWhole<short>(options);
            m.Position = position;
            ofContainer.push_back(std::move(m));
        });
        // The last entry of the gPLink text is the first link, as for the loaded ones.
        for (MissingGpoLink& m : ofContainer) m.Position = short(position + 1 - m.Position);
        for (auto m = ofContainer.rbegin(); m != ofContainer.rend(); ++m) missing.push_back(std::move(*m));
    }
    return missing;
}

void ReportMissingGpoLinks(short k) {
    for (const MissingGpoLink& m : MissingGpoLinks(k)) {
        const OUEntry& ou = OU[size_t(m.OUSource)];
        const QString domain = ContainerDomain(m.OUSource);
        LoadWindow().AddLoadError(QStringLiteral("The link of ") + ou.name + QStringLiteral(" to GPO ") + m.GUID +
                                      QStringLiteral(" leads to no GPO that was loaded"),
                                  m.GUID, domain);
    }
}
