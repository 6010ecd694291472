#pragma once
// Text files a line at a time, for files too large to hold whole in memory
// two or three times over (snapshots of large domains). The rules are those
// of platform/Text.h, so a file reads and writes exactly as the whole-text
// calls would: a UTF-16 mark (either order) means UTF-16, a UTF-8 mark
// UTF-8, anything else Windows-1252; CR LF, CR and LF each end a line, a last
// line without an end is kept. Written files are Windows-1252 with CR LF when
// every character fits, else UTF-8 with a mark. Paths are Linux paths.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>

class AtomicFile;

// The character of each Windows-1252 byte (platform/Text.h), for readers that
// decode byte by byte.
const std::array<char16_t, 256>& CodePageTable();

class TextLineReader {
public:
    // chunkBytes: how much is read from the file at a time.
    explicit TextLineReader(qsizetype chunkBytes = 1 << 20);
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // 0, or the file-error number (platform/Files.h); 75 for a folder. A
    // reader may be opened again, on the same file or another.
    int Open(const QString& linuxPath);
    qint64 FileSize() const { return size_; }
    // The lines still to come, counted without decoding them; the reader
    // stays where it is.
    qint64 CountLines();
    // The next line without its end into line, whose buffer is reused from
    // line to line; false at the end of the file or when a read failed.
    bool Next(QString& line);
    // 0, or the file-error number of a read that failed after Open.
    int Error() const { return error_; }

private:
    enum class Coding { CodePage, Utf8, Decoded };
    bool Fill();
    void DecodeBytes(const char* bytes, qsizetype count, qsizetype endBytes, QString& line);

    qsizetype chunk_;
    int fd_ = -1;
    QString path_;
    qint64 size_ = 0;
    int error_ = 0;
    Coding coding_ = Coding::CodePage;
    QByteArray buffer_;
    qsizetype begin_ = 0, end_ = 0;
    bool atEnd_ = false;
    bool pastFirstLine_ = false;
    // A UTF-16 file is decoded whole, as Windows writes only small ones.
    QString decoded_;
    qsizetype decodedAt_ = 0;
};

// Characters below 32 replaced on the way out: 0 keeps a character, any
// other value replaces it.
using ControlMap = std::array<char16_t, 32>;

class TextLineWriter {
public:
    void Add(QStringView text, const ControlMap* map = nullptr);
    void Add(QChar c) { Add(QStringView(&c, 1)); }
    void Add(QLatin1StringView text);
    // A number as the system writes it (platform/Text.h Str).
    void AddNumber(qint64 n);
    void EndLine();
    // True once a character outside Windows-1252 was met in the first pass:
    // the rest of that pass is thrown away and the file starts over in UTF-8.
    bool StartingOver() const { return startOver_; }

private:
    friend bool WriteSystemTextLines(const QString&, const std::function<void(TextLineWriter&)>&, QString*, bool*);
    TextLineWriter(AtomicFile& file, bool utf8);
    char* Room(qsizetype bytes);
    bool Flush();
    void EncodePending();

    AtomicFile& file_;
    bool utf8_;
    bool startOver_ = false;
    bool failed_ = false;
    QByteArray buffer_;
    qsizetype used_ = 0;
    QString pending_;  // the UTF-8 pass's line so far
};

// Writes the lines produce gives to a temporary file in the same folder and
// renames it over the target. produce runs a second time, for UTF-8, when the
// first pass meets a character outside Windows-1252; so it must give the same
// lines each time. Failures as WriteFileAtomically (platform/Text.h): the
// first write that fails ends the save and leaves the target as it was.
bool WriteSystemTextLines(const QString& linuxPath, const std::function<void(TextLineWriter&)>& produce,
                          QString* error = nullptr, bool* openFailed = nullptr);
