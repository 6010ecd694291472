/*
 * Gathers the findings of the synchronisation checks as text rows and works out the policy age
 * shown with them. AddSynchError resolves server, column title and age at once, so a stored row no
 * longer depends on its grid. Ages are measured from SynchNow, which prefers SynchClock when one
 * is set.
 */
#include "scanning/SynchErrorList.h"

#include "acquisition/DomainInfo.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "scanning/Module1.h"

#include <cmath>

namespace {
const bool kRegisteredSynchErrorList = KeepStartValues(SynchErrorRows, ShowErrorListEnabled, SynchClock);

// Whole units below the value; the small allowance keeps an age that is a
// whole number of units from reading one less through rounding of the dates.
qint64 WholeUnits(double value) { return qint64(std::floor(value + 1e-7)); }
}  // namespace

double SynchNow() { return SynchClock ? SynchClock() : NowDateValue(); }

void AddSynchError(short domainIndex, const SynchRow& row, short subItem, const QString& description, short gridIndex) {
    SynchErrorRow entry;
    entry.Server = DomainPrefixByIndex(domainIndex) + row.Text();
    entry.Description = description;
    if (gridIndex >= 1 && size_t(gridIndex) < SynchGrids.size()) {
        const SynchGrid& grid = SynchGrids[size_t(gridIndex)];
        if (subItem >= 0 && size_t(subItem) < grid.Columns.size()) entry.Policy = grid.Columns[size_t(subItem)].Title;
        entry.Age = GetPolicyAge(grid, subItem);
    }
    SynchErrorRows.push_back(std::move(entry));
    ShowErrorListEnabled = true;
}

QString GetPolicyAge(const SynchGrid& grid, short subItem) {
    if (subItem < 0 || size_t(subItem) >= grid.Columns.size()) return {};
    const QString& tag = grid.Columns[size_t(subItem)].Tag;
    const qsizetype tab = tag.indexOf(QLatin1Char('\t'));
    if (tab < 0) return {};
    const double v = LeadingNumber(tag.mid(tab + 1));
    // Written as a negation so that a NaN is turned away along with zero and negative dates.
    if (!(v > 0)) return {};
    const double age = SynchNow() - v;
    // Only the size of the age picks the unit, so a date ahead of the clock gives a negative
    // number in the same units. An age of 0.0625 days reads as 90 minutes, 1.5 days as 36 hours.
    const double d = std::fabs(age);
    if (d < 2.0 / 24) return Str(WholeUnits(age * 24 * 60)) + QStringLiteral(" Minutes");
    if (d < 2) return Str(WholeUnits(age * 24)) + QStringLiteral(" Hours");
    return Str(WholeUnits(age)) + QStringLiteral(" Days");
}

void DiscardSynchErrors() { SynchErrorRows.clear(); }

bool SynchErrorListResetLinked() { return kRegisteredSynchErrorList; }
