/*
 * Fills and resets the globals that pass a choice of GPOs to the next subset window. HandOverGpos
 * writes the flags, the current GPO, the caption and the data set together, and the reset hook
 * returns all four to their start values.
 */
#include "domainviews/SubsetHandOver.h"

#include "acquisition/GpoModel.h"
#include "platform/PlatformState.h"

namespace {
const bool kRegisteredSubsetHandOver = (AddPlatformResetHook([] {
                                            CurrentGPOIndex = 0;
                                            GPOsToShow.clear();
                                            ShowAltDataSet = 0;
                                            SubsetCaption.clear();
                                        }),
                                        true);
}  // namespace

// FirstGPO[0] is the index just before the range: with 0 there and NumGPO[0] of 5, indexes 1 to 5
// give 0, while 0 and 6 give 1.
short DataSetOfGpo(qint32 g) { return (g > FirstGPO[0] + NumGPO[0] || g <= FirstGPO[0]) ? 1 : 0; }

qint32 FlaggedGpoCount() {
    qint32 n = 0;
    for (bool flag : GPOsToShow) n += flag ? 1 : 0;
    return n;
}

void HandOverGpos(const std::vector<qint32>& gpos, const std::function<QString(qint32 g)>& captionForOne) {
    GPOsToShow.assign(GPOs.size(), false);
    qint32 flagged = 0;
    for (qint32 g : gpos) {
        if (g < 0 || size_t(g) >= GPOsToShow.size()) continue;
        // Counted before the flag is set, so an index given twice counts once and keeps its own
        // caption.
        if (!GPOsToShow[size_t(g)]) ++flagged;
        GPOsToShow[size_t(g)] = true;
        CurrentGPOIndex = g;
        SubsetCaption = captionForOne ? captionForOne(g) : GPOs[size_t(g)].name;
    }
    if (flagged > 1) SubsetCaption = QStringLiteral("Multiple GPO's");
    ShowAltDataSet = DataSetOfGpo(CurrentGPOIndex);
}

bool SubsetHandOverResetLinked() { return kRegisteredSubsetHandOver; }
