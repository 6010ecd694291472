/*
 * Collects the problems met while template files are read into rows for a later display. The
 * Report functions all go through LogADMXLoadError, which joins the message with the current
 * element path and the file's stamp, so a reader must set the path levels before it reports. The
 * stamp serves to drop rows a former load has already shown. References that do not resolve go
 * into a separate list without path or stamp.
 */
#include "admx/ADMXErrors.h"

#include "admx/A_LoadADML.h"
#include "admx/A_LoadADMX.h"
#include "foundation/MyFileHandlerOK.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"

#include <QSet>

namespace {
const bool kRegisteredADMXErrors =
    KeepStartValues(LevelNames, LevelValues, ReadingADMX, ADMXLoadErrorRows, ADMXResolveErrorRows, LoadErrorsReported);

QString CurrentFileText() {
    // An index outside TemplateFiles gives an empty name, so the row then shows the bare
    // extension.
    const QString name = CurrentFileIndex >= 0 && size_t(CurrentFileIndex) < TemplateFiles.size()
                             ? TemplateFiles[size_t(CurrentFileIndex)].Name
                             : QString();
    return name + (ReadingADMX ? QStringLiteral(".admx") : QStringLiteral(".adml"));
}
// The stamp of the file being read, made once per file and load: its rows
// come one after another.
QString StampedPath, FileStamp;
QString CurrentFileStamp() {
    const QString& now = (ReadingADMX ? ADMXWalker : ADMLWalker).FileName;
    // An emptied FileStamp forces a new date lookup even when the path is the same, which is how
    // ForgetLoadErrorFileStamp takes effect.
    if (now != StampedPath || FileStamp.isEmpty()) {
        StampedPath = now;
        FileStamp = UnreadableStamp(now, GetFileDateValue(now).value_or(0));
    }
    return FileStamp;
}
}  // namespace

void ForgetLoadErrorFileStamp() {
    StampedPath.clear();
    FileStamp.clear();
}

void DropLoadErrorsReportedBefore() {
    ForgetLoadErrorFileStamp();
    // Erase first, insert after: a file's rows share one stamp, so noting the stamps earlier would
    // drop the new rows as well.
    std::erase_if(ADMXLoadErrorRows,
                  [](const ADMXLoadErrorRow& row) { return LoadErrorsReported.contains(row.Stamp); });
    for (const ADMXLoadErrorRow& row : ADMXLoadErrorRows) LoadErrorsReported.insert(row.Stamp);
}

void ForgetLoadErrorsReportedOf(const QString& linuxPath) {
    if (LoadErrorsReported.isEmpty()) return;
    // A stamp is the path as read, a bar and the date.
    erase_if(LoadErrorsReported, [&](const QString& stamp) {
        // Cut at the last bar, since the path itself may hold one: "a|b.admx|45000" gives
        // "a|b.admx".
        return ToLinuxPath(stamp.left(stamp.lastIndexOf(QLatin1Char('|')))) == linuxPath;
    });
}

void LogADMXLoadError(const QString& message, int level, const QString& detail) {
    ADMXLoadErrorRow row;
    row.File = CurrentFileText();
    row.ErrorText = message + QStringLiteral(" - ") + detail;
    row.Stamp = CurrentFileStamp();
    // The level may lie deeper than the path arrays reach; the row then ends at MaxPathLevel.
    // Level 0 is left out, so a level of 3 gives three cells.
    const int shown = std::min(level, MaxPathLevel);
    for (int i = 1; i <= shown; ++i) {
        QString cell = LevelNames[size_t(i)];
        if (!LevelValues[size_t(i)].isEmpty()) cell += QStringLiteral(" - ") + LevelValues[size_t(i)];
        row.Levels.append(cell);
    }
    ADMXLoadErrorRows.push_back(std::move(row));
}

void ReportUnexpectedAttribute(int level, const QString& attributeName) {
    LogADMXLoadError(QStringLiteral("Unexpected Attribute for '") + PathName(level) + QStringLiteral("'"), level,
                     attributeName);
}

bool IsShippedTemplateAttribute(std::string_view element, std::string_view attribute) {
    static constexpr std::pair<std::string_view, std::string_view> kShipped[] = {
        {"listBox", "required"}, {"dropdownList", "oSort"},          {"dropdownList", "nosort"},
        {"checkBox", "noSort"},  {"decimalTextBox", "defaultvalue"}, {"list", "valueName"},
    };
    // Both names must match exactly, case included: "nosort" on a dropdownList is found, "noSort"
    // there is not.
    for (const auto& [e, a] : kShipped)
        if (e == element && a == attribute) return true;
    return false;
}

void ReportUnexpectedText(int level, const QString& text) {
    LogADMXLoadError(QStringLiteral("Unexpected Text"), level, text);
}

void ReportUnexpectedTerminator(int level, const QString& endedName) {
    LogADMXLoadError(QStringLiteral("Unexpected Element Terminator"), level, endedName);
}

void ReportUnexpectedReturnCode(int level) {
    LogADMXLoadError(QStringLiteral("Unexpected Return code from GetNextXMLINFO(") + QString::number(XMLReturnCode) +
                         QStringLiteral(")"),
                     level, QString());
}

void SkipUnexpectedChildNode(XMLWalker& walker, int level, const QString& name, bool quiet) {
    // The level is blanked before the row is logged, so the row's path ends at the parent and the
    // element's name appears only in the error text.
    SetPathLevel(level, QString());
    if (!quiet) LogADMXLoadError(QStringLiteral("Unexpected Child Node"), level, name);
    SetPathLevel(level, XMLNodeName);
    SetPathLevel(level + 1, QString());
    // Every start the walker reports is matched by one end, so a count of
    // the open descendants finds the skipped element's own end.
    qint64 open = 1;
    // For an element holding one empty child, open goes 1, 2, 1, 0, and the loop ends on the
    // skipped element's own end.
    while (open > 0) {
        switch (GetNextXMLInfo(walker)) {
            case XMLElementNode: {
                // With level 3 the first child is at 4 and its child at 5. Below MaxPathLevel
                // names are no longer kept, but the count must go on or the ends would not match.
                const qint64 at = level + open;
                if (at <= MaxPathLevel) {
                    SetPathLevel(int(at), XMLNodeName);
                    SetPathLevel(int(at) + 1, QString());
                }
                ++open;
                break;
            }
            case XMLEndOfChildren: --open; break;
            case XMLWalkInconsistent:
            // No matching end can be expected after these codes, so waiting for open to reach 0
            // might never finish.
            case XMLEndOfDocument: return;
            default: break;
        }
    }
}

void NameNotParsedFiles(const NotParsedList& files) {
    if (files.Messages.isEmpty()) return;
    if (files.Messages.size() == 1) {
        MsgBox(files.Messages.front(), vbOKOnly);
        return;
    }
    MsgBox(QString::number(files.Lines.size()) +
               QStringLiteral(" template files do not parse, so nothing was read from them; the other files were "
                              "loaded:") +
               Cr + files.Lines.join(Cr),
           vbOKOnly);
}

void AddResolveError(const QString& error, const QString& fileName, const QString& reference) {
    ADMXResolveErrorRows.push_back({reference, fileName, error});
}

QStringList ADMXLoadErrorFiles() {
    QStringList files;
    QSet<QString> seen;
    for (const ADMXLoadErrorRow& row : ADMXLoadErrorRows) {
        // The upper-cased name is only the key; the list keeps the spelling of the first row.
        const QString upper = row.File.toUpper();
        if (seen.contains(upper)) continue;
        seen.insert(upper);
        files.append(row.File);
    }
    return files;
}

// The header's anchor calls this, which ties each file including it to this one and so to the
// registration above.
bool ADMXErrorsResetLinked() { return kRegisteredADMXErrors; }
