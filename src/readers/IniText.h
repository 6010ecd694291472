#pragma once
// Line handling shared by the readers of a GPO's INI-style text files.
#include "foundation/OKGeneral.h"
#include "readers/ReadFrame.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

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

// Walks the lines of the file OpenFile loaded last, each cleaned as above:
// a header line sets the section and is passed with isHeader true; every
// other line is passed with the section it stands in. The lines are copied
// first, so the visitor may load other files.
template <typename Visit>
void ForEachIniLine(Visit visit) {
    const QStringList lines = LineBuffer;
    const qint32 count = std::min<qint32>(LineCount, qint32(lines.size()) - 1);
    QString section;
    for (qint32 i = 1; i <= count; ++i) {
        const QString line = CleanIniLine(lines[i]);
        const bool isHeader = line.startsWith(QLatin1Char('['));
        if (isHeader) section = SectionOfHeader(line);
        visit(std::as_const(section), line, isHeader);
    }
}

// Appends a row of the key=value kind: Type "Setting", the section as key
// path, the side of the file's own GPO sub-folder.
// The row on a side already worked out from the file's path (SideOfPath),
// for a reader that appends many rows of one file.
inline SettingEntry& AppendIniRowOnSide(qint32 gpoIndex, short side, const QString& section, const QString& name,
                                        const QString& value) {
    SettingEntry& row = AppendSettingRow(gpoIndex);
    row.KeyPath = section;
    row.Name = name;
    row.Type = QStringLiteral("Setting");
    row.Value = value;
    row.UserMach = side;
    return row;
}
inline SettingEntry& AppendIniRow(qint32 gpoIndex, const QString& path, const QString& section, const QString& name,
                                  const QString& value) {
    return AppendIniRowOnSide(gpoIndex, SideOfPath(path), section, name, value);
}
