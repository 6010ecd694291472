#include "logviewer/EnvLogFrmLoad.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLoadFile.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogTree.h"
#include "logviewer/PreferenceLogs.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <optional>

namespace {
// The hourglass while the load runs, whichever way it ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

bool ChooseLogLocation() {
    if (MyCommand.contains(QLatin1String("FILE="), Qt::CaseInsensitive)) {
        // The path as typed; the upper-cased launch text only when start-up kept no typed line.
        const QString& typed = MyCommandTyped.isEmpty() ? MyCommand : MyCommandTyped;
        const qsizetype at = typed.indexOf(QLatin1String("FILE="), 0, Qt::CaseInsensitive);
        EnvLogFrmPublic::Filename = at >= 0 ? typed.mid(at + 5) : QString();
        MyCommand.clear();
        MyCommandTyped.clear();
        EnvLogFrmPublic::ByFile = true;
        return true;
    }
    CancelFlag = VbFalse;
    EnvLoadFile dialog;
    ShowModal(&dialog);
    DebugLog(QStringLiteral("Returned from EnvLoadFile "));
    return CancelFlag == VbFalse;
}

bool DoLoadFile(bool treatAsTrace, const std::function<void()>& resetPreferenceTypes, TabFillShare* matches) {
    DebugLog(QStringLiteral("Entering DoLoadFile"));
    WaitCursor wait;
    LogFiles.assign(1, LogFile());
    QString folder;
    if (EnvLogFrmPublic::ByFile) {
        LogFile entry;
        entry.Path = EnvLogFrmPublic::Filename;
        entry.IsTraceLog = treatAsTrace;
        LogFiles.push_back(entry);
    } else {
        folder = BuildPreferenceList(EnvLogFrmPublic::MachineName);
    }
    for (size_t i = 1; i < LogFiles.size(); ++i) DeleteVirtualStoreCopy(LogFiles[i].Path);
    if (resetPreferenceTypes) resetPreferenceTypes();
    LogLines.assign(1, LogLine());
    ForgetExtensionNames();
    TraceLineInfo.assign(1, TraceLineEntry());
    LineBuffer = QStringList{QString()};
    if (LogFiles.size() == 1) {
        MsgBox(QStringLiteral("Could not locate '") + folder + QStringLiteral("\\UserEnv.log' or '") + folder +
                   QStringLiteral("\\gpsvc.log' or any preference logs.") + Cr + Cr +
                   QStringLiteral("You may need to activate logging via File/Set Logging Options."),
               vbOKOnly);
        return false;
    }
    {
        EnvLoadBackwards dialog;
        ShowModal(&dialog);
    }
    ParseReadLogs(matches);
    return true;
}

void ParseReadLogs(TabFillShare* matches) {
    // Only trace logs' lines are tagged: a load of debug logs alone needs no
    // entry per read line (millions of them, fresh memory each).
    const bool traced =
        std::any_of(LogFiles.begin() + 1, LogFiles.end(), [](const LogFile& f) { return f.IsTraceLog; });
    TraceLineInfo.assign(traced ? size_t(LineBuffer.size()) : 1, TraceLineEntry());
    std::optional<LineMatcher> matcher;
    std::function<void(qint32, bool)> parsed;
    if (matches) {
        *matches = TabFillShare();
        matcher.emplace(*matches);
        parsed = [&matcher](qint32 line, bool ascii) { matcher->Match(line, ascii); };
    }
    std::vector<quint8> kinds;
    for (size_t i = 1; i < LogFiles.size(); ++i) {
        if (LogFiles[i].IsTraceLog)
            ProcessPreference(qint32(i));
        else
            ProcessUserEnv(qint32(i), parsed, matches ? &kinds : nullptr);
    }
    DebugLog(QStringLiteral("calling ProcessPreferenceLogs"));
    ProcessPreferenceLogs();
    if (!matches) return;
    // The lines of each run kind for the fill's first four tabs: the debug
    // logs' from the parse's own list, the merged trace lines (after them)
    // from their records.
    for (auto& list : matches->Lines) list.clear();
    const auto lastLine = qint32(LogLines.size()) - 1;
    for (qint32 i = 1; i <= lastLine; ++i) {
        const int kind = size_t(i) <= kinds.size() ? kinds[size_t(i - 1)] : LogLines[size_t(i)].RunKind;
        if (kind >= 1 && kind <= 4) matches->Lines[size_t(kind - 1)].push_back(i);
    }
    matches->LinesMade = true;
}
