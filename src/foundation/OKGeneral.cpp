#include "foundation/OKGeneral.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Pause.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QDir>
#include <QSet>

#include <vector>

namespace {
const bool kRegisteredOKGeneral = KeepStartValues(
    SplitLeft, SplitRight, LineBuffer, LineCount, CurrentFileName, FileChanged, FileErrorState, FileLoaded,
    CurrentParagraphName, ParagraphStart, ParagraphEnd, CurrentLineIndex, CurrentLineText, LineValue, CancelFlag);

// Upper-cases character by character, so positions in the result are the
// positions in the source.
QString UpperSameLength(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = c.toUpper();
    return out;
}

// Whether a line as NormaliseLine gives it starts with key (a normalised
// text), without making that line: upper-cased unit by unit, blanks and
// TABs left out (which also drops the blanks trimmed at its ends).
bool NormalisedStartsWith(QStringView line, QStringView key) {
    qsizetype matched = 0;
    for (qsizetype i = 0; i < line.size() && matched < key.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) continue;
        if (c.toUpper() != key[matched]) return false;
        ++matched;
    }
    return matched == key.size();
}

// A line of the buffer as LineBuffer.value gives it, without a copy.
QStringView LineAt(qint32 i) { return i >= 0 && i < LineBuffer.size() ? QStringView(LineBuffer.at(i)) : QStringView(); }

// Whether the text's first character after its leading blanks is c.
bool StartsAfterBlanksWith(QStringView text, QChar c) {
    qsizetype b = 0;
    while (b < text.size() && text[b] == QLatin1Char(' ')) ++b;
    return b < text.size() && text[b] == c;
}

void ReportInvalidCode(const QString& parameter, const QString& routine, int value, const QString& fallback) {
    LoggedMsgBox(QStringLiteral("Invalid value for ") + parameter + QStringLiteral(" parameter in Subroutine ") +
                     routine + QLatin1Char(':') + Str(value) + Cr + QStringLiteral("Setting it to ") + fallback +
                     QLatin1Char('.'),
                 vbOKCancel);
}

// Replaces occurrences of search. Every pass replaces the first occurrence
// of the text as it stands, so a replacement that forms a new occurrence with
// its neighbours is replaced again. The text is built in one pass instead:
// characters move to the output one at a time, and whenever the output ends
// with the search text it is cut off and the replacement is fed through
// again. As the output never holds an occurrence before its end, the first
// end found is the first occurrence of the rescanning rule, for the same
// result in linear time.
QString ReplaceOccurrences(const QString& source, const QString& search, const QString& replacement, bool caseSensitive,
                           bool firstOnly) {
    const QString key = caseSensitive ? search : UpperSameLength(search);
    if (firstOnly) {
        const qsizetype p = (caseSensitive ? source : UpperSameLength(source)).indexOf(key);
        return p < 0 ? source : source.left(p) + replacement + source.mid(p + search.size());
    }
    const qsizetype n = key.size();
    QString out, cmp;
    out.reserve(source.size());
    cmp.reserve(source.size());
    std::vector<QChar> pending(source.crbegin(), source.crend());
    while (!pending.empty()) {
        const QChar c = pending.back();
        pending.pop_back();
        out += c;
        cmp += caseSensitive ? c : c.toUpper();
        if (cmp.size() >= n && QStringView(cmp).right(n) == key) {
            out.chop(n);
            cmp.chop(n);
            pending.insert(pending.end(), replacement.crbegin(), replacement.crend());
        }
    }
    return out;
}

enum class Cut { Left, LeftLast, Right, RightLast };

QString Slice(Cut cut, const QString& source, const QString& search, int mayMustExist, int ifMissing,
              int caseSensitive) {
    static const char* const names[] = {"TruncLeft", "TruncLeftLast", "TruncRight", "TruncRightLast"};
    // The routine's name is made only for a code to report.
    const bool valid =
        (mayMustExist == 0 || mayMustExist == MayExist || mayMustExist == MustExist) &&
        (ifMissing == 0 || ifMissing == WholeString || ifMissing == NoString) &&
        (caseSensitive == 0 || caseSensitive == UseCaseSensitive || caseSensitive == DontUseCaseSensitive);
    if (valid) {
        if (mayMustExist == 0) mayMustExist = MayExist;
        if (ifMissing == 0) ifMissing = NoString;
        if (caseSensitive == 0) caseSensitive = DontUseCaseSensitive;
    } else {
        const QString routine = QString::fromLatin1(names[int(cut)]);
        CheckMayMustExist(mayMustExist, routine);
        CheckIfMissing(ifMissing, routine);
        CheckCaseSensitive(caseSensitive, routine);
    }
    if (search.isEmpty()) {
        QString message;
        switch (cut) {
            case Cut::Left:
                message = QStringLiteral("SearchString was blank in TruncLeft Routine. Nothing Returned");
                break;
            case Cut::Right:
                message = QStringLiteral("SearchString was blank in TruncRight Routine. Nothing Returned");
                break;
            case Cut::LeftLast:
                message = QStringLiteral("Search string is Blank in TruncLeftLast") + Cr +
                          QStringLiteral("SearchString is ") + search;
                break;
            case Cut::RightLast:
                message = QStringLiteral("Search string is Blank in TruncRightLast") + Cr +
                          QStringLiteral("SearchString is ") + search;
                break;
        }
        LoggedMsgBox(message, vbOKCancel);
        return {};
    }
    const bool last = cut == Cut::LeftLast || cut == Cut::RightLast;
    const int p = last ? FindLastPos(source, search, caseSensitive) : FindFirstPos(source, search, caseSensitive);
    if (p == 0 && mayMustExist == MustExist) {
        // The last-occurrence left cut shares the first one's headline.
        const QString headline =
            cut == Cut::RightLast ? QStringLiteral("Error in TruncRightLast Routine. Search string is missing.")
            : cut == Cut::Right   ? QStringLiteral("Error in TruncRight Routine. Search string is missing.")
                                  : QStringLiteral("Error in TruncLeft Routine. Search string is missing.");
        LoggedMsgBox(
            headline + Cr + Cr + QStringLiteral("String:") + source + Cr + QStringLiteral("SearchString:") + search,
            vbOKCancel);
    }
    if (cut == Cut::Left || cut == Cut::LeftLast) return TextBeforePos(source, p, ifMissing);
    return TextAfterPos(source, p, int(search.size()), ifMissing);
}
}  // namespace

// ---- String slicing ----

void CheckMayMustExist(int& value, const QString& routine) {
    if (value == 0) value = MayExist;
    if (value == MayExist || value == MustExist) return;
    ReportInvalidCode(QStringLiteral("MayMustExist"), routine, value, QStringLiteral("MayExist"));
    value = MayExist;
}

void CheckIfMissing(int& value, const QString& routine) {
    if (value == 0) value = NoString;
    if (value == WholeString || value == NoString) return;
    ReportInvalidCode(QStringLiteral("IfMissing"), routine, value, QStringLiteral("NoString"));
    value = NoString;
}

void CheckCaseSensitive(int& value, const QString& routine) {
    if (value == 0) value = DontUseCaseSensitive;
    if (value == UseCaseSensitive || value == DontUseCaseSensitive) return;
    ReportInvalidCode(QStringLiteral("CaseSensitive"), routine, value, QStringLiteral("DontUseCaseSensitive"));
    value = DontUseCaseSensitive;
}

// Among ASCII texts (nearly all) upper-casing and Qt's case folding make
// the same letters equal, so the search needs no upper-cased copies.
bool BothAscii(QStringView a, QStringView b) {
    char16_t all = 0;
    for (const QChar c : a) all |= c.unicode();
    for (const QChar c : b) all |= c.unicode();
    return all < 0x80;
}

int FindFirstPos(const QString& source, const QString& search, int caseSensitive) {
    if (source.isEmpty()) return 0;
    if (caseSensitive == UseCaseSensitive) return int(source.indexOf(search)) + 1;
    if (BothAscii(source, search)) return int(source.indexOf(search, 0, Qt::CaseInsensitive)) + 1;
    return int(UpperSameLength(source).indexOf(UpperSameLength(search))) + 1;
}

int FindLastPos(const QString& source, const QString& search, int caseSensitive) {
    // The last start of an occurrence, overlapping ones included.
    if (source.isEmpty() || search.isEmpty()) return 0;
    if (caseSensitive == UseCaseSensitive) return int(source.lastIndexOf(search)) + 1;
    if (BothAscii(source, search)) return int(source.lastIndexOf(search, -1, Qt::CaseInsensitive)) + 1;
    return int(UpperSameLength(source).lastIndexOf(UpperSameLength(search))) + 1;
}

QString TextBeforePos(const QString& source, int position, int ifMissing) {
    if (position >= 1) return source.left(position - 1);
    return ifMissing == WholeString ? source : QString();
}

QString TextAfterPos(const QString& source, int position, int searchLength, int ifMissing) {
    if (position >= 1) return source.right(std::max<qsizetype>(0, source.size() - position - searchLength + 1));
    return ifMissing == WholeString ? source : QString();
}

QString TruncLeft(const QString& source, const QString& search, int mayMustExist, int ifMissing, int caseSensitive) {
    return Slice(Cut::Left, source, search, mayMustExist, ifMissing, caseSensitive);
}

QString TruncLeftLast(const QString& source, const QString& search, int mayMustExist, int ifMissing,
                      int caseSensitive) {
    return Slice(Cut::LeftLast, source, search, mayMustExist, ifMissing, caseSensitive);
}

QString TruncRight(const QString& source, const QString& search, int mayMustExist, int ifMissing, int caseSensitive) {
    return Slice(Cut::Right, source, search, mayMustExist, ifMissing, caseSensitive);
}

QString TruncRightLast(const QString& source, const QString& search, int mayMustExist, int ifMissing,
                       int caseSensitive) {
    return Slice(Cut::RightLast, source, search, mayMustExist, ifMissing, caseSensitive);
}

void SplitLast(const QString& source, const QString& search, int mayMustExist, int caseSensitive) {
    CheckMayMustExist(mayMustExist, QStringLiteral("SplitLast"));
    CheckCaseSensitive(caseSensitive, QStringLiteral("SplitLast"));
    if (mayMustExist == MustExist && FindFirstPos(source, search, caseSensitive) == 0) {
        LoggedMsgBox(QStringLiteral("SearchString was missing from Source in SplitLineLast Routine") + Cr +
                         QStringLiteral("SearchString:-") + search + Cr + QStringLiteral("Source:-") + source + Cr +
                         QStringLiteral("Nothing Returned"),
                     vbOKCancel);
        SplitLeft.clear();
        SplitRight.clear();
        return;
    }
    SplitLeft = TruncLeftLast(source, search, MayExist, WholeString, caseSensitive);
    SplitRight = TruncRightLast(source, search, MayExist, NoString, caseSensitive);
}

QString ReplaceStrings(const QString& source, const QString& search, const QString& replacement, int mayMustExist,
                       int caseSensitive, bool firstOnly) {
    CheckCaseSensitive(caseSensitive, QStringLiteral("ReplaceStrings"));
    CheckMayMustExist(mayMustExist, QStringLiteral("ReplaceStrings"));
    if (search.isEmpty()) {
        LoggedMsgBox(QStringLiteral("SearchString was blank in ReplaceStrings Routine. Nothing Returned"), vbOKCancel);
        return source;
    }
    if (!firstOnly && FindFirstPos(replacement, search, caseSensitive) > 0) {
        LoggedMsgBox(QStringLiteral("Error in ReplaceStrings Routine. SearchString exists in Replacement string.") +
                         Cr + QStringLiteral("Replacement String:") + replacement + Cr +
                         QStringLiteral("Search String:") + search + Cr + QStringLiteral("Nothing Replaced"),
                     vbOKCancel);
        return source;
    }
    if (FindFirstPos(source, search, caseSensitive) == 0) {
        if (mayMustExist == MustExist)
            LoggedMsgBox(QStringLiteral("SearchString was missing from Source in ReplaceStrings Routine") + Cr +
                             QStringLiteral("SearchString:-") + search + Cr + QStringLiteral("Source:-") + source + Cr +
                             QStringLiteral("Nothing Returned"),
                         vbOKCancel);
        return source;
    }
    return ReplaceOccurrences(source, search, replacement, caseSensitive == UseCaseSensitive, firstOnly);
}

QString GetNextCSVField(QString& line) {
    // The rest moves to the front of the line's own text: a line cut field
    // by field is not copied again for every field.
    QString field;
    if (!line.startsWith(QLatin1Char('"'))) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma < 0) {
            field = line;
            line.clear();
        } else {
            field = line.left(comma);
            line.remove(0, comma + 1);
        }
        return field;
    }
    const qsizetype quote = line.indexOf(QLatin1Char('"'), 1);
    if (quote < 0) {
        field = line.mid(1);
        line.clear();
        return field;
    }
    field = line.mid(1, quote - 1);
    const bool comma = quote + 1 < line.size() && line[quote + 1] == QLatin1Char(',');
    line.remove(0, quote + (comma ? 2 : 1));
    return field;
}

// ---- Text files and the line buffer ----

namespace {
// The existence test: a listing of the name would return a file. A plain
// name is looked up directly rather than by listing its whole folder for
// every file opened; a name with wildcards takes the listing. linuxPath,
// where given, gets the plain name's mapping, for the read that follows.
bool FileListed(const QString& name, QString* linuxPath = nullptr) {
    if (name.isEmpty()) return false;
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) return !MyDir(name).isEmpty();
    const QString path = ToLinuxPath(name);
    if (linuxPath) *linuxPath = path;
    FileStatus entry, target;
    if (StatFile(path, entry, false) != 0) return false;
    if (!entry.isLink) return !entry.isDir;
    // A link to a folder is listed as a folder, any other link as a file.
    return StatFile(path, target, true) != 0 || !target.isDir;
}

void ClearParagraphState() {
    CurrentParagraphName.clear();
    ParagraphStart = 0;
    ParagraphEnd = 0;
    CurrentLineIndex = 0;
    CurrentLineText.clear();
}

// An ErrorAction code: 0 takes the routine's default, a code outside 12 to
// 15 is reported (under the head reportHead gives) and takes it too.
template <typename Head>
int CheckErrorAction(int value, int fallback, Head reportHead) {
    if (value == 0) return fallback;
    if (value >= SkipNothing && value <= SkipAll) return value;
    LoggedMsgBox(reportHead() + Str(value) + Cr + QStringLiteral("   Resetting to Default"), vbOKCancel);
    return fallback;
}

// The report head of a routine's unexpected ErrorAction, made only when
// one is reported (files are opened by the thousand).
auto UnexpectedActionHead(QLatin1StringView routine) {
    return [routine]() -> QString {
        return QStringLiteral("Unexpected ") + DQ + QStringLiteral("ErrorAction") + DQ + QStringLiteral(" value in ") +
               routine + QStringLiteral(": ");
    };
}

// The texts of entries a shorter file left empty, kept for the lines of the
// next longer one: a load reads small files of different lengths in turn,
// and each line would otherwise cost an allocation. Only texts no one else
// holds, and only a bounded number of short ones.
std::vector<QString>& SpareLineTexts() {
    static std::vector<QString> spare;
    return spare;
}
constexpr size_t kMostSpareLines = 4096;
constexpr qsizetype kLongestSpareLine = 512;

// Where the last fill left the buffer: its array and length, and the last
// entry it left holding a text. Whoever writes lines into the buffer
// afterwards either counts them in LineCount or makes a new array or
// length, so entries past both that entry and LineCount hold none, and a
// fill of the same array need not look at them (a small file would
// otherwise look at a thousand empty entries).
struct LastFill {
    const QString* entries = nullptr;
    qsizetype size = 0;
    qint32 filled = 0;
};
LastFill& LastFillMark() {
    static LastFill mark;
    return mark;
}

// The buffer's storage is reused (a load opens thousands of small files),
// unless a far larger file left it much bigger than this one needs.
// Entries 1 to count are set by line(i, entry); the rest are emptied where
// they still hold a text. heldBefore is LineCount before the caller began.
template <typename SetLine>
void FillLineBufferWith(qint32 count, qint32 heldBefore, SetLine line) {
    qint32 upper = 1000;
    while (count > upper) upper = 2 * (upper + 1);
    if (LineBuffer.capacity() > 4 * qsizetype(upper + 1)) LineBuffer = QStringList();
    LineBuffer.resize(upper + 1);
    QString* const entries = LineBuffer.data();
    LastFill& mark = LastFillMark();
    qint32 last = upper;
    if (mark.entries == entries && mark.size == LineBuffer.size())
        last = std::min(upper, std::max({mark.filled, heldBefore, count}));
    mark = LastFill{entries, LineBuffer.size(), count};
    entries[0] = QString();
    for (qint32 i = 0; i < count; ++i) line(i, entries[i + 1]);
    std::vector<QString>& spare = SpareLineTexts();
    for (qint32 i = count + 1; i <= last; ++i) {
        QString& entry = entries[i];
        if (entry.isNull()) continue;
        if (entry.isDetached() && entry.capacity() <= kLongestSpareLine && spare.size() < kMostSpareLines)
            spare.push_back(std::move(entry));
        entry = QString();
    }
    LineCount = count;
}

void FillLineBuffer(const QStringList& lines, qint32 heldBefore) {
    FillLineBufferWith(qint32(lines.size()), heldBefore, [&](qint32 i, QString& entry) { entry = lines[i]; });
}

// The lines of a text as SplitTextLines gives them, each written over the
// entry of the file before where that entry is no one else's and has the
// room: most lines then cost no allocation.
void FillLineBufferFromText(const QString& text, qint32 heldBefore) {
    static std::vector<TextSpan> spans;
    TextLineSpans(text, spans);
    std::vector<QString>& spare = SpareLineTexts();
    FillLineBufferWith(qint32(spans.size()), heldBefore, [&](qint32 i, QString& entry) {
        const auto [from, length] = spans[size_t(i)];
        const QChar* chars = text.constData() + from;
        if (!entry.isDetached() || entry.capacity() < length) {
            if (!spare.empty() && spare.back().capacity() >= length) {
                entry = std::move(spare.back());
                spare.pop_back();
            } else {
                entry = QString(chars, length);
                return;
            }
        }
        entry.resize(length);
        std::copy_n(chars, length, entry.data());
    });
}

int LastPathSeparator(const QString& path) {
    return int(std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))));
}

// Moves the existing file to the first free <base>.000 to .999 beside it;
// returns the backup name, empty when none was made.
QString TakeBackup(const QString& fileName) {
    const QString trimmed = TrimBlanks(fileName);
    const int cut = LastPathSeparator(trimmed);
    // A bare name lies in the current directory.
    const QString folder = cut >= 0 ? trimmed.left(cut) : QDir::currentPath();
    const QString separator = cut >= 0 ? QString(trimmed[cut]) : QStringLiteral("/");
    SplitLast(trimmed.mid(cut + 1), QStringLiteral("."), MayExist, 0);
    const QString base = SplitLeft;
    // One listing of the candidates instead of one per number.
    MyDir(folder + separator + base + QStringLiteral(".???"));
    QSet<QString> taken;
    for (int i = 1; i < MyDirListing.ListedFiles.size(); ++i)
        taken.insert(UpperSameLength(MyDirListing.ListedFiles[i]));
    QString backupName;
    for (int n = 0; n <= 999 && backupName.isEmpty(); ++n) {
        const QString candidate = base + QLatin1Char('.') + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!taken.contains(UpperSameLength(candidate))) backupName = folder + separator + candidate;
    }
    if (backupName.isEmpty()) {
        LoggedMsgBox(
            QStringLiteral("Unable to create backup of ") + fileName + QStringLiteral(". Extensions 0-999 All used."),
            vbOKCancel);
        return {};
    }
    for (;;) {
        const int e = MoveFileOrFolder(ToLinuxPath(fileName), ToLinuxPath(backupName));
        if (e == 0) return backupName;
        const int answer =
            LoggedMsgBox(QStringLiteral("Error backing up file to ") + DQ + fileName + DQ + Cr + FileFailureReason(e) +
                             Cr + QStringLiteral("OldName =") + UpperSameLength(fileName) + Cr +
                             QStringLiteral("NewName =") + UpperSameLength(backupName),
                         vbAbortRetryIgnore);
        if (answer == vbRetry) continue;
        LogMessage(QStringLiteral("MYDIR(") + backupName + QStringLiteral(") reports:-") + MyDir(backupName));
        return {};
    }
}
}  // namespace

QString TrimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' ')) ++b;
    while (e > b && text[e - 1] == QLatin1Char(' ')) --e;
    return text.mid(b, e - b);
}

void OpenFile(const QString& fileName, int mayMustExist, int errorAction) {
    if (FileErrorState > SkipFile) return;
    CheckMayMustExist(mayMustExist, QStringLiteral("OpenFile"));
    errorAction = CheckErrorAction(errorAction, SkipFile, UnexpectedActionHead(QLatin1StringView("OpenFile")));
    FileErrorState = 0;
    const qint32 heldBefore = LineCount;
    LineCount = 0;
    CurrentFileName.clear();
    FileLoaded = 0;
    FileChanged = false;

    // The mapping the existence test made serves the read, until the
    // lookups are forgotten for a retry.
    QString linuxPath;
    bool exists = FileListed(fileName, &linuxPath);
    if (!exists && mayMustExist == MustExist) {
        PauseMs(1000);
        ForgetPathLookups();  // the file may have come meanwhile
        exists = FileListed(fileName, &linuxPath);
    }
    if (exists) {
        // A pattern that happens to match files is no file name.
        QString refusal;
        if (TrimBlanks(fileName).isEmpty())
            refusal = QStringLiteral("NewFileName is blank. New file not created.");
        else if (fileName.contains(QLatin1Char('*')))
            refusal = QStringLiteral("NewFileName (") + fileName +
                      QStringLiteral(") contains an asterisk. New file not created.");
        else if (fileName.contains(QLatin1Char('?')))
            refusal = QStringLiteral("NewFileName (") + fileName +
                      QStringLiteral(") contains a question mark. New file not created.");
        if (!refusal.isEmpty()) {
            LogMessage(refusal);
            FileErrorState = short(errorAction);
            exists = false;
        }
    }
    if (!exists) {
        LogMessage(QStringLiteral("File ") + DQ + fileName + DQ + QStringLiteral(" not found."));
        if (mayMustExist == MayExist) {
            CurrentFileName = fileName;
            ClearParagraphState();
            return;
        }
        LoggedMsgBox(QStringLiteral("File ") + DQ + fileName + DQ + QStringLiteral(" is missing"), vbOKCancel);
        FileErrorState = short(errorAction);
    }

    bool read = false;
    // One buffer for file after file (ReadWholeFile grows it for the largest
    // only); a large file's is let go once its text is decoded.
    static QByteArray bytes;
    constexpr qsizetype kLargestKeptBuffer = qsizetype(1) << 20;
    while (exists && !read) {
        if (linuxPath.isEmpty()) linuxPath = ToLinuxPath(fileName);
        const int e = ReadWholeFile(linuxPath, bytes);
        if (e == 0) {
            // Files from Windows (GptTmpl.inf, scripts.ini) are often UTF-16.
            FillLineBufferFromText(DecodeWindowsText(bytes), heldBefore);
            FileLoaded = 1;
            // No success line is logged: a load opens thousands of files,
            // and the text would be built for every one.
            read = true;
            break;
        }
        const int answer =
            LoggedMsgBox(QStringLiteral("Unexpected Error ") + Str(e) + QStringLiteral(" in OpenFile. ") + Cr +
                             QStringLiteral("File name:") + fileName + Cr + FileErrorDescription(e),
                         vbAbortRetryIgnore);
        if (answer == vbRetry) {
            ForgetPathLookups();
            linuxPath.clear();
            continue;
        }
        FileErrorState = short(errorAction);
        break;
    }
    if (bytes.capacity() > kLargestKeptBuffer) bytes = QByteArray();
    if (!read) FillLineBuffer({}, heldBefore);

    // The whole file is the current paragraph until one is opened.
    CurrentFileName = fileName;
    CurrentParagraphName.clear();
    ParagraphStart = FileLoaded;
    ParagraphEnd = LineCount;
    CurrentLineText = LineBuffer.value(1);
    CurrentLineIndex = FileLoaded;
    FileChanged = false;
}

void OpenParagraph(const QString& paragraphName, int mayMustExist, int errorAction) {
    if (FileErrorState > SkipParagraph) return;
    FileErrorState = 0;
    ClearParagraphState();
    CheckMayMustExist(mayMustExist, QStringLiteral("OpenParagraph"));
    errorAction =
        CheckErrorAction(errorAction, SkipParagraph, UnexpectedActionHead(QLatin1StringView("OpenParagraph")));
    if (CurrentFileName.isEmpty()) {
        LoggedMsgBox(
            QStringLiteral("Attempt to Open Paragrapgh ") + paragraphName + QStringLiteral(" but no file open."),
            vbOKCancel);
        return;
    }
    QString bracketed = TrimBlanks(paragraphName);
    if (!bracketed.startsWith(QLatin1Char('['))) bracketed.prepend(QLatin1Char('['));
    if (!bracketed.endsWith(QLatin1Char(']'))) bracketed.append(QLatin1Char(']'));
    const QString key = NormaliseLine(bracketed);

    for (qint32 i = FileLoaded; i <= LineCount; ++i) {
        if (!StartsAfterBlanksWith(LineAt(i), QLatin1Char('['))) continue;
        QString line = TrimBlanks(LineBuffer.value(i));
        if (!line.endsWith(QLatin1Char(']'))) line.append(QLatin1Char(']'));
        if (NormalisedStartsWith(line, key)) {
            ParagraphStart = i;
            break;
        }
    }
    if (ParagraphStart == 0) {
        if (mayMustExist == MustExist)
            LoggedMsgBox(QStringLiteral("Paragraph not found.") + Cr + QStringLiteral("File Name:") + DQ +
                             CurrentFileName + DQ + Cr + QStringLiteral("Paragraph Name:") + DQ + bracketed + DQ,
                         vbOKCancel);
        FileErrorState = short(errorAction);
        return;
    }
    ParagraphEnd = ParagraphStart;
    while (ParagraphEnd < LineCount && !StartsAfterBlanksWith(LineAt(ParagraphEnd + 1), QLatin1Char('[')))
        ++ParagraphEnd;
    CurrentParagraphName = bracketed;
    LogMessage(QStringLiteral("Successfully opened Paragraph ") + paragraphName + Str(ParagraphEnd - ParagraphStart) +
               QStringLiteral(" Lines."));
    CurrentLineText = bracketed;
    CurrentLineIndex = ParagraphStart;
}

void OpenLine(const QString& key, int mayMustExist, int errorAction, const QString& separator) {
    LineValue.clear();
    if (FileErrorState > SkipNothing) return;
    CheckMayMustExist(mayMustExist, QStringLiteral("OpenLine"));
    FileErrorState = 0;
    errorAction = CheckErrorAction(errorAction, SkipNothing,
                                   [] { return QStringLiteral("Unexpected ErrorAction in OpenLine: "); });
    const QString sep = separator.isEmpty() ? QStringLiteral("=") : separator;
    const QString name = TruncLeft(key, QStringLiteral("="), MayExist, WholeString, 0);

    CurrentLineIndex = FindLineStarting(ParagraphStart, ParagraphEnd, name + sep);
    if (CurrentLineIndex == 0) {
        if (mayMustExist == MustExist)
            LoggedMsgBox(QStringLiteral("Line not found.") + Cr + QStringLiteral("File Name:") + DQ + CurrentFileName +
                             DQ + Cr + QStringLiteral("Paragraph Name:") + DQ + CurrentParagraphName + DQ + Cr +
                             QStringLiteral("Search Line:") + DQ + name + DQ,
                         vbOKCancel);
        FileErrorState = short(errorAction);
        CurrentLineText.clear();
        return;
    }
    CurrentLineText = LineBuffer.value(CurrentLineIndex);
    LineValue = TrimBlanks(TruncRight(CurrentLineText, sep, MayExist, NoString, 0));
}

void SaveFile(const QString& fileName, bool takeBackup, bool force, DiskSync sync) {
    if (FileErrorState > SkipParagraph) return;
    if (!FileChanged && !force) {
        LogMessage(QStringLiteral("Save aborted - No changes made"));
        return;
    }
    const QString name = fileName.isEmpty() ? CurrentFileName : fileName;
    QString backupName;
    if (takeBackup) {
        if (!FileListed(name))
            LogMessage(QStringLiteral("New file... no backup taken"));
        else
            backupName = TakeBackup(name);
    }

    qsizetype size = 0;
    for (qint32 i = 1; i <= LineCount; ++i) size += LineBuffer.value(i).size() + 2;
    QString text;
    text.reserve(size);
    for (qint32 i = 1; i <= LineCount; ++i) {
        text += LineBuffer.value(i);
        text += CrLf;
    }
    const QByteArray bytes = EncodeSystemText(text);

    // Written to a temporary file and renamed over the old one, so a failed
    // write never leaves a truncated file.
    if (!WriteFileWithRetries(name, [&](const QString& linuxPath, QString* error, bool* openFailed) {
            return WriteFileAtomically(linuxPath, bytes, error, openFailed, sync);
        }))
        return;
    if (!backupName.isEmpty()) LogMessage(QStringLiteral("Backup is held in ") + backupName);
}

bool WriteFileWithRetries(
    const QString& name, const std::function<bool(const QString& linuxPath, QString* error, bool* openFailed)>& write) {
    FileErrorState = 0;
    const short kept = GetFileAttr(name, MayExist) & short(1 | 2);
    if (kept) SetFileAttr(name, 0, MayExist);
    for (;;) {
        QString error;
        bool openFailed = true;
        if (!TrimBlanks(name).isEmpty() && write(ToLinuxPath(name), &error, &openFailed)) break;
        if (error.isEmpty()) error = FileErrorDescription(FileErrBadFileName);
        if (LoggedMsgBox(SaveFailureText(name, error), vbAbortRetryIgnore) == vbRetry) continue;
        FileErrorState = SkipFile;
        if (kept) SetFileAttr(name, kept, MayExist);
        return false;
    }
    CurrentFileName = name;
    LogMessage(QStringLiteral("Save successful for File ") + name);
    if (kept) SetFileAttr(name, kept, MayExist);
    return true;
}

qint32 FindLineStarting(qint32 first, qint32 last, const QString& search) {
    const QString key = NormaliseLine(search);
    first = std::max<qint32>(first, 0);
    last = std::min<qint32>(last, qint32(LineBuffer.size()) - 1);
    for (qint32 i = first; i <= last; ++i)
        if (NormalisedStartsWith(LineBuffer[i], key)) return i;
    return 0;
}

QString NormaliseLine(const QString& text) {
    QString out = UpperSameLength(TrimBlanks(text));
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('\t'));
    return out;
}

bool OKGeneralResetLinked() { return kRegisteredOKGeneral; }
