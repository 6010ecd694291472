#pragma once
// The simple replacement routine and the program launch that waits in the
// process monitor.
#include <QString>

#include <functional>

// Case-insensitive, every occurrence; an empty search text returns the source.
QString ReplaceString(const QString& source, const QString& search, const QString& replacement);
