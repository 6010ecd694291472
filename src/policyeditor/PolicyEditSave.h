#pragma once
// What the Edit Policy window's Save does, on plain data: the checks that may
// refuse it, and the writing of the edited policy (its title, client
// extension, supportedOn, explain text, registry rows and the parts of the
// working set) back into the template model. Nothing is written before every
// check has passed.
#include "templatemodel/EditWorkingSet.h"
#include "templatemodel/TemplateModel.h"

#include <QString>

#include <vector>

// The policy-level fields of the window as they stand at Save.
struct PolicyEditForm {
    QString Title;
    QString ClientExt;
    SupportedOnEntry SupportedOn;
    QString Explain;
    // The registry rows, top to bottom.
    std::vector<ActionEntry> Rows;
};

// The policy sets at least one registry value: a row, or a part other than
// a text. Otherwise the message, and false.
bool CheckPolOK(size_t rowCount);
// "/" in a key the policy will write: the question, asked once. Yes turns
// every "/" into "\" (the rows, the working records, and for a check box
// fresh action entries that its record then points at, so that a pasted copy
// sharing the old ones keeps them); No keeps them; Cancel gives false.
bool CheckSlashes(std::vector<ActionEntry>& rows);
// The policy's own values (its rows as just written) on the key and value
// name of a part become Undefined for the On state, with the note (shown
// once a SaveEditedPolicy, however many values it resets).
void CheckIfUsedInProperties(qint32 policy, const QString& key, const QString& valueName, bool keyOnly);
// Writes the policy-level fields and appends the rows as a fresh action
// range; candidateKey starts the policy-key rule.
void SavePolInfo(qint32 policy, const PolicyEditForm& form, const QString& defaultRegKey, QString& candidateKey);
// The whole write after the checks: SavePolInfo, the parts as fresh records
// in a fresh PartIndex range, the clash check, the policy key by the rule,
// and the same for the User half of a Machine/User pair. The key rule gives
// a policy without a key the key of its rows or parts, and one with a key
// the letter case they spell it with; it never moves a policy to another key.
void SaveEditedPolicy(qint32 policy, const PolicyEditForm& form, const QString& defaultRegKey);

// The record that editing works on: the first record of a Machine/User pair.
qint32 EditedPolicyRecord(qint32 policy);
// The policy's file is a data set's PolicyDefinitions copy: it is shown, never changed.
bool PolicyIsReadOnly(qint32 policy);
