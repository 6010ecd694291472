#include "rsop/WhatIfSelection.h"

#include "acquisition/ADSI.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "platform/Directory.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"

namespace {
const bool kRegisteredWhatIfSelection = KeepStartValues(RPSSelection, RPSSavedSelection, RPSGroupNames,
                                                        RPSSavedGroupNames, RPSSelectionValid, RPSShowActual);

// The DN of the account's container without its domain components, from the
// account's own DN: OU=Team,OU=East,OU=Sales for CN=PC1,OU=Team,OU=East,OU=Sales,DC=x.
// Relative names are split with their escapes, so a comma inside a name
// never cuts it.
QString ContainerOfAccount(const QString& accountDn) {
    const QStringList rdns = SplitDn(accountDn);
    QStringList container;
    for (qsizetype i = 1; i < rdns.size(); ++i) {
        if (rdns[i].startsWith(QLatin1String("DC="), Qt::CaseInsensitive)) break;
        container << rdns[i];
    }
    return container.join(QLatin1Char(','));
}

// The text after the first "/" of a container's directory path (the whole
// path when it has none).
QString DnPartOf(const QString& ouPath) {
    const qsizetype slash = ouPath.indexOf(QLatin1Char('/'));
    return slash < 0 ? ouPath : ouPath.mid(slash + 1);
}

// The common name of a group from its directory path.
QString GroupCommonName(const QString& path) {
    const QStringList rdns = SplitDn(ParseAdsPath(path).dn);
    return rdns.isEmpty() ? QString() : RdnValue(rdns.front());
}
}  // namespace

void CopySelectionRecords(const RPSSelectionRecords& source, RPSSelectionRecords& destination,
                          const std::vector<QString>& sourceNames, std::vector<QString>& destinationNames) {
    destination = source;
    destinationNames.assign(1, QString());
    if (sourceNames.size() > 1)
        destinationNames.insert(destinationNames.end(), sourceNames.begin() + 1, sourceNames.end());
}

void RestoreSavedSelection() {
    CopySelectionRecords(RPSSavedSelection, RPSSelection, RPSSavedGroupNames, RPSGroupNames);
}

void SetWhatIfSite(qint32 ouIndex) { RPSSelection[0][2].OUIndex = ouIndex; }

void ResolveAccountOU(RPSSubject& subject, const QString& accountName, qint32 domainIndex) {
    const bool known = domainIndex >= 1 && size_t(domainIndex) < DomainInfo.size();
    const DomainEntry domain = known ? DomainInfo[size_t(domainIndex)] : DomainEntry{};
    const QString D = domain.Domain;
    subject.Name = accountName;
    if (accountName.isEmpty()) return;

    // The search goes to the domain's own server; every "<D>\<name>" below
    // is built from D, the form the security-filter lists use.
    QString dn = domain.DomainStructure;
    const QString path =
        known ? FindADsPathByName(accountName, domain.ServerPrefix + domain.DomainStructure, dn) : QString();
    const QString container = ContainerOfAccount(ParseAdsPath(path).dn);
    const QString key = container.toUpper();

    if (!key.isEmpty()) {
        const QString upperDomain = D.toUpper();
        for (qint32 i = FirstOU[0] + 1; i <= FirstOU[0] + NumOU[0] && size_t(i) < OU.size(); ++i) {
            const OUEntry& ou = OU[size_t(i)];
            if (ContainerDomain(i).toUpper() != upperDomain) continue;
            const QString text = DnPartOf(ou.ADsPath).toUpper();
            // Whole relative names only: OU=EAST is no match for OU=NORTHEAST.
            if (!text.isEmpty() && key.endsWith(text) &&
                (key.size() == text.size() || key.at(key.size() - text.size() - 1) == QLatin1Char(',')))
                subject.OUIndex = i;  // the last match in table order, the deepest container, wins
        }
    }
    QString shown = container;
    shown.replace(QStringLiteral(",OU="), QStringLiteral("\\"));
    shown.remove(QStringLiteral("OU="));
    subject.OUPath = DomainPrefix(D) + shown;

    if (subject.OUIndex == 0) {
        MsgBox(QStringLiteral("Unable to resolve OU for ") + accountName, vbOKOnly);
        return;
    }

    std::vector<GroupEntry> groups;
    GetGroups(path, groups);
    const qint32 count = qint32(groups.size()) - 1;
    subject.FirstGroup = qint32(RPSGroupNames.size()) - 1;
    subject.GroupCount = count;
    RPSGroupNames.resize(RPSGroupNames.size() + size_t(std::max(count, 0)));
    if (count < 1) return;
    RPSGroupNames[size_t(subject.FirstGroup) + 1] = D + QLatin1Char('\\') + accountName;
    for (qint32 j = 2; j <= count; ++j)
        RPSGroupNames[size_t(subject.FirstGroup + j)] =
            D + QLatin1Char('\\') + GroupCommonName(groups[size_t(j)].ADsPath);
}

void SetDefaultSelection() {
    RPSGroupNames.assign(1, QString());
    for (int ds = 0; ds <= 1; ++ds) {
        const qint32 first = NumOU[size_t(ds)] > 0 ? FirstOU[size_t(ds)] + 1 : 0;
        for (int kind = 0; kind <= 1; ++kind) {
            RPSSubject& s = RPSSavedSelection[size_t(ds)][size_t(kind)];
            s.Name = QStringLiteral("Ficticious");
            s.OUIndex = first;
            s.OUPath = first > 0 && size_t(first) < OU.size() ? OU[size_t(first)].name : QString();
            s.FirstGroup = 0;
            s.GroupCount = 0;
        }
    }
    RPSSavedGroupNames.assign(1, QString());
    CopySelectionRecords(RPSSavedSelection, RPSSelection, RPSSavedGroupNames, RPSGroupNames);
    RPSSelectionValid = true;
}

bool WhatIfSelectionResetLinked() { return kRegisteredWhatIfSelection; }
