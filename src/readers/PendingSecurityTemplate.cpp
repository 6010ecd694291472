// placeholder until the security template reader lands: key=value lines of
// an INF file as rows of their section, enough for the callers' tests.
#include "foundation/OKGeneral.h"
#include "readers/IniText.h"

// placeholder until security lands
void ProcessPolFile(const QString& path, qint32 gpoIndex) {
    OpenFile(path, MayExist, SkipFile);
    ForEachIniLine([&](const QString& section, const QString& line, bool isHeader) {
        QString name, value;
        if (isHeader || !SplitIniLine(line, name, value)) return;
        AppendIniRow(gpoIndex, path, section, name, value);
        MarkExtensionPresent(path);
    });
}
