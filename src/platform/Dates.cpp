#include "platform/Dates.h"

#include <cmath>

QDateTime DateValueToDateTime(double value) {
    const double days = std::floor(value);
    // Whole milliseconds of the day, so 0.5 is exactly noon.
    qint64 ms = qint64(std::llround((value - days) * 86400000.0));
    qint64 day = qint64(days);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    return QDateTime(QDate(1899, 12, 30).addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}
