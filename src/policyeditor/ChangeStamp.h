#pragma once
// The change stamp that Save of the Edit Policy window may append to the
// explain text: the date, the user and the workstation.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// The day the stamp reads; empty: today.
inline std::function<QDate()> StampClock;

// "Date:dd mmm yyyy" (the month as the locale abbreviates it),
// "User:<USERNAME>", "Workstation:<COMPUTERNAME>".
QStringList ChangeStampLines();
// The explain text with an empty line, the stamp lines, "Comments:" and the
// comment, each on its own line.
QString AppendChangeStamp(const QString& explain, const QStringList& lines, const QString& comment);

bool ChangeStampResetLinked();
inline const bool ChangeStampResetAnchor = ChangeStampResetLinked();
