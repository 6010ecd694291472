#pragma once
// Day-count dates as the system stores them: days since 30 December 1899
// 00:00, the fraction being the time of day.
#include <QDateTime>

// The date and time of a day-count date (no time zone is applied: the value
// shows as it is stored).
QDateTime DateValueToDateTime(double value);

// The day-count date of a day and a time of day in seconds (which may run
// past a day or below zero, as a zone offset moves it).
double DateValueOf(const QDate& day, double secondsOfDay);
