/*
 * Converts between fractional day counts and calendar dates, rounding the time of day to whole
 * milliseconds.
 */
#include "platform/Dates.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
}  // namespace

QDateTime DateValueToDateTime(double value) {
    // Floor keeps the time of day positive: -1.25 becomes day -2 and 0.75, which is 18:00 on 28
    // December 1899.
    const double days = std::floor(value);
    // Whole milliseconds of the day, so 0.5 is exactly noon.
    qint64 ms = qint64(std::llround((value - days) * 86400000.0));
    qint64 day = qint64(days);
    // Rounding can fill the day: 0.999999999 gives 86400000 ms, which becomes midnight of the next
    // day.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

double DateValueOf(const QDate& day, double secondsOfDay) {
    return double(day.toJulianDay() - kEpoch.toJulianDay()) + secondsOfDay / 86400.0;
}
