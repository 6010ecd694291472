#include "logviewer/EnvLogFrmLoad.h"

#include "foundation/EventLoop.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/WindowsMngmt.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLoadFile.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogTree.h"
#include "logviewer/PreferenceLogs.h"
#include "logviewer/ReadBackwardsMod.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

namespace {
// The most time the work after a read ended by Cancel goes on without
// letting the windows repaint, as the loading dialog's breath.
constexpr int kBreathMilliseconds = 30;

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(QChar c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Skips at least `least` and at most `most` characters that pass `is`.
template <typename Test>
bool Run(QStringView s, qsizetype& at, int least, int most, Test is) {
    int n = 0;
    while (at < s.size() && n < most && is(s[at])) ++at, ++n;
    return n >= least;
}
bool Char(QStringView s, qsizetype& at, QChar c) { return at < s.size() && s[at] == c ? (++at, true) : false; }
bool Blanks(QStringView s, qsizetype& at) {
    return Run(s, at, 1, 1000, [](QChar c) { return c == u' '; });
}

// A debug log's line: the program, its process and thread in hexadecimal in
// parentheses, the time with colons before the milliseconds.
bool IsDebugLogLine(QStringView s) {
    qsizetype at = 0;
    return Run(s, at, 1, 32, [](QChar c) { return IsAsciiLetter(c) || IsDigit(c) || c == u'_'; }) &&
           Char(s, at, u'(') && Run(s, at, 1, 8, IsHexDigit) && Char(s, at, u'.') && Run(s, at, 1, 8, IsHexDigit) &&
           Char(s, at, u')') && Blanks(s, at) && Run(s, at, 1, 2, IsDigit) && Char(s, at, u':') &&
           Run(s, at, 2, 2, IsDigit) && Char(s, at, u':') && Run(s, at, 2, 2, IsDigit) &&
           (Char(s, at, u':') || Char(s, at, u'.')) && Run(s, at, 1, 3, IsDigit);
}

// A trace log's line: a date of digits and separators, the time with a full
// stop before the fraction, the process and thread in square brackets.
bool IsTraceLogLine(QStringView s) {
    qsizetype at = 0;
    const auto separator = [](QChar c) { return c == u'-' || c == u'/' || c == u'.'; };
    if (!(Run(s, at, 1, 4, IsDigit) && Run(s, at, 1, 1, separator) && Run(s, at, 1, 4, IsDigit) &&
          Run(s, at, 1, 1, separator) && Run(s, at, 1, 4, IsDigit) && Blanks(s, at) && Run(s, at, 1, 2, IsDigit) &&
          Char(s, at, u':') && Run(s, at, 2, 2, IsDigit) && Char(s, at, u':') && Run(s, at, 2, 2, IsDigit)))
        return false;
    if (Char(s, at, u'.')) Run(s, at, 0, 9, IsDigit);
    return Blanks(s, at) && Char(s, at, u'[');
}
}  // namespace

LogFileKind RecognizeLogFile(const QString& path, bool* unreadable) {
    // Enough lines to outvote a few odd ones, few enough to cost nothing.
    constexpr int kLinesLooked = 2000;
    int debug = 0, trace = 0, text = 0;
    const auto vote = [&](QStringView s) {
        if (s.isEmpty()) return;
        ++text;
        // A trace's continuation lines (XML) vote for neither.
        if (s.startsWith(u'<')) return;
        if (IsDebugLogLine(s))
            ++debug;
        else if (IsTraceLogLine(s))
            ++trace;
    };
    QString scratch;
    ReadLine line;
    const int first = OpenBackwards(path, line);
    const bool opened = BackwardsFileOpen;
    int result = first;
    // The lines the load reads first, and no further than its 100 KB limit.
    while (result == 0 && BackwardsFileOpen && text < kLinesLooked) {
        vote(line.Text().WideIn(scratch).trimmed());
        linestore::Unref(line.block);
        line = ReadLine();
        if (EnvLogFrmPublic::LoadMRU && CurrentBlock != 0 && BlockCount - CurrentBlock > MostRecentBlocks) break;
        result = ReadPreviousLine(line);
    }
    linestore::Unref(line.block);
    // The reader's box named a file that could not be opened (0 without an
    // open file; 1 is a file not there, said by no box) or read (its name
    // forgotten).
    if (unreadable) *unreadable = opened ? BackwardsFileName.isEmpty() : first == 0;
    StopBackwards();
    if (trace > debug) return LogFileKind::TraceLog;
    if (debug > 0) return LogFileKind::DebugLog;
    return text > 0 ? LogFileKind::Neither : LogFileKind::Empty;
}

QString UnreadableLogFile(const QString& path) {
    const QFileInfo info(ToLinuxPath(path));
    if (!info.exists()) return QStringLiteral("does not exist");
    if (info.isDir()) return QStringLiteral("is a folder, not a log file");
    // A pipe or device has no length and is read as it is.
    if (info.isFile() && info.size() == 0) return QStringLiteral("is empty");
    return QString();
}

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

bool DoLoadFile(bool treatAsTrace, const std::function<void()>& resetPreferenceTypes, TabFillShare* matches,
                const std::function<void(const LoadBreath&)>& fill, QWidget* window) {
    DebugLog(QStringLiteral("Entering DoLoadFile"));
    ScopedWaitCursor wait;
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
    if (EnvLogFrmPublic::ByFile && EnvLogFrmPublic::Filename.trimmed().isEmpty()) {
        // No path names no file ("FILE=" with nothing after it): said
        // plainly, not as the reader's failure to list an empty name. The
        // log shown stays.
        MsgBox(QStringLiteral("No log file was given."), vbOKOnly);
        return false;
    }
    if (EnvLogFrmPublic::ByFile) {
        // A mistyped path, a folder or an empty file has no line to show:
        // said once, and the log shown stays rather than an empty display.
        const QString why = UnreadableLogFile(EnvLogFrmPublic::Filename);
        if (!why.isEmpty()) {
            MsgBox(QStringLiteral("'") + EnvLogFrmPublic::Filename + QStringLiteral("' ") + why +
                       QStringLiteral(": the log shown is kept."),
                   vbOKOnly);
            return false;
        }
    }
    if (EnvLogFrmPublic::ByFile && !treatAsTrace) {
        // A file chosen alone and not said to be a trace is read as what its
        // lines show it is. One that is neither kind (a binary file, a
        // document) is refused before anything is emptied, so the log shown
        // stays; so does one the reader could not open or read.
        bool unreadable = false;
        const LogFileKind kind = RecognizeLogFile(EnvLogFrmPublic::Filename, &unreadable);
        if (unreadable) return false;
        switch (kind) {
            case LogFileKind::TraceLog: LogFiles[1].IsTraceLog = true; break;
            case LogFileKind::Neither:
                MsgBox(QStringLiteral("'") + EnvLogFrmPublic::Filename +
                           QStringLiteral("' is neither a Group Policy debug log (UserEnv.log, gpsvc.log) nor a "
                                          "Preferences trace log."),
                       vbOKOnly);
                return false;
            default: break;
        }
    }
    for (size_t i = 1; i < LogFiles.size(); ++i) DeleteVirtualStoreCopy(LogFiles[i].Path);
    if (resetPreferenceTypes) resetPreferenceTypes();
    LogLines.assign(1, LogLine());
    ForgetExtensionNames();
    TraceLineInfo.assign(1, TraceLineEntry());
    ReadLines.Clear();
    if (LogFiles.size() == 1) {
        MsgBox(QStringLiteral("Could not locate '") + folder + QStringLiteral("\\UserEnv.log' or '") + folder +
                   QStringLiteral("\\gpsvc.log' or any preference logs.") + Cr + Cr +
                   QStringLiteral("You may need to activate logging via File/Set Logging Options."),
               vbOKOnly);
        return false;
    }
    // The parse and the fill run while the loading dialog still shows, so
    // its Cancel answers and the windows repaint; after the dialog when a
    // Cancel or its close box ended the read: the windows then repaint as
    // the work goes, and no command is taken until what was read shows.
    bool finished = false;
    QElapsedTimer sinceBreath;
    const auto finish = [&](EnvLoadBackwards* dialog) {
        finished = true;
        LoadBreath breathe;
        if (dialog) {
            breathe = [dialog](qint64 done, qint64 total) { return dialog->Breathe(done, total); };
            // The read's last slice ran up to here: the windows repaint and
            // Cancel answers before the parse's first stretch begins.
            LetEventsRun();
        } else {
            breathe = [&sinceBreath](qint64, qint64) {
                if (sinceBreath.elapsed() >= kBreathMilliseconds) {
                    LetEventsRunWithoutInput();
                    sinceBreath.start();
                }
                return true;
            };
            LetEventsRunWithoutInput();
            sinceBreath.start();
        }
        ParseReadLogs(matches, breathe);
        if (fill) fill(breathe);
    };
    {
        EnvLoadBackwards dialog(window);
        dialog.AfterRead = [&] { finish(&dialog); };
        ShowModal(&dialog);
        // The window shows what the load made before the dialog and its
        // list of starts (tens of thousands in a large log) are freed.
        if (finished) LetEventsRun();
    }
    if (!finished) finish(nullptr);
    return true;
}

void ParseReadLogs(TabFillShare* matches, const LoadBreath& breathe) {
    // Only trace logs' lines are tagged: a load of debug logs alone needs no
    // entry per read line (millions of them, fresh memory each).
    const bool traced =
        std::any_of(LogFiles.begin() + 1, LogFiles.end(), [](const LogFile& f) { return f.IsTraceLog; });
    TraceLineInfo.assign(traced ? size_t(ReadLines.size()) : 1, TraceLineEntry());
    std::optional<LineMatcher> matcher;
    if (matches) {
        *matches = TabFillShare();
        // Room for every line at once (touched as the lines are matched), not
        // grown by copying it again and again.
        matches->MatchAt.reserve(size_t(ReadLines.size()) + 1);
        // The rules of a machine's lines take about two entries a line.
        matches->Rules.reserve(size_t(ReadLines.size()) * 2 + 1);
        matcher.emplace(*matches);
    }
    // The parse is a sixth of the work after the read: the five tabs' fills follow.
    const qint64 total = qint64(ReadLines.size()) * 6;
    std::function<bool(qint32)> parseBreath;
    if (breathe) parseBreath = [&breathe, total](qint32 line) { return breathe(line < 0 ? total / 6 : line, total); };
    std::vector<quint8> kinds;
    for (size_t i = 1; i < LogFiles.size(); ++i) {
        if (LogFiles[i].IsTraceLog)
            ProcessPreference(qint32(i));
        else
            ProcessUserEnv(qint32(i), matcher ? &*matcher : nullptr, matches ? &kinds : nullptr, parseBreath);
        // Cancel in the loading dialog: the parse ends; the fill that
        // follows leaves every tab empty.
        if (breathe && CancelFlag != VbFalse) return;
    }
    DebugLog(QStringLiteral("calling ProcessPreferenceLogs"));
    ProcessPreferenceLogs();
    if (!matches) return;
    // The lines of each run kind for the fill's first four tabs: the debug
    // logs' from the parse's own list, the merged trace lines (after them)
    // from their records.
    for (auto& list : matches->Lines) list.clear();
    const auto lastLine = qint32(LogLines.size()) - 1;
    // Each list's room taken once (a list of millions grown step by step is
    // copied again and again): the debug logs' kinds counted first.
    std::array<size_t, 5> ofKind{};
    for (const quint8 kind : kinds) ++ofKind[kind >= 1 && kind <= 4 ? kind : 0];
    for (size_t k = 0; k < 4; ++k) matches->Lines[k].reserve(ofKind[k + 1]);
    for (qint32 i = 1; i <= lastLine; ++i) {
        // Millions of lines: the windows repaint and Cancel answers meanwhile.
        if ((i & 16383) == 0 && breathe && !breathe(total / 6, total)) {
            for (auto& list : matches->Lines) list.clear();
            return;
        }
        const int kind = size_t(i) <= kinds.size() ? kinds[size_t(i - 1)] : LogLines[size_t(i)].RunKind;
        if (kind >= 1 && kind <= 4) matches->Lines[size_t(kind - 1)].push_back(i);
    }
    matches->LinesMade = true;
}
