/*
 * Reads the formatting rules from a text file, indexes them by prefix and writes them back.
 * LoadLogRules picks the file, has ParseRuleText build the list, adds the generated rules for the
 * known extensions and then builds the hash chains. SaveLogRules goes the other way through
 * RuleFileText, which leaves the generated rules out. Element 0 of LogRules is a blank that must
 * stay, as index 0 marks the end of a chain. The chains hold indexes into LogRules, so
 * BuildHashTable has to run again after rules are added, removed, reordered or given another
 * prefix.
 */
#include "logviewer/LogRules.h"

#include "acquisition/LoadControl.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/RegeditGood.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {
const bool kRegisteredLogRules = KeepStartValues(LogRules, RuleHashTable, RuleFileName);

// The Level value: the leading number, rounded half to even; false when it
// lies outside 0 to MaxRuleLevel, level then being the nearest of them.
bool LevelOf(const QString& value, int& level) {
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. A value such as -0.4 becomes
    // negative zero, which still passes the test below as 0.
    const double n = std::nearbyint(LeadingNumber(value));
    // Compared as a double: a number past the int range must not be converted.
    if (n >= 0 && n <= MaxRuleLevel) {
        level = int(n);
        return true;
    }
    level = n > 0 ? MaxRuleLevel : 0;
    return false;
}

// A rule as a message names it: its number in the file and its prefix or,
// without one, its display text.
QString RuleName(size_t index, const LogRule& rule) {
    const QString text = !rule.ScanPre.isEmpty() ? rule.ScanPre : rule.Display;
    return QStringLiteral("rule ") + QString::number(index) +
           (text.isEmpty() ? QString() : QStringLiteral(" ('") + text + QStringLiteral("')"));
}
}  // namespace

// Adds up the code page bytes of the first 11 characters, upper-cased, and maps the sum to 1 to
// 255; shorter texts share 0. Eleven letters "A" give 11 * 65 = 715, and 715 % 255 + 1 = 206. A
// text that begins with a prefix of 11 or more characters therefore gets the same hash as the
// prefix, whatever follows and in either case.
int RuleHash(const QString& text) {
    if (text.size() < 11) return 0;
    int sum = 0;
    for (int i = 0; i < 11; ++i) {
        const char16_t c = text[i].toUpper().unicode();
        const int code = CodePageByte(c);
        // A character with no byte in the code page counts as a question mark, so a negative code
        // never lowers the sum.
        sum += code >= 0 ? code : '?';
    }
    return sum % 255 + 1;
}

void BuildHashTable() {
    RuleHashTable.fill(0);
    // Going from the last rule to the first and putting each in front leaves every chain in
    // ascending order: rules 3 and 7 with one hash become 3, 7, 0. The list must hold at least
    // element 0, or the unsigned start index would wrap around.
    for (size_t r = LogRules.size() - 1; r >= 1; --r) {
        const int h = RuleHash(LogRules[r].ScanPre);
        LogRules[r].NextInHash = RuleHashTable[size_t(h)];
        RuleHashTable[size_t(h)] = int(r);
    }
}

QString ProgramRuleFile() { return ProgramFolder() + QStringLiteral("\\Format.Txt"); }
QString UserRuleFile() { return RegeditTxtFolder() + QStringLiteral("\\Format.Txt"); }

std::vector<LogRule> ParseRuleText(const QString& text, const std::function<void(const QString&)>& problem) {
    std::vector<LogRule> rules(1);
    // The Level texts outside the range, by rule: reported once the rule's
    // other keys are read, so the message can name it.
    std::vector<std::pair<size_t, QString>> badLevels;
    for (const QString& line : SplitTextLines(text)) {
        // Any line starting with a bracket opens a new rule; the name inside is not looked at.
        if (line.startsWith(u'[')) {
            rules.emplace_back();
            continue;
        }
        // The cut is at the first equals sign, so a value may contain more of them. Lines without
        // one are skipped without a report.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.isEmpty()) continue;
        // The reference is taken afresh for each line, as adding a rule can move the vector's
        // elements. When a key is repeated within a rule, the later value wins.
        LogRule& rule = rules.back();
        if (key == QLatin1String("PARENTTEXT"))
            rule.ParentText = value;
        else if (key == QLatin1String("SCANPRE"))
            rule.ScanPre = value;
        else if (key == QLatin1String("SCANSUF"))
            rule.ScanSuf = value;
        else if (key == QLatin1String("CONTAINS"))
            rule.Contains = value;
        else if (key == QLatin1String("DISPLAY"))
            rule.Display = value;
        else if (key == QLatin1String("PROGRAM"))
            rule.Program = value;
        else if (key == QLatin1String("LEVEL")) {
            // A Level ahead of the first rule is not noted, since element 0 is cleared below.
            if (!LevelOf(value, rule.Level) && rules.size() > 1) badLevels.emplace_back(rules.size() - 1, value);
        } else if (problem)
            problem(line.left(eq).trimmed());
    }
    // Key lines before the first rule went to element 0, which holds none.
    rules[0] = LogRule();
    if (problem)
        for (const auto& [index, value] : badLevels)
            problem(QStringLiteral("The Level '") + value + QStringLiteral("' of ") + RuleName(index, rules[index]) +
                    QStringLiteral(" is outside 0 to ") + QString::number(MaxRuleLevel) +
                    QStringLiteral(": the rule is read with Level ") + QString::number(rules[index].Level) +
                    QLatin1Char('.'));
    return rules;
}

// Appends two rules per extension without looking for earlier ones, so it must run once on a
// freshly filled list. Coming last, they stand behind the file's rules in the hash chains.
void AppendGeneratedRules() {
    for (size_t e = 1; e < ExtDescriptor.size(); ++e) {
        const ExtDescriptorEntry& ext = ExtDescriptor[e];
        LogRule found;
        found.ScanPre = QStringLiteral("Found extensions:");
        // The prefix is the same for every extension, so the GUID in Contains is what tells these
        // rules apart; the second rule carries it in its prefix instead.
        found.Contains = ext.GUID;
        found.Display = QStringLiteral("Found ") + ext.Name + QStringLiteral(" &IncPar&");
        found.Level = 3;
        found.ParentText = QStringLiteral("Checking access to");
        // The mark keeps the rule out of the saved file. Otherwise the next load would read it
        // back and then append it again.
        found.Generated = true;
        LogRules.push_back(found);
        LogRule previous;
        previous.ScanPre = QStringLiteral("Reading Previous Status for extension ") + ext.GUID;
        previous.Display = QStringLiteral("Reading Previous status for ") + ext.Name;
        previous.Level = 2;
        previous.ParentText = QStringLiteral("Reading Previous Status");
        previous.Generated = true;
        LogRules.push_back(previous);
    }
}

void LoadLogRules() {
    const QString user = UserRuleFile();
    // The user's file replaces the program's file entirely; the two are not merged.
    RuleFileName = QFileInfo::exists(ToLinuxPath(user)) ? user : ProgramRuleFile();
    QString text;
    QFile f(ToLinuxPath(RuleFileName));
    // A file that cannot be opened leaves the text empty and so ends in the same message as an
    // empty one.
    if (f.open(QIODevice::ReadOnly)) text = DecodeWindowsText(f.readAll());
    if (SplitTextLines(text).isEmpty()) {
        MsgBox(QStringLiteral("Unable to locate '") + RuleFileName + QStringLiteral("'") + Cr + Cr +
                   QStringLiteral("Only limited formatting will be availabale"),
               vbOKOnly);
        LogRules.assign(1, LogRule());
    } else {
        // One box for the first problem, one with the count of the others,
        // which go to the load errors: a damaged file raises no storm.
        LineMessages messages(RuleFileName);
        LogRules = ParseRuleText(
            text, [&messages](const QString& message) { messages.Report(message, QString(), QString()); });
        messages.Finish();
    }
    // The generated rules are added even when no file was read, and before the hashing, so that
    // they get into the chains.
    AppendGeneratedRules();
    BuildHashTable();
}

// Rebuilds the whole text from the rules, so lines that ParseRuleText skipped are not carried
// over. The uneven spacing around the equals signs does not matter on reading, as keys and values
// are trimmed there.
QString RuleFileText(const std::vector<LogRule>& rules) {
    QString out;
    for (size_t r = 1; r < rules.size(); ++r) {
        const LogRule& rule = rules[r];
        if (rule.Generated) continue;
        out += QStringLiteral("[Entry]") + CrLf;
        if (!rule.Display.isEmpty()) out += QStringLiteral("Display = ") + rule.Display + CrLf;
        out += QStringLiteral("Level = ") + QString::number(rule.Level) + CrLf;
        const QString parent = rule.ParentText.trimmed();
        if (!parent.isEmpty()) out += QStringLiteral("Parenttext = ") + parent + CrLf;
        out += QStringLiteral("ScanPre =") + rule.ScanPre + CrLf;
        if (!rule.ScanSuf.isEmpty()) out += QStringLiteral("ScanSuf =") + rule.ScanSuf + CrLf;
        if (!rule.Contains.isEmpty()) out += QStringLiteral("Contains =") + rule.Contains + CrLf;
        if (!rule.Program.isEmpty()) out += QStringLiteral("program =") + rule.Program + CrLf;
    }
    return out;
}

bool SaveLogRules() {
    const QString target = UserRuleFile();
    QString error;
    MakeDirLogged(RegeditTxtFolder());
    // RuleFileName changes only after the write has succeeded; on failure it still names the file
    // used before.
    if (!WriteFileAtomically(ToLinuxPath(target), EncodeSystemText(RuleFileText(LogRules)), &error)) {
        MsgBox(
            QStringLiteral("Unable to save the rules to '") + ShownPath(target) + QStringLiteral("'") + Cr + Cr + error,
            vbOKOnly + vbExclamation);
        return false;
    }
    RuleFileName = target;
    return true;
}

bool LogRulesResetLinked() { return kRegisteredLogRules; }
