#include "foundation/OKMsgfile.h"

#include "platform/EndProgram.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"
#include "platform/Wiring.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// An entry of the wiring called while nobody installed it is written here.
const bool kTraceInstalled = (SetWiringTrace([](const QString& line) { DebugLog(line); }), true);
const bool kRegistered =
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
// Blocks of batched lines are written on a thread of their own while the
// loop goes on tracing: a traced log load writes hundreds of MB. The blocks
// are written in order, and whatever touches the file next waits for all of
// them first.
class TraceWriter {
public:
    // Queues the block; waits only while many blocks are still unwritten.
    void Submit(int fd, std::vector<char>& block, size_t size) {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) {
            stop_ = false;
            thread_ = std::thread([this] { Run(); });
        }
        changed_.wait(lock, [this] { return pending_.size() < kMaxPending; });
        pending_.push_back({fd, size, std::move(block)});
        block = spare_.empty() ? std::vector<char>() : std::move(spare_.back());
        if (!spare_.empty()) spare_.pop_back();
        changed_.notify_all();
    }
    // Every queued block written; whether all went well since the last wait.
    bool Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return pending_.empty() && !writing_; });
        const bool ok = ok_;
        ok_ = true;
        return ok;
    }
    // The thread ends (at the end of a batch): none is left running.
    void Stop() {
        {
            std::unique_lock lock(mutex_);
            stop_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
        spare_.clear();
    }
    ~TraceWriter() { Stop(); }

private:
    struct Block {
        int fd;
        size_t size;
        std::vector<char> bytes;
    };
    static constexpr size_t kMaxPending = 16;
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || !pending_.empty(); });
            if (pending_.empty()) return;
            Block b = std::move(pending_.front());
            pending_.pop_front();
            writing_ = true;
            lock.unlock();
            const bool ok = ::write(b.fd, b.bytes.data(), b.size) == ssize_t(b.size);
            lock.lock();
            writing_ = false;
            ok_ = ok_ && ok;
            spare_.push_back(std::move(b.bytes));
            changed_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> pending_;
    std::vector<std::vector<char>> spare_;
    std::thread thread_;
    bool writing_ = false, ok_ = true, stop_ = false;
};
TraceWriter gWriter;
bool gWriterUsed = false;
void WaitForWriter();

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
        WaitForWriter();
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
void WaitForWriter() {
    if (!gWriterUsed) return;
    gWriterUsed = false;
    if (gWriter.Wait() && gTrace.coding == OpenTrace::Coding::Empty) gTrace.coding = OpenTrace::Coding::CodePage;
}
const bool kTraceReset = (AddPlatformResetHook([] {
                              gTrace.Close();
                              gTrace = OpenTrace();
                          }),
                          true);
}  // namespace

namespace {
bool IsAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Appends text (whole lines) to the trace file in the file's own encoding.
void WriteTrace(const QString& text) {
    WaitForWriter();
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
// Blocks flushed in the current batch.
int gBatchBlocks = 0;
constexpr int kBlocksWrittenAtOnce = 8;
// ASCII lines gathered by a batch: the same bytes in the code page and in UTF-8.
// Each block goes to the writing thread.
constexpr qsizetype kBlock = 1 << 18;
// The block being gathered: room for a block and one more line of any length
// is made before each line.
std::vector<char> gBatched;
qsizetype gBatchedSize = 0;

char* BatchRoom(qsizetype length) {
    if (qsizetype(gBatched.size()) < gBatchedSize + length) gBatched.resize(size_t(gBatchedSize + length + kBlock));
    char* at = gBatched.data() + gBatchedSize;
    gBatchedSize += length;
    return at;
}

void FlushBatched() {
    if (gBatchedSize == 0) return;
    OpenTrace& t = gTrace;
    const bool sameFile = t.windowsPath == DebugLogFile && t.fd >= 0;
    if (!sameFile) WaitForWriter();
    if (!DebugLogFile.isEmpty() && ((sameFile && t.StillTheFile()) || t.Open())) {
        // A batch's first blocks are written at once: a short batch would
        // wait longer for a thread to start than for its writes. Later ones
        // go to the queue, and a written block gathers the next.
        if (gBatchBlocks++ < kBlocksWrittenAtOnce) {
            if (t.Write(QByteArray::fromRawData(gBatched.data(), gBatchedSize)) && t.coding == OpenTrace::Coding::Empty)
                t.coding = OpenTrace::Coding::CodePage;
        } else {
            gWriter.Submit(t.fd, gBatched, size_t(gBatchedSize));
            gWriterUsed = true;
        }
    }
    gBatchedSize = 0;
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
    if (gBatchDepth++ == 0) {
        gBatched.resize(size_t(2 * kBlock));
        gBatchBlocks = 0;
    }
}
DebugLogBatch::~DebugLogBatch() {
    if (--gBatchDepth == 0) {
        FlushBatched();
        WaitForWriter();
        gWriter.Stop();
        gBatched = std::vector<char>();
    }
}

void DebugLog(const QString& message, bool) {
    if (DebugLogFile.isEmpty()) return;
    const QString line = Stamp() + message + CrLf;
    if (gBatchDepth > 0 && IsAscii(line)) {
        const QByteArray bytes = line.toLatin1();
        memcpy(BatchRoom(bytes.size()), bytes.constData(), size_t(bytes.size()));
        if (gBatchedSize >= kBlock) FlushBatched();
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
    // The previous number's digits: a loop's numbers count up by one, so
    // they mostly change in their last digit alone.
    // The digits end at the middle, so a fixed 24 bytes can be copied from
    // their first.
    static char digits[48];
    static char* at = digits + 24;
    static qint64 previous = -1;
    char* const end = digits + 24;
    if (previous >= 0 && number == previous + 1) {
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
    previous = number;
    // Written in place: the loops this serves trace millions of lines. The
    // stamp and the message are kept together while neither changes, and
    // short parts are copied in fixed sizes into the block's spare room (what
    // lies past the line is written over by the next).
    constexpr qsizetype kPrefixRoom = 64;
    static char prefix[kPrefixRoom];
    static qsizetype prefixSize = 0, prefixMessageSize = -1;
    static qint64 prefixSecond = -1;
    const QByteArray& stamp = gTrace.stampBytes;
    const qsizetype digitCount = end - at;
    if (stamp.size() + message.size() > kPrefixRoom) {
        const qsizetype length = stamp.size() + message.size() + digitCount + 2;
        char* out = BatchRoom(length);
        memcpy(out, stamp.constData(), size_t(stamp.size()));
        out += stamp.size();
        memcpy(out, message.data(), size_t(message.size()));
        out += message.size();
        memcpy(out, at, size_t(digitCount));
        out += digitCount;
        out[0] = '\r';
        out[1] = '\n';
    } else {
        if (prefixSecond != gTrace.stampSecond || prefixMessageSize != message.size() ||
            memcmp(prefix + stamp.size(), message.data(), size_t(message.size())) != 0) {
            memcpy(prefix, stamp.constData(), size_t(stamp.size()));
            memcpy(prefix + stamp.size(), message.data(), size_t(message.size()));
            prefixSize = stamp.size() + message.size();
            prefixMessageSize = message.size();
            prefixSecond = gTrace.stampSecond;
        }
        const qsizetype length = prefixSize + digitCount + 2;
        char* out = BatchRoom(length + kPrefixRoom + 24);
        gBatchedSize -= kPrefixRoom + 24;
        memcpy(out, prefix, size_t(kPrefixRoom));
        memcpy(out + prefixSize, at, 24);
        out[prefixSize + digitCount] = '\r';
        out[prefixSize + digitCount + 1] = '\n';
    }
    if (gBatchedSize >= kBlock) FlushBatched();
}

void LogMessage(const QString&, int, bool, bool) {}

bool OKMsgfileResetLinked() { return kRegistered; }
