#pragma once
// Line handling shared by the readers of a GPO's INI-style text files.
#include "foundation/OKGeneral.h"
#include "readers/ReadFrame.h"

#include <QString>

// A line as these readers see it: blanks trimmed, then the characters that
// separate the columns of Preferences rows removed.
inline QString CleanIniLine(const QString& line) { return RemoveReservedChars(TrimBlanks(line)); }

// The section a header line opens: the text after the first "[" up to the
// first "]" (to the end of the line when there is none).
inline QString SectionOfHeader(const QString& line) {
    const qsizetype open = line.indexOf(QLatin1Char('['));
    const QString rest = line.mid(open + 1);
    const qsizetype close = rest.indexOf(QLatin1Char(']'));
    return close < 0 ? rest : rest.left(close);
}

// The trimmed texts before and after the first "="; false (both empty) when
// the line holds no "=".
inline bool SplitIniLine(const QString& line, QString& key, QString& value) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        key.clear();
        value.clear();
        return false;
    }
    key = TrimBlanks(line.left(eq));
    value = TrimBlanks(line.mid(eq + 1));
    return true;
}
