#pragma once
// The environment as a Windows workstation sees it: the real environment
// first, then the world's env file, then the stand-in defaults.
#include <QString>

// The world root: $OLTRANE_WORLD, else ~/.local/share/oltrane/world; created.
QString WorldRoot();

// Environment variable by name (case-insensitive, as on Windows); empty when unset.
//  TEMP/TMP   the private temporary folder (~/.cache/oltrane/temp, 0700) unless set
//  windir     C:\Windows of this computer
//  APPDATA    the XDG config folder
//  COMPUTERNAME  the upper-cased host name
//  USERDNSDOMAIN the Kerberos default realm when unset
QString Environ(const QString& name);

// This computer's name, upper-cased.
QString ComputerName();

// Forgets cached world data (tests give every case a world of its own).
void ResetEnvCache();
