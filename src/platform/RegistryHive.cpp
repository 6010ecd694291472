// The text format of the hive files and their load and save (RegistryHive.h).
#include "platform/RegistryHive.h"

#include "platform/EndProgram.h"
#include "platform/Env.h"
#include "platform/MachineName.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace registryfile {

const QString kVersionLine = QStringLiteral("Windows Registry Editor Version 5.00");

quint64 NowFileTime() { return quint64(QDateTime::currentMSecsSinceEpoch()) * 10000ULL + kUnixEpochFileTime; }

QDateTime Epoch1601() { return QDateTime(QDate(1601, 1, 1), QTime(0, 0), QTimeZone::utc()); }

const qint64 kJulianDay1601 = QDate(1601, 1, 1).toJulianDay();

void AppendDigits(QString& out, quint64 n, int width) {
    char16_t buf[20];
    for (int i = width - 1; i >= 0; --i, n /= 10) buf[i] = char16_t(u'0' + n % 10);
    out.append(reinterpret_cast<const QChar*>(buf), width);
}

// 2024-05-01T12:34:56.1234567Z
void AppendFileTime(QString& out, quint64 ft) {
    const quint64 secs = ft / 10000000ULL;
    const QDate day = QDate::fromJulianDay(kJulianDay1601 + qint64(secs / 86400));
    if (day.year() > 9999) {
        // Past the four-digit years: as the date routines write them.
        out += Epoch1601().addSecs(qint64(secs)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    } else {
        const quint64 inDay = secs % 86400;
        AppendDigits(out, quint64(day.year()), 4);
        out += QLatin1Char('-');
        AppendDigits(out, quint64(day.month()), 2);
        out += QLatin1Char('-');
        AppendDigits(out, quint64(day.day()), 2);
        out += QLatin1Char('T');
        AppendDigits(out, inDay / 3600, 2);
        out += QLatin1Char(':');
        AppendDigits(out, inDay / 60 % 60, 2);
        out += QLatin1Char(':');
        AppendDigits(out, inDay % 60, 2);
    }
    out += QLatin1Char('.');
    AppendDigits(out, ft % 10000000ULL, 7);
    out += QLatin1Char('Z');
}

// Reads digits [at, at + count) of t; false unless all are ASCII digits.
bool ReadDigits(QStringView t, qsizetype at, qsizetype count, int& value) {
    if (at + count > t.size()) return false;
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// YYYY-MM-DD[T ]HH:MM:SS[.f{1,7}][Z], UTC, not before 1601.
bool ParseFileTime(QStringView text, quint64& ft) {
    const QStringView t = text.trimmed();
    int y, mo, d, h, mi, s;
    if (!ReadDigits(t, 0, 4, y) || !ReadDigits(t, 5, 2, mo) || !ReadDigits(t, 8, 2, d) || !ReadDigits(t, 11, 2, h) ||
        !ReadDigits(t, 14, 2, mi) || !ReadDigits(t, 17, 2, s))
        return false;
    if (t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-') ||
        (t[10] != QLatin1Char('T') && t[10] != QLatin1Char(' ')) || t[13] != QLatin1Char(':') ||
        t[16] != QLatin1Char(':'))
        return false;
    qsizetype i = 19;
    quint64 frac = 0;
    int fracDigits = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && fracDigits < 7 && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
            frac = frac * 10 + (t[i].unicode() - u'0');
            ++fracDigits;
            ++i;
        }
        if (fracDigits == 0) return false;
        for (int k = fracDigits; k < 7; ++k) frac *= 10;
    }
    if (i < t.size() && t[i] == QLatin1Char('Z')) ++i;
    if (i != t.size()) return false;
    const QDate date(y, mo, d);
    if (!date.isValid() || !QTime(h, mi, s).isValid()) return false;
    const qint64 secs = (date.toJulianDay() - kJulianDay1601) * 86400 + h * 3600 + mi * 60 + s;
    if (secs < 0) return false;
    ft = quint64(secs) * 10000000ULL + frac;
    return true;
}

// ---- Names of the hives ----

QString RootNameOf(const QString& component) {
    const QString u = component.toUpper();
    if (u == QLatin1String("HKEY_LOCAL_MACHINE") || u == QLatin1String("HKLM"))
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    if (u == QLatin1String("HKEY_CURRENT_USER") || u == QLatin1String("HKCU"))
        return QStringLiteral("HKEY_CURRENT_USER");
    if (u == QLatin1String("HKEY_USERS") || u == QLatin1String("HKU")) return QStringLiteral("HKEY_USERS");
    if (u == QLatin1String("HKEY_CLASSES_ROOT") || u == QLatin1String("HKCR"))
        return QStringLiteral("HKEY_CLASSES_ROOT");
    if (u == QLatin1String("HKEY_CURRENT_CONFIG") || u == QLatin1String("HKCC"))
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    return {};
}

QStringList SplitKeyPath(const QString& path) {
    QStringList out;
    for (const QString& p : path.split(QLatin1Char('\\')))
        if (!p.isEmpty()) out.append(p);
    return out;
}

// ---- Escapes and value lines ----

void AppendEscaped(QString& out, QStringView s) {
    qsizetype from = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == QLatin1Char('\\') || s[i] == QLatin1Char('"')) {
            out.append(s.mid(from, i - from));
            out += QLatin1Char('\\');
            from = i;
        }
    out.append(s.mid(from));
}

// Reads a quoted text starting at pos (on the opening quote); pos ends after
// the closing quote. False when the quote is not closed.
bool ReadQuoted(QStringView line, qsizetype& pos, QString& out) {
    out.resize(0);
    qsizetype from = pos + 1;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\') && i + 1 < line.size() &&
            (line[i + 1] == QLatin1Char('\\') || line[i + 1] == QLatin1Char('"'))) {
            out.append(line.mid(from, i - from));
            from = ++i;  // the escaped character starts the next run
        } else if (c == QLatin1Char('"')) {
            out.append(line.mid(from, i - from));
            pos = i + 1;
            return true;
        }
    }
    return false;
}

// UTF-16LE code units of a text and a terminating NUL.
QByteArray WideData(QStringView text) {
    QByteArray out(text.size() * 2 + 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data());
    out[out.size() - 2] = 0;
    out[out.size() - 1] = 0;
    return out;
}

int HexDigitRegistry(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A number in hex digits as QString::toUInt reads it (which also takes a
// sign and a 0x); false when it is none.
bool ReadHexNumber(QStringView digits, uint& value) {
    value = 0;
    bool plain = !digits.isEmpty();
    for (QChar c : digits) {
        const int d = HexDigitRegistry(c.unicode());
        if (d < 0) {
            plain = false;
            break;
        }
        value = value * 16 + uint(d);
    }
    if (plain) return true;
    bool ok = false;
    value = digits.toString().toUInt(&ok, 16);
    return ok;
}

// The data after "name"= of a string or dword value; false for any other.
bool ParseScalar(QStringView r, std::uint32_t& type, QByteArray& data, QString& scratch) {
    if (r.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        if (!ReadQuoted(r, pos, scratch) || !r.mid(pos).trimmed().isEmpty()) return false;
        type = REG_SZ;
        data = WideData(scratch);
        return true;
    }
    if (r.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const QStringView digits = r.mid(6).trimmed();
        uint v = 0;
        if (!ReadHexNumber(digits, v) || digits.isEmpty() || digits.size() > 8) return false;
        type = REG_DWORD;
        data.resize(4);
        for (int i = 0; i < 4; ++i) data[i] = char((v >> (8 * i)) & 0xFF);
        return true;
    }
    return false;
}

// The data of a hex value, fed as its lines come, so that a value continued
// over many lines is read once. What counts is the text the lines make when
// joined: "hex" or "hex(N)" up to the first ':', then bytes of one or two hex
// digits between commas, with blanks anywhere.
class HexData {
public:
    void Feed(QStringView text) {
        for (qsizetype i = 0; i < text.size() && !failed_; ++i) {
            const char16_t c = text[i].unicode();
            if (!inData_) {
                if (c == u':') {
                    inData_ = true;
                    failed_ = !ReadHead();
                    continue;
                }
                head_ += QChar(c);
                // Longer than hex(ffffffff): no head this format has.
                if (!QChar(c).isSpace() && ++headChars_ > 13) failed_ = true;
                continue;
            }
            if (c == u' ' || (c >= u'\t' && c <= u'\r')) continue;
            // Other blanks count only before more data: the joined text is
            // trimmed at its end.
            if (QChar::isSpace(c)) {
                pendingBlanks_ += QChar(c);
                continue;
            }
            for (QChar b : std::exchange(pendingBlanks_, QString())) DataChar(b.unicode());
            DataChar(c);
        }
    }
    bool Failed() const { return failed_; }
    bool Finish(std::uint32_t& type, QByteArray& data) {
        if (failed_ || !inData_ || !EndByte()) return false;
        type = type_;
        data = std::move(data_);
        return true;
    }

private:
    bool ReadHead() {
        const QString h = head_.trimmed();
        if (h.compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0) {
            type_ = REG_BINARY;
            return true;
        }
        if (!h.startsWith(QLatin1String("hex(")) || !h.endsWith(QLatin1Char(')'))) return false;
        const QStringView digits = QStringView(h).mid(4, h.size() - 5);
        if (digits.isEmpty() || digits.size() > 8) return false;
        type_ = 0;
        for (QChar c : digits) {
            const int d = HexDigitRegistry(c.unicode());
            if (d < 0) return false;
            type_ = type_ * 16 + std::uint32_t(d);
        }
        return true;
    }
    void DataChar(char16_t c) {
        if (failed_) return;
        if (c == u',')
            failed_ = !EndByte();
        else if (pieceLen_ == 2)
            failed_ = true;
        else
            piece_[pieceLen_++] = c;
    }
    bool EndByte() {
        if (pieceLen_ == 0) return true;
        uint b = 0;
        const bool ok = ReadHexNumber(QStringView(piece_, pieceLen_), b);
        pieceLen_ = 0;
        if (!ok || b > 0xFF) return false;
        data_.append(char(b));
        return true;
    }

    bool inData_ = false, failed_ = false;
    QString head_, pendingBlanks_;
    int headChars_ = 0;
    char16_t piece_[2] = {};
    qsizetype pieceLen_ = 0;
    std::uint32_t type_ = REG_BINARY;
    QByteArray data_;
};

// The "..." form when it carries the data exactly: REG_SZ ending in its NUL,
// without inner NULs or line breaks.
bool IsPlainString(const Value& v) {
    if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2 != 0) return false;
    const char* p = v.data.constData();
    if (p[v.data.size() - 1] != 0 || p[v.data.size() - 2] != 0) return false;
    for (qsizetype i = 0; i + 2 < v.data.size(); i += 2) {
        const char16_t c = qFromLittleEndian<char16_t>(p + i);
        if (c == 0 || c == u'\r' || c == u'\n') return false;
    }
    return true;
}

void AppendHex(QString& out, const QByteArray& data, qsizetype lineLen) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = uchar(data[i]);
        const char16_t pair[2] = {kDigits[b >> 4], kDigits[b & 15]};
        out.append(reinterpret_cast<const QChar*>(pair), 2);
        lineLen += 2;
        if (i + 1 < n) {
            out += QLatin1Char(',');
            ++lineLen;
            // Wrapped as regedit wraps long data, so the file stays readable.
            if (lineLen >= 77) {
                out += QLatin1String("\\\r\n  ");
                lineLen = 2;
            }
        }
    }
}

void AppendValueLine(QString& out, const Value& v) {
    const qsizetype start = out.size();
    if (v.name.isEmpty()) {
        out += QLatin1Char('@');
    } else {
        out += QLatin1Char('"');
        AppendEscaped(out, v.name);
        out += QLatin1Char('"');
    }
    out += QLatin1Char('=');
    if (IsPlainString(v)) {
        const qsizetype units = v.data.size() / 2 - 1;
        QString text(units, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(v.data.constData(), units, text.data());
        out += QLatin1Char('"');
        AppendEscaped(out, text);
        out += QLatin1Char('"');
        return;
    }
    if (v.type == REG_DWORD && v.data.size() == 4) {
        quint32 n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | uchar(v.data[i]);
        out += QLatin1String("dword:");
        out += QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0'));
        return;
    }
    if (v.type == REG_BINARY)
        out += QLatin1String("hex:");
    else
        out += QLatin1String("hex(") + QString::number(v.type, 16) + QLatin1String("):");
    AppendHex(out, v.data, out.size() - start);
}

// ---- Loading and saving a hive ----

QString FindEntry(const QString& dir, const QString& name) {
    const QString exact = dir + QLatin1Char('/') + name;
    if (QFile::exists(exact)) return exact;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir + QLatin1Char('/') + e;
    return exact;
}

// Finds the registry folder and the hive's files, case-insensitively. A
// file's creation or rename changes its folder's stamp, so a look at that
// stamp tells whether the names must be looked for again.
void LocatePaths(Hive& h) {
    const QString dir = FindEntry(h.machineDir, QStringLiteral("registry"));
    const FileStamp stamp = StampOf(dir, true);
    if (h.pathsKnown && dir == h.dirPath && stamp == h.dirStamp && stamp.exists) {
        // Folder times are coarse: a file made within the same tick under its
        // exact name is still found.
        if (!QFile::exists(h.regPath)) h.regPath = dir + QLatin1Char('/') + h.name + QStringLiteral(".reg");
        if (!QFile::exists(h.aclPath)) h.aclPath = dir + QLatin1Char('/') + h.name + QStringLiteral(".acl");
        return;
    }
    h.dirPath = dir;
    h.dirStamp = stamp;
    h.regPath = FindEntry(dir, h.name + QStringLiteral(".reg"));
    h.aclPath = FindEntry(dir, h.name + QStringLiteral(".acl"));
    h.pathsKnown = true;
}

// The lines of a registry or access file, read and decoded piece by piece so
// that a large hive never sits in memory as one text. The file is UTF-16LE
// when it starts with its byte-order mark (as regedit writes it), else one of
// the system's own text files. Lines end at CR LF, CR or LF. A line is a view
// into its piece and stays valid until Release() lets the earlier pieces go,
// so a reader may look ahead and go back (Tell, Seek).
class LineSource {
public:
    struct Pos {
        qsizetype piece = 0, offset = 0;
    };
    explicit LineSource(QFile& file) : file_(file) {}
    bool Next(QStringView& line) {
        for (;;) {
            const qsizetype index = pos_.piece - first_;
            if (index < qsizetype(pieces_.size())) {
                const QString& p = pieces_[size_t(index)];
                const char16_t* d = reinterpret_cast<const char16_t*>(p.utf16());
                const qsizetype n = p.size();
                qsizetype i = pos_.offset;
                if (i < n) {
                    while (i < n && (d[i] > u'\r' || (d[i] != u'\n' && d[i] != u'\r'))) ++i;
                    line = QStringView(d + pos_.offset, i - pos_.offset);
                    if (i < n) i += d[i] == u'\r' && i + 1 < n && d[i + 1] == u'\n' ? 2 : 1;
                    pos_.offset = i;
                    return true;
                }
                ++pos_.piece;
                pos_.offset = 0;
                continue;
            }
            if (!ReadPiece()) return false;
        }
    }
    Pos Tell() const { return pos_; }
    void Seek(Pos p) { pos_ = p; }
    void Release() {
        while (first_ < pos_.piece && !pieces_.empty()) {
            pieces_.pop_front();
            ++first_;
        }
    }
    bool Failed() const { return failed_; }

private:
    enum class Encoding { Unknown, Utf16Le, Utf16Be, Utf8, CodePage };
    static constexpr qint64 kReadSize = 4 << 20;

    // Decodes the next piece of the file: up to the last line feed read, or
    // the rest at the end. False at the end, and on a read error.
    bool ReadPiece() {
        for (;;) {
            if (!eof_) {
                // Small files are read at once, large ones a few MB at a time.
                const qint64 want = std::clamp<qint64>(file_.size() - file_.pos(), 4096, kReadSize);
                const qsizetype had = raw_.size();
                raw_.resize(had + want);
                const qint64 got = file_.read(raw_.data() + had, want);
                if (got < 0) {
                    failed_ = true;
                    return false;
                }
                raw_.resize(had + got);
                if (got == 0) eof_ = true;
            }
            if (encoding_ == Encoding::Unknown) {
                if (raw_.size() < 4 && !eof_) continue;
                DetectEncoding();
            }
            const qsizetype cut = CutPoint();
            if (cut == 0) {
                if (eof_) return false;
                continue;
            }
            pieces_.push_back(Decode(QByteArrayView(raw_).first(cut)));
            raw_.remove(0, cut);
            return true;
        }
    }
    void DetectEncoding() {
        if (raw_.startsWith("\xFF\xFE")) {
            raw_.remove(0, 2);
            // The wide decoder takes a second mark as one too, reversed for
            // the other byte order.
            encoding_ = Encoding::Utf16Le;
            if (raw_.startsWith("\xFF\xFE")) {
                raw_.remove(0, 2);
            } else if (raw_.startsWith("\xFE\xFF")) {
                raw_.remove(0, 2);
                encoding_ = Encoding::Utf16Be;
            }
        } else if (raw_.startsWith("\xEF\xBB\xBF")) {
            raw_.remove(0, 3);
            encoding_ = Encoding::Utf8;
            utf8_.emplace(QStringDecoder::Utf8);
        } else {
            encoding_ = Encoding::CodePage;
        }
    }
    // Bytes to decode now: through the last line feed, or all at the end (an
    // odd last byte of wide text is dropped).
    qsizetype CutPoint() const {
        const qsizetype n = raw_.size();
        if (encoding_ == Encoding::Utf8 || encoding_ == Encoding::CodePage) {
            if (eof_) return n;
            return raw_.lastIndexOf('\n') + 1;
        }
        if (eof_) return n & ~qsizetype(1);
        const char lf0 = encoding_ == Encoding::Utf16Le ? '\n' : '\0';
        const char lf1 = encoding_ == Encoding::Utf16Le ? '\0' : '\n';
        for (qsizetype i = (n & ~qsizetype(1)) - 2; i >= 0; i -= 2)
            if (raw_[i] == lf0 && raw_[i + 1] == lf1) return i + 2;
        return 0;
    }
    QString Decode(QByteArrayView bytes) {
        switch (encoding_) {
            case Encoding::Utf8: return utf8_->decode(bytes);
            case Encoding::CodePage: return FromCodePage(bytes.toByteArray());
            default: break;
        }
        QString text(bytes.size() / 2, Qt::Uninitialized);
        if (encoding_ == Encoding::Utf16Le)
            qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
        else
            qFromBigEndian<char16_t>(bytes.data(), text.size(), text.data());
        return text;
    }

    QFile& file_;
    Encoding encoding_ = Encoding::Unknown;
    std::optional<QStringDecoder> utf8_;
    QByteArray raw_;  // read, not decoded yet
    bool eof_ = false, failed_ = false;
    std::deque<QString> pieces_;
    qsizetype first_ = 0;  // the number of pieces_.front()
    Pos pos_;
};

struct ParsedHive {
    std::shared_ptr<Key> root;
    QStringList preamble;  // lines before the first section
    QStringList foreign;   // sections of other hives, deletion sections and too deep ones
    qint64 tooDeep = 0;    // sections of keys deeper than MaxKeyDepth
};

// The number of a header path's levels below the hive's root (empty
// components aside); counting stops past MaxKeyDepth.
int LevelsBelowRoot(QStringView inner) {
    int levels = 0;
    bool inComponent = false;
    for (const QChar c : inner) {
        if (c == QLatin1Char('\\')) {
            inComponent = false;
        } else if (!inComponent) {
            inComponent = true;
            if (++levels > MaxKeyDepth + 1) break;
        }
    }
    return levels - 1;
}

// The key of a section header's path (without its brackets), created when
// missing; null for a path of another hive. chain holds the keys of the last
// header's path: an export lists a key's subkeys after it, so most headers
// share their first levels with the one before and need no look-up there.
Key* HeaderKey(QStringView inner, const QString& hiveName, quint64 time, std::vector<Key*>& chain) {
    Key* k = nullptr;
    size_t level = 0;
    bool sameAsLast = true;
    for (qsizetype i = 0; i < inner.size();) {
        if (inner[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        qsizetype end = inner.indexOf(QLatin1Char('\\'), i);
        if (end < 0) end = inner.size();
        const QStringView comp = inner.mid(i, end - i);
        i = end;
        if (level == 0) {
            if (comp != hiveName && RootNameOf(comp.toString()) != hiveName) return nullptr;
            k = chain[0];
        } else if (sameAsLast && level < chain.size() && chain[level]->name == comp) {
            k = chain[level];
        } else {
            sameAsLast = false;
            chain.resize(level);
            Key* next = k->FindSub(comp);
            k = next ? next : k->AddSub(comp.toString(), time);
            chain.push_back(k);
        }
        ++level;
    }
    if (level == 0) return nullptr;
    chain.resize(level);
    return k;
}

// A value line, "name"=data or @=data, into key; hex data may go on over the
// next lines, each but the last ending in a backslash. Those lines are taken
// only when the whole value reads.
bool ReadValue(QStringView t, LineSource& src, Key& key, QString& scratch) {
    QString name;
    qsizetype pos = 0;
    if (t.startsWith(QLatin1Char('@')))
        pos = 1;
    else if (!ReadQuoted(t, pos, name))
        return false;
    while (pos < t.size() && t[pos].isSpace()) ++pos;
    if (pos >= t.size() || t[pos] != QLatin1Char('=')) return false;
    const QStringView r = t.mid(pos + 1).trimmed();
    std::uint32_t type = 0;
    QByteArray data;
    if (r.startsWith(u"hex", Qt::CaseInsensitive)) {
        HexData hex;
        bool more = r.endsWith(QLatin1Char('\\'));
        hex.Feed(more ? r.chopped(1) : r);
        const LineSource::Pos after = src.Tell();
        QStringView next;
        while (more && !hex.Failed()) {
            if (!src.Next(next)) break;  // ends in a backslash: unreadable
            const QStringView n = next.trimmed();
            more = n.endsWith(QLatin1Char('\\'));
            hex.Feed(more ? n.chopped(1) : n);
        }
        if (more || !hex.Finish(type, data)) {
            src.Seek(after);
            return false;
        }
    } else if (!ParseScalar(r, type, data, scratch)) {
        return false;
    }
    key.SetValue(name, type, std::move(data));
    return true;
}

bool ParseHive(LineSource& src, const QString& hiveName, quint64 defaultTime, ParsedHive& out) {
    out.root = std::make_shared<Key>();
    out.root->lastWrite = defaultTime;
    std::vector<Key*> chain{out.root.get()};
    Key* cur = nullptr;
    bool inForeign = false;
    bool seenContent = false;
    QString scratch;
    QStringView line;
    for (src.Release(); src.Next(line); src.Release()) {
        const QStringView t = line.trimmed();
        if (t.isEmpty()) continue;
        if (!seenContent) {
            seenContent = true;
            if (t == kVersionLine || t == QLatin1String("REGEDIT4")) continue;
        }
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QStringView inner = t.mid(1, t.size() - 2);
            Key* k = nullptr;
            // A key deeper than Windows allows is not read: its path alone,
            // written for each of its levels, would grow with the square of
            // its depth. Its lines are kept as they are.
            if (!inner.startsWith(QLatin1Char('-'))) {
                if (LevelsBelowRoot(inner) > MaxKeyDepth)
                    ++out.tooDeep;
                else
                    k = HeaderKey(inner, hiveName, defaultTime, chain);
            }
            inForeign = !k;
            cur = k;
            if (inForeign) {
                if (!out.foreign.isEmpty()) out.foreign.append(QString());
                out.foreign.append(line.toString());
            }
            continue;
        }
        if (inForeign) {
            out.foreign.append(line.toString());
            continue;
        }
        if (!cur) {
            out.preamble.append(line.toString());
            continue;
        }
        if (t.startsWith(u";LastWrite=", Qt::CaseInsensitive)) {
            quint64 ft = 0;
            if (ParseFileTime(t.mid(11), ft)) {
                cur->lastWrite = ft;
                continue;
            }
        }
        if ((t.startsWith(QLatin1Char('"')) || t.startsWith(QLatin1Char('@'))) && ReadValue(t, src, *cur, scratch))
            continue;
        cur->kept.append(line.toString());
    }
    return !src.Failed();
}

// Text encoded by the system's text rule while it is produced, a piece at a
// time: in the code page while every character so far fits, and from the
// first that does not, all of it as UTF-8 with a mark.
class EncodedText {
public:
    QString& Text() { return text_; }
    // Encodes what was added; called at line ends, never inside a character.
    void Flush(bool always = false) {
        if (!always && text_.size() < kFlushAt) return;
        if (fits_ && !FitsCodePage(text_)) {
            fits_ = false;
            bytes_ = QByteArray("\xEF\xBB\xBF") + FromCodePage(bytes_).toUtf8();
        }
        bytes_ += fits_ ? ToCodePage(text_) : text_.toUtf8();
        text_.resize(0);
    }
    QByteArray Take() {
        Flush(true);
        return std::move(bytes_);
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 16;
    QString text_;
    QByteArray bytes_;
    bool fits_ = true;
};

void AppendKey(QString& out, const Key& k, const QString& path) {
    out += QLatin1Char('[');
    out += path;
    out += QLatin1Char(']');
    out += CrLf;
    out += QLatin1String(";LastWrite=");
    AppendFileTime(out, k.lastWrite);
    out += CrLf;
    for (const Value& v : k.values) {
        AppendValueLine(out, v);
        out += CrLf;
    }
    for (const QString& l : k.kept) {
        out += l;
        out += CrLf;
    }
    out += CrLf;
}

// The hive file's bytes. Keys in pre-order, walked with an explicit stack, as
// a tree may be deeper than the call stack allows.
QByteArray HiveBytes(const Hive& h) {
    EncodedText out;
    QString& text = out.Text();
    text += kVersionLine;
    text += CrLf;
    text += CrLf;
    if (!h.preamble.isEmpty()) {
        text += h.preamble.join(CrLf);
        text += CrLf;
        text += CrLf;
    }
    struct Frame {
        const Key* key;
        size_t next;
        qsizetype pathSize;
    };
    QString path = h.name;
    AppendKey(text, *h.root, path);
    out.Flush();
    std::vector<Frame> stack{{h.root.get(), 0, path.size()}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.key->subkeys.size()) {
            stack.pop_back();
            continue;
        }
        const Key& sub = *f.key->subkeys[f.next++];
        path.truncate(f.pathSize);
        path += QLatin1Char('\\');
        path += sub.name;
        AppendKey(text, sub, path);
        out.Flush();
        stack.push_back({&sub, 0, path.size()});
    }
    if (!h.foreign.isEmpty()) {
        text += h.foreign.join(CrLf);
        text += CrLf;
    }
    return out.Take();
}

void LoadAcl(Hive& h, const QString& path) {
    h.acl.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    LineSource src(f);
    QStringView raw;
    for (src.Release(); src.Next(raw); src.Release()) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        const int sp = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        if (sp < 0) continue;
        const QString word = line.left(sp).toLower();
        AclRule rule;
        if (word == QLatin1String("read"))
            rule.mode = Acl::Read;
        else if (word == QLatin1String("deny"))
            rule.mode = Acl::Deny;
        else
            continue;
        QStringList comps = SplitKeyPath(line.mid(sp + 1).trimmed());
        if (comps.isEmpty()) continue;
        const QString root = RootNameOf(comps[0]);
        if (root == h.name)
            comps.removeFirst();
        else if (!root.isEmpty())
            continue;  // a rule of another hive
        for (QString& c : comps) c = c.toUpper();
        rule.path = comps;
        h.acl.push_back(rule);
    }
    if (src.Failed()) h.acl.clear();
}

// Brings the hive up to date with its files; the error when it cannot be read.
LONG Refresh(Hive& h) {
    LocatePaths(h);
    const QString file = h.regPath;
    const FileStamp stamp = StampOf(file);
    if (!h.loaded || !(stamp == h.regStamp)) {
        const quint64 fileTime =
            stamp.exists ? quint64(stamp.sec) * 10000000ULL + quint64(stamp.nsec) / 100ULL + kUnixEpochFileTime
                         : NowFileTime();
        h.root.reset();  // the old tree goes before the new one is built
        ParsedHive parsed;
        bool ok = true;
        if (stamp.exists) {
            QFile f(file);
            ok = f.open(QIODevice::ReadOnly);
            if (ok) {
                LineSource src(f);
                ok = ParseHive(src, h.name, fileTime, parsed);
            }
        } else {
            parsed.root = std::make_shared<Key>();
            parsed.root->lastWrite = fileTime;
        }
        if (!ok) {
            h.loaded = false;
            h.loadError = ERROR_CANTREAD;
            ++h.generation;
            return h.loadError;
        }
        h.root = std::move(parsed.root);
        h.preamble = std::move(parsed.preamble);
        h.foreign = std::move(parsed.foreign);
        h.regStamp = stamp;
        h.loaded = true;
        h.loadError = ERROR_SUCCESS;
        ++h.generation;
        if (parsed.tooDeep > 0)
            MsgBox(QStringLiteral("The registry file '") + file + QStringLiteral("' holds ") +
                       QString::number(parsed.tooDeep) +
                       (parsed.tooDeep == 1 ? QStringLiteral(" key") : QStringLiteral(" keys")) +
                       QStringLiteral(" deeper than ") + QString::number(MaxKeyDepth) +
                       QStringLiteral(" levels: they are not read, and stay in the file as they are."),
                   vbOKOnly + vbExclamation);
    }
    const FileStamp aclStamp = StampOf(h.aclPath);
    if (!(aclStamp == h.aclStamp)) {
        LoadAcl(h, h.aclPath);
        h.aclStamp = aclStamp;
    }
    return ERROR_SUCCESS;
}

// Rewrites the hive file after a change. A failed write asks Abort, Retry or
// Ignore; Ignore drops the change (the file is read again) and gives 1013.
LONG Save(Hive& h) {
    const QByteArray bytes = HiveBytes(h);
    for (;;) {
        LocatePaths(h);
        QString error;
        QDir().mkpath(h.dirPath);
        const QString file = h.regPath;
        if (WriteFileAtomically(file, bytes, &error)) {
            h.regStamp = StampOf(file);
            LocatePaths(h);
            return ERROR_SUCCESS;
        }
        const int answer =
            MsgBox(QStringLiteral("Unable to save the registry file '") + file + QLatin1Char('\'') + Cr + error,
                   vbAbortRetryIgnore + vbCritical);
        if (answer == vbAbort) EndProgram(0);
        if (answer != vbRetry) {
            h.loaded = false;
            h.root.reset();
            ++h.generation;
            return ERROR_CANTWRITE;
        }
    }
}

}  // namespace registryfile
