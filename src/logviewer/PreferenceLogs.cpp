/*
 * Turns the lines of trace logs, already held in ReadLines, into LogLine entries in date order.
 * ProcessPreference must first have tagged each log, because the merge takes only lines whose side
 * is 1 or 2. ProcessPreferenceLogs then runs one merge per side: Rank picks the file with the
 * earliest pending date, AppendTraceLine emits that file's line and FetchDate moves the file on.
 * ReadLines holds a log's last line first, so walking from LastLine down to FirstLine follows the
 * order of writing. The merge position lives in each file's MergeLine and MergeDate and in the
 * shared BestDate, BestFile and SecondDate.
 */
#include "logviewer/PreferenceLogs.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "platform/Dates.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QLocale>
#include <QSet>

namespace {
QSet<int> gDateBoxShown;  // files whose unreadable date was shown this merge
// Time of day, as a fraction of a day, from which time differences are counted; 0 means no timed
// line has been seen yet.
double gRunStart = 0;
// FetchDate's widened line, kept from line to line of a merge.
QString gDateScratch;

const bool kRegisteredPreferenceLogs =
    KeepStartValues(TraceLineInfo, BestDate, BestFile, SecondDate, gDateBoxShown, gRunStart);

const QLatin1String kEnteringPreferenceLogs("Entering ProcessGroupPolicyEx");
const QLatin1String kApplyMachine("Apply machine policy rather than user policy");

bool Contains(QStringView line, QLatin1String phrase) { return line.contains(phrase, Qt::CaseInsensitive); }

// Blanks (not TABs) off both ends, as TrimBlanks does, without a copy.
QStringView BlanksTrimmed(QStringView text) {
    while (!text.isEmpty() && text.front() == u' ') text = text.mid(1);
    while (!text.isEmpty() && text.back() == u' ') text.chop(1);
    return text;
}

// Three whole numbers separated by "-", "/" or "."; false otherwise.
bool DateParts(QStringView text, int parts[3], int& firstDigits) {
    int n = 0;
    qsizetype from = 0;
    // Runs one step past the end so that the last number is closed by the same code as the others.
    // A part needs one to four digits, so "2024--05" fails on its empty middle part.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i].isDigit()) continue;
        if (i < text.size() && text[i] != u'-' && text[i] != u'/' && text[i] != u'.') return false;
        if (i == from || i - from > 4 || n == 3) return false;
        parts[n] = text.mid(from, i - from).toInt();
        if (n == 0) firstDigits = int(i - from);
        ++n;
        from = i + 1;
    }
    return n == 3;
}

// Years below 100 are placed in the 2000s: 24 becomes 2024.
QDate YearOf(int y, int m, int d) { return QDate(y < 100 ? 2000 + y : y, m, d); }

// Compares where the day and the month first appear in the system's short date format:
// "dd.MM.yyyy" gives 0 and 3, so true; "M/d/yy" gives 2 and 0, so false.
bool DayFirstLocale() {
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    return day >= 0 && (month < 0 || day < month);
}
}  // namespace

bool PreferenceLogsResetLinked() { return kRegisteredPreferenceLogs; }

bool ParseTraceDate(const QString& text, double& date) {
    const QString trimmed = TrimBlanks(text);
    const qsizetype blank = trimmed.indexOf(u' ');
    const QStringView dayText = QStringView(trimmed).left(blank >= 0 ? blank : trimmed.size());
    QStringView timeText = blank >= 0 ? QStringView(trimmed).mid(blank + 1).trimmed() : QStringView();
    if (const qsizetype b = timeText.indexOf(u' '); b >= 0) timeText = timeText.left(b);

    int p[3] = {};
    int firstDigits = 0;
    if (!DateParts(dayText, p, firstDigits)) return false;
    QDate day;
    // Four leading digits can only be a year, so the locale is not consulted.
    if (firstDigits == 4) {
        day = QDate(p[0], p[1], p[2]);
    } else {
        // The locale's order is tried first and the other order only when that gives no real date.
        // With a month-first locale, 25/12/2024 has no month 25 and is read as 25 December, while
        // 05/12/2024 stays 12 May...
        const QDate dayFirst = YearOf(p[2], p[1], p[0]);
        const QDate monthFirst = YearOf(p[2], p[0], p[1]);
        day = DayFirstLocale() ? (dayFirst.isValid() ? dayFirst : monthFirst)
                               : (monthFirst.isValid() ? monthFirst : dayFirst);
    }
    if (!day.isValid()) return false;

    int t[3] = {0, 0, 0};
    int n = 0;
    // Hours and minutes are required and seconds are optional. An empty time splits into one empty
    // part and fails here, so a date alone is not accepted.
    for (QStringView part : timeText.split(u':')) {
        bool ok = false;
        if (n == 3 || part.isEmpty() || part.size() > 2) return false;
        t[n++] = part.toInt(&ok);
        if (!ok) return false;
    }
    if (n < 2 || !QTime(t[0], t[1], t[2]).isValid()) return false;
    date = DateValueOf(day, t[0] * 3600.0 + t[1] * 60.0 + t[2]);
    return true;
}

void ProcessPreference(qint32 fileIndex) {
    LogFile& file = LogFiles[size_t(fileIndex)];
    // The lines as UTF-16, widened into one text kept from line to line.
    QString scratch;
    while (file.LastLine >= file.FirstLine &&
           !Contains(ReadLines.Text(file.LastLine).WideIn(scratch), kEnteringPreferenceLogs))
        --file.LastLine;

    // Both values carry over from line to line until the next "Entering" line.
    int side = 0;
    quint16 extension = 0;
    qint32 processingStart = 0;  // the "Entering" line of the current processing
    for (qint32 i = file.LastLine; i >= file.FirstLine; --i) {
        const QStringView raw = ReadLines.Text(i).WideIn(scratch);
        TraceLineEntry& entry = TraceLineInfo[size_t(i)];
        entry.FileIndex = fileIndex;
        if (const qsizetype at = raw.indexOf(kEnteringPreferenceLogs, 0, Qt::CaseInsensitive); at >= 0) {
            side = 0;
            QString name = raw.mid(at + kEnteringPreferenceLogs.size()).toString();
            if (const qsizetype open = name.indexOf(u'('); open >= 0) name.truncate(open);
            extension = ExtensionNameIndex(name);
            processingStart = i;
            // An empty name would fill nothing and only walk the lines again.
            if (extension != 0)
                for (qint32 k = i + 1; k <= file.LastLine && TraceLineInfo[size_t(k)].Extension == 0; ++k)
                    TraceLineInfo[size_t(k)].Extension = extension;
        } else if (Contains(raw, kApplyMachine)) {
            // The side is known only from this line on, so the lines since the "Entering" line are
            // tagged afterwards. With "Entering" at index 50 and this line at 47, entries 48 to 50
            // are filled by the loop and 47 by the assignment below it.
            side = raw.contains(QLatin1String("( X )"), Qt::CaseInsensitive) ? 1 : 2;
            // Only this processing's lines: an earlier processing without
            // such a line keeps side 0.
            for (qint32 k = i + 1; k <= processingStart && TraceLineInfo[size_t(k)].Side == 0; ++k)
                TraceLineInfo[size_t(k)].Side = side;
        }
        // A line still at side 0 after the walk is left out of the merge, as FetchDate is asked
        // only for sides 1 and 2.
        entry.Side = side;
        entry.Extension = extension;
    }
}

void FetchDate(int fileIndex, int side) {
    LogFile& file = LogFiles[size_t(fileIndex)];
    do {
        // Steps before it looks, so a file about to start must have MergeLine one above its last
        // line.
        --file.MergeLine;
        if (file.MergeLine < file.FirstLine) {
            // The end date marks the file as used up: Rank's strict comparisons then pass over it.
            file.MergeDate = EnvLogFrmPublic::EndOfLogDate;
            return;
        }
    } while (TraceLineInfo[size_t(file.MergeLine)].Side != side);
    // The line as UTF-16, widened into a text kept from line to line.
    const QStringView s = BlanksTrimmed(ReadLines.Text(file.MergeLine).WideIn(gDateScratch));
    // A continuation line has no date of its own. MergeDate keeps the value of the line before, so
    // the two stay together in the merge.
    if (s.startsWith(u'<')) return;
    const qsizetype blank = s.indexOf(u' ');
    const QStringView rest = blank >= 0 ? BlanksTrimmed(s.mid(blank + 1)) : QStringView();
    // The dot is looked for only after the first blank, so dots inside a date such as 05.01.2024
    // do not count. From "10:20:30.250 [" the time is "10:20:30" and the milliseconds are "250",
    // added as 250 / 86400000 of a day.
    const qsizetype dot = rest.indexOf(u'.');
    QString d = (blank >= 0 ? s.left(blank) : s).toString();
    d += u' ';
    d += dot >= 0 ? rest.left(dot) : rest;
    double date = 0;
    // When the date can't be read, MergeDate stays as it was and the line sorts with the one
    // before it.
    if (ParseTraceDate(d, date)) {
        QString ms = dot >= 0 ? rest.mid(dot + 1).toString() : QString();
        if (const qsizetype b = ms.indexOf(u' '); b >= 0) ms.truncate(b);
        file.MergeDate = date + LeadingNumber(ms) / (24.0 * 60 * 60 * 1000);
        return;
    }
    // A log in a locale none of the forms reads has this on every line: one
    // box per file, the rest in the trace.
    if (gDateBoxShown.contains(fileIndex)) {
        DebugLog(QStringLiteral("Unreadable trace date: ") + d);
    } else {
        gDateBoxShown.insert(fileIndex);
        MsgBox(d, vbOKOnly);
    }
}

namespace {
// Finds the two earliest pending dates in one pass. With fetch set, every trace log first restarts
// at its first line of the side; without it, the current positions are only compared again.
// Pending dates 5, 3 and 4 give best 3 and second 4. On equal dates the file with the lower index
// wins.
void Rank(int side, bool fetch) {
    BestDate = SecondDate = EnvLogFrmPublic::EndOfLogDate;
    BestFile = 0;
    for (size_t f = 1; f < LogFiles.size(); ++f) {
        if (!LogFiles[f].IsTraceLog) continue;
        if (fetch) {
            LogFiles[f].MergeLine = LogFiles[f].LastLine + 1;
            // A first line without a date (a continuation) sorts first,
            // not with the end date the other side left.
            LogFiles[f].MergeDate = 0;
            FetchDate(int(f), side);
        }
        const double date = LogFiles[f].MergeDate;
        if (date < BestDate) {
            SecondDate = BestDate;
            BestDate = date;
            BestFile = int(f);
        } else if (date < SecondDate) {
            SecondDate = date;
        }
    }
}

// Returns the time as a fraction of a day, 06:00:00 being 0.25; missing minutes or seconds count
// as 0.
double TimeOfDay(QStringView timeText) {
    const qsizetype c1 = timeText.indexOf(u':');
    const qsizetype c2 = c1 >= 0 ? timeText.indexOf(u':', c1 + 1) : -1;
    const double h = LeadingNumber((c1 >= 0 ? timeText.left(c1) : timeText).toString());
    const double m =
        c1 >= 0 ? LeadingNumber((c2 >= 0 ? timeText.mid(c1 + 1, c2 - c1 - 1) : timeText.mid(c1 + 1)).toString()) : 0;
    const double s = c2 >= 0 ? LeadingNumber(timeText.mid(c2 + 1).toString()) : 0;
    return h / 24 + m / (24 * 60) + s / (24 * 60 * 60);
}

void AppendTraceLine(qint32 bufferIndex, QString& scratch) {
    // The line is shared with ReadLines; its fields are spans of it, found
    // in its UTF-16 form (the same places).
    const ReadLine& read = ReadLines[bufferIndex];
    const QStringView whole = read.Text().WideIn(scratch);
    // Turns a view into its offset within the whole line. An empty view may point nowhere, so it
    // gets 0 instead of a pointer difference.
    const auto from = [&](QStringView field) { return field.isEmpty() ? 0 : field.utf16() - whole.utf16(); };
    QStringView s = whole;
    while (!s.isEmpty() && s.front() == u' ') s = s.mid(1);
    while (!s.isEmpty() && s.back() == u' ') s.chop(1);
    const TraceLineEntry& info = TraceLineInfo[size_t(bufferIndex)];
    LogLine& line = LogLines.emplace_back();
    if (s.startsWith(u'<')) {
        FieldSpans spans;
        spans.textFrom = from(s);
        spans.textSize = s.size();
        line.SetFields(read, spans);
    } else {
        // Splits at blanks: date, time, then the rest. For a rest of "[1a.2b] Entering" the hex
        // field is "[1a.2b", without its bracket, and the text is "Entering". The text starts
        // after the rest's first blank, wherever the bracket stands.
        QStringView rest = s;
        const qsizetype b1 = rest.indexOf(u' ');
        const QStringView dateText = b1 >= 0 ? rest.left(b1) : rest;
        rest = b1 >= 0 ? rest.mid(b1 + 1) : QStringView();
        const qsizetype b2 = rest.indexOf(u' ');
        const QStringView timeText = b2 >= 0 ? rest.left(b2) : rest;
        rest = b2 >= 0 ? rest.mid(b2 + 1) : QStringView();
        const qsizetype bracket = rest.indexOf(u']');
        const QStringView hex = bracket >= 0 ? rest.left(bracket) : rest;
        const qsizetype b3 = rest.indexOf(u' ');
        const QStringView text = b3 >= 0 ? rest.mid(b3 + 1) : QStringView();
        // The time column is the date, a blank and the time: the line's own
        // text from its start, unless the line has no blank at all.
        const QStringView shownTime = b1 >= 0 ? s.left(b1 + 1 + timeText.size()) : QStringView();
        FieldSpans spans;
        spans.timeFrom = from(shownTime);
        spans.timeSize = shownTime.size();
        spans.hexFrom = from(hex);
        spans.hexSize = hex.size();
        spans.textFrom = from(text);
        spans.textSize = text.size();
        line.SetFields(read, spans);
        if (b1 < 0) line.SetCol(EnvLogFrmPublic::TimeCol, dateText.toString() + u' ');
        const double time = TimeOfDay(timeText);
        if (time != 0) {
            // Each "Entering" line restarts the count, so differences are relative to the start of
            // its processing; the first timed line sets it if none has yet.
            if (text.contains(kEnteringPreferenceLogs, Qt::CaseInsensitive) || gRunStart == 0) gRunStart = time;
            line.SetTimeDiff((time - gRunStart) * 86400.0, false);
        }
    }
    line.RunKind = quint8(info.Side == 1 ? 3 : 4);
    line.SetExtensionIndex(info.Extension);
}
}  // namespace

void ProcessPreferenceLogs() {
    // Cleared for each merge, so a file with unreadable dates shows its box once per merge, not
    // once per program run.
    gDateBoxShown.clear();
    gRunStart = 0;
    QString scratch;
    for (const int side : {1, 2}) {
        Rank(side, true);
        while (BestDate != EnvLogFrmPublic::EndOfLogDate) {
            LogFile& best = LogFiles[size_t(BestFile)];
            AppendTraceLine(best.MergeLine, scratch);
            FetchDate(BestFile, side);
            // The same file goes on supplying lines while its date does not pass the runner-up's,
            // which saves ranking all files for each line. With SecondDate 4, lines dated 3.2 and
            // 4 follow directly and one dated 4.5 causes a new ranking. BestDate is not refreshed
            // in between; the loop needs it only to see the end, so a file that runs out must be
            // ranked again.
            if (best.MergeDate == EnvLogFrmPublic::EndOfLogDate || best.MergeDate > SecondDate) Rank(side, false);
        }
    }
    // Frees the widened text, which is of no use between merges.
    gDateScratch = QString();
}
