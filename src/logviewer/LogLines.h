#pragma once
// The parsed lines of a load, and the parse of the Group Policy debug logs
// (userenv.log, gpsvc.log): each line is cut into its fields, the lines are
// grouped by process and thread, and every computer or user processing run
// gives its lines their run kind and their time difference to its start.
#include <QString>

#include <array>
#include <functional>
#include <vector>

// Asks the processor to fetch a text ahead of its use: a load and a fill
// walk hundreds of megabytes of line text that no cache holds.
inline void PrefetchText(QStringView text) {
    const char* p = reinterpret_cast<const char*>(text.utf16());
    for (const char* end = p + text.size() * 2; p < end; p += 64) __builtin_prefetch(p);
}

// One parsed line. Its columns are kept as spans of the line as read (the
// line itself shared with the read's storage, not copied) and its time
// difference as a number, made into text when a view asks: a load holds
// millions of lines, and a fresh text per field and line cost more than the
// parse itself.
class LogLine {
public:
    // The text of a column of the log list (EnvLogFrm::TimeCol, TimeDiffCol,
    // HexCol, TextCol); column 4 is not used and is always empty.
    QString Col(int column) const;
    // The message (TextCol) without a copy.
    QStringView Text() const { return Span(text_); }
    // Asks the processor to fetch the message ahead of its use (the free
    // PrefetchText below).
    void PrefetchText() const;
    // Gives one column a text of its own; the others keep theirs.
    void SetCol(int column, const QString& text);

    // The parsers' setters. The line as read and its time, process/thread,
    // function and message fields as views into it (an empty view anywhere
    // stands for an empty field); the time difference stays as it was.
    void SetFields(QString line, QStringView time, QStringView hex, QStringView function, QStringView text);
    // A time difference in seconds, shown with three decimals, with
    // thousands separators when asked ("1,234.500").
    void SetTimeDiff(double seconds, bool thousands);
    // The time difference of a line before its run's start: one blank.
    void SetBlankTimeDiff() { diffKind_ = Diff::Blank; }

    // The function part of the line, upper-cased; "" for Preferences lines.
    QString FunctionName() const;
    // The function part as written (FunctionName() upper-cases it).
    QStringView FunctionText() const { return Span(function_); }
    void SetFunctionName(const QString& name);

    // 0 not in a run, 1 computer run, 2 user run, 9 after the end of a run,
    // 3 and 4 Preferences computer and user lines.
    quint8 RunKind = 0;

    // The Preferences extension that wrote the line; "" for debug-log lines.
    const QString& Extension() const;
    void SetExtension(const QString& name);
    // The same by the name's index (ExtensionNameIndex).
    void SetExtensionIndex(quint16 index) { extension_ = index; }

private:
    // Beside the run kind: the records are millions, their size counts.
    enum class Diff : quint8 { None, Blank, Text, Thousands, Plain };
    Diff diffKind_ = Diff::None;
    // The extension as an index into the load's few names (ExtensionNames).
    quint16 extension_ = 0;

public:
    // The next line of the same process and thread; 0 = none.
    qint32 NextInThread = 0;

private:
    struct Range {
        qint32 from, size;
    };
    QStringView Span(Range r) const { return QStringView(line_).mid(r.from, r.size); }
    Range RangeOf(QStringView field) const;
    // Gives one field (the four columns, 4 the function) a text of its own.
    void SetOwnText(int field, const QString& text);

    QString line_;
    Range time_{}, hex_{}, text_{}, function_{};
    // The time difference: its seconds, or its span of line_ (Diff::Text).
    union {
        double diffSeconds_ = 0;
        Range diffText_;
    };
};
inline void LogLine::PrefetchText() const { ::PrefetchText(Text()); }

// Lines at 1..size-1, each file's lines oldest first, one file after the other.
inline std::vector<LogLine> LogLines(1);
// Forgets the extension names the lines refer to; only for when no line
// holds one (a load's start, after LogLines is emptied).
void ForgetExtensionNames();
// The index of an extension name among the load's names, the name added
// when new; 0 for "".
quint16 ExtensionNameIndex(const QString& name);

struct PolicyRun {
    QString ThreadKey;  // process and thread text, upper-cased
    qint32 FirstLine = 0;
    qint32 LastLine = 0;
};
// The groups and runs of the debug log being parsed, at 1..size-1.
inline std::vector<PolicyRun> PolicyRuns(1);

// Parses LogFiles(fileIndex), whose lines stand in LineBuffer from FirstLine
// (newest) to LastLine (oldest), appending them to LogLines. The lines move
// out of LineBuffer (their messages are cut from them in place), leaving
// those entries empty.
// Each line's index goes to parsed once the line is cut, while its text is
// still at hand, with whether its message is ASCII. runKinds, when given,
// gets the lines' run kinds appended (one byte a line, in LogLines order).
// breathe, when given, is called every few thousand lines of the pass over
// the lines (with the line reached) and of the pass that finds the runs
// (with -1); false ends the parse there (a Cancel), its work unfinished.
void ProcessUserEnv(qint32 fileIndex, const std::function<void(qint32 line, bool ascii)>& parsed = {},
                    std::vector<quint8>* runKinds = nullptr, const std::function<bool(qint32 line)>& breathe = {});
// Seconds since midnight of "hh:mm:ss:mmm"; parts that are no number count 0.
double ConvertToSeconds(const QString& timeText);
// The explanations of the "with flags 0x" value of a message, each after a CR.
QString GetExplain(const QString& text);

// A line cut into its fields (appended lines get these).
void CutDebugLine(const QString& raw, LogLine& line);
// Seconds with thousands separators and three decimals ("1,234.500").
QString FormatSeconds(double seconds, bool thousands);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool LogLinesResetLinked();
inline const bool LogLinesResetAnchor = LogLinesResetLinked();
