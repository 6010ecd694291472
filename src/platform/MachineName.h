#pragma once
// Machine names come from files, the directory and the user's typing, and
// each one names a folder of the world (<world>/machines/NAME). Only a host
// name may, so no name reaches a folder outside its machine's own.
#include <QString>

// A host name or a DNS name: labels joined by single dots (a last dot
// allowed), without separators ('/', '\'), blanks or control characters.
// Empty names, "." and ".." are none.
bool IsMachineName(const QString& name);

// The world folder a machine has or would have. A name that is no machine
// name gets a folder no machine can have, so it reaches nothing, as a
// machine without a folder.
QString MachinePlace(const QString& machine);
