// Temporary definition of the Preferences reader, written elsewhere, so the frame links.
#include "readers/ReadFrame.h"

void ProcessPreferences(const QString&, qint32) {} // placeholder until the Preferences reader lands
