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
#include <system_error>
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

// A batch's full blocks are written by a second thread while the traced
// loop goes on (a traced log fill writes hundreds of megabytes, and the
// writes took as long as the rest of the tracing): in the order handed over,
// to the descriptor they were handed with. The thread touches nothing else;
// it runs only while a batch hands it blocks, and Finish (everything written,
// the thread ended) comes before the file is opened or closed again, before
// any line is written past it and when the last batch ends.
class BlockWriter {
public:
    ~BlockWriter() { Finish(); }
    // Takes a full block and gives back an empty one to gather the next in;
    // false (the block not taken) when no thread can be had.
    bool Hand(int fd, std::vector<char>& block, qsizetype size) {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) {
            stop_ = false;
            try {
                thread_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        // A few blocks ahead at most: the loop waits for the disk beyond that.
        taken_.wait(lock, [this] { return queue_.size() < kAhead; });
        queue_.push_back({fd, std::move(block), size});
        if (!spare_.empty()) {
            block = std::move(spare_.back());
            spare_.pop_back();
        } else {
            block = std::vector<char>();
        }
        handed_.notify_one();
        return true;
    }
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) return;
            stop_ = true;
        }
        handed_.notify_one();
        thread_.join();
        spare_.clear();
    }

private:
    struct Block {
        int fd;
        std::vector<char> bytes;
        qsizetype size;
    };
    static constexpr size_t kAhead = 4;
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            handed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopped, and all written
            Block b = std::move(queue_.front());
            queue_.pop_front();
            taken_.notify_one();
            lock.unlock();
            // A failed write loses its block, as a line written at once would.
            for (qsizetype done = 0; done < b.size;) {
                const ssize_t n = ::write(b.fd, b.bytes.data() + done, size_t(b.size - done));
                if (n <= 0) break;
                done += n;
            }
            lock.lock();
            spare_.push_back(std::move(b.bytes));
        }
    }
    std::mutex mutex_;
    std::condition_variable handed_, taken_;
    std::deque<Block> queue_;
    std::vector<std::vector<char>> spare_;
    std::thread thread_;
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
bool IsAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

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
// ASCII lines gathered by a batch: the same bytes in the code page and in UTF-8.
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
    bool open = sameFile && t.StillTheFile();
    if (!open && !DebugLogFile.isEmpty()) {
        gWriter.Finish();  // the blocks for the file held go there first
        open = t.Open();
    }
    if (open && !DebugLogFile.isEmpty()) {
        if (gBatchDepth > 0 && gWriter.Hand(t.fd, gBatched, gBatchedSize)) {
            if (t.coding == OpenTrace::Coding::Empty) t.coding = OpenTrace::Coding::CodePage;
            // The block handed back may be a fresh one.
            if (gBatched.size() < size_t(2 * kBlock)) gBatched.resize(size_t(2 * kBlock));
        } else {
            gWriter.Finish();
            if (t.Write(QByteArray::fromRawData(gBatched.data(), gBatchedSize)) && t.coding == OpenTrace::Coding::Empty)
                t.coding = OpenTrace::Coding::CodePage;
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
    // The block's memory is kept from batch to batch: a traced loop runs
    // many batches, and fresh memory for each cost more than a short one's writes.
    if (gBatchDepth++ == 0 && gBatched.size() < size_t(2 * kBlock)) gBatched.resize(size_t(2 * kBlock));
}
DebugLogBatch::~DebugLogBatch() {
    if (--gBatchDepth == 0) {
        FlushBatched();
        gWriter.Finish();
        // Only what a very long line added is given back.
        if (gBatched.size() > size_t(2 * kBlock)) gBatched = std::vector<char>();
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
