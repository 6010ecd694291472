#pragma once
// Day-count dates as the system stores them: days since 30 December 1899
// 00:00, the fraction being the time of day.
#include <QDateTime>

// The date and time of a day-count date (no time zone is applied: the value
// shows as it is stored).
QDateTime DateValueToDateTime(double value);
