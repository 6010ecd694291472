#pragma once
// The log viewer's recognition rules: what message a rule matches, where in
// the tree the recognised line goes and what its node shows. They are read
// from Format.Txt (the user's copy when there is one, else the program
// folder's), followed by two generated rules per client-side extension, and
// indexed by a hash of their first 11 characters so that a line is compared
// with a few rules only.
#include <QString>

#include <array>
#include <functional>
#include <vector>

// The deepest level a rule may have (the rule tree and the log trees build 0 to 15).
constexpr int MaxRuleLevel = 15;

struct LogRule {
    QString ScanPre;   // the message begins with it; "" = any message
    QString ScanSuf;   // the message ends with it; "" = no condition
    QString Contains;  // the message contains it; "" = no condition
    QString Display;   // the node text, with placeholders
    int Level = 0;     // depth of the parent of the line's node
    int NextInHash = 0;
    QString Program;     // the writing function's name contains it
    QString ParentText;  // text of the parent node; "" = none named
    // Made from the extension table at load, never written to the file.
    bool Generated = false;
};
// Rules at 1..size-1: the file's in file order, then the generated ones.
inline std::vector<LogRule> LogRules(1);
// Buckets 0..300 (only 0..255 used): the first rule of each, 0 when empty.
inline std::array<int, 301> RuleHashTable{};
// The rule file the rules were read from (the user's copy or the program folder's).
inline QString RuleFileName;

// Bucket of a prefix or a message: 0 below 11 characters, else 1..255 from
// the first 11 characters, letter case aside.
int RuleHash(const QString& text);
// Chains every rule into its bucket, in ascending index order.
void BuildHashTable();

// The program folder's Format.Txt and the user's copy (which the writer writes).
QString ProgramRuleFile();
QString UserRuleFile();
// Reads RuleFileName's rules (the user's copy when it exists), appends the
// generated rules and builds the hash. A missing or empty file is reported
// once. The first problem of the file is shown in a box (an unknown key by
// its name, its line skipped), every further one goes to the load errors and
// one box tells their count.
void LoadLogRules();
// The rules of a rule file's text, from index 1 (no generated ones). Each
// problem goes to the callback: an unknown key as the key, a Level outside 0
// to MaxRuleLevel (the rule then has the nearest of them) as a message
// naming the rule.
std::vector<LogRule> ParseRuleText(const QString& text, const std::function<void(const QString&)>& problem);
// Appends the two rules per extension of the extension table.
void AppendGeneratedRules();
// The file's text for the rules (generated ones left out).
QString RuleFileText(const std::vector<LogRule>& rules);
// Writes the rules to the user's copy, atomically; false (after a box naming
// the file) when it failed: the old file and the rules in memory stay.
bool SaveLogRules();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool LogRulesResetLinked();
inline const bool LogRulesResetAnchor = LogRulesResetLinked();
