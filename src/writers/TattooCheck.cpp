// The check of every registry key the template writers write: a key outside
// the policy branches stays on the client when the policy is removed.
#include "writers/SaveADMX.h"

namespace {
// Inside a branch when the branch begins the key or follows one leading
// character (a backslash, as a hive-less key is often written).
bool BranchAtStart(const QString& key, QLatin1StringView branch) {
    const qsizetype at = key.indexOf(branch);
    return at == 0 || at == 1;
}
}  // namespace

void CheckTattooKey(const QString& key) {
    const QString k = key.trimmed().toUpper();
    if (k.isEmpty()) return;
    if (BranchAtStart(k, QLatin1StringView("SOFTWARE\\POLICIES"))) return;
    if (BranchAtStart(k, QLatin1StringView("SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\POLICIES"))) return;
    TattooFlag = true;
}
