#include "foundation/OKMsgfile.h"

#include "platform/EndProgram.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"
#include "platform/Wiring.h"
#include "platform/Workers.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// An entry of the wiring called while nobody installed it is written here.
const bool kTraceInstalled = (SetWiringTrace([](const QString& line) { DebugLog(line); }), true);
const bool kRegisteredOKMsgfile =
    KeepStartValues(DebugLogFile, LoggingOn, SilentMode, ServiceMode, ErrorReportOn, CentralErrorReportOn);
}  // namespace

int LoggedMsgBox(const QString& message, int buttons, int) {
    int answer = MsgBox(message, buttons + vbCritical);
    if (answer == vbAbort) EndProgram(0);
    return answer;
}

QString GetSystemErrorText(qint32 code) {
    QString text = FormatMessageText(code);
    int nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
    return text;
}

namespace {
// The trace file stays open between lines: opening it and mapping its path
// for every line cost more than the line itself in a traced log load. It is
// opened again when DebugLogFile changes or the file on disk is no longer
// the one held (deleted at start, or rewritten in UTF-8).
struct OpenTrace {
    QString windowsPath;
    QByteArray linuxPath;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    enum class Coding { Empty, CodePage, Utf8 } coding = Coding::Empty;
    // The stamp of the current second, made once per second.
    qint64 stampSecond = -1;
    QString stamp;
    QByteArray stampBytes;
    bool stampAscii = true;

    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool StillTheFile() const {
        struct stat st {};
        return fd >= 0 && ::stat(linuxPath.constData(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
    }
    bool Open() {
        Close();
        windowsPath = DebugLogFile;
        linuxPath = QFile::encodeName(ToLinuxPath(DebugLogFile));
        fd = ::open(linuxPath.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        struct stat st {};
        ::fstat(fd, &st);
        device = st.st_dev;
        inode = st.st_ino;
        char head[3] = {};
        const ssize_t got = ::pread(fd, head, 3, 0);
        coding = got <= 0                                             ? Coding::Empty
                 : (got == 3 && memcmp(head, "\xEF\xBB\xBF", 3) == 0) ? Coding::Utf8
                                                                      : Coding::CodePage;
        return true;
    }
    bool Write(const QByteArray& bytes) {
        return ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    }
};
OpenTrace gTrace;

// What a batch gathers: its lines as bytes, and between them the numbered
// lines (DebugLogNumbered) as runs, one prefix (stamp and message) with
// consecutive numbers, kept as the numbers alone until the block is written.
struct NumberRun {
    qsizetype at = 0;  // where in the bytes the run's lines stand
    qint64 from = 0, to = 0;
    qsizetype prefixSize = 0;
    char prefix[64];
};
struct TraceBlock {
    std::vector<char> bytes;
    qsizetype size = 0;
    std::vector<NumberRun> runs;
};

// Writes the block as the file's bytes: its own bytes with its runs' lines
// among them, made a quarter of a megabyte at a time in out. False when a
// write failed (the rest of the block is then left out).
bool WriteBlock(int fd, const TraceBlock& block, std::vector<char>& out) {
    constexpr qsizetype kChunk = 1 << 18;
    if (out.size() < size_t(2 * kChunk)) out.resize(size_t(2 * kChunk));
    qsizetype size = 0, from = 0;
    const auto drain = [&] {
        const bool ok = WriteAll(fd, out.data(), size_t(size));
        size = 0;
        return ok;
    };
    const auto copy = [&](qsizetype to) {
        if (size > 0 && !drain()) return false;
        const bool ok = WriteAll(fd, block.bytes.data() + from, size_t(to - from));
        from = to;
        return ok;
    };
    for (const NumberRun& run : block.runs) {
        if (run.at > from && !copy(run.at)) return false;
        // The digits end at the middle of the buffer, so a fixed 24 bytes
        // can be copied from their first.
        char digits[48];
        char* const end = digits + 24;
        char* at = end;
        for (qint64 number = run.from; number < run.to; ++number) {
            if (number > run.from && number > 0) {
                // Counting up: mostly the last digit alone changes.
                char* p = end - 1;
                while (*p == '9' && p != at) *p-- = '0';
                if (*p == '9') {
                    *p = '0';
                    *--at = '1';
                } else {
                    ++*p;
                }
            } else {
                at = end;
                const bool negative = number < 0;
                quint64 n = negative ? 0 - quint64(number) : quint64(number);
                do {
                    *--at = char('0' + n % 10);
                    n /= 10;
                } while (n);
                if (negative) *--at = '-';
            }
            // The fixed-size copies write past the line into the spare room.
            if (size >= kChunk && !drain()) return false;
            const qsizetype digitCount = end - at;
            char* o = out.data() + size;
            memcpy(o, run.prefix, sizeof run.prefix);
            memcpy(o + run.prefixSize, at, 24);
            o[run.prefixSize + digitCount] = '\r';
            o[run.prefixSize + digitCount + 1] = '\n';
            size += run.prefixSize + digitCount + 2;
        }
    }
    if (block.size > from && !copy(block.size)) return false;
    return size == 0 || drain();
}

// A batch's full blocks are made into lines and written by a second thread
// while the traced loop goes on (a traced log fill writes hundreds of
// megabytes, and making and writing them took as long as the rest of the
// tracing): in the order handed over, to the descriptor each was handed
// with. The thread touches nothing else; it runs only while a batch hands
// it blocks, and Finish (everything written, the thread ended) comes before
// the file is opened or closed again, before any line is written past it
// and when the last batch ends.
class BlockWriter {
public:
    ~BlockWriter() { Finish(); }
    // Takes a full block and gives back an empty one to gather the next in;
    // false (the block not taken) when no thread can be had.
    bool Hand(int fd, TraceBlock& block) {
        std::unique_lock lock(mutex_);
        if (!thread_.Started()) {
            stop_ = false;
            thread_ = TryStartWorker("trace-write", [this] { Run(); });
            if (!thread_.Started()) return false;
        }
        // A few blocks ahead at most: the loop waits for the disk beyond that.
        taken_.wait(lock, [this] { return queue_.size() < kAhead; });
        queue_.push_back({fd, std::move(block)});
        if (!spare_.empty()) {
            block = std::move(spare_.back());
            spare_.pop_back();
        } else {
            block = TraceBlock();
        }
        block.size = 0;
        block.runs.clear();
        handed_.notify_one();
        return true;
    }
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.Started()) return;
            stop_ = true;
        }
        handed_.notify_one();
        thread_.Join();
        spare_.clear();
    }

private:
    struct Handed {
        int fd;
        TraceBlock block;
    };
    // Blocks ahead at most: a block of runs is a few numbers standing for
    // megabytes of lines, so the loop may run well ahead of the disk (a
    // fill's tabs without lines trace faster than the lines can be written).
    static constexpr size_t kAhead = 32;
    void Run() {
        std::vector<char> out;
        std::unique_lock lock(mutex_);
        for (;;) {
            handed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopped, and all written
            Handed h = std::move(queue_.front());
            queue_.pop_front();
            taken_.notify_one();
            lock.unlock();
            // A failed write loses its block, as a line written at once would.
            WriteBlock(h.fd, h.block, out);
            lock.lock();
            spare_.push_back(std::move(h.block));
        }
    }
    std::mutex mutex_;
    std::condition_variable handed_, taken_;
    std::deque<Handed> queue_;
    std::vector<TraceBlock> spare_;
    WorkerThread thread_;
    bool stop_ = false;
};
BlockWriter gWriter;

const bool kTraceReset = (AddPlatformResetHook([] {
                              gWriter.Finish();
                              gTrace.Close();
                              gTrace = OpenTrace();
                          }),
                          true);
}  // namespace

namespace {
// Appends text (whole lines) to the trace file in the file's own encoding.
void WriteTrace(const QString& text) {
    gWriter.Finish();  // the blocks before the line go first
    OpenTrace& t = gTrace;
    if ((t.windowsPath != DebugLogFile || !t.StillTheFile()) && !t.Open()) return;
    switch (t.coding) {
        case OpenTrace::Coding::Empty: {
            const QByteArray bytes = EncodeSystemText(text);
            if (t.Write(bytes))
                t.coding = bytes.startsWith("\xEF\xBB\xBF") ? OpenTrace::Coding::Utf8 : OpenTrace::Coding::CodePage;
            return;
        }
        case OpenTrace::Coding::Utf8: t.Write(text.toUtf8()); return;
        case OpenTrace::Coding::CodePage:
            // ASCII is the same in the code page; nearly every trace line is ASCII.
            if (IsAscii(text)) {
                t.Write(text.toLatin1());
                return;
            }
            if (FitsCodePage(text)) {
                t.Write(ToCodePage(text));
                return;
            }
            break;
    }
    // A character the code page lacks (a GPO or user name in another
    // script): the lines so far become UTF-8 with a mark once, so neither
    // they nor these lose a character.
    const QString path = QFile::decodeName(t.linuxPath);
    t.Close();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QString earlier = FromCodePage(f.readAll());
    f.close();
    WriteFileAtomically(path, QByteArray("\xEF\xBB\xBF") + (earlier + text).toUtf8());
}

int gBatchDepth = 0;
// What a batch has gathered; written when it holds a block's worth.
constexpr qsizetype kBlock = 1 << 18;
// Or as many run lines (a few megabytes written, a few numbers held).
constexpr qsizetype kRunLinesPerBlock = 1 << 16;
TraceBlock gBatched;
qsizetype gBatchedRunLines = 0;
// The run being gathered (open: its numbers count up with the next call).
NumberRun gRun;
bool gRunOpen = false;
qint64 gRunSecond = -1;

// Room for a block and one more line of any length is made before each line.
char* BatchRoom(qsizetype length) {
    std::vector<char>& bytes = gBatched.bytes;
    if (qsizetype(bytes.size()) < gBatched.size + length) bytes.resize(size_t(gBatched.size + length + kBlock));
    char* at = bytes.data() + gBatched.size;
    gBatched.size += length;
    return at;
}

void CloseRun() {
    if (!gRunOpen) return;
    gBatched.runs.push_back(gRun);
    gRunOpen = false;
}

bool BatchFull() { return gBatched.size >= kBlock || gBatchedRunLines >= kRunLinesPerBlock; }

void FlushBatched() {
    CloseRun();
    if (gBatched.size == 0 && gBatched.runs.empty()) return;
    OpenTrace& t = gTrace;
    const bool sameFile = t.windowsPath == DebugLogFile && t.fd >= 0;
    bool open = sameFile && t.StillTheFile();
    if (!open && !DebugLogFile.isEmpty()) {
        gWriter.Finish();  // the blocks for the file held go there first
        open = t.Open();
    }
    if (open && !DebugLogFile.isEmpty()) {
        if (gBatchDepth > 0 && gWriter.Hand(t.fd, gBatched)) {
            if (t.coding == OpenTrace::Coding::Empty) t.coding = OpenTrace::Coding::CodePage;
        } else {
            gWriter.Finish();
            std::vector<char> out;
            if (WriteBlock(t.fd, gBatched, out) && t.coding == OpenTrace::Coding::Empty)
                t.coding = OpenTrace::Coding::CodePage;
        }
    }
    gBatched.size = 0;
    gBatched.runs.clear();
    gBatchedRunLines = 0;
}

// The stamp of the current second, made again only when the second changes
// (the coarse clock is read per line: the trace of a long loop is one line per item).
const QString& Stamp() {
    OpenTrace& t = gTrace;
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec != t.stampSecond) {
        t.stampSecond = now.tv_sec;
        t.stamp =
            QLocale(QLocale::English).toString(QDateTime::currentDateTime(), QStringLiteral("dd MMM yy HH:mm:ss "));
        t.stampBytes = t.stamp.toLatin1();
        t.stampAscii = IsAscii(t.stamp);
    }
    return t.stamp;
}
}  // namespace

DebugLogBatch::DebugLogBatch() {
    // The block's memory is kept from batch to batch: a traced loop runs
    // many batches, and fresh memory for each cost more than a short one's writes.
    if (gBatchDepth++ == 0 && gBatched.bytes.size() < size_t(2 * kBlock)) gBatched.bytes.resize(size_t(2 * kBlock));
}
DebugLogBatch::~DebugLogBatch() {
    if (--gBatchDepth == 0) {
        FlushBatched();
        gWriter.Finish();
        // Only what a very long line added is given back.
        if (gBatched.bytes.size() > size_t(2 * kBlock)) gBatched.bytes = std::vector<char>();
    }
}

void DebugLog(const QString& message, bool) {
    if (DebugLogFile.isEmpty()) return;
    const QString line = Stamp() + message + CrLf;
    if (gBatchDepth > 0 && IsAscii(line)) {
        CloseRun();  // the numbered lines before it stand before it
        const QByteArray bytes = line.toLatin1();
        memcpy(BatchRoom(bytes.size()), bytes.constData(), size_t(bytes.size()));
        if (BatchFull()) FlushBatched();
        return;
    }
    FlushBatched();  // keeps the lines in order
    WriteTrace(line);
}

void DebugLogNumbered(QLatin1StringView message, qint64 number) {
    if (DebugLogFile.isEmpty()) return;
    // In a batch (a loop tracing every item) the clock is read every 64th
    // line: a stamp is then at most that many quick lines late.
    static unsigned calls = 0;
    if (gBatchDepth == 0 || (calls++ & 63) == 0 || gTrace.stampSecond < 0) Stamp();
    if (gBatchDepth == 0 || !gTrace.stampAscii) {
        DebugLog(QString(message) + QString::number(number));
        return;
    }
    // The loops this serves trace millions of lines, mostly numbers counting
    // up by one behind one message: such lines are gathered as a run (its
    // numbers alone) while the stamp's second and the message stay, and
    // made into text where the block is written.
    const QByteArray& stamp = gTrace.stampBytes;
    if (gRunOpen && number == gRun.to && gRunSecond == gTrace.stampSecond &&
        gRun.prefixSize == stamp.size() + message.size() &&
        memcmp(gRun.prefix + stamp.size(), message.data(), size_t(message.size())) == 0) {
        ++gRun.to;
        if (++gBatchedRunLines >= kRunLinesPerBlock) FlushBatched();
        return;
    }
    CloseRun();
    if (stamp.size() + message.size() > qsizetype(sizeof gRun.prefix) || number == std::numeric_limits<qint64>::max()) {
        // A long message (or a number no run can count past): the line as bytes.
        const QByteArray line =
            stamp + QByteArray(message.data(), message.size()) + QByteArray::number(number) + "\r\n";
        memcpy(BatchRoom(line.size()), line.constData(), size_t(line.size()));
    } else {
        gRun.at = gBatched.size;
        gRun.from = number;
        gRun.to = number + 1;
        gRun.prefixSize = stamp.size() + message.size();
        memcpy(gRun.prefix, stamp.constData(), size_t(stamp.size()));
        memcpy(gRun.prefix + stamp.size(), message.data(), size_t(message.size()));
        gRunSecond = gTrace.stampSecond;
        gRunOpen = true;
        ++gBatchedRunLines;
    }
    if (BatchFull()) FlushBatched();
}

void LogMessage(const QString&, int, bool, bool) {}

bool OKMsgfileResetLinked() { return kRegisteredOKMsgfile; }
