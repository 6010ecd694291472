#include "platform/MachineName.h"

#include "platform/Env.h"

bool IsMachineName(const QString& name) {
    bool labelStart = true;  // no character of the current label yet
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == QLatin1Char('.')) {
            // An empty label: a leading dot, two dots, or a dot alone.
            if (labelStart) return false;
            labelStart = true;
            continue;
        }
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F ||
            c.isSpace() || c.category() == QChar::Other_Control)
            return false;
        labelStart = false;
    }
    // A last dot may end a name (a fully qualified DNS name).
    return !name.isEmpty();
}

QString MachinePlace(const QString& machine) {
    // A leading dot starts no machine name.
    return WorldRoot() + QStringLiteral("/machines/") + (IsMachineName(machine) ? machine : QStringLiteral(".none"));
}
