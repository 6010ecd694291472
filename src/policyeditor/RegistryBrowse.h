#pragma once
// The registry browser's model: the connection to this or another machine's
// registry (kept for the run), the logged-on user's hive of a connected
// machine, the display of each value type, and the answer that OK hands to
// the editors (templatemodel/EditWorkingSet.h, templatemodel/EditRoutines.h).
#include "platform/Registry.h"

#include <QString>

// Roots of the Machine and the User branch, HKEY_USERS, and the connected
// machine's name (empty for this machine). 0 until the browser first opens;
// RegUserRoot 0 after a connection: the user's hive is still to be found.
inline HKEY RegBrowseRoot = 0;
inline HKEY RegMachineRoot = 0;
inline HKEY RegUsersRoot = 0;
inline HKEY RegUserRoot = 0;
inline QString RegMachineName;

// The first opening of a run: this machine.
void InitBrowseConnection();
// Connects the browser to the machine: empty on success, else the message
// to show. A machine that does not answer or refuses changes no connection.
QString ConnectBrowseMachine(const QString& name);
// Back to this machine, the remote handles closed.
void ReconnectThisMachine();
// Finds the connected machine's logged-on user (its Winlogon
// "DefaultUsername", and "DefaultDomainName" when set) among the SIDs of its
// HKEY_USERS; without one the message, and this machine's HKEY_CURRENT_USER.
void CheckUserHandle();
// Whether the account ("domain\user" or "user") is that Winlogon user.
bool AccountIsUser(const QString& account, const QString& userName, const QString& domainName);

// The type and value texts of the value list for a record of RegValueList.
struct RegValueDisplay {
    QString TypeText;
    QString ValueText;
};
RegValueDisplay FormatRegValue(int type, const QString& data);
// The decimal digits of the little-endian number in the first count bytes.
QString LittleEndianDecimal(const QString& bytes, int count);
// What OK hands over for a row (type and value texts as shown, and the
// record's data): sets RegBrowseType and RegBrowseData.
void SetBrowseAnswer(const QString& typeText, const QString& valueText, const QString& data);

bool RegistryBrowseResetLinked();
inline const bool RegistryBrowseResetAnchor = RegistryBrowseResetLinked();
