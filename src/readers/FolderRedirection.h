#pragma once
// Folder redirection of one side of a GPO (Documents & Settings\Fdeploy.ini):
// the section "FolderStatus" gives each redirected folder its status flags,
// and a section per folder maps accounts (SID texts) to target paths. Each
// folder section shows three option rows decoded from the flags, then one
// "Group = <account>" row per account line.
#include "readers/ReadFrame.h"

#include <QString>

// ProcessFDeployIni(path, gpoIndex) is declared in readers/ReadFrame.h.

// The status flags of a "FolderStatus" value: its digits read as one
// hexadecimal number ("11" is 0x11: bits 1 and 16). Leading blanks are
// skipped and reading stops at the first character that is no hexadecimal
// digit; of a longer number the last eight digits count.
quint32 FolderStatusFlags(const QString& value);
