/*
 * Turns each GPO of a data set into a row of ready-made display texts, with a warning where its
 * status hides settings or it has none. GpoListRows only reads the model and takes the domain
 * prefix from a function the caller passes in. Numbers are padded and dates are given a second,
 * year-first form, so that a list comparing plain text can still order them.
 */
#include "acquisition/GpoListRows.h"

#include "acquisition/GpoModel.h"
#include "platform/Dates.h"

#include <QLocale>

#include <algorithm>

// Blanks compare lower than digits, so texts of equal width sort by value: "42" becomes "   42"
// and comes before "  100". A version half is at most 65535 and fits in full.
QString RightAligned5(const QString& text) { return (QStringLiteral("     ") + text).right(5); }

std::vector<GpoListRow> GpoListRows(short k, const std::function<QString(const QString& domain)>& domainPrefix) {
    std::vector<GpoListRow> rows;
    const QLocale locale;
    const qint32 last = std::min<qint32>(FirstGPO[k] + NumGPO[k], qint32(GPOs.size()) - 1);
    for (qint32 g = FirstGPO[k] + 1; g <= last; ++g) {
        const GPOEntry& gpo = GPOs[size_t(g)];
        GpoListRow row;
        row.Checked = gpo.Selected;
        row.Tag = g;
        // An unset function counts as an empty prefix for every domain.
        const QString prefix = domainPrefix ? domainPrefix(gpo.Domain) : QString();
        // One blank before the first domain's names, so they sort first.
        row.Columns[GpoColName] = (prefix.isEmpty() ? QStringLiteral(" ") : prefix) + gpo.name;
        row.Columns[GpoColGuid] = gpo.GUID;

        // The extensions' own counts: slot 0 holds their total once the
        // viewer has shown the data set, and would count every row twice.
        const qint32 machine = SideSettingCount(gpo, 0, 1);
        const qint32 user = SideSettingCount(gpo, 1, 1);
        // Each call replaces the earlier tooltip, so the last warning raised for a row is the one
        // shown.
        auto warn = [&row](const QString& text) {
            row.Warning = true;
            row.ToolTip = text;
        };
        // The flags name what is disabled while the column names what is still enabled, so 1 (user
        // off) reads "Machine Only". Any other value leaves the cell empty.
        switch (gpo.Flags) {
            case 0: row.Columns[GpoColStatus] = QStringLiteral("Machine & User"); break;
            case 1:
                row.Columns[GpoColStatus] = QStringLiteral("Machine Only");
                if (user > 0) warn(QStringLiteral("User Components exist but User has been disabled"));
                break;
            case 2:
                row.Columns[GpoColStatus] = QStringLiteral("User Only");
                if (machine > 0) warn(QStringLiteral("Machine Components exist but Machine has been disabled"));
                break;
            case 3:
                row.Columns[GpoColStatus] = QStringLiteral("Policy Disabled");
                // Machine rows are tested first, so a disabled GPO with settings on both sides
                // mentions only the machine ones.
                if (machine > 0)
                    warn(QStringLiteral("Policy contains Machine components but has been disabled"));
                else if (user > 0)
                    warn(QStringLiteral("Policy contains User components but has been disabled"));
                break;
            default: break;
        }
        // Comes after the switch, so this text wins over a warning set there. It relies on the
        // stored flag, not on the two counts above.
        if (!gpo.HasSettings) warn(QStringLiteral("Policy contains no settings"));

        // Loopback is a computer-side setting, so it is left blank while the machine part is
        // disabled (flags 2 and 3).
        if ((gpo.Flags & 2) == 0) {
            switch (gpo.Loopback) {
                case 1: row.Columns[GpoColLoopback] = QStringLiteral("Disable"); break;
                case 2: row.Columns[GpoColLoopback] = QStringLiteral("Merge"); break;
                case 3: row.Columns[GpoColLoopback] = QStringLiteral("Replace"); break;
                default: break;
            }
        }
        // 196613 is 3 * 65536 + 5 and gives machine version 5 and user version 3.
        const quint32 version = quint32(gpo.VersionNumber);
        row.Columns[GpoColMachineVersion] = RightAligned5(QString::number(version & 0xFFFFu));
        row.Columns[GpoColUserVersion] = RightAligned5(QString::number(version >> 16));
        row.Columns[GpoColMachineCount] = RightAligned5(QString::number(machine));
        row.Columns[GpoColUserCount] = RightAligned5(QString::number(user));
        // 0 means no date is known, and both date columns stay empty. Otherwise 5 March 2024 gives
        // "05-Mar-24" in an English locale for reading and "24-03-05" for sorting.
        if (gpo.WhenCreated != 0) {
            const QDate d = DateValueToDateTime(gpo.WhenCreated).date();
            row.Columns[GpoColCreated] = locale.toString(d, QStringLiteral("dd-MMM-yy"));
            row.Columns[GpoColCreatedSortable] = d.toString(QStringLiteral("yy-MM-dd"));
        }
        if (gpo.WhenChanged != 0) {
            const QDate d = DateValueToDateTime(gpo.WhenChanged).date();
            row.Columns[GpoColChanged] = locale.toString(d, QStringLiteral("dd-MMM-yy"));
            row.Columns[GpoColChangedSortable] = d.toString(QStringLiteral("yy-MM-dd"));
        }
        row.Columns[GpoColWmiFilter] = gpo.WMIFilter;
        rows.push_back(std::move(row));
    }
    return rows;
}
