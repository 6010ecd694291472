#pragma once
// Saving one policy's texts in one language: what the policy language
// editor shows (a snapshot of its controls) compared with the per-language
// model, each difference written back or not as the user decides, asking
// "Save Changes?" at most once. Runs without a display: the question goes
// through platform/Ui.
#include "admx/ADMLLanguages.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// How the window closes: 0 not decided yet, 1 save, 2 discard.
enum ADMLCloseAction : qint32 { CloseUndecided = 0, CloseSave = 1, CloseDiscard = 2 };

// One part row of the editable panel as its controls show it.
struct PartControlsSnapshot {
    short PartType = 0;
    QString RefId;
    QString Caption;
    // Drop-down list: its item texts and the selected item (-1 none);
    // combo box: its suggestions.
    QStringList Items;
    qint32 ListIndex = -1;
    // Text box default, numeric default, combo box text.
    QString Text;
    // Check box ticked; combo box "Sorted" ticked.
    bool Ticked = false;
    QString SpinText;
};

// The editable panel of the window.
struct PolicyTextsSnapshot {
    qint32 EditedPolicy = 0;
    qint32 PolicyColumn = 0;
    qint32 SelectedLanguage = 0;
    qint32 DefaultLanguage = 0;
    qint32 SelectedADMXIndex = 0;
    qint32 SupportedOnFile = 0;
    QString Title;
    QString Explain;
    QString SupportedOnText;
    QString SupportedOnTag;                      // the text as shown at the opening
    std::vector<PartControlsSnapshot> Parts{1};  // 1..n in display order
};

// What the save changed that the ADML editor window shows.
struct PolicyTextsSaved {
    bool TitleSaved = false;
    bool ExplainSaved = false;
};

// True when the texts differ and the save was (or is now) decided; asks
// "Save Changes?" when not yet decided.
bool WantChanges(qint32& closeAction, const QString& newText, const QString& oldText);

// Writes the differences of the snapshot into the model of the edited
// language and marks its ADML file(s) changed.
PolicyTextsSaved SaveChanges(qint32& closeAction, const PolicyTextsSnapshot& shown);

// The records of a policy's own parts by refId, gathered in one walk so
// that a policy of many parts is not walked once per part.
struct PolicyPartRecords {
    QHash<QString, qint32> DropLists;   // DropDownListParts index
    QHash<QString, bool> LongDecimals;  // numeric parts: a long decimal
};
PolicyPartRecords RecordsOf(qint32 policy);

// The DropDownListParts record of the policy's drop-down list with that refId; 0 none.
qint32 PolicyDropListRecord(qint32 policy, const QString& refId);
// Whether a numeric part's default may hold the text: empty, or an unsigned
// decimal that fits the part (64 bits for a long decimal, else 32).
bool NumericDefaultAcceptable(qint32 policy, const QString& refId, const QString& text);
bool NumericDefaultAcceptable(const PolicyPartRecords& records, const QString& refId, const QString& text);
// A spin amount as shown: "No Spin" for 0, else the number's plain form.
QString SpinAmountText(const QString& typed);
// The spin step stored for a spin amount: the nearest whole number, halves
// to even; empty for 0.
QString SpinStepText(const QString& shown);
// The policies of the policy's file that show the same presentation (the
// policy included, split copies left out), each with its language column.
std::vector<qint32> PoliciesSharingPresentation(qint32 policy);
