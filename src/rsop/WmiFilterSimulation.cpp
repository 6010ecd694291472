#include "rsop/WmiFilterSimulation.h"

#include "acquisition/GpoModel.h"
#include "platform/PlatformState.h"
#include "rsop/ZZResPolSettings.h"

namespace {
const bool kRegisteredWmiFilterSimulation = KeepStartValues(RPSWMIFilters);
}  // namespace

void CollectWmiFilters() {
    if (!RPSSelectionValid) return;
    RPSWMIFilters.assign(1, RPSSubject{});
    for (size_t i = 1; i < RPSGPOs.size(); ++i) {
        const RPSGPOEntry& e = RPSGPOs[i];
        if (e.Order == 0 || e.GPOSource < 1 || size_t(e.GPOSource) >= GPOs.size()) continue;
        const GPOEntry& gpo = GPOs[size_t(e.GPOSource)];
        if (gpo.WMIFilter.isEmpty()) continue;
        RPSSubject r;
        r.Name = gpo.WMIFilter;
        r.OUPath = gpo.name;
        r.OUIndex = e.DataSet;
        r.FirstGroup = 0;
        r.GroupCount = qint32(i);
        RPSWMIFilters.push_back(std::move(r));
    }
    if (RPSWMIFilters.size() > 1) ShowRPSWMI();
}

void MarkFailedWmiFilters() {
    for (size_t i = 1; i < RPSWMIFilters.size(); ++i) {
        const RPSSubject& r = RPSWMIFilters[i];
        if (r.FirstGroup == 0) continue;
        // Records kept from another computation point at other entries, or
        // past the list: only the entry the record was collected from counts.
        if (r.GroupCount < 1 || size_t(r.GroupCount) >= RPSGPOs.size()) continue;
        RPSGPOEntry& e = RPSGPOs[size_t(r.GroupCount)];
        if (e.Order == 0 || e.DataSet != r.OUIndex || e.GPOSource < 1 || size_t(e.GPOSource) >= GPOs.size()) continue;
        const GPOEntry& gpo = GPOs[size_t(e.GPOSource)];
        if (gpo.name != r.OUPath || gpo.WMIFilter != r.Name) continue;
        // A failed filter keeps the GPO from applying whatever the link's
        // enforcement, as security filtering does.
        e.Status = QStringLiteral("Failed WMI Test");
        e.Version.clear();
        e.SortKey.clear();
        e.Order = 0;
        e.Excluded = true;
    }
}

bool WmiFilterSimulationResetLinked() { return kRegisteredWmiFilterSimulation; }
