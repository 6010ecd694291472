/*
 * Turns the token list of an ADM template into records of the template model and nodes of the
 * template tree. ParseADMFile handles CLASS, ParseADMCategory keeps the open categories on a
 * stack, and ReadPolicyBlock passes each PART to a parser for its kind. They share one cursor,
 * ADMTokenIndex with CurrentToken, so ADMTokens must be filled first. ADMSyntaxError moves that
 * cursor to a place where reading can resume; callers compare ADMErrorCount and ADMResyncCode to
 * see which blocks are over. Registry values are gathered per policy and copied to ActionList when
 * its block ends.
 */
#include "templatemodel/ADMParser.h"

#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/ADMReader.h"

#include <QHash>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {
const bool kRegistered =
    KeepStartValues(ADMTokenIndex, CurrentToken, ADMErrorStatement, ADMErrorExpected, ADMResyncCode, ADMAbortLoad,
                    ADMSuppressErrors, ADMErrorCount, ADMEndClauseShown, CurrentPolicyClass, ADMPartText);

// Put into CurrentToken before an error is reported at the end of the tokens, where the token
// itself is empty.
const QString kEndOfFile = QStringLiteral("***  End of File ****");

// Borrowed from the caller of ParseADMFile for the length of that call; ParseADMCategory uses it
// without a null test.
TemplateTreeHost* gHost = nullptr;
// True when the last NextADMToken found no token left.
bool gExhausted = false;
// The last recovery stopped just behind an END statement.
bool gResyncBehindEnd = false;

// The registry values of one owner (the policy, or one check box), kept
// apart while the policy block is read and laid out as one run at its end,
// whatever the order of the clauses. The owner's own value, when it has
// one, comes first.
struct OwnerRun {
    // Other members hold indexes into this vector, so an insert at the front has to shift them
    // all, as EnsurePolicyValue does.
    std::vector<ActionEntry> entries;
    // When true, entries[0] is the owner's own value; it is not in listed, and Find tests it
    // separately.
    bool firstIsOwn = false;
    // Entries that took the policy's key because they named none.
    std::vector<qint32> keyFromPolicy;
    QHash<QString, qint32> listed;  // action-list entries by key and value name

    // The line feed keeps the two parts apart: key "A" with name "BC" must not equal key "AB" with
    // name "C". Case and outer blanks do not count.
    static QString Pair(const QString& key, const QString& name) {
        return UpperText(key.trimmed()) + QLatin1Char('\n') + UpperText(name.trimmed());
    }
    // Gives the index of the matching entry or -1. The own value is asked first, so an action list
    // that names it changes entry 0 and adds no second entry.
    qint32 Find(const QString& key, const QString& name) const {
        if (firstIsOwn && !entries.empty() && Pair(entries[0].Key, entries[0].ValueName) == Pair(key, name)) return 0;
        return listed.value(Pair(key, name), -1);
    }
    qint32 Append(const ActionEntry& e) {
        entries.push_back(e);
        const qint32 i = qint32(entries.size()) - 1;
        const QString pair = Pair(e.Key, e.ValueName);
        // The first entry of a pair keeps the index, so later lookups go on finding the same one.
        if (!listed.contains(pair)) listed.insert(pair, i);
        return i;
    }
};

// Everything one policy block collects. Each owner needs a contiguous stretch of ActionList, but
// the clauses of policy and check boxes come mixed, so nothing is copied there until the block
// ends.
struct PolicyBuild {
    OwnerRun own;
    std::vector<std::pair<qint32, OwnerRun>> checkBoxes;  // CheckBoxParts index, its run
};
// Points at a local of ReadPolicyBlock while that runs, and is null otherwise.
PolicyBuild* gPolicy = nullptr;

PolicyEntry& CurrentPolicy() { return PolicyArray[size_t(PolicyCount)]; }
// Empty when no policy has been read; otherwise the key as it stands now, which a later KEYNAME in
// the block can still change.
QString CurrentPolicyKeyOfParse() { return PolicyCount > 0 ? CurrentPolicy().Key : QString(); }

// For comparing with keywords only; texts and names are taken from CurrentToken, which keeps its
// case.
QString Upper() { return UpperText(CurrentToken); }

// Sets both texts before ADMSyntaxError, which may show them at once. Afterwards the cursor can be
// far ahead, so a caller has to leave its block or check where the recovery stopped.
void Report(const QString& statement, const QString& expected, qint32 level) {
    ADMErrorStatement = statement;
    ADMErrorExpected = expected;
    ADMSyntaxError(level);
}

// The boxes for an END clause out of place: the file's first one, later
// ones to the trace, and none once the user asked to see no more errors.
void EndClauseBox(const QString& text) {
    if (ADMEndClauseShown || ADMSuppressErrors) {
        DebugLog(text);
        return;
    }
    ADMEndClauseShown = true;
    MsgBox(text, vbOKOnly);
}

// Rounds to the nearest whole number, halves to the even one by default (2.5 gives 2, 3.5 gives
// 4), and limits the result: 1e10 gives 2147483647.
qint32 Clamp32(double n) {
    const double r = std::nearbyint(n);
    // True for NaN alone, whose conversion to an integer would be undefined.
    if (r != r) return 0;
    if (r < -2147483648.0) return std::numeric_limits<qint32>::min();
    return r > 2147483647.0 ? std::numeric_limits<qint32>::max() : qint32(r);
}

// Whole numbers below 1e15 are printed as integers, so 4294967295 keeps all its digits and -0
// becomes "0". Others get up to 15 significant digits with a capital E: 0.00001 gives "1E-05".
QString NumberText(double n) {
    if (n == std::trunc(n) && std::fabs(n) < 1e15) return QString::number(qint64(n));
    return QString::number(n, 'g', 15).toUpper();
}

// ---- Values ----
enum class ValueForm { Policy, CheckBox, ActionList };

// The value after VALUEON, VALUEOFF or an action list's VALUE.
void ReadValue(ActionEntry& entry, int side, ValueForm form) {
    NextADMToken();
    const QString t = Upper();
    // Side 0 is the value for "on", side 1 the one for "off".
    const size_t s = size_t(side);
    if (t == QLatin1String("NUMERIC")) {
        entry.ValueType[s] = TypeNumeric;
        // The text is stored as it stands and not checked to be a number.
        entry.Value[s] = GetNextADMToken();
    } else if (t == QLatin1String("DELETE")) {
        entry.ValueType[s] = TypeDelete;
        // What is left in the text differs by form: a check box keeps the word DELETE, an action
        // list empties it, and a policy keeps the earlier text, such as the "1" from
        // EnsurePolicyValue. The type alone says that the value is deleted.
        if (form == ValueForm::CheckBox) entry.Value[s] = CurrentToken;
        if (form == ValueForm::ActionList) entry.Value[s].clear();
    } else if (t == QLatin1String("STRING")) {
        entry.ValueType[s] = TypeString;
        entry.Value[s] = GetNextADMToken();
    } else {
        // No keyword, so the token itself is the value: VALUEON 5 stores the string "5", and
        // VALUEON NUMERIC 5 the number.
        entry.ValueType[s] = TypeString;
        entry.Value[s] = CurrentToken;
    }
}

// Reuses ReadValue through a scratch entry, because a list item has one value and no on and off
// sides.
void ReadItemValue(DropListItem& item) {
    ActionEntry scratch;
    ReadValue(scratch, 0, ValueForm::ActionList);
    item.ValueType = scratch.ValueType[0];
    item.Value = scratch.Value[0];
}

// Creates the policy's own value when a clause first needs it and returns its index, which is 0
// each time. Until then the policy may have action-list entries and no own value.
qint32 EnsurePolicyValue(PolicyBuild& b) {
    if (!b.own.firstIsOwn) {
        ActionEntry e;
        e.Key = CurrentPolicyKeyOfParse();
        // The defaults for a policy without VALUEON and VALUEOFF: on writes the number 1, off
        // deletes the value.
        e.ValueType = {TypeNumeric, TypeDelete};
        e.Value[0] = QStringLiteral("1");
        b.own.entries.insert(b.own.entries.begin(), e);
        // The insert moved each entry up by one, so the stored indexes follow: entries 0 and 1 are
        // now 1 and 2.
        for (qint32& i : b.own.listed) ++i;
        for (qint32& i : b.own.keyFromPolicy) ++i;
        b.own.firstIsOwn = true;
    }
    return 0;
}

// Reads one list up to its END and fills one side of the entries it names. A value named in both
// the ON and the OFF list ends up as one entry with both sides set.
void ParseADMActionList(OwnerRun& run, int side) {
    NextADMToken();
    QString key;
    // No VALUENAME yet. A DELETE is then ignored, and a VALUE goes to a scratch entry so that its
    // tokens are still consumed.
    qint32 current = -1;
    for (;;) {
        const QString t = Upper();
        if (t == QLatin1String("KEYNAME")) {
            key = GetNextADMToken();
        } else if (t == QLatin1String("VALUENAME")) {
            const QString name = GetNextADMToken();
            const bool fromPolicy = key.trimmed().isEmpty();
            if (fromPolicy) key = CurrentPolicyKeyOfParse();
            // Found when an earlier list or the own value already has this pair; then just this
            // list's side is changed.
            current = run.Find(key, name);
            if (current < 0) {
                // A value named in one list only is written by that list only.
                ActionEntry e;
                e.Key = key;
                e.ValueName = name;
                e.ValueType = {TypeUndefined, TypeUndefined};
                current = run.Append(e);
                if (fromPolicy && gPolicy && &run == &gPolicy->own) run.keyFromPolicy.push_back(current);
            }
        } else if (t == QLatin1String("DELETE")) {
            if (current >= 0) {
                run.entries[size_t(current)].ValueType[size_t(side)] = TypeDelete;
                run.entries[size_t(current)].Value[size_t(side)].clear();
            }
        } else if (t == QLatin1String("VALUE")) {
            ActionEntry scratch;
            ReadValue(current >= 0 ? run.entries[size_t(current)] : scratch, side, ValueForm::ActionList);
        } else if (t == QLatin1String("END")) {
            NextADMToken();
            if (Upper() != QLatin1String("ACTIONLISTON") && Upper() != QLatin1String("ACTIONLISTOFF"))
                Report(QStringLiteral("Action List"), QStringLiteral("ACTIONLISTON or ACTIONLISTOFF"), 5);
            // Leaves the cursor on the closing word; the caller's loop moves on. The other block
            // parsers here end the same way.
            return;
        } else {
            Report(QStringLiteral("Action List"), QStringLiteral("KEYNAME, VALUENAME, VALUE, DELETE or END"), 5);
            return;
        }
        NextADMToken();
        // Tokens that run out need no test of their own: the empty token falls into the error
        // branch above, which returns.
        if (ADMAbortLoad) return;
    }
}

// The cells of key rows from `from` on, in every item: none of them is set
// until an item's ACTIONLIST names its row.
void MarkUnsetRows(DropDownListPart& part, size_t from) {
    // Starts at row 2 at the earliest, because row 1 holds the list's own value, which each item
    // gets from its VALUE clause.
    for (size_t r = std::max<size_t>(from, 2); r < part.Items.size(); ++r)
        for (DropListItem& c : part.Items[r]) c = DropListItem{TypeUndefined, QString()};
}

// Fills one item's column in a table: KeyList[row] names a registry value and Items[row][item]
// says what the item writes there. A pair not seen before adds a row for all items, and the others
// stay unset in it.
void ParseADMItemActionList(DropDownListPart& part) {
    // The item read last; ItemNames has an unused element 0, so the third item has index 3.
    const qint32 item = qint32(part.ItemNames.size()) - 1;
    // Used for VALUENAMEs that come before any KEYNAME.
    QString key = CurrentPolicyKeyOfParse();
    // Row 0 has no key and stands for "no VALUENAME yet".
    qint32 row = 0;
    // Rows by key and value name (compared without regard to case), first row wins.
    QHash<QString, qint32> rows;
    auto pair = [](const QString& k, const QString& n) { return UpperText(k) + QLatin1Char('\n') + UpperText(n); };
    // Begins with row 1, the list's own value, so an item can name that value again without adding
    // a row.
    for (size_t r = 1; r < part.KeyList.size(); ++r) {
        const QString p = pair(part.KeyList[r].Key, part.KeyList[r].ValueName);
        if (!rows.contains(p)) rows.insert(p, qint32(r));
    }
    auto cell = [&]() -> DropListItem* {
        // Gives null for a cell outside the table; callers then drop the value.
        if (size_t(row) >= part.Items.size() || item < 0 || size_t(item) >= part.Items[size_t(row)].size())
            return nullptr;
        return &part.Items[size_t(row)][size_t(item)];
    };
    NextADMToken();
    for (;;) {
        const QString t = Upper();
        if (t == QLatin1String("KEYNAME")) {
            key = GetNextADMToken();
        } else if (t == QLatin1String("VALUENAME")) {
            const QString name = GetNextADMToken();
            const QString p = pair(key, name);
            // The 0 for an unknown pair cannot be mistaken for a row, since rows holds numbers
            // from 1 up.
            row = rows.value(p, 0);
            if (row == 0) {
                part.KeyList.push_back({key, name});
                row = qint32(part.KeyList.size()) - 1;
                rows.insert(p, row);
                // Taken before the table grows, so that only the new rows are marked unset and
                // earlier items keep their cells.
                const size_t before = part.Items.size();
                GrowDropListItems(part, row);
                MarkUnsetRows(part, before);
            }
            // Named by this item: written, with an empty text until a VALUE says more.
            if (DropListItem* c = cell(); c && c->ValueType == TypeUndefined) *c = DropListItem{TypeString, QString()};
            // The KEYNAME stays in force for the VALUENAMEs after it.
        } else if (t == QLatin1String("DELETE")) {
            if (DropListItem* c = cell()) c->ValueType = TypeDelete;
        } else if (t == QLatin1String("VALUE")) {
            // Takes the value when there is no cell, so the cursor still moves past its tokens.
            DropListItem scratch;
            DropListItem* c = cell();
            ReadItemValue(c ? *c : scratch);
        } else if (t == QLatin1String("END")) {
            NextADMToken();
            if (Upper() != QLatin1String("ACTIONLIST"))
                Report(QStringLiteral("DropList"), QStringLiteral("ACTIONLIST"), 5);
            return;
        } else {
            Report(QStringLiteral("Drop Down List"),
                   QStringLiteral("KEYNAME, DEFAULT, VALUENAME, VALUE, DELETE or END"), 5);
            return;
        }
        NextADMToken();
        if (ADMAbortLoad) return;
    }
}

// ---- Part bodies ----
struct BodyTexts {
    QString statement;
    QString expected;
    // Reported when END is not followed by PART; the other two serve for an unknown clause.
    QString endStatement;
};

// Unknown lets the loop test for END and report anything else. Handled reads on. Return leaves at
// once without a new report, because an error was already reported inside and the cursor has
// moved.
enum class Clause { Unknown, Handled, Return };

// The clause loop every body but TEXT shares: clause() applies one clause
// of the kind; END PART completes the part.
template <class F>
void BodyLoop(const BodyTexts& texts, F clause, bool endNamesToken = false) {
    for (;;) {
        NextADMToken();
        const QString t = Upper();
        // The kind's own clauses come first, so each handler has to answer Unknown for END. t is a
        // copy and keeps the clause word while the handler reads further tokens.
        const Clause c = clause(t);
        if (c == Clause::Return) return;
        if (c == Clause::Handled) {
            if (ADMAbortLoad) return;
            continue;
        }
        if (t == QLatin1String("END")) {
            NextADMToken();
            if (Upper() == QLatin1String("PART")) return;
            // With endNamesToken set, the expected text begins with the word that was found, on a
            // line of its own.
            Report(texts.endStatement,
                   endNamesToken ? CurrentToken + Cr + QStringLiteral("PART") : QStringLiteral("PART"), 5);
            return;
        }
        // The end of the tokens arrives here as an empty word, so an unclosed part is reported and
        // the loop ends.
        Report(texts.statement, texts.expected, 5);
        return;
    }
}

// Adds a part record and its PartIndex entry, which ties the running part number to a type and an
// index in that type's array. The returned reference lasts until the same array grows again.
template <class Part>
Part& NewPart(std::vector<Part>& array, short type) {
    array.emplace_back();
    // Has to come first: it makes PartIndexCount the number of the new entry that the next line
    // fills.
    IncrementNumParts();
    PartIndex[size_t(PartIndexCount)] = {type, qint32(array.size()) - 1};
    // The text was read by ParseADMPart before the kind of part was known.
    array.back().Text = ADMPartText;
    return array.back();
}

// Collects the box's own value and its action lists in a run of their own. CheckBoxParts gets the
// place in ActionList when LayOutRuns has copied that run.
void ParseADMCheckBox() {
    CheckBoxPart& box = NewPart(CheckBoxParts, PartCheckBox);
    const qint32 index = qint32(CheckBoxParts.size()) - 1;
    ActionEntry own;
    own.Key = CurrentPolicyKeyOfParse();
    // Without VALUEON and VALUEOFF a check box writes the number 1 or 0.
    own.ValueType = {TypeNumeric, TypeNumeric};
    own.Value = {QStringLiteral("1"), QStringLiteral("0")};
    static PolicyBuild orphan;  // a part outside a policy block cannot occur; keeps the body safe
    PolicyBuild& build = gPolicy ? *gPolicy : orphan;
    build.checkBoxes.push_back({index, OwnerRun{}});
    // The run is reached by its position, not by a pointer, so growth of the vector does no harm.
    const size_t slot = build.checkBoxes.size() - 1;
    build.checkBoxes[slot].second.entries.push_back(own);
    // Entry 0 is the box's own value, so Find can match it and the clauses below can write to it
    // directly.
    build.checkBoxes[slot].second.firstIsOwn = true;
    box.DefChecked = false;
    BodyLoop({QStringLiteral("Check Box"),
              QStringLiteral("KEYNAME, VALUENAME, VALUEON, VALUEOFF, DEFCHECKED, ACTIONLISTON, ACTIONLISTOFF or END"),
              QStringLiteral("Check Box")},
             [&](const QString& t) {
                 OwnerRun& run = build.checkBoxes[slot].second;
                 CheckBoxPart& b = CheckBoxParts[size_t(index)];
                 if (t == QLatin1String("DEFCHECKED")) {
                     b.DefChecked = true;
                 } else if (t == QLatin1String("CLIENTEXT")) {
                     b.ClientExt = GetNextADMToken();
                 } else if (t == QLatin1String("KEYNAME")) {
                     // Changes the own value only. List entries without a KEYNAME take the
                     // policy's key, not the box's.
                     run.entries[0].Key = GetNextADMToken();
                 } else if (t == QLatin1String("VALUENAME")) {
                     run.entries[0].ValueName = GetNextADMToken();
                 } else if (t == QLatin1String("VALUEON") || t == QLatin1String("VALUEOFF")) {
                     ReadValue(run.entries[0], t == QLatin1String("VALUEON") ? 0 : 1, ValueForm::CheckBox);
                 } else if (t == QLatin1String("ACTIONLISTON") || t == QLatin1String("ACTIONLISTOFF")) {
                     // Compared after the list to learn whether an error occurred inside it;
                     // ADMSyntaxError counts each one, also when the boxes are suppressed.
                     const qint32 before = ADMErrorCount;
                     ParseADMActionList(run, t == QLatin1String("ACTIONLISTON") ? 0 : 1);
                     // The list's recovery moved the cursor: the body is over.
                     if (ADMErrorCount != before) return Clause::Return;
                 } else {
                     return Clause::Unknown;
                 }
                 return Clause::Handled;
             });
}

// Reads texts up to END SUGGESTIONS into the combo box added last. Quoting matters here, because
// an unquoted DEFAULT or END is a keyword.
void ParseADMSuggestions() {
    ComboBoxPart& box = ComboBoxParts.back();
    for (;;) {
        NextADMToken();
        // Needed because any word is accepted as a suggestion: without the test, empty tokens
        // would be appended for ever.
        if (gExhausted) {
            CurrentToken = kEndOfFile;
            Report(QStringLiteral("Combo List"), QStringLiteral("END SUGGESTIONS"), 5);
            return;
        }
        const QString t = Upper();
        // A quoted text is a suggestion, even one that reads DEFAULT or END.
        if (ADMTokens[size_t(ADMTokenIndex)].Quoted) {
            box.Suggestions.append(CurrentToken);
        } else if (t == QLatin1String("DEFAULT")) {
            box.Default = box.Suggestions.last();
        } else if (t == QLatin1String("END")) {
            NextADMToken();
            if (Upper() == QLatin1String("SUGGESTIONS")) return;
            // Not counted as an error: both words are dropped and the list goes on, so no recovery
            // moves the cursor.
            EndClauseBox(QStringLiteral("Unexpected END clause in Part DropDown:- END ") + CurrentToken);
        } else {
            box.Suggestions.append(CurrentToken);
        }
        if (ADMAbortLoad) return;
    }
}

// The clauses that take the next token as a text, and those that set a flag.
struct TextClause {
    const char* word;
    // Points into the part being read; the handlers build these lists anew for each clause.
    QString* field;
};
struct FlagClause {
    const char* word;
    bool* field;
};
// Applies a clause that needs no special treatment. A text clause takes one more token, a flag
// clause none. On false no token was read, so the caller can still test t itself. The words must
// be in capitals, since t is upper-cased.
bool SimpleClause(const QString& t, std::initializer_list<TextClause> texts, std::initializer_list<FlagClause> flags) {
    for (const TextClause& c : texts)
        if (t == QLatin1String(c.word)) {
            *c.field = GetNextADMToken();
            return true;
        }
    for (const FlagClause& c : flags)
        if (t == QLatin1String(c.word)) {
            *c.field = true;
            return true;
        }
    return false;
}

void ParseADMComboBox() {
    ComboBoxPart& created = NewPart(ComboBoxParts, PartComboBox);
    // The policy's key as read so far; a KEYNAME in the part replaces it.
    created.Key = CurrentPolicyKeyOfParse();
    BodyLoop({QStringLiteral("Combo List"),
              QStringLiteral("KEYNAME, VALUENAME, REQUIRED, NOSORT, SOFT, OEMCONVERT, EXPANDABLETEXT, DEFAULT, MAXLEN "
                             ",SUGGESTIONS or END"),
              QStringLiteral("Combo List")},
             [&](const QString& t) {
                 // Still the part created above, because no body can open another part.
                 ComboBoxPart& b = ComboBoxParts.back();
                 if (SimpleClause(t,
                                  {{"CLIENTEXT", &b.ClientExt},
                                   {"KEYNAME", &b.Key},
                                   {"VALUENAME", &b.ValueName},
                                   {"DEFAULT", &b.Default}},
                                  {{"REQUIRED", &b.Required},
                                   {"NOSORT", &b.NoSort},
                                   {"OEMCONVERT", &b.OEMConvert},
                                   {"EXPANDABLETEXT", &b.ExpandableText}}))
                     return Clause::Handled;
                 if (t == QLatin1String("MAXLEN")) {
                     // A token that is no number gives 0, and one too large gives 2147483647;
                     // neither is an error.
                     b.MaxLen = Clamp32(ADMNumber(GetNextADMToken()));
                 } else if (t == QLatin1String("SUGGESTIONS")) {
                     const qint32 before = ADMErrorCount;
                     ParseADMSuggestions();
                     // The recovery left the cursor outside the suggestions, so going on here
                     // would read foreign tokens as clauses.
                     if (ADMErrorCount != before) return Clause::Return;
                 } else {
                     return Clause::Unknown;
                 }
                 return Clause::Handled;
             });
}

// Reads the items and keeps the table rectangular, with one column per item in each row. NAME
// "Low" VALUE NUMERIC 1 followed by NAME "High" VALUE NUMERIC 2 gives Items[1][1] the text "1" and
// Items[1][2] the text "2".
void ParseADMItemList(DropDownListPart& part) {
    qint32 counter = 0;
    for (;;) {
        NextADMToken();
        const QString t = Upper();
        if (t == QLatin1String("NAME")) {
            ++counter;
            // One more than the counter, because items count from 1 and element 0 stays empty.
            part.ItemNames.resize(size_t(counter) + 1, 0);
            // Rows from 2 on belong to action lists, so the new item starts unset there; its cell
            // in row 1 is filled by the VALUE clause that must follow the name.
            for (size_t r = 0; r < part.Items.size(); ++r)
                part.Items[r].resize(size_t(counter) + 1,
                                     r >= 2 ? DropListItem{TypeUndefined, QString()} : DropListItem{});
            SetTemplateString(GetNextADMToken(), part.ItemNames[size_t(counter)]);
            NextADMToken();
            if (Upper() != QLatin1String("VALUE")) {
                Report(QStringLiteral("Drop Item List"), QStringLiteral("VALUE"), 5);
                return;
            }
            ReadItemValue(part.Items[1][size_t(counter)]);
        } else if (t == QLatin1String("DEFAULT")) {
            part.Default = counter;  // the item read last in this list
        } else if (t == QLatin1String("ACTIONLIST")) {
            const qint32 before = ADMErrorCount;
            ParseADMItemActionList(part);
            // The nested recovery has moved the cursor. The caller sees the same rise in the count
            // and ends the part too.
            if (ADMErrorCount != before) return;
        } else if (t == QLatin1String("END")) {
            NextADMToken();
            if (Upper() != QLatin1String("ITEMLIST"))
                Report(QStringLiteral("Drop Item List"), QStringLiteral("ITEMLIST"), 5);
            return;
        } else {
            Report(QStringLiteral("Drop Item List"), QStringLiteral("NAME, ACTIONLIST or END "), 5);
            return;
        }
        if (ADMAbortLoad) return;
    }
}

void ParseADMDropDownList() {
    DropDownListPart& created = NewPart(DropDownListParts, PartDropDownList);
    // Row 0 is a placeholder and row 1 the list's own key and value name; rows from action lists
    // follow from 2.
    created.KeyList.assign(2, DropListKey{});
    created.KeyList[1].Key = CurrentPolicyKeyOfParse();
    MarkUnsetRows(created, 2);
    BodyLoop(
        {QStringLiteral("Drop Down List"), QStringLiteral("REQUIRED, KEYNAME, VALUENAME, ITEMLIST, NOSORT or END"),
         QStringLiteral("Drop Down List")},
        [&](const QString& t) {
            // Fetched for each clause, because an action list can add rows to KeyList and so move
            // the strings that the clause table points to.
            DropDownListPart& b = DropDownListParts.back();
            if (SimpleClause(t,
                             {{"CLIENTEXT", &b.ClientExt},
                              {"KEYNAME", &b.KeyList[1].Key},
                              {"VALUENAME", &b.KeyList[1].ValueName}},
                             {{"REQUIRED", &b.Required}, {"NOSORT", &b.NoSort}}))
                return Clause::Handled;
            if (t != QLatin1String("ITEMLIST")) return Clause::Unknown;
            const qint32 before = ADMErrorCount;
            ParseADMItemList(b);
            // An error inside the items ends the part, since the cursor now stands where the
            // recovery stopped.
            return ADMErrorCount != before ? Clause::Return : Clause::Handled;
        },
        true);
}

void ParseADMEditText() {
    NewPart(EditTextParts, PartEditText).Key = CurrentPolicyKeyOfParse();
    BodyLoop({QStringLiteral("Edit Text "),
              QStringLiteral("DEFAULT, KEYNAME, REQUIRED, EXPANDABLETEXT, MAXLEN, VALUENAME or END "),
              QStringLiteral("Edit Text, END")},
             [](const QString& t) {
                 EditTextPart& b = EditTextParts.back();
                 if (SimpleClause(t,
                                  {{"DEFAULT", &b.Default},
                                   {"CLIENTEXT", &b.ClientExt},
                                   {"KEYNAME", &b.Key},
                                   {"VALUENAME", &b.ValueName}},
                                  {{"REQUIRED", &b.Required}, {"EXPANDABLETEXT", &b.ExpandableText}}))
                     return Clause::Handled;
                 if (t != QLatin1String("MAXLEN")) return Clause::Unknown;
                 b.MaxLen = Clamp32(ADMNumber(GetNextADMToken()));
                 return Clause::Handled;
             });
}

void ParseADMListBox() {
    NewPart(ListBoxParts, PartListBox).Key = CurrentPolicyKeyOfParse();
    BodyLoop({QStringLiteral("List Box"),
              QStringLiteral("KEYNAME, VALUEPREFIX, ADDITIVE, NOSORT, EXPLICITVALUE, CLIENTTEXT or END"),
              QStringLiteral("List Box")},
             [](const QString& t) {
                 ListBoxPart& b = ListBoxParts.back();
                 // VALUEPREFIX "" numbers the values; without the clause they
                 // are named after their data.
                 if (t == QLatin1String("VALUEPREFIX")) b.ValuePrefixSet = true;
                 return SimpleClause(
                            t, {{"KEYNAME", &b.Key}, {"VALUEPREFIX", &b.ValuePrefix}, {"CLIENTEXT", &b.ClientExt}},
                            {{"ADDITIVE", &b.Additive}, {"NOSORT", &b.NoSort}, {"EXPLICITVALUE", &b.ExplicitValue}})
                            ? Clause::Handled
                            : Clause::Unknown;
             });
}

void ParseADMNumeric() {
    NewPart(NumericParts, PartNumeric).Key = CurrentPolicyKeyOfParse();
    BodyLoop({QStringLiteral("Numeric"), QStringLiteral("KEYNAME, VALUENAME, SPIN, MIN, MAX, REQUIRED, DEFAULT or END"),
              QStringLiteral("Numeric, END")},
             [](const QString& t) {
                 NumericPart& b = NumericParts.back();
                 if (SimpleClause(t,
                                  {{"CLIENTEXT", &b.ClientExt},
                                   {"KEYNAME", &b.Key},
                                   {"VALUENAME", &b.ValueName},
                                   {"DEFAULT", &b.Default}},
                                  {{"TXTCONVERT", &b.TxtConvert}, {"REQUIRED", &b.Required}}))
                     return Clause::Handled;
                 if (t == QLatin1String("SPIN")) {
                     const double n = ADMNumber(GetNextADMToken());
                     // ADMNumber gives infinity for a number too large for a double. A word that
                     // is no number gives 0 and passes.
                     if (std::isinf(n)) {
                         Report(QStringLiteral("Numeric"), QStringLiteral("SPIN followed by a number"), 5);
                         return Clause::Return;
                     }
                     b.Spin = Clamp32(n);
                 } else if (t == QLatin1String("MIN") || t == QLatin1String("MAX")) {
                     // A registry number, read as signed or unsigned: one
                     // outside both is a bad number, never a wrapped one.
                     const QString clause = t;
                     const double n = ADMNumber(GetNextADMToken());
                     // Written as a negated range so that an infinity fails too. &HFFFFFFFF is
                     // 4294967295 and passes; 5000000000 is reported.
                     if (!(n >= -2147483648.0 && n <= 4294967295.0)) {
                         Report(QStringLiteral("Numeric"),
                                clause + QStringLiteral(" followed by a number from -2147483648 to 4294967295"), 5);
                         return Clause::Return;
                     }
                     (clause == QLatin1String("MIN") ? b.Min : b.Max) = NumberText(n);
                 } else {
                     return Clause::Unknown;
                 }
                 return Clause::Handled;
             });
}

// Nothing but END PART may follow, so this needs no clause loop.
void ParseADMText() {
    NewPart(TextParts, PartText);
    NextADMToken();
    if (Upper() != QLatin1String("END")) {
        Report(QStringLiteral("Text "), QStringLiteral("END"), 5);
        return;
    }
    NextADMToken();
    if (Upper() != QLatin1String("PART")) Report(QStringLiteral("Text - End"), QStringLiteral("PART"), 5);
}

// Reads the part's text and kind, then hands over to the parser for that kind, which adds the
// record.
void ParseADMPart() {
    // Kept aside until NewPart copies it, as the kind that decides on the array comes after the
    // text.
    ADMPartText = GetNextADMToken();
    NextADMToken();
    const QString t = Upper();
    if (t == QLatin1String("CHECKBOX")) {
        ParseADMCheckBox();
    } else if (t == QLatin1String("EDITTEXT")) {
        ParseADMEditText();
    } else if (t == QLatin1String("LISTBOX")) {
        ParseADMListBox();
    } else if (t == QLatin1String("TEXT")) {
        ParseADMText();
    } else if (t == QLatin1String("DROPDOWNLIST")) {
        ParseADMDropDownList();
    } else if (t == QLatin1String("COMBOBOX")) {
        ParseADMComboBox();
    } else if (t == QLatin1String("NUMERIC")) {
        ParseADMNumeric();
    } else if (t == QLatin1String("END")) {
        NextADMToken();
        // A part with a text and no kind adds no record.
        if (Upper() == QLatin1String("PART")) return;
        EndClauseBox(QStringLiteral("Unexpected END clause in Part:- END ") + CurrentToken + Cr +
                     QStringLiteral("Expecting END PART"));
        Report(QStringLiteral("PART"), QStringLiteral("END PART"), 5);
    } else if (gExhausted) {
        CurrentToken = kEndOfFile;
        Report(QStringLiteral("Category"), QStringLiteral("END PART"), 5);
    } else {
        Report(QStringLiteral("PART"),
               QStringLiteral("CHECKBOX, EDITTEXT, LISTBOX, TEXT, DROPDOWNLIST, COMBOBOX, NUMERIC or END"), 5);
    }
    // Code 5 means that the recovery found a PART or an END PART, so the policy goes on. Codes 2
    // to 4 are left standing, because ReadPolicyBlock needs them to see that the policy is over.
    if (ADMResyncCode == 5) ADMResyncCode = 0;
}

// The statements a recovery resumes at, with the code it leaves in
// ADMResyncCode: CLASS and CATEGORY end the scan for any error, a POLICY or
// PART only for an error of a block inside it; a lower one looks on for a
// statement of a higher block.
struct ResumePoint {
    QLatin1StringView word;
    // 1 is not in the table: ADMSyntaxError sets it when the scan finds no place to stop.
    qint32 code;
    qint32 stopsFrom;  // the least error level that stops there
};
// An error of level 5 stops at any of the four, one of level 4 passes over PART, and one of level
// 3 stops at CLASS or CATEGORY only.
constexpr ResumePoint kResumePoints[] = {
    {QLatin1StringView("CLASS"), 2, std::numeric_limits<qint32>::min()},
    {QLatin1StringView("CATEGORY"), 3, std::numeric_limits<qint32>::min()},
    {QLatin1StringView("POLICY"), 4, 4},
    {QLatin1StringView("PART"), 5, 5},
};

// Expects the word in capitals; null means that reading cannot resume at it.
const ResumePoint* ResumePointOf(const QString& upperToken) {
    for (const ResumePoint& r : kResumePoints)
        if (upperToken == r.word) return &r;
    return nullptr;
}

// A nested block's own recovery (errors counted since `before`) stopped at
// a statement of a higher block, or just behind its END: the policy is over.
bool RecoveryLeftPolicy(qint32 before) { return ADMErrorCount != before && ADMResyncCode >= 2 && ADMResyncCode <= 4; }

// Writes the owners' runs into ActionList: the policy's own, then each check box's.
void LayOutRuns(qint32 policy, PolicyBuild& b) {
    // Appends one run; its first entry's index and its length.
    auto layOut = [](OwnerRun& run, qint32& first, qint32& count) {
        // With ActionCount at 10, a run of three entries gets first 11 and count 3. An empty run
        // gets count 0, and its first index points behind the last entry.
        first = ActionCount + 1;
        count = qint32(run.entries.size());
        // The entries are moved out, so a run can be laid out once only.
        for (ActionEntry& e : run.entries) {
            IncrementNumActions();
            ActionList[size_t(ActionCount)] = std::move(e);
        }
    };
    PolicyEntry& p = PolicyArray[size_t(policy)];
    layOut(b.own, p.FirstValue, p.NumValues);
    // One owner after another, so no run is split by entries of a different owner.
    for (auto& [index, run] : b.checkBoxes) {
        CheckBoxPart& box = CheckBoxParts[size_t(index)];
        layOut(run, box.FirstAction, box.NumActions);
    }
}

// Reads one policy from its name to END POLICY, hooks it into the category's chain for the current
// class and lays out its registry values. After an error it still finishes the record with what
// was read so far.
void ReadPolicyBlock(qint32& previousPolicy, qint32 category) {
    NewPolicyRecord();
    const qint32 p = PolicyCount;
    CategoryEntry& cat = Categories[size_t(category)];
    // The category's key holds until the policy's own KEYNAME replaces it.
    PolicyArray[size_t(p)].Key = cat.Key;
    // A category has two chains, element 0 for machine and 1 for user. The first policy is entered
    // here, and later ones hang on their predecessor's NextPolicy.
    qint32& first = cat.FirstPolicy[size_t(CurrentPolicyClass & 1)];
    ++TemplateChainEdits;
    if (first == 0)
        first = p;
    else if (previousPolicy > 0 && size_t(previousPolicy) < PolicyArray.size())
        PolicyArray[size_t(previousPolicy)].NextPolicy = p;
    NextADMToken();
    SetTemplateString(CurrentToken, PolicyArray[size_t(p)].DisplayName);
    PolicyArray[size_t(p)].OwnerFile = CurrentFileIndex;
    // Codes 4 and 5 come from a recovery before this policy; starting a new one settles it.
    if (ADMResyncCode >= 4) ADMResyncCode = 0;

    PolicyBuild build;
    // The loop must be left by break, never by return: the pointer has to be cleared and the
    // values laid out below in each case.
    gPolicy = &build;
    for (;;) {
        NextADMToken();
        const QString t = Upper();
        PolicyEntry& policy = PolicyArray[size_t(p)];
        if (t == QLatin1String("SUPPORTED")) {
            const QString text = GetNextADMToken();
            policy.SupportedOn = SupportedOnEntry{};
            policy.SupportedOn.Kind = 1;
            policy.SupportedOn.SupportedOnIndex = FindSupportedOnByText(text, CurrentFileIndex);
        } else if (t == QLatin1String("EXPLAIN")) {
            QString text = GetNextADMToken();
            text.replace(QStringLiteral("\\n"), CrLf);
            SetTemplateString(text, policy.Explain);
        } else if (t == QLatin1String("VALUEON") || t == QLatin1String("VALUEOFF")) {
            ReadValue(build.own.entries[size_t(EnsurePolicyValue(build))], t == QLatin1String("VALUEON") ? 0 : 1,
                      ValueForm::Policy);
        } else if (t == QLatin1String("ACTIONLISTON") || t == QLatin1String("ACTIONLISTOFF")) {
            const qint32 before = ADMErrorCount;
            ParseADMActionList(build.own, t == QLatin1String("ACTIONLISTON") ? 0 : 1);
            // The recovery stopped at or behind a statement of a higher block. The loop must not
            // read on, or it would take that statement for a clause of this policy.
            if (RecoveryLeftPolicy(before)) break;
        } else if (t == QLatin1String("PART")) {
            const qint32 before = ADMErrorCount;
            ParseADMPart();
            if (RecoveryLeftPolicy(before)) break;
        } else if (t == QLatin1String("CLIENTEXT")) {
            policy.ClientExt = GetNextADMToken();
        } else if (t == QLatin1String("KEYNAME")) {
            // Parts already read keep the key they copied; the policy's own value is adjusted
            // after the loop.
            policy.Key = GetNextADMToken();
        } else if (t == QLatin1String("VALUENAME")) {
            // Creates the own value if need be, so a policy with VALUENAME alone writes 1 when on
            // and is deleted when off.
            build.own.entries[size_t(EnsurePolicyValue(build))].ValueName = GetNextADMToken();
        } else if (t == QLatin1String("END")) {
            NextADMToken();
            if (Upper() != QLatin1String("POLICY")) Report(QStringLiteral("Policy - End"), QStringLiteral("POLICY"), 4);
            break;
        } else if (gExhausted) {
            CurrentToken = kEndOfFile;
            Report(QStringLiteral("Category"), QStringLiteral("END POLICY"), 4);
            break;
        } else {
            Report(
                QStringLiteral("Policy"),
                QStringLiteral("VALUEON, VALUEOFF, ACTIONLISTON, ACTIONLISTOFF, PART, KEYNAME, VALUENAME, CLIENTTEXT "
                               "or END"),
                4);
            break;
        }
        if (ADMAbortLoad) break;
    }
    // build goes out of scope with this call, so the pointer must not outlast it.
    gPolicy = nullptr;
    // The policy's KEYNAME is its key wherever it stands in the block: its own
    // value and the list entries that name no key of their own take it.
    {
        const QString key = PolicyArray[size_t(p)].Key;
        if (build.own.firstIsOwn) build.own.entries[0].Key = key;
        for (const qint32 i : build.own.keyFromPolicy)
            if (i >= 0 && size_t(i) < build.own.entries.size()) build.own.entries[size_t(i)].Key = key;
    }
    // Comes after the keys are settled, because it moves the entries out of build.
    LayOutRuns(p, build);
    PolicyEntry& policy = PolicyArray[size_t(p)];
    // The policy's parts are contiguous in PartIndex: with FirstPart 8 and PartIndexCount 10 there
    // are three.
    policy.NumParts = PartIndexCount - policy.FirstPart + 1;
}

// Keeps node keys of different GPOs apart: index 2 gives "-P2", and index 0 adds nothing.
QString SetSuffix() { return EditorGPOIndex != 0 ? QStringLiteral("-P") + QString::number(EditorGPOIndex) : QString(); }

// A category block with its nested categories, read with a stack of open
// blocks: a file nested thousands deep needs no call depth.
void ParseADMCategory(TreeNodeId parentNode) {
    struct Open {
        qint32 category;
        TreeNodeId node;
        // The last policy read in this category, 0 before the first. Kept per level, so a category
        // can continue its chain after a nested one has closed.
        qint32 previousPolicy;
    };
    std::vector<Open> open;
    // Opens a category: record, tree node and stack entry. The key is passed by value, because the
    // caller hands over a string inside Categories, which may move when the new record is added.
    auto begin = [&](TreeNodeId parent, QString inheritedKey) {
        if (ADMResyncCode > 3) ADMResyncCode = 0;
        NextADMToken();
        Categories.emplace_back();
        const qint32 c = qint32(Categories.size()) - 1;
        CategoryEntry& entry = Categories.back();
        entry.IsADMX = false;
        entry.OwnerFile = CurrentFileIndex;
        entry.Key = inheritedKey;
        // The first letter comes from the parent's key, so M or U is passed down. Category 12 of
        // file 3 under the machine branch gets "MC12-A3", with "-P2" added for GPO index 2.
        const QString key = gHost->NodeKey(parent).left(1) + QLatin1Char('C') + QString::number(c) +
                            QStringLiteral("-A") + QString::number(CurrentFileIndex) + SetSuffix();
        open.push_back({c, gHost->AddNode(parent, key, CurrentToken, 14, 15), 0});
    };
    // An outermost category has no key to inherit.
    begin(parentNode, QString());
    while (!open.empty()) {
        const qint32 before = ADMErrorCount;
        bool fromPolicy = false;
        NextADMToken();
        const QString t = Upper();
        // A copy, because opening a nested category can move the stack's elements.
        const Open current = open.back();
        if (t == QLatin1String("POLICY")) {
            fromPolicy = true;
            qint32 previous = current.previousPolicy;
            ReadPolicyBlock(previous, current.category);
            // PolicyCount is the number of the policy just read, and so the predecessor of the
            // next one.
            open.back().previousPolicy = PolicyCount;
        } else if (t == QLatin1String("KEYNAME")) {
            // Policies and nested categories copy the key when they start, so the change reaches
            // only those that follow it.
            Categories[size_t(current.category)].Key = GetNextADMToken();
        } else if (t == QLatin1String("EXPLAIN")) {
            const QString text = GetNextADMToken();
            SetTemplateString(text, Categories[size_t(current.category)].Explain);
        } else if (t == QLatin1String("CATEGORY")) {
            // Only the enclosing category's key is inherited.
            begin(current.node, Categories[size_t(current.category)].Key);
        } else if (t == QLatin1String("END")) {
            NextADMToken();
            if (Upper() == QLatin1String("CATEGORY"))
                open.pop_back();
            else
                EndClauseBox(QStringLiteral("Unexpected END clause in Category:- END ") + CurrentToken + Cr +
                             QStringLiteral("Expecting END CATEGORY"));
        } else if (gExhausted) {
            CurrentToken = kEndOfFile;
            Report(QStringLiteral("Category"), QStringLiteral("END CATEGORY"), 3);
            // Closes one level per round; with two categories open at the end of the file, two
            // errors are reported.
            open.pop_back();
        } else {
            // Remembered before the report, since the recovery starts its search behind this token
            // and would miss a CLASS standing here.
            const qint32 at = ADMTokenIndex;
            Report(QStringLiteral("Category"), QStringLiteral("CATEGORY, POLICY, KEYNAME, EXPLAIN or END CATEGORY"), 3);
            open.pop_back();
            // A CLASS inside a category: the categories were left open; resume at that CLASS.
            if (t == QLatin1String("CLASS")) {
                // One before the word, so that the next NextADMToken in ParseADMFile delivers
                // CLASS again.
                ADMTokenIndex = at - 1;
                ADMResyncCode = 2;
            }
        }
        if (ADMAbortLoad) return;
        if (ADMErrorCount != before) {
            // A recovery that stopped at CLASS ends every open category; one
            // that consumed an END CATEGORY for a policy ends that category.
            if (ADMResyncCode == 2)
                open.clear();
            else if (fromPolicy && ADMResyncCode == 3 && gResyncBehindEnd && !open.empty())
                open.pop_back();
        }
    }
}
}  // namespace

void ParseADMPolicy(qint32& previousPolicy, qint32 category) { ReadPolicyBlock(previousPolicy, category); }

// Moves the shared cursor on by one. ParseADMFile starts it at 0, so the first token read is
// number 1 and element 0 is skipped.
void NextADMToken() {
    // Adding to the index, not subtracting from the size, keeps the test right for an empty list.
    // At the end the cursor stays put, so further calls give the empty token again.
    if (size_t(ADMTokenIndex) + 1 >= ADMTokens.size()) {
        CurrentToken.clear();
        // Tells the end apart from a quoted empty text, which leaves CurrentToken just as empty.
        gExhausted = true;
        return;
    }
    ++ADMTokenIndex;
    CurrentToken = ADMTokens[size_t(ADMTokenIndex)].Text;
    gExhausted = false;
}

QString GetNextADMToken() {
    NextADMToken();
    return CurrentToken;
}

// Counts and shows an error, then looks for a place to resume. For level 4 with PART, END PART and
// END POLICY ahead, it passes the first two, stops behind END POLICY and leaves code 4.
void ADMSyntaxError(qint32 level) {
    // Counted even when the box is suppressed, because callers detect a recovery by this number.
    ++ADMErrorCount;
    if (!ADMSuppressErrors) TemplateCalls.ShowLoadError();
    gResyncBehindEnd = false;
    const qint32 last = qint32(ADMTokens.size()) - 1;
    for (qint32 k = ADMTokenIndex + 1; k <= last; ++k) {
        const QString t = UpperText(ADMTokens[size_t(k)].Text);
        if (const ResumePoint* r = ResumePointOf(t)) {
            ADMResyncCode = r->code;
            // One before the statement, so the next read delivers it. It is set even when the scan
            // goes on, and a later match overwrites it.
            ADMTokenIndex = k - 1;
            if (level >= r->stopsFrom) return;
        } else if (t == QLatin1String("END")) {
            // An END without a following word cannot name its block.
            if (k == last) break;
            // END CLASS closes no block: the scan goes on.
            const ResumePoint* r = ResumePointOf(UpperText(ADMTokens[size_t(k) + 1].Text));
            if (r == nullptr || r->code == 2) continue;
            ADMResyncCode = r->code;
            // On the block's name, so the next read begins behind the closed block.
            ADMTokenIndex = k + 1;
            if (level >= r->stopsFrom) {
                gResyncBehindEnd = true;
                return;
            }
        }
    }
    // No place to stop. The cursor remains at the last statement passed over, or where it was if
    // there was none.
    ADMResyncCode = 1;
}

// Reads one file into the model. The tokens must belong to this file already, since fileName
// serves only for the record and the node text.
void ParseADMFile(const QString& fileName, TemplateTreeHost& host) {
    gHost = &host;
    ADMTokenIndex = 0;
    CurrentToken.clear();
    ADMResyncCode = 0;
    TemplateFiles.emplace_back();
    const qint32 n = qint32(TemplateFiles.size()) - 1;
    TemplateFileEntry& file = TemplateFiles.back();
    file.Name = fileName;
    file.GPOIndex = EditorGPOIndex;
    file.IsADMX = false;
    // Stored as the owner in each category and policy read from here on.
    CurrentFileIndex = n;

    QString shown = fileName;
    shown.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // C:/adm/system.adm is shown as system.adm; a name without a separator is kept whole, because
    // -1 + 1 is 0.
    shown = shown.mid(shown.lastIndexOf(QLatin1Char('\\')) + 1);
    const QString suffix = QString::number(n) + SetSuffix();
    // Both branches get a node for the file before anything is read, so one may stay without
    // children.
    const TreeNodeId machine = host.AddNode(MachineFileParent, QStringLiteral("MF-A") + suffix, shown, 18, 18);
    const TreeNodeId user = host.AddNode(UserFileParent, QStringLiteral("UF-A") + suffix, shown, 18, 18);

    TreeNodeId parent = 0;  // no CLASS yet
    CurrentPolicyClass = 0;
    for (;;) {
        // Whatever a block's recovery left behind is settled once control is back here.
        ADMResyncCode = 0;
        NextADMToken();
        const QString t = Upper();
        if (t == QLatin1String("CLASS")) {
            NextADMToken();
            if (Upper() == QLatin1String("MACHINE")) {
                parent = machine;
                CurrentPolicyClass = 0;
            } else if (Upper() == QLatin1String("USER")) {
                parent = user;
                CurrentPolicyClass = 1;
            } else {
                // Neither the branch nor the class has changed, so an earlier CLASS stays in
                // force.
                Report(QStringLiteral("CLASS Statement"), QStringLiteral("MACHINE or USER"), 3);
            }
        } else if (t == QLatin1String("CATEGORY")) {
            if (parent != 0)
                ParseADMCategory(parent);
            else  // no branch to hang it under
                Report(QStringLiteral("CATEGORY before CLASS"), QStringLiteral("CLASS MACHINE or CLASS USER"), 3);
        } else if (gExhausted) {
            break;
        } else {
            Report(QStringLiteral("Initialising"), QStringLiteral("CLASS or CATEGORY "), 3);
        }
        if (ADMAbortLoad) break;
    }

    // The two root branches are looked up by key; one that is missing is skipped.
    const TreeNodeId m = host.FindNode(QStringLiteral("M"));
    const TreeNodeId u = host.FindNode(QStringLiteral("U"));
    if (m) host.SetExpanded(m, true);
    if (u) host.SetExpanded(u, true);
    if (m) {
        host.SetSelected(m);
        host.NodeClick(m);
    }
    // The host belongs to the caller and may be gone after this call.
    gHost = nullptr;
}

qint32 FindSupportedOnByText(const QString& text, qint32 fileIndex) {
    // Texts of the definitions, first one each; extended as definitions are
    // added, rebuilt when the array was reset or a text changed.
    static QHash<QString, qint32> byText;
    // The number of definitions already in byText; extend adds those beyond it.
    static size_t covered = 0;
    // An array shorter than the index must have been reset, so all stored positions are void.
    if (covered > SupportedArray.size()) {
        byText.clear();
        covered = 0;
    }
    auto extend = [&] {
        for (; covered < SupportedArray.size(); ++covered) {
            const QString t = TemplateText(SupportedArray[covered].DisplayName);
            if (!byText.contains(t)) byText.insert(t, qint32(covered));
        }
    };
    extend();
    auto hit = byText.constFind(text);
    // The text is compared again, because a definition may have changed since it was indexed.
    if (hit != byText.constEnd() && size_t(*hit) < SupportedArray.size() &&
        TemplateText(SupportedArray[size_t(*hit)].DisplayName) == text)
        return *hit;
    // A hit whose text no longer fits means that the index is out of date. It is rebuilt, and a
    // definition is added only if the text is still not found.
    if (hit != byText.constEnd()) {
        byText.clear();
        covered = 0;
        extend();
        hit = byText.constFind(text);
        if (hit != byText.constEnd()) return *hit;
    }
    const qint32 n = AddSupportedOnDefinition(text, fileIndex);
    // Takes the new definition into the index at once, so the next policy with the same text
    // shares it.
    extend();
    return n;
}

// Reads the number at the start of a token and ignores what follows it: "12abc" gives 12, "1 000"
// gives 1000, "&H1F" gives 31 and "&O17" gives 15. A token without a number gives 0.
double ADMNumber(const QString& token) {
    // Blanks, tabs and line feeds are skipped wherever they stand.
    QString s;
    s.reserve(token.size());
    for (QChar c : token)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar radix = s.at(1).toUpper();
        const int base = radix == QLatin1Char('H') ? 16 : radix == QLatin1Char('O') ? 8 : 0;
        // An & that is followed by neither H nor O is not a number.
        if (base == 0) return 0;
        // At most 16 digits: an unsigned 64-bit sum holds every one of them.
        quint64 v = 0;
        qsizetype i = 2;
        for (; i < s.size() && i < 2 + 16; ++i) {
            const int d =
                s.at(i).isDigit() ? s.at(i).digitValue()
                : (base == 16 && s.at(i).toUpper() >= QLatin1Char('A') && s.at(i).toUpper() <= QLatin1Char('F'))
                    ? s.at(i).toUpper().unicode() - 'A' + 10
                    : -1;
            // The first character that is no digit of the base ends the number: "&O78" gives 7.
            if (d < 0 || d >= base) break;
            v = v * quint64(base) + quint64(d);
        }
        // Unsigned, so &HFFFFFFFF is 4294967295 and not -1.
        return double(v);
    }
    qsizetype i = 0;
    QString number;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) number.append(s.at(i++));
    // Set by a digit on either side of the point, so ".5" and "5." are numbers while "-" and "."
    // are not.
    bool digits = false;
    while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) number.append(s.at(i++)), digits = true;
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        number.append(s.at(i++));
        while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) number.append(s.at(i++)), digits = true;
    }
    if (!digits) return 0;
    if (i < s.size() && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        QString exponent = QStringLiteral("e");
        // A second index, so that "12E" without exponent digits stays 12.
        qsizetype j = i + 1;
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-'))) exponent.append(s.at(j++));
        const qsizetype start = j;
        while (j < s.size() && s.at(j).isDigit() && s.at(j).unicode() < 128) exponent.append(s.at(j++));
        if (j > start) number += exponent;
    }
    // The text is well formed by now, so a failed conversion means a number outside the range of a
    // double.
    bool ok = false;
    const double v = number.toDouble(&ok);
    if (ok) return v;
    // Too large for a double is infinite, never 0; too small is 0.
    if (number.contains(QLatin1StringView("e-"))) return 0;
    return number.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity()
                                               : std::numeric_limits<double>::infinity();
}

// Refers to kRegistered so that this object file, with its registration of start values, becomes
// part of the program.
bool ADMParserResetLinked() { return kRegistered; }
