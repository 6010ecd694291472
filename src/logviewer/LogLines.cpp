#include "logviewer/LogLines.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "logviewer/FreshMemory.h"
#include "logviewer/LogLocation.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Workers.h"

#include <QHash>

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>

namespace {
// The extension names of the lines, each once; index 0 is "". A load holds
// a few dozen; past kMaxExtensionNames (only a made-up log gets there) the
// rest share the last slot's name, which says so.
constexpr size_t kMaxExtensionNames = 0xFFFF;
std::vector<QString> ExtensionNames(1);
QHash<QString, quint16> ExtensionIndex;

const bool kRegistered = KeepStartValues(LogLines, PolicyRuns, ExtensionNames, ExtensionIndex, LogParseThreads);

// A line's characters, one byte (Latin-1) or one UTF-16 code unit each:
// the parse reads both forms through the same code.
template <typename C>
struct Chars {
    const C* p = nullptr;
    qsizetype n = 0;
    qsizetype size() const { return n; }
    bool isEmpty() const { return n == 0; }
    char16_t operator[](qsizetype i) const { return char16_t(std::make_unsigned_t<C>(p[i])); }
    Chars mid(qsizetype from) const { return {p + from, n - from}; }
    Chars mid(qsizetype from, qsizetype size) const { return {p + from, size}; }
    Chars left(qsizetype size) const { return {p, size}; }
    LineText Text() const { return LineText(p, n); }
    qsizetype indexOf(char16_t c, qsizetype from) const {
        if (from >= n) return -1;
        if constexpr (sizeof(C) == 1) {
            const void* hit = c < 0x100 ? std::memchr(p + from, int(c), size_t(n - from)) : nullptr;
            return hit ? static_cast<const C*>(hit) - p : -1;
        } else {
            return QStringView(p, n).indexOf(QChar(c), from);
        }
    }
};

// Blanks (not TABs) off both ends, without a copy.
template <typename C>
Chars<C> TrimmedView(Chars<C> text) {
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == u' ') ++from;
    while (to > from && text[to - 1] == u' ') --to;
    return text.mid(from, to - from);
}

// The phrases of the run rules, found once per line.
enum Phrase : quint16 {
    StartUser = 1,
    StartComputer = 2,
    LdapHandles = 4,
    LockForUser = 8,
    Applied = 16,
    ConnectivityFailure = 32,
    HasAccess = 64,
    PreviousUserFg = 128,
    PreviousUser = 256,
};

const std::pair<const char*, Phrase> kPhrases[] = {
    {"STARTING USER GROUP POLICY", StartUser},  {"STARTING COMPUTER GROUP POLICY", StartComputer},
    {"GETTING LDAP HANDLES", LdapHandles},      {"LOCKPOLICYSECTION CALLED FOR USER", LockForUser},
    {"GROUP POLICY HAS BEEN APPLIED", Applied}, {"APPLICATION COMPLETE WITH BCONNECTIVITYFAILURE", ConnectivityFailure},
    {"USER HAS ACCESS TO THIS GPO", HasAccess}, {"PREVIOUS USER FG POLICY", PreviousUserFg},
    {"PREVIOUS USER ", PreviousUser},
};
constexpr int kPhraseCount = int(std::size(kPhrases));

// The general search: the text upper-cased as UpperText does (so also
// characters beyond ASCII that upper-case into ASCII letters), then each phrase.
quint16 PhrasesOfUpperCased(const QString& text) {
    const QString upper = text.toUpper();
    quint16 marks = 0;
    for (const auto& [phrase, mark] : kPhrases)
        if (upper.contains(QLatin1String(phrase))) marks |= mark;
    return marks;
}

// The phrases a line holds, searched without upper-casing the line, all
// phrases in one walk: a window as long as the shortest phrase moves along
// the line by the pair of letters at its end, as far as no phrase can have
// that pair there (most lines hold none, and the pairs of the phrases are
// few, so the window mostly moves its whole length).
constexpr int kHashBits = 10;
// Upper-case letters, digits and most signs have their own low five bits.
constexpr unsigned PairHash(char16_t a, char16_t b) { return (unsigned(a) & 31u) << 5 | (unsigned(b) & 31u); }

struct PhraseTable {
    qsizetype window = 0;  // the shortest phrase
    std::array<quint8, 1 << kHashBits> shift{};
    // The phrases whose window ends in each pair hash.
    std::array<quint16, 1 << kHashBits> candidates{};
    std::array<qsizetype, kPhraseCount> length{};
};
const PhraseTable& Phrases() {
    static const PhraseTable kTable = [] {
        PhraseTable t;
        t.window = 1 << 20;
        for (int k = 0; k < kPhraseCount; ++k) {
            t.length[size_t(k)] = qsizetype(strlen(kPhrases[k].first));
            t.window = std::min(t.window, t.length[size_t(k)]);
        }
        t.shift.fill(quint8(t.window - 1));
        for (int k = 0; k < kPhraseCount; ++k) {
            const char* phrase = kPhrases[k].first;
            for (qsizetype q = 1; q < t.window; ++q) {
                const unsigned h = PairHash(char16_t(phrase[q - 1]), char16_t(phrase[q]));
                t.shift[h] = quint8(std::min<qsizetype>(t.shift[h], t.window - 1 - q));
                if (q == t.window - 1) t.candidates[h] |= quint16(1u << k);
            }
        }
        return t;
    }();
    return kTable;
}

template <typename C>
bool AllAscii(Chars<C> text) {
    std::make_unsigned_t<C> high = 0;
    for (qsizetype i = 0; i < text.n; ++i) high |= std::make_unsigned_t<C>(text.p[i]);
    return high < 0x80;
}

// `ascii` tells whether the text is ASCII; knownAscii spares the look.
template <typename C>
quint16 PhrasesOf(Chars<C> s, bool& ascii, bool knownAscii = false) {
    const PhraseTable& table = Phrases();
    const qsizetype n = s.size();
    ascii = knownAscii || AllAscii(s);
    if (!ascii) return PhrasesOfUpperCased(s.Text().toString());
    const auto up = [](char16_t c) { return unsigned(c - u'a') < 26u ? char16_t(c - (u'a' - u'A')) : c; };
    quint16 marks = 0;
    const qsizetype m = table.window;
    for (qsizetype end = m - 1; end < n;) {
        const unsigned h = PairHash(up(s[end - 1]), up(s[end]));
        const quint8 shift = table.shift[h];
        if (shift != 0) {
            end += shift;
            continue;
        }
        // Every phrase whose window ends in this pair, compared from the window's start.
        const qsizetype at = end - (m - 1);
        for (quint16 c = table.candidates[h]; c != 0; c &= quint16(c - 1)) {
            const int k = std::countr_zero(unsigned(c));
            const qsizetype length = table.length[size_t(k)];
            if (at + length > n) continue;
            const char* phrase = kPhrases[k].first;
            qsizetype q = 0;
            while (q < length && up(s[at + q]) == char16_t(phrase[q])) ++q;
            if (q == length) marks |= kPhrases[k].second;
        }
        ++end;
    }
    return marks;
}

// A line's fields as views into it (CutDebugLine's cuts).
template <typename C>
struct LineCut {
    Chars<C> hex, time, function, text;
};
// indexOf of one letter, looked for letter by letter over the first few
// (the cuts mostly find theirs there, where a call costs more than the search).
template <typename C>
qsizetype IndexOfNear(Chars<C> s, char16_t c, qsizetype from = 0) {
#if defined(__SSE2__)
    if constexpr (sizeof(C) == 1) {
        // Bytes: the first sixteen in one compare, when the line holds them.
        if (from + 16 <= s.size()) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.p + from));
            const unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(c)))));
            if (hits != 0) return from + __builtin_ctz(hits);
            return from + 16 < s.size() ? s.indexOf(c, from + 16) : -1;
        }
    }
#endif
    const qsizetype near = std::min(s.size(), from + 24);
    for (qsizetype i = from; i < near; ++i)
        if (s[i] == c) return i;
    return near < s.size() ? s.indexOf(c, near) : -1;
}

template <typename C>
LineCut<C> CutViews(Chars<C> raw) {
    // Only blanks are trimmed by the cuts; a TAB stays part of a field.
    LineCut<C> cut;
    Chars<C> s = TrimmedView(raw);
    if (const qsizetype open = IndexOfNear(s, u'('); open >= 0) s = s.mid(open + 1);
    const qsizetype close = IndexOfNear(s, u')');
    if (close >= 0) cut.hex = TrimmedView(s.left(close));
    s = close >= 0 ? TrimmedView(s.mid(close + 1)) : TrimmedView(s);
    const qsizetype blank = IndexOfNear(s, u' ');
    if (blank >= 0) {
        cut.time = TrimmedView(s.left(blank));
        s = TrimmedView(s.mid(blank + 1));
    }
    // The first ": ", found through its colons (a two-letter search costs more).
    qsizetype colon = IndexOfNear(s, u':');
    while (colon >= 0 && (colon + 1 >= s.size() || s[colon + 1] != u' ')) colon = IndexOfNear(s, u':', colon + 1);
    cut.function = colon >= 0 ? s.left(colon) : s;
    cut.text = colon >= 0 ? TrimmedView(s.mid(colon + 2)) : s;
    return cut;
}

// The cut's fields as places in the line.
template <typename C>
FieldSpans SpansOf(const LineCut<C>& cut, const C* line) {
    FieldSpans f;
    const auto at = [&](Chars<C> field, qsizetype& from, qsizetype& size) {
        from = field.isEmpty() ? 0 : field.p - line;
        size = field.size();
    };
    at(cut.time, f.timeFrom, f.timeSize);
    at(cut.hex, f.hexFrom, f.hexSize);
    at(cut.function, f.functionFrom, f.functionSize);
    at(cut.text, f.textFrom, f.textSize);
    return f;
}

// A damaged time ("99:99:99:999") is no moment of a day: the line it
// stands on gets no time difference.
constexpr double kNoTime = std::numeric_limits<double>::quiet_NaN();
bool IsTimeOfDay(double h, double m, double sec) {
    return h >= 0 && h < 24 && m >= 0 && m < 60 && sec >= 0 && sec < 60;
}

// Hours, minutes and seconds of a time text cut at its colons (parts that
// are no number count 0), and what follows the seconds (the milliseconds).
struct TimeParts {
    double hours = 0, minutes = 0, seconds = 0;
    QStringView rest;
    double Seconds() const { return (hours * 60 + minutes) * 60 + seconds + LeadingNumber(rest.toString()) / 1000; }
};
TimeParts SplitTime(QStringView text) {
    TimeParts t;
    t.rest = text;
    for (double* part : {&t.hours, &t.minutes, &t.seconds}) {
        const qsizetype colon = t.rest.indexOf(u':');
        *part = LeadingNumber((colon >= 0 ? t.rest.left(colon) : t.rest).toString());
        t.rest = colon >= 0 ? t.rest.mid(colon + 1) : QStringView();
    }
    return t;
}

// TimeSeconds of a shape other than "hh:mm:ss:mmm".
double GeneralTimeSeconds(const QString& text) {
    const TimeParts t = SplitTime(text);
    if (!IsTimeOfDay(t.hours, t.minutes, t.seconds)) return kNoTime;
    return t.Seconds();
}

// A time text of the usual "hh:mm:ss:mmm" as milliseconds of the day, read
// without copies; kNoTimeCode for hours, minutes or seconds out of range,
// kOtherTimeCode for any other shape.
constexpr qint32 kNoTimeCode = -1, kOtherTimeCode = -2;
template <typename C>
qint32 TimeCode(Chars<C> t) {
    const auto digit = [&](qsizetype i) { return unsigned(t[i] - u'0'); };
    if (t.size() == 12 && t[2] == u':' && t[5] == u':' && t[8] == u':') {
        bool digits = true;
        for (const qsizetype i : {0, 1, 3, 4, 6, 7, 9, 10, 11}) digits = digits && digit(i) <= 9;
        if (digits) {
            const unsigned h = digit(0) * 10 + digit(1), m = digit(3) * 10 + digit(4), sec = digit(6) * 10 + digit(7);
            const unsigned ms = digit(9) * 100 + digit(10) * 10 + digit(11);
            if (!IsTimeOfDay(h, m, sec)) return kNoTimeCode;
            return qint32(((h * 60 + m) * 60 + sec) * 1000 + ms);
        }
    }
    return kOtherTimeCode;
}
// The seconds of a usual time's code: the whole seconds and then the
// thousandths added, as the general way adds them, so the value is the
// same to the bit.
double SecondsOfCode(qint32 code) { return double(code / 1000) + double(code % 1000) / 1000; }

// ConvertToSeconds of a time text, the usual shape read without copies;
// kNoTime for hours, minutes or seconds out of range.
template <typename C>
double TimeSeconds(Chars<C> t) {
    const qint32 code = TimeCode(t);
    if (code >= 0) return SecondsOfCode(code);
    if (code == kNoTimeCode) return kNoTime;
    return GeneralTimeSeconds(t.Text().toString());
}

// What the parse takes from one line.
struct ParsedLine {
    FieldSpans spans;
    LineText hex, time, text, function;
};
template <typename C>
ParsedLine ParseLine(Chars<C> line) {
    const LineCut<C> cut = CutViews(line);
    return {SpansOf(cut, line.p), cut.hex.Text(), cut.time.Text(), cut.text.Text(), cut.function.Text()};
}
ParsedLine ParseLine(const LineText& line) {
    if (line.IsWide()) return ParseLine(Chars<char16_t>{line.Utf16(), line.size()});
    return ParseLine(Chars<char>{line.Latin1(), line.size()});
}
double TimeSeconds(const LineText& t) {
    if (t.IsWide()) return TimeSeconds(Chars<char16_t>{t.Utf16(), t.size()});
    return TimeSeconds(Chars<char>{t.Latin1(), t.size()});
}
quint16 PhrasesOf(const LineText& t, bool& ascii, bool knownAscii) {
    if (t.IsWide()) return PhrasesOf(Chars<char16_t>{t.Utf16(), t.size()}, ascii, knownAscii);
    return PhrasesOf(Chars<char>{t.Latin1(), t.size()}, ascii, knownAscii);
}

}  // namespace

bool LogLinesResetLinked() { return kRegistered; }

// The records are millions: what one costs is what a load of them costs.
static_assert(sizeof(LogLine) <= 32, "a log line's record grew");

namespace {
// Seconds as FormatSeconds shows them, from their thousandths.
QString FormatThousandths(qint64 thousandths, bool thousands) {
    const bool negative = thousandths < 0;
    qint64 v = negative ? -thousandths : thousandths;
    // Built from the right in one buffer: three decimals, then the whole part.
    char buffer[40];
    char* p = buffer + sizeof buffer;
    for (int i = 0; i < 3; ++i, v /= 10) *--p = char('0' + v % 10);
    *--p = '.';
    int digits = 0;
    do {
        if (thousands && digits > 0 && digits % 3 == 0) *--p = ',';
        *--p = char('0' + v % 10);
        v /= 10;
        ++digits;
    } while (v > 0);
    if (negative) *--p = '-';
    return QString::fromLatin1(p, buffer + sizeof buffer - p);
}

// Whether the thousandths of the seconds fit the record's 32 bits.
bool FitsThousandths(double seconds) {
    return std::isfinite(seconds) && std::fabs(seconds) < LogLine::kMostDiffSeconds;
}
}  // namespace

QString FormatSeconds(double seconds, bool thousands) {
    return FormatThousandths(std::llround(seconds * 1000.0), thousands);
}

LineText LogLine::Field(int field) const {
    if (block_ == 0) return {};
    qsizetype from = 0, size = 0;
    const char* chars = Base();
    if (bits_ & kBig) {
        const BigFields& big = Big();
        from = big.from[field];
        size = big.size[field];
        chars += sizeof(BigFields);
    } else if (field == kText) {
        from = textFrom_;
        size = textSize_;
    } else if (field == kFunction) {
        from = functionFrom_;
        size = functionSize_;
    } else if (field == kDiffText) {
        from = quint16(diff_);
        size = quint16(quint32(diff_) >> 16);
    } else {
        const size_t at = field == kTime ? 0 : 2;
        from = small_[at];
        size = small_[at + 1];
    }
    if (bits_ & kWide) return LineText(reinterpret_cast<const char16_t*>(chars) + from, size);
    return LineText(chars + from, size);
}

double LogLine::DiffSeconds() const { return (bits_ & kBig) ? Big().diffSeconds : diff_ / 1000.0; }

QString LogLine::Col(int column) const {
    switch (column) {
        case 0: return Field(kTime).toString();
        case 1:
            switch (DiffKind()) {
                case Diff::None: return QString();
                case Diff::Blank: return QStringLiteral(" ");
                case Diff::Text: return Field(kDiffText).toString();
                case Diff::Thousands:
                case Diff::Plain: {
                    const bool thousands = DiffKind() == Diff::Thousands;
                    return (bits_ & kBig) ? FormatSeconds(Big().diffSeconds, thousands)
                                          : FormatThousandths(diff_, thousands);
                }
            }
            return QString();
        case 2: return Field(kHex).toString();
        case 3: return Field(kText).toString();
        default: return QString();
    }
}

void LogLine::SetCol(int column, const QString& text) {
    if (column >= 0 && column <= 3) SetOwnText(column, text);
}

void ForgetExtensionNames() {
    ExtensionNames.assign(1, QString());
    ExtensionIndex.clear();
}

const QString& LogLine::Extension() const {
    return extension_ < ExtensionNames.size() ? ExtensionNames[extension_] : ExtensionNames[0];
}

quint16 ExtensionNameIndex(const QString& name) {
    if (name.isEmpty()) return 0;
    if (const auto found = ExtensionIndex.constFind(name); found != ExtensionIndex.cend()) return *found;
    if (ExtensionNames.size() == kMaxExtensionNames) {
        ExtensionNames.push_back(QStringLiteral("(more extensions than one log can name)"));
        DebugLog(QStringLiteral("Too many extension names in the Preferences logs; from here: ") + name);
    }
    if (ExtensionNames.size() > kMaxExtensionNames) return quint16(kMaxExtensionNames);
    const auto index = quint16(ExtensionNames.size());
    ExtensionNames.push_back(name);
    ExtensionIndex.insert(name, index);
    return index;
}

void LogLine::SetExtension(const QString& name) { extension_ = ExtensionNameIndex(name); }

QString LogLine::FunctionName() const { return UpperText(Field(kFunction).toString()); }

void LogLine::SetFunctionName(const QString& name) { SetOwnText(4, name); }

void LogLine::Join(std::array<LineText, kFields> fields, Diff kind, double seconds) {
    if (kind != Diff::Text) fields[kDiffText] = LineText();
    bool narrow = true;
    qsizetype total = 0;
    for (const LineText& f : fields) {
        total += f.size();
        if (f.IsWide())
            for (qsizetype i = 0; i < f.size() && narrow; ++i) narrow = f.Utf16()[i] < 0x100;
    }
    // The short fields first, so that the record's spans reach them.
    constexpr std::array<int, kFields> kOrder = {kTime, kHex, kFunction, kDiffText, kText};
    std::array<qint32, kFields> from{}, size{};
    qsizetype at = 0;
    for (const int f : kOrder) {
        from[size_t(f)] = qint32(at);
        size[size_t(f)] = qint32(fields[size_t(f)].size());
        at += fields[size_t(f)].size();
    }
    FieldSpans spans;
    spans.timeFrom = from[kTime], spans.timeSize = size[kTime];
    spans.hexFrom = from[kHex], spans.hexSize = size[kHex];
    spans.functionFrom = from[kFunction], spans.functionSize = size[kFunction];
    spans.textFrom = from[kText], spans.textSize = size[kText];
    const bool numeric = kind == Diff::Thousands || kind == Diff::Plain;
    const bool big = total > 0xFFFF || (numeric && !FitsThousandths(seconds)) || !Reaches(spans);
    const size_t unit = narrow ? 1 : 2;
    const size_t head = big ? sizeof(BigFields) : 0;
    quint32 block = 0, offset = 0;
    if (total > 0 || big) {
        const linestore::Room room = linestore::OwnRoom(head + size_t(total) * unit);
        block = room.block;
        offset = room.offset;
        char* o = room.data + head;
        for (int f = 0; f < kFields; ++f) {
            const LineText& t = fields[size_t(f)];
            const qsizetype to = from[size_t(f)];
            if (narrow) {
                for (qsizetype i = 0; i < t.size(); ++i) o[to + i] = char(t[i]);
            } else if (t.IsWide()) {
                std::memcpy(o + to * 2, t.Utf16(), size_t(t.size()) * 2);
            } else {
                auto* w = reinterpret_cast<char16_t*>(o) + to;
                for (qsizetype i = 0; i < t.size(); ++i) w[i] = t[i];
            }
        }
        if (big) {
            BigFields header{};
            for (int f = 0; f < kFields; ++f) header.from[f] = from[size_t(f)], header.size[f] = size[size_t(f)];
            header.diffSeconds = seconds;
            std::memcpy(room.data, &header, sizeof header);
        }
    }
    // The old text is given back only now: the fields may have stood in it.
    linestore::Unref(block_);
    block_ = block;
    offset_ = offset;
    bits_ = quint8((narrow ? 0 : kWide) | (big ? kBig : 0));
    SetDiffKind(kind);
    if (!big) {
        SetSpans(spans);
        if (kind == Diff::Text)
            diff_ = qint32(quint32(from[kDiffText]) | quint32(size[kDiffText]) << 16);
        else if (numeric)
            diff_ = qint32(std::llround(seconds * 1000.0));
        else
            diff_ = 0;
    } else {
        SetSpans(FieldSpans());
        diff_ = 0;
    }
}

void LogLine::SetDiffNumber(Diff kind, double seconds) {
    if (!(bits_ & kBig) && FitsThousandths(seconds)) {
        SetDiffKind(kind);
        diff_ = qint32(std::llround(seconds * 1000.0));
        return;
    }
    Join({Field(kTime), {}, Field(kHex), Field(kText), Field(kFunction)}, kind, seconds);
}

void LogLine::SetOwnText(int field, const QString& text) {
    // The fields are written one after the other into a text of their own.
    const QString diff = field == 1 ? text : Col(1);
    // (The columns 0 to 3 and the function are the fields in their order.)
    std::array<LineText, kFields> fields = {Field(kTime), LineText(QStringView(diff)), Field(kHex), Field(kText),
                                            Field(kFunction)};
    fields[size_t(field)] = QStringView(text);
    const bool hadDiff = DiffKind() != Diff::None;
    Join(fields, field == 1 || hadDiff ? Diff::Text : Diff::None, 0);
}

bool LogLine::Reaches(const FieldSpans& s) {
    const auto fits = [](qsizetype from, qsizetype size, qsizetype mostFrom, qsizetype mostSize) {
        return size == 0 || (from >= 0 && from <= mostFrom && size <= mostSize);
    };
    return fits(s.timeFrom, s.timeSize, 0xFF, 0xFF) && fits(s.hexFrom, s.hexSize, 0xFF, 0xFF) &&
           fits(s.functionFrom, s.functionSize, 0xFF, 0xFFFF) && fits(s.textFrom, s.textSize, 0xFFFF, 0xFFFFFF);
}

void LogLine::SetSpans(const FieldSpans& s) {
    // An empty field keeps no place in the line.
    const auto at = [](qsizetype from, qsizetype size) { return size > 0 ? from : 0; };
    small_ = {quint8(at(s.timeFrom, s.timeSize)), quint8(s.timeSize), quint8(at(s.hexFrom, s.hexSize)),
              quint8(s.hexSize)};
    functionFrom_ = quint32(at(s.functionFrom, s.functionSize));
    functionSize_ = quint16(s.functionSize);
    textFrom_ = quint16(at(s.textFrom, s.textSize));
    textSize_ = quint32(s.textSize);
}

bool LogLine::TakeSpans(const ReadLine& counted, const FieldSpans& s) {
    if (!Reaches(s)) return false;
    const Diff kind = DiffKind();
    const bool numeric = kind == Diff::Thousands || kind == Diff::Plain;
    const double seconds = numeric ? DiffSeconds() : 0;
    if (numeric && !FitsThousandths(seconds)) return false;
    linestore::Unref(block_);
    block_ = counted.block;
    offset_ = counted.offset;
    bits_ = quint8(counted.wide ? kWide : 0);
    SetSpans(s);
    // A time difference kept as text would stand in the old line.
    if (kind == Diff::Text) {
        SetDiffKind(Diff::None);
        diff_ = 0;
    } else {
        SetDiffKind(kind);
        diff_ = numeric ? qint32(std::llround(seconds * 1000.0)) : 0;
    }
    return true;
}

void LogLine::AdoptFields(const ReadLine& counted, const FieldSpans& s) {
    if (TakeSpans(counted, s)) return;
    SetFields(counted, s);
    linestore::Unref(counted.block);
}

void LogLine::SetFields(const ReadLine& line, const FieldSpans& s) {
    linestore::Ref(line.block);
    if (TakeSpans(line, s)) return;
    linestore::Unref(line.block);
    // Too far into a long line for the record: the fields in a text of their own.
    const LineText t = line.Text();
    const Diff kind = DiffKind() == Diff::Text ? Diff::None : DiffKind();
    const double seconds = kind == Diff::Thousands || kind == Diff::Plain ? DiffSeconds() : 0;
    Join({t.mid(s.timeFrom, s.timeSize),
          {},
          t.mid(s.hexFrom, s.hexSize),
          t.mid(s.textFrom, s.textSize),
          t.mid(s.functionFrom, s.functionSize)},
         kind, seconds);
}

void LogLine::SetFields(const QString& line, QStringView time, QStringView hex, QStringView function,
                        QStringView text) {
    const auto* base = reinterpret_cast<const char16_t*>(line.constData());
    const auto span = [&](QStringView field, qsizetype& from, qsizetype& size) {
        const qsizetype at = field.utf16() - base;
        if (field.isEmpty() || at < 0 || at + field.size() > line.size()) return;
        from = at;
        size = field.size();
    };
    FieldSpans s;
    span(time, s.timeFrom, s.timeSize);
    span(hex, s.hexFrom, s.hexSize);
    span(function, s.functionFrom, s.functionSize);
    span(text, s.textFrom, s.textSize);
    const ReadLine own = OwnLine(QStringView(line));
    AdoptFields(own, s);
}

void CutDebugLine(const QString& raw, LogLine& line) {
    const ReadLine own = OwnLine(QStringView(raw));
    line.AdoptFields(own, ParseLine(own.Text()).spans);
}

double ConvertToSeconds(const QString& timeText) { return SplitTime(timeText).Seconds(); }

QString GetExplain(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1String("with flags 0x"), 0, Qt::CaseInsensitive);
    if (at < 0) return QString();
    QString f = UpperText(text.mid(at + 13));
    if (const qsizetype blank = f.indexOf(u' '); blank >= 0) f.truncate(blank);
    if (const qsizetype dot = f.indexOf(u'.'); dot >= 0) f.truncate(dot);
    const QString w = (QStringLiteral("     ") + f).right(4);
    static const char* const kExplanations[4] = {"Background refresh of policy (ok to do slow stuff)",
                                                 "Policy is being applied across a slow link",
                                                 "Verbose output to the eventlog", "Windows safe mode boot flag"};
    QString result;
    for (const int position : {4, 2, 1}) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(w[position - 1]);
        if (digit < 0) continue;
        for (int bit = 0; bit < 4; ++bit)
            if (digit & (1 << bit)) result += Cr + QLatin1String(kExplanations[bit]);
    }
    return result;
}

namespace {
// Each line's time and phrases beside the records, left unset until the cut
// writes them: the run pass reads them at every step along the thread
// chains, and they are alive beside the records and the text at the parse's
// peak, so they are kept small (8 bytes a line).
struct Entry {
    // The usual "hh:mm:ss:mmm" as milliseconds of the day; kNoTimeCode for a
    // damaged time; kOtherTimeCode for any other shape, read again from the
    // record's time text when needed (hardly a line has one).
    qint32 time;
    quint16 phrases;
};
static_assert(sizeof(Entry) <= 8, "a line's entry grew");

// The code of a time text (Entry::time).
qint32 TimeCode(const LineText& t) {
    if (t.IsWide()) return TimeCode(Chars<char16_t>{t.Utf16(), t.size()});
    return TimeCode(Chars<char>{t.Latin1(), t.size()});
}
// The seconds a code stands for, as TimeSeconds gives them.
double TimeOfCode(qint32 code, const LogLine& line) {
    if (code >= 0) return SecondsOfCode(code);
    if (code == kNoTimeCode) return kNoTime;
    return TimeSeconds(line.TimeText());
}

// The lines cut on one thread at a time, and so the lines between two
// breaths of the parse.
constexpr qint32 kStretchLines = 4096;
// A thread that cuts asks this often whether to stop.
constexpr qint32 kStopLooks = 64;

// One stretch of lines cut: their records, not yet counted in their blocks
// (the records ahead of the parse's own thread hold no counts), and what
// the work found.
struct CutStretch {
    qint32 from = 0, to = 0;
    std::vector<LogLine> records;
    // The lines whose fields stand beyond what a record holds: their fields
    // get texts of their own on the parse's own thread.
    std::vector<std::pair<qint32, FieldSpans>> beyond;
    // Per line but the first: whether its thread text is the line before's
    // (so the parse's own thread reads no line's text to group it).
    std::vector<bool> sameThreadText;
    std::unique_ptr<LineWork::Stretch> work;
    bool cut = false;
    ~CutStretch() { Forget(); }
    void Forget() {
        for (LogLine& r : records) r.Uncount();
        records.clear();
    }
};

// Cuts the stretches of one debug log: only reads ReadLines and the blocks,
// and writes the stretch and the entries of its own lines, so any thread
// may cut any stretch.
struct LineCutter {
    const LogFile& file;
    qint32 first = 0, end = 0;
    Entry* entries = nullptr;
    const std::atomic<bool>* stop = nullptr;

    qint32 ReadIndex(qint32 i) const { return file.LastLine - (i - first); }
    // False when asked to stop before the stretch's end.
    bool Cut(CutStretch& s, qint32 stretch) const {
        s.from = first + stretch * kStretchLines;
        s.to = std::min(end, s.from + kStretchLines);
        s.records.assign(size_t(s.to - s.from), LogLine());
        s.beyond.clear();
        s.sameThreadText.assign(size_t(s.to - s.from), false);
        if (s.work) s.work->Begin(s.from);
        // Neighbouring lines often share their time and mostly their thread.
        LineText timeText, hex;
        qint32 time = 0;
        for (qint32 i = s.from; i < s.to; ++i) {
            if ((i - s.from) % kStopLooks == kStopLooks - 1 && stop && stop->load(std::memory_order_relaxed))
                return false;
            // The line a few places on is fetched ahead: no cache holds the text.
            constexpr qint32 kAhead = 8;
            if (i + kAhead < end) PrefetchText(ReadLines.Text(ReadIndex(i + kAhead)));
            const ReadLine& read = ReadLines[ReadIndex(i)];
            const ParsedLine cut = ParseLine(read.Text());
            if (i == s.from || cut.time != timeText) time = TimeCode(cut.time);
            timeText = cut.time;
            // A line on the thread of the line before follows it in the
            // same group (as the parse's own thread would chain it).
            if (i > s.from && cut.hex == hex) {
                s.sameThreadText[size_t(i - s.from)] = true;
                s.records[size_t(i - 1 - s.from)].NextInThread = i;
            }
            hex = cut.hex;
            Entry& entry = entries[size_t(i - first)];
            entry.time = time;
            bool ascii = true;
            entry.phrases = PhrasesOf(cut.text, ascii, !read.high);
            if (!s.records[size_t(i - s.from)].SpanUncounted(read, cut.spans)) s.beyond.emplace_back(i, cut.spans);
            if (s.work) s.work->Line(cut.text, cut.function, ascii);
        }
        return true;
    }
};

// The threads for a parse: as many as asked, or as the program's processors
// run at once (at most 8), and no more than there are stretches.
int CutThreads(qint32 stretches) {
    int threads = LogParseThreads;
    if (threads <= 0) threads = std::min(UsableProcessorCount(), 8);
    return int(std::clamp<qint32>(threads, 1, std::max<qint32>(stretches, 1)));
}

// The stretches of one debug log, cut by helper threads ahead of the
// parse's own thread, which takes them in their order and cuts one itself
// whenever it would wait. A few stretches for each thread are under way at
// once; a stretch's room is used again once it is taken.
class StretchQueue {
public:
    StretchQueue(const LineCutter& cutter, qint32 stretches, int threads, LineWork* work)
        : cutter_(cutter), count_(stretches) {
        cutter_.stop = &stop_;
        slots_.resize(size_t(std::min<qint32>(stretches, qint32(threads) * 3)));
        for (auto& slot : slots_) {
            slot = std::make_unique<CutStretch>();
            if (work) slot->work = work->NewStretch();
        }
        for (int t = 1; t < threads; ++t) {
            WorkerThread helper = TryStartWorker("log-parse", [this] { Help(); });
            // (Refused: the threads already there, or this one alone, cut the rest.)
            if (!helper.Started()) break;
            helpers_.push_back(std::move(helper));
        }
    }
    ~StretchQueue() { Stop(); }
    StretchQueue(const StretchQueue&) = delete;
    StretchQueue& operator=(const StretchQueue&) = delete;

    // The next stretch in order, cut; nullptr when breathe, called while
    // the parse waits for it, asked to stop.
    CutStretch* Next(const std::function<bool()>& breathe) {
        std::unique_lock lock(mutex_);
        CutStretch& wanted = Slot(taken_);
        while (!wanted.cut) {
            if (failure_) {
                const std::exception_ptr failure = failure_;
                failure_ = nullptr;
                lock.unlock();
                Stop();
                std::rethrow_exception(failure);
            }
            qint32 k = 0;
            if (Claim(k)) {
                lock.unlock();
                CutStretch& s = Slot(k);
                const bool whole = cutter_.Cut(s, k);
                lock.lock();
                s.cut = whole;
                continue;
            }
            cutDone_.wait_for(lock, std::chrono::milliseconds(10));
            if (wanted.cut || !breathe) continue;
            lock.unlock();
            const bool go = breathe();
            lock.lock();
            if (!go) return nullptr;
        }
        return &wanted;
    }
    // The stretch Next gave is kept: its room takes a later one.
    void Taken() {
        bool waiting = false;
        {
            std::lock_guard lock(mutex_);
            Slot(taken_).cut = false;
            ++taken_;
            waiting = waitingHelpers_ > 0;
        }
        // (A wake costs a call into the system: only for a helper that waits.)
        if (waiting) roomFree_.notify_one();
    }
    // The helpers stopped (within a few dozen lines) and gone; the
    // stretches not taken are let go uncounted.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_.store(true);
        }
        roomFree_.notify_all();
        for (WorkerThread& t : helpers_) t.Join();
        helpers_.clear();
        for (auto& slot : slots_) slot->Forget();
    }

private:
    CutStretch& Slot(qint32 k) { return *slots_[size_t(k) % slots_.size()]; }
    // The next stretch not yet begun, when there is room for it.
    bool Claim(qint32& k) {
        if (stop_.load() || begun_ >= count_ || begun_ >= taken_ + qint32(slots_.size())) return false;
        k = begun_++;
        return true;
    }
    void Help() {
        std::unique_lock lock(mutex_);
        for (;;) {
            qint32 k = 0;
            if (!Claim(k)) {
                if (stop_.load() || begun_ >= count_) return;
                ++waitingHelpers_;
                roomFree_.wait(lock);
                --waitingHelpers_;
                continue;
            }
            lock.unlock();
            CutStretch& s = Slot(k);
            bool whole = false;
            try {
                whole = cutter_.Cut(s, k);
            } catch (...) {
                // (Memory ran out.) The parse's own thread meets it when it
                // comes to this stretch, as it would have cutting it itself.
                lock.lock();
                failure_ = std::current_exception();
                stop_.store(true);
                cutDone_.notify_one();
                return;
            }
            lock.lock();
            s.cut = whole;
            if (k == taken_) cutDone_.notify_one();
        }
    }

    LineCutter cutter_;
    const qint32 count_;
    std::vector<std::unique_ptr<CutStretch>> slots_;
    std::vector<WorkerThread> helpers_;
    std::mutex mutex_;
    std::condition_variable cutDone_, roomFree_;
    qint32 begun_ = 0, taken_ = 0;
    int waitingHelpers_ = 0;
    std::atomic<bool> stop_{false};
    std::exception_ptr failure_;
};
}  // namespace

void ProcessUserEnv(qint32 fileIndex, LineWork* work, std::vector<quint8>* runKinds,
                    const std::function<bool(qint32 line)>& breathe) {
    const LogFile& file = LogFiles[size_t(fileIndex)];
    const qint32 first = qint32(LogLines.size());
    const qint32 count = std::max(file.LastLine - file.FirstLine + 1, 0);
    LogLines.reserve(size_t(first + count));
    // A Cancel here leaves the file's lines unread, as one in the pass below.
    if (breathe && !breathe(first)) return;
    const qint32 end = first + count;

    // The lines are cut in stretches (on several threads), then each stretch
    // in its order is taken into LogLines and its lines grouped.
    // Grouping: keys are unique while lines are grouped, so a hash finds the
    // group a thread change goes back to.
    PolicyRuns.assign(1, PolicyRun());
    QHash<QString, qint32> groupOfKey;
    qint32 g = 0;
    const std::unique_ptr<Entry[]> entries(new Entry[size_t(count)]);
    // The records and the entries are fresh memory of some 48 bytes a line:
    // its pages are made present ahead of the pass, beside it.
    PagesAhead pages;
    if (count > 65536)
        pages.Start(
            {{LogLines.data() + first, LogLines.data() + end, false}, {entries.get(), entries.get() + count, false}});
    const qint32 stretches = (count + kStretchLines - 1) / kStretchLines;
    StretchQueue queue(LineCutter{file, first, end, entries.get()}, stretches, CutThreads(stretches), work);
    const std::function<bool()> wait =
        breathe ? std::function<bool()>([&] { return breathe(qint32(LogLines.size()) - 1); }) : std::function<bool()>();
    // The previous line's thread text (a view into that line, which LogLines keeps).
    LineText hex;
    QString wideHex;
    for (qint32 k = 0; k < stretches; ++k) {
        CutStretch* s = queue.Next(wait);
        // A Cancel ends the parse here: the lines not taken stay unread.
        if (!s) return;
        // The records take over the lines' counts from ReadLines.
        LogLines.insert(LogLines.end(), std::make_move_iterator(s->records.begin()),
                        std::make_move_iterator(s->records.end()));
        for (const auto& [i, spans] : s->beyond)
            LogLines[size_t(i)].AdoptFields(ReadLines.Take(file.LastLine - (i - first)), spans);
        ReadLines.Release(file.LastLine - (s->to - 1 - first), file.LastLine - (s->from - first));
        if (work && s->work) work->Keep(*s->work);
        for (qint32 i = s->from; i < s->to; ++i) {
            // The same thread text as the line before stays in that line's
            // group, the stretch's cut chained the two already.
            if (i != s->from && s->sameThreadText[size_t(i - s->from)]) {
                PolicyRuns[size_t(g)].LastLine = i;
                continue;
            }
            const LineText lineHex = LogLines[size_t(i)].HexText();
            const bool hexChanged = i == first || lineHex != hex;
            hex = lineHex;
            const bool sameThread =
                g != 0 &&
                (!hexChanged || hex.WideIn(wideHex).compare(PolicyRuns[size_t(g)].ThreadKey, Qt::CaseInsensitive) == 0);
            QString key;
            if (!sameThread) {
                key = UpperText(hex.toString());
                g = groupOfKey.value(key, 0);
            }
            if (g == 0) {
                PolicyRuns.push_back({key, i, i});
                g = qint32(PolicyRuns.size() - 1);
                groupOfKey.insert(key, g);
            } else {
                LogLines[size_t(PolicyRuns[size_t(g)].LastLine)].NextInThread = i;
            }
            PolicyRuns[size_t(g)].LastLine = i;
        }
        const qint32 last = s->to - 1;
        queue.Taken();
        if ((last - first) % kStretchLines == kStretchLines - 1) {
            pages.Advance(0, &LogLines[size_t(last)]);
            pages.Advance(1, &entries[size_t(last - first)]);
            if (breathe && !breathe(last)) return;
        }
    }
    queue.Stop();
    pages.Stop();

    // The run kinds also side by side, so a fill lists its tabs' lines
    // without reading every record again.
    quint8* kinds = nullptr;
    if (runKinds) {
        const size_t at = runKinds->size();
        runKinds->resize(at + size_t(count), 0);
        kinds = runKinds->data() + at;
    }
    bool previousUserShown = false;
    quint32 steps = 0;
    for (size_t j = 1; j < PolicyRuns.size(); ++j) {
        int state = 0;
        double start = 0;
        const qint32 groupFirst = PolicyRuns[j].FirstLine;
        qint32 i = groupFirst;
        qint32 previous = 0;
        bool lastOfGroup = false;
        while (i != 0) {
            if ((++steps & 4095) == 0 && breathe && !breathe(-1)) return;
            LogLine& line = LogLines[size_t(i)];
            const quint16 m = entries[size_t(i - first)].phrases;
            bool found = false;
            bool split = false;
            const double time = TimeOfCode(entries[size_t(i - first)].time, line);
            const auto startPhrase = [&](int newState, bool restartOnly) {
                if (state == 0) {
                    state = newState;
                    start = time;
                    found = true;
                } else if (state == 1 || state == 2) {
                    if (!restartOnly) start = time;
                } else if (i != groupFirst) {
                    split = true;
                } else if (!restartOnly) {
                    // The group's own first line: splitting here would give a
                    // copy that splits again without end.
                    start = time;
                }
            };
            if (!lastOfGroup) {
                if ((m & StartUser))
                    startPhrase(2, false);
                else if ((m & (StartComputer | LdapHandles)))
                    startPhrase(1, false);
                else if ((m & LockForUser))
                    startPhrase(1, true);
            }
            if (split) {
                PolicyRun copy = PolicyRuns[j];
                copy.FirstLine = i;
                PolicyRuns.push_back(copy);
                LogLines[size_t(previous)].NextInThread = 0;
                i = previous;
                lastOfGroup = true;
                continue;
            }
            if (state != 0) {
                line.RunKind = quint8(state);
                if (kinds) kinds[i - first] = quint8(state);
                // (A damaged time, of the line or of its run's start, is no
                // difference either.)
                if (!(time >= start))
                    line.SetBlankTimeDiff();
                else
                    line.SetTimeDiff(time - start, true);
            }
            if ((m & (Applied | ConnectivityFailure))) state = 9;
            if (state == 1) {
                if ((m & (HasAccess | PreviousUserFg))) {
                    state = 2;
                    found = true;
                } else if ((m & PreviousUser)) {
                    // One box per file; the rest only in the trace.
                    const QString shown = UpperText(line.Text().toString());
                    if (!previousUserShown)
                        MsgBox(shown, vbOKOnly);
                    else
                        DebugLog(shown);
                    previousUserShown = true;
                }
            }
            if (lastOfGroup) break;
            if (found) {
                i = groupFirst;
                previous = 0;
            } else {
                previous = i;
                i = line.NextInThread;
            }
        }
    }
}
