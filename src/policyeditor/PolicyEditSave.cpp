/*
 * Checks an edited policy and writes it from the form and the working set into the global arrays
 * of the template model. CheckPolOK and CheckSlashes belong before the write, as they can refuse
 * it or alter the keys; SaveEditedPolicy itself asks nothing that could stop it. It stores the
 * fields and rows through SavePolInfo, appends a copy of each working part to its model array
 * under a new PartIndex entry, and passes a candidate key along that settles the policy's key at
 * the end. Earlier rows and parts are not erased; the policy just points at new ranges.
 */
#include "policyeditor/PolicyEditSave.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/SameText.h"
#include "platform/Text.h"
#include "platform/Ui.h"

namespace {
bool HasSlash(const QString& key) { return key.contains(QLatin1Char('/')); }

QString Backslashed(const QString& key) {
    return ReplaceStrings(key, QStringLiteral("/"), QStringLiteral("\\"), MayExist, 0, false);
}

// The reference the writer puts out for a changed choice: none for no
// choice or a definition (the writer names a definition itself), else the
// product's or version's name, prefixed as the policy's file uses its file.
QString SupportedOnReferenceText(const SupportedOnEntry& e, qint32 policyFile) {
    // Kinds below 2 give no reference. From 2 up the name starts as the product's; kind 3 replaces
    // it with the major version's and kind 4 with the minor version's. A version index of 0 or
    // past its list leaves the broader name standing.
    if (e.Kind < 2 || e.Product <= 0 || size_t(e.Product) >= SupportedOnProduct.size()) return QString();
    const SupportedOnProductEntry& product = SupportedOnProduct[size_t(e.Product)];
    QString name = product.Name;
    if (e.Kind >= 3 && e.Major > 0 && size_t(e.Major) < product.Majors.size()) {
        const SupportedOnMajor& major = product.Majors[size_t(e.Major)];
        name = major.Name;
        if (e.Kind == 4 && e.Minor > 0 && size_t(e.Minor) < major.Minors.size())
            name = major.Minors[size_t(e.Minor)].Name;
    }
    // A product from the policy's own file needs no prefix. For another file the first Using entry
    // that names it with a prefix counts: prefix "win" and name "X" give "win:X". Without such an
    // entry the bare name is returned.
    if (product.OwnerFile == policyFile || policyFile <= 0 || size_t(policyFile) >= TemplateFiles.size()) return name;
    for (const NamespaceRef& u : TemplateFiles[size_t(policyFile)].Using)
        if (u.FileIndex == product.OwnerFile && !u.Prefix.isEmpty()) return u.Prefix + QLatin1Char(':') + name;
    return name;
}

// Null unless the part is a check box with a record in the working set; index 0 counts as no
// record.
const CheckBoxPart* CheckBoxOf(const WorkPartEntry& e) {
    return e.PartType == PartCheckBox && e.WorkIndex > 0 && size_t(e.WorkIndex) < WorkCheckBoxParts.size()
               ? &WorkCheckBoxParts[size_t(e.WorkIndex)]
               : nullptr;
}

// The action entries of a check box that exist.
template <class F>
void ForEachAction(const CheckBoxPart& c, F f) {
    // Indexes outside 1 to ActionCount are skipped: FirstAction 0 with NumActions 2 visits entry 1
    // alone.
    for (qint32 a = c.FirstAction; a < c.FirstAction + c.NumActions; ++a)
        if (a > 0 && a <= ActionCount && size_t(a) < ActionList.size()) f(ActionList[size_t(a)]);
}

// Each key the policy's parts write, with a way to change it.
template <class F>
void ForEachPartKey(F f) {
    // A drop-down list can give several keys, the other kinds handled here one each. Check boxes
    // are left out because their keys sit in ActionList, so callers go through those separately. f
    // receives a reference into the working record, and assigning to it changes the record.
    for (size_t i = 1; i < WorkPartList.size(); ++i) {
        const WorkPartEntry& e = WorkPartList[i];
        const size_t w = size_t(e.WorkIndex);
        switch (e.PartType) {
            case PartDropDownList:
                if (w < WorkDropDownListParts.size())
                    for (size_t k = 1; k < WorkDropDownListParts[w].KeyList.size(); ++k)
                        f(e, WorkDropDownListParts[w].KeyList[k].Key);
                break;
            case PartEditText:
                if (w < WorkEditTextParts.size()) f(e, WorkEditTextParts[w].Key);
                break;
            case PartListBox:
                if (w < WorkListBoxParts.size()) f(e, WorkListBoxParts[w].Key);
                break;
            case PartComboBox:
                if (w < WorkComboBoxParts.size()) f(e, WorkComboBoxParts[w].Key);
                break;
            case PartNumeric:
                if (w < WorkNumericParts.size()) f(e, WorkNumericParts[w].Key);
                break;
            default: break;
        }
    }
}

bool AnySlash(const std::vector<ActionEntry>& rows) {
    for (const ActionEntry& r : rows)
        if (HasSlash(r.Key)) return true;
    bool found = false;
    // The walk cannot be stopped early, so a hit is kept by or-ing it into found.
    ForEachPartKey([&](const WorkPartEntry&, QString& key) { found = found || HasSlash(key); });
    if (found) return true;
    for (size_t i = 1; i < WorkPartList.size(); ++i)
        if (const CheckBoxPart* c = CheckBoxOf(WorkPartList[i]))
            ForEachAction(*c, [&](const ActionEntry& a) { found = found || HasSlash(a.Key); });
    return found;
}

// The model array of a kind grows by the working record; its new index.
template <class Part>
qint32 AppendModelPart(std::vector<Part>& model, const std::vector<Part>& work, qint32 index) {
    // An index outside the working array appends an empty record, so the model array grows by one
    // in either case and its back() is the part just added.
    model.push_back(index >= 0 && size_t(index) < work.size() ? work[size_t(index)] : Part{});
    return qint32(model.size()) - 1;
}

// The first key that is not empty becomes the candidate; a later one replaces it only if it equals
// the policy's old key apart from letter case. With old key "Soft\A", the keys "Soft\B" and then
// "SOFT\A" end as "SOFT\A".
void FeedKeyRule(const QString& partKey, const QString& oldKey, QString& candidate) {
    if (partKey.isEmpty()) return;
    if (candidate.isEmpty())
        candidate = partKey;
    else if (SameNoCase(partKey, oldKey))
        candidate = partKey;
}
}  // namespace

// A split copy leads to its original through SplitOriginal; an index outside the array comes back
// unchanged.
qint32 EditedPolicyRecord(qint32 policy) {
    if (policy <= 0 || size_t(policy) >= PolicyArray.size()) return policy;
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    if (p.IsSplitCopy && p.SplitOriginal > 0 && size_t(p.SplitOriginal) < PolicyArray.size()) return p.SplitOriginal;
    return policy;
}

bool PolicyIsReadOnly(qint32 policy) {
    if (policy <= 0 || size_t(policy) >= PolicyArray.size()) return false;
    const qint32 f = PolicyArray[size_t(policy)].OwnerFile;
    if (f <= 0 || size_t(f) >= TemplateFiles.size()) return false;
    const TemplateFileEntry& file = TemplateFiles[size_t(f)];
    // Both conditions are needed, so a file that is not ADMX stays editable whatever its Source. A
    // policy or owner file that cannot be found also counts as editable.
    return file.IsADMX && (file.Source == 0 || file.Source == 1);
}

bool CheckPolOK(size_t rowCount) {
    if (rowCount > 0) return true;
    for (size_t i = 1; i < WorkPartList.size(); ++i)
        if (WorkPartList[i].PartType != PartText) return true;
    MsgBox(QStringLiteral("You must define at least one registry key to be managed"), vbOKOnly);
    return false;
}

bool CheckSlashes(std::vector<ActionEntry>& rows) {
    if (!AnySlash(rows)) return true;
    const int answer =
        MsgBox(QStringLiteral("You have used '/' in your registery key definitions.") + CrLf + CrLf +
                   QStringLiteral("We suspect you meant '\\'. Would you like us to change all off them?"),
               vbYesNoCancel);
    if (answer == vbCancel) return false;
    // Any answer but Yes and Cancel lets the save go on with the keys as typed.
    if (answer != vbYes) return true;
    for (ActionEntry& r : rows)
        if (HasSlash(r.Key)) r.Key = Backslashed(r.Key);
    ForEachPartKey([](const WorkPartEntry&, QString& key) {
        if (HasSlash(key)) key = Backslashed(key);
    });
    // A check box's entries may be shared with a pasted copy: the converted
    // keys go into entries of its own.
    for (size_t i = 1; i < WorkPartList.size(); ++i) {
        const WorkPartEntry& e = WorkPartList[i];
        if (!CheckBoxOf(e)) continue;
        CheckBoxPart& c = WorkCheckBoxParts[size_t(e.WorkIndex)];
        bool slash = false;
        ForEachAction(c, [&](const ActionEntry& a) { slash = slash || HasSlash(a.Key); });
        if (!slash) continue;
        std::vector<ActionEntry> fresh;
        // The entries are found through the record's range, so they are copied out before that
        // range is changed.
        ForEachAction(c, [&](const ActionEntry& a) { fresh.push_back(a); });
        // The new range starts just past the last entry: with ActionCount 40 and two entries it is
        // 41 to 42. NumActions is taken from the copies, since entries that do not exist were
        // skipped and would otherwise be counted.
        c.FirstAction = ActionCount + 1;
        c.NumActions = qint32(fresh.size());
        for (ActionEntry& a : fresh) {
            a.Key = Backslashed(a.Key);
            IncrementNumActions();
            ActionList[size_t(ActionCount)] = a;
        }
    }
    return true;
}

namespace {
// The clash note is shown once a save: every value it concerns is reset.
bool clashNoteShown = false;
}  // namespace

// Walks the policy's own value range, so SavePolInfo must have set FirstValue and NumValues
// before. With keyOnly the value name is ignored and each row on the key is reset. The policy
// index is not checked here and must be valid.
void CheckIfUsedInProperties(qint32 policy, const QString& key, const QString& valueName, bool keyOnly) {
    PolicyEntry& p = PolicyArray[size_t(policy)];
    for (qint32 a = p.FirstValue; a < p.FirstValue + p.NumValues; ++a) {
        if (a <= 0 || size_t(a) >= ActionList.size()) continue;
        ActionEntry& entry = ActionList[size_t(a)];
        if (!SameNoCase(entry.Key, key)) continue;
        if (!keyOnly && !SameNoCase(entry.ValueName, valueName)) continue;
        // A value that is already undefined needs no reset, and must not bring up the note.
        if (entry.ValueType[0] == TypeUndefined) continue;
        if (!clashNoteShown)
            MsgBox(QStringLiteral("Note: The same registry keyvalue is used as a PROPERTY for the policy and in a "
                                  "PART. Resetting its Property value to be 'undefined'"),
                   vbOKOnly);
        clashNoteShown = true;
        entry.ValueType[0] = TypeUndefined;
    }
}

void SavePolInfo(qint32 policy, const PolicyEditForm& form, const QString& defaultRegKey, QString& candidateKey) {
    PolicyEntry& p = PolicyArray[size_t(policy)];
    // A new string entry belongs to the policy's file.
    CurrentFileIndex = p.OwnerFile;
    SetTemplateString(form.Title, p.DisplayName);
    p.ClientExt = form.ClientExt;
    // This is a reference into the policy, so the comparison has to come before p.SupportedOn is
    // overwritten; afterwards both sides would be equal. An unchanged choice keeps its stored
    // reference text.
    const SupportedOnEntry& old = p.SupportedOn;
    const SupportedOnEntry& now = form.SupportedOn;
    if (old.Kind != now.Kind || old.SupportedOnIndex != now.SupportedOnIndex || old.Product != now.Product ||
        old.Major != now.Major || old.Minor != now.Minor) {
        // The writers' index of which policies use each file's definitions is rebuilt.
        ++TemplateChainEdits;
        p.SupportedOnRef = SupportedOnReferenceText(now, p.OwnerFile);
    }
    p.SupportedOn = now;
    SetTemplateString(form.Explain, p.Explain);
    // The count rises with each row appended below, so it matches what was written. Without rows
    // FirstValue keeps its old number, but a count of 0 makes the range empty.
    p.NumValues = 0;
    if (!form.Rows.empty()) p.FirstValue = ActionCount + 1;
    for (const ActionEntry& row : form.Rows) {
        IncrementNumActions();
        ActionList[size_t(ActionCount)] = row;
        ++PolicyArray[size_t(policy)].NumValues;
        // A row on defaultRegKey takes over even from an earlier candidate, and in the default's
        // spelling. With default "Soft\A", the rows "Soft\B" and "soft\a" give "Soft\A"; without a
        // match the first key that is not empty stays.
        if (SameNoCase(row.Key, defaultRegKey))
            candidateKey = defaultRegKey;
        else if (candidateKey.isEmpty())
            candidateKey = row.Key;
    }
}

void SaveEditedPolicy(qint32 policy, const PolicyEditForm& form, const QString& defaultRegKey) {
    DebugLog(QStringLiteral("*** Saving Edit *******"));
    clashNoteShown = false;
    // Taken before anything is written, as the key rule compares each part's key with it.
    const QString oldKey = PolicyArray[size_t(policy)].Key;
    QString candidate;
    SavePolInfo(policy, form, defaultRegKey, candidate);
    DebugLog(QStringLiteral("*** PolicySelected=") + Str(qint64(policy)));
    DebugLog(QStringLiteral("*** ubound(PolicyArray)=") + Str(qint64(PolicyArray.size()) - 1));
    // Parts start at index 1, so a working list of size 4 holds 3.
    const qint32 parts = qint32(WorkPartList.size()) - 1;
    // The range is set before its entries exist. The loop below must therefore add exactly one
    // PartIndex entry for each working part, which it does even for a type the switch does not
    // handle.
    PolicyArray[size_t(policy)].FirstPart = PartIndexCount + 1;
    PolicyArray[size_t(policy)].NumParts = parts;
    DebugLog(QStringLiteral("*** Saving parts *******"));
    for (size_t i = 1; i < WorkPartList.size(); ++i) {
        const WorkPartEntry& e = WorkPartList[i];
        IncrementNumParts();
        PartIndexEntry& entry = PartIndex[size_t(PartIndexCount)];
        entry.PartType = e.PartType;
        switch (e.PartType) {
            case PartDropDownList: {
                // The names its editor accepted reach the model only now.
                if (e.WorkIndex >= 0 && size_t(e.WorkIndex) < WorkDropDownListParts.size())
                    WritePendingItemNames(WorkDropDownListParts[size_t(e.WorkIndex)]);
                entry.Index = AppendModelPart(DropDownListParts, WorkDropDownListParts, e.WorkIndex);
                const DropDownListPart& d = DropDownListParts.back();
                // Only the first key, at index 1, takes part in the key rule; a list without keys
                // passes an empty text, which FeedKeyRule ignores.
                FeedKeyRule(d.KeyList.size() > 1 ? d.KeyList[1].Key : QString(), oldKey, candidate);
                break;
            }
            case PartEditText: {
                entry.Index = AppendModelPart(EditTextParts, WorkEditTextParts, e.WorkIndex);
                const EditTextPart& t = EditTextParts.back();
                CheckIfUsedInProperties(policy, t.Key, t.ValueName, false);
                FeedKeyRule(t.Key, oldKey, candidate);
                break;
            }
            case PartNumeric: {
                entry.Index = AppendModelPart(NumericParts, WorkNumericParts, e.WorkIndex);
                const NumericPart& n = NumericParts.back();
                CheckIfUsedInProperties(policy, n.Key, n.ValueName, false);
                FeedKeyRule(n.Key, oldKey, candidate);
                break;
            }
            case PartComboBox: {
                entry.Index = AppendModelPart(ComboBoxParts, WorkComboBoxParts, e.WorkIndex);
                const ComboBoxPart& c = ComboBoxParts.back();
                CheckIfUsedInProperties(policy, c.Key, c.ValueName, false);
                FeedKeyRule(c.Key, oldKey, candidate);
                break;
            }
            case PartListBox: {
                entry.Index = AppendModelPart(ListBoxParts, WorkListBoxParts, e.WorkIndex);
                const ListBoxPart& l = ListBoxParts.back();
                // A list box is matched by its key alone, so a row on that key clashes whatever
                // its value name.
                CheckIfUsedInProperties(policy, l.Key, QString(), true);
                FeedKeyRule(l.Key, oldKey, candidate);
                break;
            }
            case PartCheckBox: {
                entry.Index = AppendModelPart(CheckBoxParts, WorkCheckBoxParts, e.WorkIndex);
                // The last of its entries' keys is the part's key.
                QString last;
                // The copied record brings only its range along; the entries are the same ones in
                // ActionList that the working record points at.
                ForEachAction(CheckBoxParts.back(), [&](const ActionEntry& a) {
                    CheckIfUsedInProperties(policy, a.Key, a.ValueName, false);
                    last = a.Key;
                });
                FeedKeyRule(last, oldKey, candidate);
                break;
            }
            case PartText: entry.Index = AppendModelPart(TextParts, WorkTextParts, e.WorkIndex); break;
            default: break;
        }
        DebugLog(QStringLiteral("*** Done Save of part *******"));
    }
    DebugLog(QStringLiteral("*** Saved Edit *******"));
    // With old key "Soft\A", the candidate "Soft\B" is dropped and "SOFT\A" changes the spelling;
    // with an empty old key either would be taken.
    PolicyEntry& p = PolicyArray[size_t(policy)];
    // A policy that has a key keeps it but for its letter case: parts and
    // rows without a key of their own are written under it, so another key
    // would move them.
    if (!candidate.isEmpty() && (oldKey.isEmpty() || SameNoCase(candidate, oldKey))) p.Key = candidate;
    // The User half of a Machine/User pair is the same policy: the states,
    // audits and the User branch read it, so it takes what was saved.
    const qint32 copy = p.SplitOriginal;
    // The two records of a pair name each other in SplitOriginal. Only a partner flagged
    // IsSplitCopy is written to, so the values pass from the first record to its copy and not
    // back.
    if (copy > 0 && size_t(copy) < PolicyArray.size() && copy != policy && PolicyArray[size_t(copy)].IsSplitCopy) {
        PolicyEntry& c = PolicyArray[size_t(copy)];
        c.Key = p.Key;
        c.DisplayName = p.DisplayName;
        c.Explain = p.Explain;
        c.ClientExt = p.ClientExt;
        c.SupportedOn = p.SupportedOn;
        // Both halves now share the same action and part ranges rather than having their own, so a
        // later change to one of those entries shows in both.
        c.NumValues = p.NumValues;
        c.FirstValue = p.FirstValue;
        c.FirstPart = p.FirstPart;
        c.NumParts = p.NumParts;
    }
}
