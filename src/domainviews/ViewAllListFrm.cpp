/*
 * Builds the table that joins each base link with its GPO's state, settings counts and loopback
 * mode. The constructor sets up the columns, and FillRows gathers the rows in two passes: first
 * the links whose GPO is loaded, then those whose GPO is missing. LinkStatus works out the status
 * text and its colour from plain numbers, and FillRows overrides its answer for a GPO without
 * settings.
 */
#include "domainviews/ViewAllListFrm.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoListRows.h"
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "foundation/ListColumns.h"
#include "platform/Text.h"

#include <QTreeWidget>

#include <algorithm>

// Red means that configured settings are lost, not merely that something is disabled. With
// linkOptions 2, gpoFlags 1 and 4 user settings the result is "No OverRide & User Component
// Disabled" in red; with no user settings the text is the same but not red. Options or flags
// outside 0 to 3 give an empty text, except that a disabled link is reported without looking at
// the flags.
LinkStatusText LinkStatus(short linkOptions, short gpoFlags, qint32 machineCount, qint32 userCount) {
    const bool userLost = userCount != 0, machineLost = machineCount != 0;
    const auto parts = [&](const QString& before) -> LinkStatusText {
        switch (gpoFlags) {
            case 0: return {before, false};
            case 1: return {before + QStringLiteral("User Component Disabled"), userLost};
            case 2: return {before + QStringLiteral("Machine Component Disabled"), machineLost};
            case 3: return {before + QStringLiteral("Policy  Disabled"), userLost || machineLost};
            default: return {};
        }
    };
    switch (linkOptions) {
        case 0: return parts(QString());
        case 2: {
            LinkStatusText s = parts(QStringLiteral("No OverRide & "));
            // With no part disabled, the joined text would end in a dangling " & ", so the plain
            // wording replaces it.
            if (gpoFlags == 0) s.text = QStringLiteral("No OverRide");
            return s;
        }
        // A disabled link loses both sides whatever the GPO's flags are, so a setting on either
        // side makes it red.
        case 1:
        case 3: return {QStringLiteral("Link Disabled"), userLost || machineLost};
        default: return {};
    }
}

ViewAllListFrm::ViewAllListFrm(QWidget* parent)
    : LinkListFrm(parent, QStringLiteral("ViewAllListFrm"), HelpContextNumber,
                  {QStringLiteral("Organisational Unit"), QStringLiteral("Policy"), QStringLiteral("Order"),
                   QStringLiteral("Status"), QStringLiteral("Mach Count"), QStringLiteral("User Count"),
                   QStringLiteral("LoopBack")}) {
    // Widths are in twips, one per header label in the same order; a new column needs an entry
    // here and a higher loop limit.
    const int widths[] = {3000, 3000, 700, 2600, 1100, 1100, 1000};
    for (int c = 0; c < 7; ++c) ListView1->setColumnWidth(c, widths[c] / TwipsPerPixel);
    for (int c : {4, 5}) ListView1->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // The free width goes to the policies' names, not the counts at the end.
    UseFreeWidthIn(ListView1, 1);
}

void ViewAllListFrm::FillRows() {
    const QColor red(255, 0, 0);
    QList<QTreeWidgetItem*> rows;
    ForEachBaseLink([&](const ConnectionEntry& link, const OUEntry& ou, const GPOEntry& gpo) {
        const qint32 machine = SideSettingCount(gpo, 0, 1);
        const qint32 user = SideSettingCount(gpo, 1, 1);
        LinkStatusText status = LinkStatus(link.LinkOptions, gpo.Flags, machine, user);
        // This replaces even "Link Disabled". LinkStatus never gives red when both counts are
        // zero, so the red is set here.
        if (machine == 0 && user == 0) status = {QStringLiteral("Empty"), true};
        QString loopback;
        switch (gpo.Loopback) {
            case 1: loopback = QStringLiteral("Cleared"); break;
            case 2: loopback = QStringLiteral("Merge"); break;
            case 3: loopback = QStringLiteral("Replace"); break;
            default: break;
        }
        auto* row = new QTreeWidgetItem(QStringList{DomainPrefix(ContainerDomain(link.OUSource)) + ou.name, gpo.name,
                                                    QString::number(link.LinkOrder), status.text,
                                                    RightAligned5(Str(machine)), RightAligned5(Str(user)), loopback});
        if (status.red) row->setForeground(3, red);
        for (int col : {4, 5}) row->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(row);
    });
    // A link whose GPO is gone is still the container's link: shown, in red.
    for (const MissingGpoLink& m : MissingGpoLinks(0)) {
        const OUEntry& ou = OU[size_t(m.OUSource)];
        // Order, counts and loopback stay blank; the GUID stands in for the policy name, as there
        // is no GPO entry to take one from.
        auto* row = new QTreeWidgetItem(QStringList{DomainPrefix(ContainerDomain(m.OUSource)) + ou.name,
                                                    QStringLiteral("Missing GPO ") + m.GUID, QString(),
                                                    QStringLiteral("GPO Not Found"), QString(), QString(), QString()});
        row->setForeground(1, red);
        row->setForeground(3, red);
        row->setToolTip(1, QStringLiteral("The container links to GPO ") + m.GUID +
                               QStringLiteral(", which is not among the loaded GPOs"));
        rows.append(row);
    }
    // Added in one call after both passes, so the missing GPOs come last; the tree owns the rows
    // from here on.
    ListView1->addTopLevelItems(rows);
}
