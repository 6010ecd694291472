// placeholder until the security template reader lands: key=value lines of
// an INF file as rows of their section, enough for the callers' tests.
#include "foundation/OKGeneral.h"
#include "readers/IniText.h"

// placeholder until security lands
void ProcessPolFile(const QString& path, qint32 gpoIndex) {
    OpenFile(path, MayExist, SkipFile);
    QString section;
    for (qint32 i = 1; i <= LineCount; ++i) {
        const QString line = CleanIniLine(LineBuffer[i]);
        if (line.startsWith(QLatin1Char('['))) {
            section = SectionOfHeader(line);
            continue;
        }
        QString name, value;
        if (!SplitIniLine(line, name, value)) continue;
        SettingEntry& row = AppendSettingRow(gpoIndex);
        row.KeyPath = section;
        row.Name = name;
        row.Type = QStringLiteral("Setting");
        row.Value = value;
        MarkExtensionPresent(path);
    }
}
