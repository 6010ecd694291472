// Two generated data sets of N containers, N GPOs and 4N links each, for the
// resultant-policy benchmarks. Container i hangs below i - N/8, so the first
// eighth are the domain's top level and the last eighth lie 8 deep; the last
// container stands for the site. The links spread over the containers, not
// grouped by them.
#pragma once

#include "acquisition/GpoModel.h"

#include <functional>

namespace benchdomain {

constexpr int kDepth = 8;

// filters sets GPO g's allow and deny lists; countLinks also counts each
// container's links.
inline void GenerateChainDomain(qint32 containers, int extensions,
                                const std::function<void(GPOEntry&, qint32 g)>& filters, bool countLinks) {
    CreateGpoModelArrays(extensions);
    const qint32 step = containers / kDepth;
    for (short ds = 0; ds <= 1; ++ds) {
        FirstGPO[ds] = qint32(GPOs.size()) - 1;
        FirstOU[ds] = qint32(OU.size()) - 1;
        FirstConnection[ds] = qint32(Connection.size()) - 1;
        FirstSettings[ds] = qint32(Settings.size()) - 1;
        for (qint32 g = 1; g <= containers; ++g) {
            GPOEntry& gpo = GPOs[size_t(AddGpoEntry())];
            gpo.Domain = QStringLiteral("CORP");
            gpo.name = QStringLiteral("GPO %1").arg(g);
            filters(gpo, g);
            gpo.HasMachineSettings = gpo.HasUserSettings = gpo.HasSettings = true;
            gpo.Loopback = g % 50 == 0 ? 2 : 0;
        }
        for (qint32 i = 1; i <= containers; ++i) {
            OUEntry ou;
            ou.Domain = QStringLiteral("CORP");
            ou.name = QStringLiteral("OU %1").arg(i);
            ou.Parent = i > step ? FirstOU[ds] + i - step : 0;
            ou.GPOptions = i % 97 == 0 ? 1 : 0;
            ou.Special = i == containers;
            OU.push_back(ou);
        }
        static const short options[] = {0, 0, 0, 2, 1};
        for (qint32 l = 0; l < 4 * containers; ++l) {
            ConnectionEntry c;
            c.OUSource = FirstOU[ds] + 1 + qint32((qint64(l) * 7919) % containers);
            c.GPOSource = FirstGPO[ds] + 1 + qint32((qint64(l) * 104729) % containers);
            c.LinkOptions = options[l % 5];
            Connection.push_back(c);
            if (countLinks) ++OU[size_t(c.OUSource)].Numlinks;
        }
        SetDataSetCounts(ds);
    }
}

}  // namespace benchdomain
