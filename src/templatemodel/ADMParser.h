#pragma once
// The .adm parser: the token cursor, one block reader per statement
// (file, CATEGORY, POLICY, PART and the seven part bodies, values and action
// lists), and the syntax-error report with its recovery scan. Categories
// nest without recursion; the other blocks have a fixed depth.
#include "platform/Wiring.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"

#include <QString>

// ---- The token cursor ----
inline qint32 ADMTokenIndex = 0;  // the token read last; 0 before the first
inline QString CurrentToken;      // its text; empty past the last token

// ---- Error state ----
inline QString ADMErrorStatement;  // shown beside "Processing:"
inline QString ADMErrorExpected;   // shown beside "Expected Strings:"
// Where the last recovery scan stopped: 0 none, 1 end of tokens, 2 CLASS,
// 3 CATEGORY or behind END CATEGORY, 4 POLICY or behind END POLICY, 5 PART
// or behind END PART.
inline qint32 ADMResyncCode = 0;
inline bool ADMAbortLoad = false;
inline bool ADMSuppressErrors = false;
// Reports made in this run; a block compares it to tell its own nested
// error from one left over.
inline qint32 ADMErrorCount = 0;
// The file being read has shown its one box for an END clause out of place.
inline bool ADMEndClauseShown = false;

// ---- Parse context ----
inline short CurrentPolicyClass = 0;  // 0 MACHINE, 1 USER
inline QString ADMPartText;

// The "Load Error" dialog, modal; app/ installs it. Without it errors only
// move the cursor.
struct TemplateModelWindowCalls {
    Hook<void()> ShowLoadError{QStringLiteral("TemplateCalls.ShowLoadError"), QStringLiteral("the Load Error dialog")};
};
inline TemplateModelWindowCalls TemplateCalls;

void NextADMToken();
QString GetNextADMToken();
void ADMSyntaxError(qint32 level);
void ParseADMFile(const QString& fileName, TemplateTreeHost& host);
// One POLICY block from the token after the keyword: a new policy of class
// CurrentPolicyClass owned by CurrentFileIndex, linked after previousPolicy
// in the category's chain.
void ParseADMPolicy(qint32& previousPolicy, qint32 category);
// The SupportedArray entry whose text is text, made when there is none.
qint32 FindSupportedOnByText(const QString& text, qint32 fileIndex);
// The number of a MAXLEN, SPIN, MIN or MAX clause, read as the system reads
// a number at the start of a text (blanks ignored, &H and &O forms).
double ADMNumber(const QString& token);

bool ADMParserResetLinked();
inline const bool ADMParserResetAnchor = ADMParserResetLinked();
