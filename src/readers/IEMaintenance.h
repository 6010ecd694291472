#pragma once
// Internet Explorer maintenance settings of one side of a GPO: every
// remaining key=value line of MICROSOFT\IEAK\Install.INS becomes a row of
// the section it stands in; lines that only steer the import, or that
// describe a switched-off proxy or automatic configuration, are left out.
// The INF files Install.INS asks to import are read as security templates
// (ProcessPolFile) under the same extension.
#include "readers/ReadFrame.h"

// ProcessIE(folder, gpoIndex) is declared in readers/ReadFrame.h; folder is
// the side folder followed by "MICROSOFT\IEAK\".

// The INF files under the IEAK folder, in the order they are read.
inline const QString IEZonesInf = QStringLiteral("BRANDING\\ZONES\\SecZones.inf");
inline const QString IERatingsInf = QStringLiteral("BRANDING\\Ratings\\SecZones.inf");
inline const QString IEAuthcodeInf = QStringLiteral("BRANDING\\Authcode\\Authcode.inf");
inline const QString IEProgramsInf = QStringLiteral("BRANDING\\Programs\\Programs.inf");
