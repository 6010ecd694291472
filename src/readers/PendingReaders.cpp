// Temporary definitions of readers written elsewhere, so the frame links.
#include "readers/ReadFrame.h"

void ProcessFDeployIni(const QString&, qint32) {}  // placeholder until the folder redirection reader lands
void ProcessINIFile(const QString&, qint32) {}     // placeholder until the scripts reader lands
void ProcessAASFiles(const QString&, qint32) {}    // placeholder until the software installation reader lands
void ProcessPolFile(const QString&, qint32) {}     // placeholder until the security template reader lands
void ProcessIE(const QString&, qint32) {}          // placeholder until the Internet Explorer maintenance reader lands
void ProcessPreferences(const QString&, qint32) {} // placeholder until the Preferences reader lands
