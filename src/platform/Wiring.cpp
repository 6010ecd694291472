/*
 * Keeps the table of wiring entries: each adds itself when constructed and erases itself when
 * destroyed, so queries and resets walk just the live ones. The table and the trace take no lock.
 */
#include "platform/Wiring.h"

#include "platform/PlatformState.h"

#include <QStringList>

#include <algorithm>

namespace {
std::vector<WiringEntry*>& Table() {
    // Made on first use, so entries that are globals of other source files can join during static
    // initialisation. It is complete before the first such entry is, and so is destroyed after it.
    static std::vector<WiringEntry*> table;
    return table;
}

std::function<void(const QString&)>& Trace() {
    static std::function<void(const QString&)> trace;
    return trace;
}

// Tests start with nothing installed.
const bool kRegisteredWiring = (AddPlatformResetHook(ResetWiring), true);
}  // namespace

WiringEntry::WiringEntry(QString name, QString missing, EntryKind kind)
    : name_(std::move(name)), missing_(std::move(missing)), kind_(kind) {
    Table().push_back(this);
}

WiringEntry::~WiringEntry() { std::erase(Table(), this); }

bool WiringEntry::Available() const {
    if (Installed()) return true;
    ReportMissing();
    return false;
}

void WiringEntry::ReportMissing() const {
    // Until SetWiringTrace gives a function, a missing entry goes unreported.
    if (Trace())
        Trace()(QStringLiteral("Not installed: ") + name_ + QStringLiteral(" (") + missing_ +
                QStringLiteral(" is not built yet)"));
}

std::vector<const WiringEntry*> WiringEntries() { return {Table().begin(), Table().end()}; }

QStringList MissingEntries() {
    QStringList names;
    for (const WiringEntry* e : Table())
        if (e->Kind() == EntryKind::Required && !e->Installed()) names << e->Name();
    return names;
}

void ResetWiring() {
    for (WiringEntry* e : Table()) e->Clear();
}

void SetWiringTrace(std::function<void(const QString& line)> trace) { Trace() = std::move(trace); }
