#pragma once
// The simple replacement routine and the program launch that waits in the
// process monitor.
#include <QString>

#include <functional>

// Case-insensitive, every occurrence; an empty search text returns the source.
QString ReplaceString(const QString& source, const QString& search, const QString& replacement);

// Starts a program and waits for it in the process monitor window.
void LaunchAndWait(const QString& program, const QString& parameter, bool hidden);
