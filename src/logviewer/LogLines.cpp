#include "logviewer/LogLines.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "logviewer/LogLocation.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QHash>

#include <cmath>

namespace {
const bool kRegistered = KeepStartValues(LogLines, PolicyRuns);

// Blanks (not TABs) off both ends, without a copy.
QStringView TrimmedView(QStringView text) {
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

quint16 PhrasesOf(const QString& text, QString& scratch) {
    // Upper-cased into one reused buffer: a copy per line would cost more
    // than the search.
    const qsizetype n = text.size();
    scratch.resize(n);
    QChar* out = scratch.data();
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        if (c >= 0x80) {
            scratch = text.toUpper();
            break;
        }
        out[i] = QChar(char16_t(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c));
    }
    static const std::pair<const char*, Phrase> kPhrases[] = {
        {"STARTING USER GROUP POLICY", StartUser},
        {"STARTING COMPUTER GROUP POLICY", StartComputer},
        {"GETTING LDAP HANDLES", LdapHandles},
        {"LOCKPOLICYSECTION CALLED FOR USER", LockForUser},
        {"GROUP POLICY HAS BEEN APPLIED", Applied},
        {"APPLICATION COMPLETE WITH BCONNECTIVITYFAILURE", ConnectivityFailure},
        {"USER HAS ACCESS TO THIS GPO", HasAccess},
        {"PREVIOUS USER FG POLICY", PreviousUserFg},
        {"PREVIOUS USER ", PreviousUser},
    };
    quint16 marks = 0;
    for (const auto& [phrase, mark] : kPhrases)
        if (scratch.contains(QLatin1String(phrase))) marks |= mark;
    return marks;
}
}  // namespace

bool LogLinesResetLinked() { return kRegistered; }

QString FormatSeconds(double seconds, bool thousands) {
    const qint64 thousandths = std::llround(seconds * 1000.0);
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

void CutDebugLine(const QString& raw, LogLine& line) {
    // Only blanks are trimmed by the cuts; a TAB stays part of a field.
    QStringView s = TrimmedView(raw);
    if (const qsizetype open = s.indexOf(u'('); open >= 0) s = s.mid(open + 1);
    const qsizetype close = s.indexOf(u')');
    line.Cols[EnvLogFrmPublic::HexCol] = close >= 0 ? TrimmedView(s.left(close)).toString() : QString();
    s = close >= 0 ? TrimmedView(s.mid(close + 1)) : TrimmedView(s);
    const qsizetype blank = s.indexOf(u' ');
    line.Cols[EnvLogFrmPublic::TimeCol] = blank >= 0 ? TrimmedView(s.left(blank)).toString() : QString();
    if (blank >= 0) s = TrimmedView(s.mid(blank + 1));
    const qsizetype colon = s.indexOf(QLatin1String(": "));
    line.FunctionName = UpperText((colon >= 0 ? s.left(colon) : s).toString());
    line.Cols[EnvLogFrmPublic::TextCol] = (colon >= 0 ? TrimmedView(s.mid(colon + 2)) : s).toString();
}

double ConvertToSeconds(const QString& timeText) {
    QStringView rest = timeText;
    double parts[3] = {0, 0, 0};
    for (double& part : parts) {
        const qsizetype colon = rest.indexOf(u':');
        part = LeadingNumber((colon >= 0 ? rest.left(colon) : rest).toString());
        rest = colon >= 0 ? rest.mid(colon + 1) : QStringView();
    }
    return (parts[0] * 60 + parts[1]) * 60 + parts[2] + LeadingNumber(rest.toString()) / 1000;
}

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

void ProcessUserEnv(qint32 fileIndex) {
    const LogFile& file = LogFiles[size_t(fileIndex)];
    const qint32 first = qint32(LogLines.size());
    if (file.LastLine >= file.FirstLine) LogLines.reserve(LogLines.size() + size_t(file.LastLine - file.FirstLine + 1));
    for (qint32 i = file.LastLine; i >= file.FirstLine; --i) {
        LogLine line;
        CutDebugLine(LineBuffer[i], line);
        LogLines.push_back(std::move(line));
    }
    const qint32 end = qint32(LogLines.size());

    // Grouping: keys are unique while lines are grouped, so a hash finds the
    // group a thread change goes back to.
    PolicyRuns.assign(1, PolicyRun());
    QHash<QString, qint32> groupOfKey;
    qint32 g = 0;
    for (qint32 i = first; i < end; ++i) {
        const QString& hex = LogLines[size_t(i)].Cols[EnvLogFrmPublic::HexCol];
        const bool sameThread = g != 0 && hex.compare(PolicyRuns[size_t(g)].ThreadKey, Qt::CaseInsensitive) == 0;
        QString key;
        if (!sameThread) {
            key = UpperText(hex);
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

    std::vector<quint16> phrases(size_t(end - first));
    std::vector<double> times(size_t(end - first));
    QString scratch;
    for (qint32 i = first; i < end; ++i) {
        phrases[size_t(i - first)] = PhrasesOf(LogLines[size_t(i)].Cols[EnvLogFrmPublic::TextCol], scratch);
        times[size_t(i - first)] = ConvertToSeconds(LogLines[size_t(i)].Cols[EnvLogFrmPublic::TimeCol]);
    }

    bool previousUserShown = false;
    for (size_t j = 1; j < PolicyRuns.size(); ++j) {
        int state = 0;
        double start = 0;
        const qint32 groupFirst = PolicyRuns[j].FirstLine;
        qint32 i = groupFirst;
        qint32 previous = 0;
        bool lastOfGroup = false;
        while (i != 0) {
            LogLine& line = LogLines[size_t(i)];
            const quint16 m = phrases[size_t(i - first)];
            bool found = false;
            bool split = false;
            const double time = times[size_t(i - first)];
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
                line.RunKind = state;
                line.Cols[EnvLogFrmPublic::TimeDiffCol] =
                    time < start ? QStringLiteral(" ") : FormatSeconds(time - start, true);
            }
            if ((m & (Applied | ConnectivityFailure))) state = 9;
            if (state == 1) {
                if ((m & (HasAccess | PreviousUserFg))) {
                    state = 2;
                    found = true;
                } else if ((m & PreviousUser)) {
                    // One box per file; the rest only in the trace.
                    const QString shown = UpperText(line.Cols[EnvLogFrmPublic::TextCol]);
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
