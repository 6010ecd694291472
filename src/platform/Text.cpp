#include "platform/Text.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Windows-1252 0x80..0x9F; the five undefined bytes keep their C1 value.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int ToCodePageByte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}
}  // namespace

void AppendStr(QString& out, qint64 n) {
    char digits[24];
    digits[0] = ' ';
    const char* end = std::to_chars(n < 0 ? digits : digits + 1, digits + sizeof digits, n).ptr;
    out.append(QLatin1StringView(digits, end - digits));
}

QString Str(qint64 n) {
    QString text;
    AppendStr(text, n);
    return text;
}
QString Str(int n) { return Str(static_cast<qint64>(n)); }
QString Str(quint32 n) { return Str(static_cast<qint64>(n)); }
QString Str(double d) {
    // Shortest round-trip form, without exponent for ordinary magnitudes.
    QString t = QString::number(d, 'g', 15);
    if (t.startsWith(QLatin1String("0.")))
        t = t.mid(1);
    else if (t.startsWith(QLatin1String("-0.")))
        t = QLatin1Char('-') + t.mid(2);
    return d < 0 ? t : QLatin1Char(' ') + t;
}

QString FromCodePage(const QByteArray& bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* p = out.data();
    for (unsigned char b : bytes) *p++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    return out;
}

namespace {
// The code page's bytes of text in one pass. A character the code page lacks
// becomes '?' when replace, else ends the pass: false.
bool CodePageBytes(const QString& text, bool replace, QByteArray& out) {
    out.resize(text.size());
    char* bytes = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = ToCodePageByte(text[i].unicode());
        if (b < 0 && !replace) return false;
        bytes[i] = b < 0 ? '?' : char(b);
    }
    return true;
}
}  // namespace

QByteArray ToCodePage(const QString& text) {
    QByteArray out;
    CodePageBytes(text, true, out);
    return out;
}

QChar CodePageChar(uchar byte) { return QChar(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t(byte)); }

int CodePageByte(char16_t c) { return ToCodePageByte(c); }

bool FitsCodePage(const QString& text) {
    for (QChar c : text)
        if (ToCodePageByte(c.unicode()) < 0) return false;
    return true;
}

QString DecodeSystemText(const QByteArray& bytes) { return DecodeWindowsText(bytes); }

QString DecodeWindowsText(const QByteArray& bytes) {
    const bool little = bytes.startsWith("\xFF\xFE");
    if (!little && !bytes.startsWith("\xFE\xFF")) {
        if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
        return FromCodePage(bytes);
    }
    const qsizetype units = (bytes.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    // The units in one block copy, then one look for surrogates, which
    // almost no file holds.
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = 0;
#if defined(__SSE2__)
    if (little && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // Copied and looked at for surrogates in the same pass, eight units
        // a step: the checks below then start at the first block that holds
        // one, or at the last few units.
        const char* in = bytes.constData() + 2;
        const __m128i top = _mm_set1_epi16(qint16(0xF800)), surrogate = _mm_set1_epi16(qint16(0xD800));
        qsizetype firstSurrogate = -1;
        qsizetype k = 0;
        for (; k + 16 <= units; k += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), b);
            const __m128i found = _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(a, top), surrogate),
                                               _mm_cmpeq_epi16(_mm_and_si128(b, top), surrogate));
            if (_mm_movemask_epi8(found) != 0 && firstSurrogate < 0) firstSurrogate = k;
        }
        for (; k + 8 <= units; k += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, top), surrogate)) != 0 && firstSurrogate < 0)
                firstSurrogate = k;
        }
        std::memcpy(out + k, in + 2 * k, size_t(units - k) * 2);
        i = firstSurrogate >= 0 ? firstSurrogate : k;
    } else
#endif
    {
        if (little)
            qFromLittleEndian<char16_t>(bytes.constData() + 2, units, out);
        else
            qFromBigEndian<char16_t>(bytes.constData() + 2, units, out);
    }
    // Four units at a time first: a unit is a surrogate when its top five
    // bits are 11011, i.e. when it is zero after masking and flipping them.
    constexpr quint64 lanes = 0x0001000100010001ULL;
    for (; i + 4 <= units; i += 4) {
        quint64 w;
        std::memcpy(&w, out + i, sizeof w);
        const quint64 x = (w & (0xF800 * lanes)) ^ (0xD800 * lanes);
        if (((x - lanes) & ~x & (0x8000 * lanes)) != 0) break;
    }
    for (; i < units; ++i) {
        const char16_t c = out[i];
        if ((c & 0xF800) != 0xD800) continue;
        // A surrogate stands only as the high half right before a low half.
        if (QChar::isHighSurrogate(c) && i + 1 < units && QChar::isLowSurrogate(out[i + 1]))
            ++i;
        else
            out[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QByteArray EncodeSystemText(const QString& text) {
    QByteArray out;
    if (CodePageBytes(text, false, out)) return out;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TextLineSpans(QStringView text, std::vector<TextSpan>& spans) {
    spans.clear();
    // Lines of files run to a few dozen characters: room for that many.
    spans.reserve(size_t(std::min<qsizetype>(text.size() / 32 + 1, 1 << 16)));
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    const char16_t* start = begin;
    // A CR or LF at p ends the line from start; the LF of a CR LF pair lies
    // before the next start and is passed over.
    const auto lineEnd = [&](const char16_t* p) {
        if (p < start) return;
        spans.push_back({qsizetype(start - begin), qsizetype(p - start)});
        if (*p == u'\r' && p + 1 < end && p[1] == u'\n') ++p;
        start = p + 1;
    };
    const char16_t* p = begin;
#if defined(__SSE2__)
    // Sixteen characters a step, narrowed to bytes (any character above
    // 0xFF becomes 0 or 0xFF, neither a line end), every line end of the
    // step taken from one mask.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        const __m128i narrow = _mm_packus_epi16(low, high);
        unsigned ends =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(narrow, cr), _mm_cmpeq_epi8(narrow, lf))));
        for (; ends != 0; ends &= ends - 1) lineEnd(p + __builtin_ctz(ends));
    }
#endif
    for (; p < end; ++p)
        if (*p == u'\r' || *p == u'\n') lineEnd(p);
    if (start < end) spans.push_back({qsizetype(start - begin), qsizetype(end - start)});
}

QStringList SplitTextLines(const QString& text) {
    static thread_local std::vector<TextSpan> spans;
    TextLineSpans(text, spans);
    QStringList lines;
    lines.reserve(qsizetype(spans.size()));
    for (const TextSpan& span : spans) lines.append(QString(text.constData() + span.start, span.length));
    return lines;
}

bool ReadSystemTextFile(const QString& linuxPath, QString& text) {
    QFile f(linuxPath);
    if (!f.open(QIODevice::ReadOnly)) return false;
    text = DecodeSystemText(f.readAll());
    return true;
}

bool WriteFileAtomically(const QString& linuxPath, const QByteArray& bytes, QString* error, bool* openFailed,
                         DiskSync sync) {
    AtomicFile f(linuxPath);
    const bool written = f.Open() && f.Write(bytes) && f.Commit(sync);
    if (openFailed) *openFailed = !written && f.OpenFailed();
    if (!written && error) *error = f.Error();
    return written;
}

double LeadingNumber(const QString& text) { return LeadingNumber(QStringView(text)); }

double LeadingNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
    int digits = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) ++i, ++digits;
    }
    if (digits == 0) return 0;
    return text.mid(start, i - start).toDouble();
}

bool IsAscii(QStringView text) {
    // One pass without a branch a character: the loop the compiler widens.
    char16_t high = 0;
    for (const QChar c : text) high |= c.unicode();
    return high < 0x80;
}

QString UpperText(const QString& text) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool lower = false;
#if defined(__SSE2__)
    // Eight units a step: a unit is ASCII when its top nine bits are clear,
    // and a lower-case letter when it less "a" is below 26, compared signed
    // with the top bit flipped.
    const __m128i notAscii = _mm_set1_epi16(qint16(0xFF80)), zero = _mm_setzero_si128();
    const __m128i a = _mm_set1_epi16(qint16(u'a')), flip = _mm_set1_epi16(qint16(0x8000));
    const __m128i letters = _mm_set1_epi16(qint16(0x8000 + 26));
    const auto lowerIn = [&](__m128i v) { return _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(v, a), flip), letters); };
    __m128i seenLower = zero;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, notAscii), zero)) != 0xFFFF) return text.toUpper();
        seenLower = _mm_or_si128(seenLower, lowerIn(v));
    }
    lower = _mm_movemask_epi8(seenLower) != 0;
#endif
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= 0x80) return text.toUpper();
        lower = lower || (c >= u'a' && c <= u'z');
    }
    if (!lower) return text;
    QString out(n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    i = 0;
#if defined(__SSE2__)
    const __m128i caseBit = _mm_set1_epi16(0x20);
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_sub_epi16(v, _mm_and_si128(lowerIn(v), caseBit)));
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = s[i];
        o[i] = c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
    }
    return out;
}
