/*
 * Builds the lines that record when, by whom and on which machine a policy was changed, and joins
 * them and a comment onto the explain text.
 */
#include "policyeditor/ChangeStamp.h"

#include "platform/Env.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"

#include <QLocale>

namespace {
const bool kRegistered = KeepStartValues(StampClock);
}

QStringList ChangeStampLines() {
    const QDate day = StampClock ? StampClock() : QDate::currentDate();
    return {QStringLiteral("Date:") + QLocale::system().toString(day, QStringLiteral("dd MMM yyyy")),
            QStringLiteral("User:") + Environ(QStringLiteral("Username")),
            QStringLiteral("Workstation:") + Environ(QStringLiteral("computername"))};
}

QString AppendChangeStamp(const QString& explain, const QStringList& lines, const QString& comment) {
    // This break ends the explain text; the one put before each later line then leaves a single
    // empty line.
    QString text = explain + CrLf;
    for (const QString& line : lines) text += CrLf + line;
    text += CrLf + QStringLiteral("Comments:");
    text += CrLf + comment;
    return text;
}

bool ChangeStampResetLinked() { return kRegistered; }
