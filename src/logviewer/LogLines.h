#pragma once
// The parsed lines of a load, and the parse of the Group Policy debug logs
// (userenv.log, gpsvc.log): each line is cut into its fields, the lines are
// grouped by process and thread, and every computer or user processing run
// gives its lines their run kind and their time difference to its start.
#include "logviewer/LineStore.h"

#include <QString>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Asks the processor to fetch a text ahead of its use: a load and a fill
// walk hundreds of megabytes of line text that no cache holds.
inline void PrefetchText(const LineText& text) {
    const char* p = static_cast<const char*>(text.At(0));
    for (const char* end = static_cast<const char*>(text.At(text.size())); p < end; p += 64) __builtin_prefetch(p);
}

// Where the fields of a line stand in it (an empty field anywhere stands
// for an empty field).
struct FieldSpans {
    qsizetype timeFrom = 0, timeSize = 0, hexFrom = 0, hexSize = 0;
    qsizetype functionFrom = 0, functionSize = 0, textFrom = 0, textSize = 0;
};

// One parsed line. Its columns are kept as spans of the line as read (the
// line itself shared with the read's storage, not copied: bytes of a
// Windows-1252 file, code units of a UTF-16 one) and its time difference as
// a number, made into text when a view asks: a load holds millions of
// lines, and a fresh text per field and line cost more than the parse
// itself, so the record is 32 bytes. Its spans reach as far as a log's
// lines need: the time, the process/thread and the function's start within
// the first 255 characters, the function 64 K long, the message from
// within the first 64 K characters and 16 M long. A line whose fields stand
// beyond that, or whose time difference is too large for the record, keeps
// its fields in a text of its own.
class LogLine {
public:
    LogLine() = default;
    LogLine(const LogLine& other) : LogLine(other, 0) { linestore::Ref(block_); }
    LogLine(LogLine&& other) noexcept : LogLine(other, 0) { other.block_ = 0; }
    LogLine& operator=(const LogLine& other) {
        if (this != &other) {
            linestore::Ref(other.block_);
            linestore::Unref(block_);
            CopyFrom(other);
        }
        return *this;
    }
    LogLine& operator=(LogLine&& other) noexcept {
        if (this != &other) {
            linestore::Unref(block_);
            CopyFrom(other);
            other.block_ = 0;
        }
        return *this;
    }
    ~LogLine() { linestore::Unref(block_); }

    // The text of a column of the log list (EnvLogFrm::TimeCol, TimeDiffCol,
    // HexCol, TextCol); column 4 is not used and is always empty.
    QString Col(int column) const;
    // The message (TextCol) without a copy.
    LineText Text() const { return Field(kText); }
    // Asks the processor to fetch the message ahead of its use (the free
    // PrefetchText above).
    void PrefetchText() const;
    // Gives one column a text of its own; the others keep theirs.
    void SetCol(int column, const QString& text);

    // The parsers' setters. The line as read and its time, process/thread,
    // function and message fields as views into it (an empty view anywhere
    // stands for an empty field); the time difference stays as it was.
    void SetFields(const QString& line, QStringView time, QStringView hex, QStringView function, QStringView text);
    // The same for a line as read: counted once more in its block (SetFields)
    // or taking the caller's count (AdoptFields).
    void SetFields(const ReadLine& line, const FieldSpans& spans);
    void AdoptFields(const ReadLine& counted, const FieldSpans& spans);
    // For the threads of a parse, which keep no counts: a new record takes
    // the fields of a line as read without counting it (the count the line
    // has in ReadLines moves to the record when the parse's own thread takes
    // it from there); false, the record left empty, when a field stands
    // beyond what the record holds. A record so made that is not kept is
    // let go uncounted (Uncount) before it is destroyed.
    bool SpanUncounted(const ReadLine& line, const FieldSpans& spans) { return block_ == 0 && TakeSpans(line, spans); }
    void Uncount() { block_ = 0; }
    // A time difference in seconds, shown with three decimals, with
    // thousands separators when asked ("1,234.500"). (Inline where it fits
    // the record: the parse sets one for nearly every line.)
    void SetTimeDiff(double seconds, bool thousands) {
        const Diff kind = thousands ? Diff::Thousands : Diff::Plain;
        if (!(bits_ & kBig) && std::fabs(seconds) < kMostDiffSeconds) {
            SetDiffKind(kind);
            diff_ = qint32(RoundedThousandths(seconds));
            return;
        }
        SetDiffNumber(kind, seconds);
    }
    // The thousandths of seconds rounded half away from zero, as llround
    // rounds them, for seconds within what a record holds.
    static qint64 RoundedThousandths(double seconds) {
        const double x = seconds * 1000.0;
        // (The fraction left after the whole part is exact.)
        qint64 whole = qint64(x);
        const double rest = x - double(whole);
        if (rest >= 0.5)
            ++whole;
        else if (rest <= -0.5)
            --whole;
        return whole;
    }
    // The largest time difference a record holds in thousandths.
    static constexpr double kMostDiffSeconds = 2.0e6;
    // The time difference of a line before its run's start: one blank.
    void SetBlankTimeDiff() { SetDiffKind(Diff::Blank); }

    // The function part of the line, upper-cased; "" for Preferences lines.
    QString FunctionName() const;
    // The function part as written (FunctionName() upper-cases it).
    LineText FunctionText() const { return Field(kFunction); }
    // The process and thread (HexCol) without a copy.
    LineText HexText() const { return Field(kHex); }
    // The time (TimeCol) without a copy.
    LineText TimeText() const { return Field(kTime); }
    void SetFunctionName(const QString& name);

private:
    enum class Diff : quint8 { None, Blank, Text, Thousands, Plain };
    // The fields by their place in a text of their own.
    enum Field : int { kTime, kDiffText, kHex, kText, kFunction, kFields };
    // The fields of a line kept in a text of its own, before the text.
    struct BigFields {
        qint32 from[kFields];
        qint32 size[kFields];
        double diffSeconds;
    };
    static constexpr quint8 kDiffBits = 7, kWide = 8, kBig = 16;

    LogLine(const LogLine& other, int) { CopyFrom(other); }
    void CopyFrom(const LogLine& o) {
        block_ = o.block_;
        offset_ = o.offset_;
        NextInThread = o.NextInThread;
        diff_ = o.diff_;
        textSize_ = o.textSize_;
        functionFrom_ = o.functionFrom_;
        textFrom_ = o.textFrom_;
        functionSize_ = o.functionSize_;
        extension_ = o.extension_;
        small_ = o.small_;
        RunKind = o.RunKind;
        bits_ = o.bits_;
    }
    const char* Base() const { return linestore::BlockData(block_) + offset_; }
    const BigFields& Big() const { return *reinterpret_cast<const BigFields*>(Base()); }
    Diff DiffKind() const { return Diff(bits_ & kDiffBits); }
    void SetDiffKind(Diff d) { bits_ = quint8((bits_ & ~kDiffBits) | quint8(d)); }
    LineText Field(int field) const;
    // The seconds of a number-made time difference.
    double DiffSeconds() const;
    // A number-made time difference, in the record when it fits there.
    void SetDiffNumber(Diff kind, double seconds);
    // The fields written one after the other into a text of their own,
    // with the time difference given.
    void Join(std::array<LineText, kFields> fields, Diff kind, double seconds);
    // Takes a counted line with its fields; false (nothing changed) when
    // a field stands beyond what the record holds.
    bool TakeSpans(const ReadLine& counted, const FieldSpans& s);
    // Whether the record's spans reach fields at these places.
    static bool Reaches(const FieldSpans& s);
    // The spans set to fields the record reaches.
    void SetSpans(const FieldSpans& s);
    // Gives one field (the four columns, 4 the function) a text of its own.
    void SetOwnText(int field, const QString& text);

    quint32 block_ = 0, offset_ = 0;

public:
    // The next line of the same process and thread; 0 = none.
    qint32 NextInThread = 0;

private:
    // The time difference in thousandths of a second, or its text's from
    // and size (Diff::Text) in a text of its own.
    qint32 diff_ = 0;
    // The message's size and the function's from.
    quint32 textSize_ : 24 = 0;
    quint32 functionFrom_ : 8 = 0;
    quint16 textFrom_ = 0, functionSize_ = 0;
    // The extension as an index into the load's few names (ExtensionNames).
    quint16 extension_ = 0;
    // From and size of the time and of the process/thread.
    std::array<quint8, 4> small_{};

public:
    // 0 not in a run, 1 computer run, 2 user run, 9 after the end of a run,
    // 3 and 4 Preferences computer and user lines.
    quint8 RunKind = 0;

    // The Preferences extension that wrote the line; "" for debug-log lines.
    const QString& Extension() const;
    void SetExtension(const QString& name);
    // The same by the name's index (ExtensionNameIndex).
    void SetExtensionIndex(quint16 index) { extension_ = index; }

private:
    quint8 bits_ = 0;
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

// Work a parse does on each line beside its cut, while the line's text is at
// hand (the rules' matching), on whichever thread cuts the line. The lines
// are cut in stretches of consecutive lines, each stretch on one thread,
// and each stretch's results are kept on the parse's own thread in line
// order: what is kept is the same on any number of threads.
class LineWork {
public:
    // The results of one stretch.
    class Stretch {
    public:
        virtual ~Stretch() = default;
        // A new stretch whose first line is LogLines(first).
        virtual void Begin(qint32 first) = 0;
        // The stretch's next line, cut: its message and function as views
        // into the line as read, and whether the message is ASCII. Touches
        // nothing but the stretch and what its thread may only read.
        virtual void Line(const LineText& message, const LineText& function, bool ascii) = 0;
    };
    virtual ~LineWork() = default;
    // Room for one stretch's results (made on the parse's own thread).
    virtual std::unique_ptr<Stretch> NewStretch() = 0;
    // Keeps a stretch's results: one stretch after the other in line order,
    // on the parse's own thread.
    virtual void Keep(Stretch& stretch) = 0;
};

// How many threads cut the lines of a debug log: 0 as many as the processor
// runs at once, up to 8; 1 the parse's own thread alone.
inline int LogParseThreads = 0;

// Parses LogFiles(fileIndex), whose lines stand in ReadLines from FirstLine
// (newest) to LastLine (oldest), appending them to LogLines. The lines move
// out of ReadLines (their fields are spans of them), leaving those entries
// empty.
// work, when given, gets every line once it is cut (LineWork). runKinds,
// when given, gets the lines' run kinds appended (one byte a line, in
// LogLines order). breathe, when given, is called every few thousand lines
// of the pass over the lines (with the line reached, also while the parse
// waits for the threads that cut them) and of the pass that finds the runs
// (with -1); false ends the parse there (a Cancel), its work unfinished:
// the lines not yet taken stay in ReadLines.
void ProcessUserEnv(qint32 fileIndex, LineWork* work = nullptr, std::vector<quint8>* runKinds = nullptr,
                    const std::function<bool(qint32 line)>& breathe = {});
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
