#pragma once
// The checks of the registry action editor on plain text: the ranges of
// Numeric and QWORD values, and whether a first row's On and Off states can
// be told apart.
#include "templatemodel/EditRoutines.h"  // NumericInRange, QwordInRange

#include <QString>

// The On and Off states of a first row are the same: the same kind, and for
// String and Multi String the same text (trimmed, ignoring case), for
// Numeric and QWORD the same number (1 and 01 are one number).
bool SameAction(short onKind, const QString& onValue, short offKind, const QString& offValue);
