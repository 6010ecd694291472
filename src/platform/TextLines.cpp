/*
 * Streams text by line in both directions. Open picks the coding from the first bytes; Next then
 * looks for line ends in the raw bytes and decodes one line at a time, calling Fill when the
 * buffer runs short, while CountLines scans ahead without moving the reader. UTF-16 text is
 * instead decoded whole in Open and walked by index. For writing, WriteSystemTextLines runs the
 * producer against a single-byte writer and, if a character does not fit, again against a UTF-8
 * one.
 */
#include "platform/TextLines.h"

#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <QFile>
#include <QStringDecoder>

#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const std::array<char16_t, 256>& CodePageTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) t[size_t(b)] = CodePageChar(uchar(b)).unicode();
        return t;
    }();
    return table;
}

namespace {

// read() that retries when a signal interrupts it; -1 with errno on failure.
ssize_t ReadSome(int fd, char* into, size_t bytes) {
    for (;;) {
        const ssize_t r = ::read(fd, into, bytes);
        if (r >= 0 || errno != EINTR) return r;
    }
}

// Index of the first CR or LF in [from, to), or to when there is none. The CR search stops at the
// LF found: in "ab\r\ncd" the LF is at 3, so only 0 to 2 are searched and the CR at 2 is returned.
qsizetype FindLineEnd(const char* data, qsizetype from, qsizetype to) {
    const auto* lf = static_cast<const char*>(std::memchr(data + from, '\n', size_t(to - from)));
    const qsizetype limit = lf ? qsizetype(lf - data) : to;
    const auto* cr = static_cast<const char*>(std::memchr(data + from, '\r', size_t(limit - from)));
    return cr ? qsizetype(cr - data) : limit;
}
}  // namespace

// ---- Reading ----

TextLineReader::TextLineReader(qsizetype chunkBytes) : chunk_(std::max<qsizetype>(chunkBytes, 4)) {}

TextLineReader::~TextLineReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Resets the state of an earlier file first, so nothing of it leaks into this one when a reader is
// reused.
int TextLineReader::Open(const QString& linuxPath) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    error_ = 0;
    coding_ = Coding::CodePage;
    begin_ = end_ = decodedAt_ = 0;
    atEnd_ = false;
    pastFirstLine_ = false;
    decoded_.clear();
    path_ = linuxPath;
    fd_ = ::open(QFile::encodeName(linuxPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return FileErrorFromErrno(errno, linuxPath);
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        // Opening a folder read-only succeeds on Linux, so it has to be told apart here.
        if (S_ISDIR(st.st_mode)) return 75;
        size_ = qint64(st.st_size);
    }
    buffer_.resize(chunk_);
    // The mark decides the coding; a short read must not hide it.
    while (end_ < 3 && !atEnd_) Fill();
    if (error_) return error_;
    const auto* b = reinterpret_cast<const uchar*>(buffer_.constData());
    if (end_ >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        while (!atEnd_) Fill();
        if (error_) return error_;
        // Only the first end_ bytes hold file content; the buffer behind them is unused room.
        decoded_ = DecodeWindowsText(QByteArray(buffer_.constData(), end_));
        buffer_ = QByteArray();
        begin_ = end_ = 0;
        coding_ = Coding::Decoded;
    } else if (end_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        coding_ = Coding::Utf8;
        // Lines start after the mark, so it never shows up in the first line.
        begin_ = 3;
    }
    return 0;
}

// Moves the unread bytes to the front and reads once behind them. Positions and pointers into
// buffer_ are stale afterwards; only offsets from begin_ still hold. False means end of file or
// failure, which error_ tells apart.
bool TextLineReader::Fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.constData() + begin_, size_t(end_ - begin_));
        end_ -= begin_;
        begin_ = 0;
    }
    // A line longer than the buffer makes it grow.
    if (buffer_.size() - end_ < chunk_ / 2) buffer_.resize(std::max(buffer_.size() * 2, end_ + chunk_));
    const ssize_t r = ReadSome(fd_, buffer_.data() + end_, size_t(buffer_.size() - end_));
    if (r < 0) {
        error_ = FileErrorFromErrno(errno, path_);
        // Also set on failure, so that loops waiting for atEnd_ stop.
        atEnd_ = true;
        return false;
    }
    if (r == 0) atEnd_ = true;
    end_ += qsizetype(r);
    return r > 0;
}

// Decodes count bytes into line. With endBytes 1 the byte behind them, the CR or LF, must be
// readable too; 0 is for a last line without an end.
void TextLineReader::DecodeBytes(const char* bytes, qsizetype count, qsizetype endBytes, QString& line) {
    const auto* b = reinterpret_cast<const uchar*>(bytes);
    line.resize(count);
    QChar* out = line.data();
    if (coding_ == Coding::CodePage) {
        const auto& table = CodePageTable();
        for (qsizetype i = 0; i < count; ++i) out[i] = QChar(table[b[i]]);
        return;
    }
    qsizetype i = 0;
    // ASCII is copied directly; the UTF-8 decoder runs only for lines with a byte of 0x80 or more,
    // and then on the whole line.
    for (; i < count && b[i] < 0x80; ++i) out[i] = QChar(char16_t(b[i]));
    if (i == count) return;
    // Decoded with the byte that ends the line, so a sequence it cuts short
    // becomes what the decoder of the whole text makes of it.
    // The whole text's decoder takes a mark only at the start of the text;
    // at the start of a later line U+FEFF is a character.
    if (!pastFirstLine_) {
        line = QString::fromUtf8(bytes, count + endBytes);
    } else {
        // Stateless makes a cut sequence come out as a replacement instead of being held back for
        // more input; ConvertInitialBom keeps a leading U+FEFF.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        line = decoder.decode(QByteArrayView(bytes, count + endBytes));
    }
    // Drops the line end decoded along with the text: C3 A9 0A gives two characters, and one is
    // left.
    if (endBytes > 0) line.chop(1);
}

// The whole text's decoder takes a mark that follows the file's own mark as
// a second mark: a first line of only those bytes and no line end is no line.
static bool TextLinesIsLoneSecondMark(bool firstUtf8Line, const char* bytes, qsizetype count) {
    return firstUtf8Line && count == 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0;
}

bool TextLineReader::Next(QString& line) {
    if (coding_ == Coding::Decoded) {
        const qsizetype n = decoded_.size();
        // The position can be one past the size: "a\r\nb" puts it at 3 after the first line and at
        // 5 after the second, with a size of 4.
        if (decodedAt_ >= n) return false;
        qsizetype i = decodedAt_;
        while (i < n && decoded_[i] != QLatin1Char('\r') && decoded_[i] != QLatin1Char('\n')) ++i;
        line.resize(0);
        line.append(QStringView(decoded_).mid(decodedAt_, i - decodedAt_));
        if (i < n && decoded_[i] == QLatin1Char('\r') && i + 1 < n && decoded_[i + 1] == QLatin1Char('\n')) ++i;
        decodedAt_ = i + 1;
        return true;
    }
    if (fd_ < 0 || error_) return false;
    qsizetype scanned = 0;  // bytes after begin_ known to hold no line end
    for (;;) {
        const qsizetype i = FindLineEnd(buffer_.constData(), begin_ + scanned, end_);
        if (i < end_) {
            const char* d = buffer_.constData();
            // A CR that ends the buffer may be the first half of CR LF.
            if (d[i] == '\r' && i + 1 == end_ && !atEnd_) {
                // The next search starts on this CR again. If Fill finds no more bytes, atEnd_ is
                // set and the CR ends the line alone.
                scanned = i - begin_;
                Fill();
                if (error_) return false;
                continue;
            }
            const qsizetype after = d[i] == '\r' && i + 1 < end_ && d[i + 1] == '\n' ? i + 2 : i + 1;
            DecodeBytes(d + begin_, i - begin_, 1, line);
            begin_ = after;
            pastFirstLine_ = true;
            return true;
        }
        if (atEnd_) {
            // Nothing left after the final line end is not another line: "a\n" holds one line.
            if (begin_ == end_ || TextLinesIsLoneSecondMark(coding_ == Coding::Utf8 && !pastFirstLine_,
                                                            buffer_.constData() + begin_, end_ - begin_)) {
                begin_ = end_;
                return false;
            }
            DecodeBytes(buffer_.constData() + begin_, end_ - begin_, 0, line);
            begin_ = end_;
            return true;
        }
        // Bytes already searched are skipped next time, so a line spanning many chunks is not
        // rescanned from its start.
        scanned = end_ - begin_;
        Fill();
        // The part of a line read before a failure is not handed out.
        if (error_) return false;
    }
}

qint64 TextLineReader::CountLines() {
    if (coding_ == Coding::Decoded) {
        qint64 lines = 0;
        const qsizetype n = decoded_.size();
        for (qsizetype i = decodedAt_; i < n; ++i) {
            const QChar c = decoded_[i];
            // A CR before an LF is passed over and the LF counts for the pair, so "a\r\nb" has one
            // end here and gets its second line from the check below.
            if (c == QLatin1Char('\n') ||
                (c == QLatin1Char('\r') && (i + 1 >= n || decoded_[i + 1] != QLatin1Char('\n'))))
                ++lines;
        }
        if (n > decodedAt_ && decoded_[n - 1] != QLatin1Char('\r') && decoded_[n - 1] != QLatin1Char('\n')) ++lines;
        return lines;
    }
    if (fd_ < 0) return 0;
    // Line ends are LFs and CRs, a CR LF pair counting once.
    qint64 ends = 0;
    // Starts as a line end so that an empty rest gives 0 lines and a leading LF counts.
    char last = '\n';
    // The first bytes after the mark, to tell a file that holds only a
    // second mark (which makes no line).
    char head[3] = {};
    qint64 seen = 0;
    // last and seen carry over between calls, so a CR LF split over two pieces still counts once.
    auto count = [&](const char* d, qsizetype n) {
        for (qsizetype i = 0; i < n && seen + i < 3; ++i) head[seen + i] = d[i];
        seen += n;
        char before = last;
        for (qsizetype i = 0; i < n; ++i) {
            ends += (d[i] == '\n' && before != '\r') | (d[i] == '\r');
            before = d[i];
        }
        last = before;
    };
    count(buffer_.constData() + begin_, end_ - begin_);
    if (!atEnd_) {
        QByteArray piece(chunk_, Qt::Uninitialized);
        // The descriptor stands just behind the buffered bytes counted above. pread leaves it
        // there, so the next Fill continues as if nothing had been read.
        for (off_t at = ::lseek(fd_, 0, SEEK_CUR);;) {
            const ssize_t r = ::pread(fd_, piece.data(), size_t(piece.size()), at);
            if (r <= 0) break;
            count(piece.constData(), qsizetype(r));
            at += r;
        }
    }
    if (ends == 0 && seen == 3 && TextLinesIsLoneSecondMark(coding_ == Coding::Utf8 && !pastFirstLine_, head, 3))
        return 0;
    // A last line without an end.
    return ends + (last != '\r' && last != '\n' ? 1 : 0);
}

// ---- Writing ----

TextLineWriter::TextLineWriter(AtomicFile& file, bool utf8) : file_(file), utf8_(utf8) {
    buffer_.resize(1 << 20);
    if (utf8_) {
        std::memcpy(Room(3), "\xEF\xBB\xBF", 3);
        used_ += 3;
    }
}

// Returns a place for bytes more bytes, flushing first if they don't fit and growing only for a
// request larger than the buffer. The caller advances used_ itself; the pointer holds only until
// the next call.
char* TextLineWriter::Room(qsizetype bytes) {
    if (buffer_.size() - used_ < bytes) {
        Flush();
        if (buffer_.size() < bytes) buffer_.resize(bytes);
    }
    return buffer_.data() + used_;
}

bool TextLineWriter::Flush() {
    // The first failure sticks: later bytes are dropped but used_ still returns to 0, so Room
    // keeps working.
    if (used_ > 0 && !failed_ && !file_.Write(buffer_.constData(), used_)) failed_ = true;
    used_ = 0;
    return !failed_;
}

void TextLineWriter::Add(QStringView text, const ControlMap* map) {
    if (startOver_ || failed_ || text.isEmpty()) return;
    const qsizetype n = text.size();
    if (!utf8_) {
        char* p = Room(n);
        for (qsizetype i = 0; i < n; ++i) {
            char16_t c = text[i].unicode();
            // The replacement comes before the coding, so a replacement outside the code page also
            // triggers the UTF-8 pass.
            if (c < 32 && map && (*map)[c]) c = (*map)[c];
            if (c < 0x80) {
                p[i] = char(c);
                continue;
            }
            const int b = CodePageByte(c);
            if (b < 0) {
                startOver_ = true;
                return;
            }
            p[i] = char(b);
        }
        used_ += n;
        return;
    }
    // UTF-8 a line at a time, by the whole-text encoder's own rules.
    const qsizetype at = pending_.size();
    // Gathered rather than encoded at once, because the two halves of a surrogate pair may come in
    // separate calls and must be encoded together.
    pending_.append(text);
    if (!map) return;
    // Starts at the text just added; earlier parts of the line may have come without a map.
    for (qsizetype i = at; i < pending_.size(); ++i) {
        const char16_t c = pending_[i].unicode();
        if (c < 32 && (*map)[c]) pending_[i] = QChar((*map)[c]);
    }
}

void TextLineWriter::EncodePending() {
    if (pending_.isEmpty()) return;
    const QByteArray bytes = pending_.toUtf8();
    std::memcpy(Room(bytes.size()), bytes.constData(), size_t(bytes.size()));
    used_ += bytes.size();
    pending_.resize(0);
}

void TextLineWriter::Add(QLatin1StringView text) {
    if (!utf8_) {
        // The program's own literals are ASCII, the same bytes in either coding.
        if (startOver_ || failed_) return;
        std::memcpy(Room(text.size()), text.data(), size_t(text.size()));
        used_ += text.size();
        return;
    }
    pending_.append(text);
}

// A number that isn't negative gets a leading space where the sign would be: 42 gives " 42", -7
// gives "-7".
void TextLineWriter::AddNumber(qint64 n) {
    char digits[24];
    digits[0] = ' ';
    const auto end = std::to_chars(n < 0 ? digits : digits + 1, digits + sizeof digits, n).ptr;
    Add(QLatin1StringView(digits, end - digits));
}

void TextLineWriter::EndLine() {
    Add(QLatin1StringView("\r\n"));
    if (utf8_) EncodePending();
}

bool WriteSystemTextLines(const QString& linuxPath, const std::function<void(TextLineWriter&)>& produce, QString* error,
                          bool* openFailed) {
    if (openFailed) *openFailed = false;
    // Only the single-byte pass can set startOver_, so the UTF-8 pass always returns from inside
    // the loop.
    for (const bool utf8 : {false, true}) {
        AtomicFile f(linuxPath);
        if (!f.Open()) {
            if (error) *error = f.Error();
            if (openFailed) *openFailed = true;
            return false;
        }
        TextLineWriter writer(f, utf8);
        produce(writer);
        if (writer.startOver_) {
            f.Cancel();
            continue;
        }
        // A last line the producer did not close with EndLine is still waiting here in the UTF-8
        // pass.
        writer.EncodePending();
        if (!writer.Flush() || !f.Commit()) {
            if (error) *error = f.Error();
            f.Cancel();
            return false;
        }
        return true;
    }
    return false;
}
