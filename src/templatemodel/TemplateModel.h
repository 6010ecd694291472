#pragma once
// The one in-memory model of administrative templates: the .adm parser and
// the ADMX readers fill it, the template tree shows it, the editors change it
// and the writers save it. Plain record arrays, 1-based: element 0 holds no
// record and an index of 0 means none. Records are never removed while the
// model lives; an unloaded file's records only lose their owner (0).
#include <QString>
#include <QStringList>

#include "templatemodel/LastingTable.h"

#include <array>
#include <vector>

// Which text encoding a template file's first bytes showed, for the writer.
enum class TemplateEncoding : short { Ansi = 0, Utf16LE = 1, Utf16BE = 2, Utf8 = 3 };

struct NamespaceRef {
    qint32 FileIndex = 0;
    QString Prefix;
    QString Namespace;
};

struct TemplateFileEntry {
    QString Folder;
    QString Name;
    QString CultureFolder;
    bool IsADMX = false;
    qint32 GPOIndex = 0;
    QString AdmlXmlnsXsd, AdmlXmlnsXsi, AdmlRevision, AdmlSchemaVersion, AdmlSchemaLocation, AdmlXmlns;
    QString AdmlDisplayName, AdmlDescription;
    QString AdmxXmlnsXsd, AdmxXmlnsXsi, AdmxRevision, AdmxSchemaVersion, AdmxSchemaLocation, AdmxXmlns;
    QString SupersededAdm;
    NamespaceRef Target;
    std::vector<NamespaceRef> Using{1};
    QString MinRequiredRevision, FallbackCulture;
    qint32 Language = 0;
    qint32 FirstCategory = 0, LastCategory = 0;
    qint32 FirstString = 0, LastString = 0;
    qint32 FirstSupported = 0, LastSupported = 0;
    qint32 FirstPresentation = 0, LastPresentation = 0;
    bool Changed = false;
    short LoadMark = 0;
    short ExplicitMark = 0;
    bool ActiveMark = false;
    // The last number an ID of the file ends with; 64 bits, so that an ID
    // read with the largest 32-bit number still has a next one.
    qint64 IDCounter = 0;
    bool IDsAdded = false;
    short Source = 0;
    double FileDate = 0;  // day count from 30 December 1899
    bool NewFile = false;
    bool HasQwordOrMulti = false;
    // Its .admx or own-culture .adml could not be found or read: what the
    // model holds of it is not the file, so it must never be saved over it.
    bool ReadFailed = false;
    TemplateEncoding FileEncoding = TemplateEncoding::Ansi;
    // References of its ADMX file that did not resolve and that no record
    // keeps as read (an enum item's or a version's display name, elements of
    // a policy without their part): a save would lose them, so it refuses.
    QStringList UnheldReferences;
};

struct CategoryEntry {
    QString Key;
    qint32 Explain = 0;
    QString Name;
    qint32 DisplayName = 0;
    QString ParentRef;
    qint32 Parent = 0;
    qint32 OwnerFile = 0;
    qint32 NextOfFile = 0;
    std::array<qint32, 2> ClassNode{};
    std::array<qint32, 2> FirstPolicy{};
    std::array<qint32, 2> LastPolicy{};
    bool IsADMX = false;
    bool Written = false;
    QString Keywords;
    QString SeeAlso;
    // A displayName or explainText reference that did not resolve, as read:
    // written back unchanged.
    QString DisplayNameRef, ExplainRef;
};

struct SupportedOnEntry {
    short Kind = 0;  // 0 none, 1 definition, 2 product, 3 major, 4 minor version
    qint32 SupportedOnIndex = 0;
    qint32 Product = 0;
    qint32 Major = 0;
    qint32 Minor = 0;
};

struct PolicyEntry {
    QString Key;
    qint32 DisplayName = 0;
    qint32 Explain = 0;
    qint32 NumValues = 0;
    qint32 FirstValue = 0;
    qint32 FirstPart = 0;
    qint32 NumParts = 0;
    std::vector<qint32> States;
    QString ClientExt;
    qint32 NextPolicy = 0;
    qint32 GPOIndex = 0;
    QString Name;
    QString PresentationRef;
    QString SupportedOnRef;
    SupportedOnEntry SupportedOn;
    qint32 OwnerFile = 0;
    bool AdmxWritten = false, AdmlWritten = false;
    qint32 SplitOriginal = 0;
    bool IsSplitCopy = false;
    qint32 LanguageColumn = 0;
    // A displayName or explainText reference that did not resolve, as read:
    // written back unchanged.
    QString DisplayNameRef, ExplainRef;
};

// Part kinds, as PartIndex codes them.
enum PartTypeCode : short {
    PartDropDownList = 11,
    PartEditText = 12,
    PartCheckBox = 13,
    PartText = 14,
    PartListBox = 15,
    PartComboBox = 17,
    PartNumeric = 18,
};

struct PartIndexEntry {
    short PartType = 0;
    qint32 Index = 0;
};

struct CheckBoxPart {
    QString Text;
    bool DefChecked = false;
    qint32 NumActions = 0;
    qint32 FirstAction = 0;
    QString ClientExt;
    QString RefId;
};

struct ComboBoxPart {
    QString Text;
    QString Key;
    QString ValueName;
    bool Required = false;
    bool NoSort = false;
    QStringList Suggestions{QString()};
    QString Default;
    qint32 MaxLen = 0;
    bool OEMConvert = false;
    bool ExpandableText = false;
    QString ClientExt;
    QString RefId;
    bool Soft = false;
};

struct EditTextPart {
    QString Text;
    QString Key;
    QString ValueName;
    bool ExpandableText = false;
    qint32 MaxLen = 0;
    bool Required = false;
    QString Default;
    QString ClientExt;
    QString RefId;
    bool MultiLine = false;
    // ADMX soft and maxStrings, ADML defaultHeight and showAsDialog, as read.
    bool Soft = false;
    QString MaxStrings;
    QString DefaultHeight;
    bool ShowAsDialog = false;
};

struct NumericPart {
    QString Text;
    QString Key;
    QString ValueName;
    qint32 Spin = 0;
    QString Default;
    QString Max;
    QString Min;
    QString ClientExt;
    bool Required = false;
    bool TxtConvert = false;
    QString RefId;
    bool LongDecimal = false;
    bool Soft = false;
};

struct DropListKey {
    QString Key;
    QString ValueName;
};

struct DropListItem {
    short ValueType = 0;
    QString Value;
};

struct DropDownListPart {
    QString Text;
    bool Required = false;
    bool NoSort = false;
    QString ClientExt;
    std::vector<qint32> ItemNames{0};
    std::vector<DropListKey> KeyList{2};
    // Items[key row][item]; both dimensions from 0.
    std::vector<std::vector<DropListItem>> Items{11, std::vector<DropListItem>(2)};
    qint32 Default = 0;
    QString RefId;
    qint32 OwnerFile = 0;
    // Selection names a part editor accepted and the Edit Policy window has
    // not saved yet, 1..n beside ItemNames (empty: none pending). The
    // entries of ItemNames are shared with the template model, so the names
    // reach them only with that window's Save (WritePendingItemNames).
    std::vector<QString> PendingNames;
};

// The name of selection s of a drop-down list part: the pending one while
// there is one, else the text of its StringTable entry.
QString DropListItemName(const DropDownListPart& part, size_t s);
// Writes the pending names by position: a new StringTable entry (owned by
// CurrentFileIndex) where ItemNames holds 0, else that entry's text replaced.
void WritePendingItemNames(DropDownListPart& part);

struct ListBoxPart {
    QString Text;
    QString Key;
    QString ValuePrefix;
    bool Additive = false;
    bool NoSort = false;
    bool ExplicitValue = false;
    QString ClientExt;
    QString RefId;
    // valuePrefix="" names the values 1, 2, 3...; without the attribute they
    // are named after their data: an empty text alone cannot tell the two.
    bool ValuePrefixSet = false;
    // The values are REG_EXPAND_SZ.
    bool Expandable = false;
};

struct TextPart {
    QString Text;
    QString RefId;
};

// Value types: positions in ValueTypeNames.
enum ValueTypeCode : short {
    TypeString = 0,
    TypeNumeric = 1,
    TypeDelete = 2,
    TypeUndefined = 3,
    TypeQword = 4,
    TypeMulti = 5
};

struct ActionEntry {
    QString Key;
    QString ValueName;
    std::array<short, 2> ValueType{};  // 0 on, 1 off
    std::array<QString, 2> Value;
};

struct LanguageText {
    bool Present = false;
    QString Text;
    // Copied from the file's own culture because the language file lacked it.
    bool CopiedFromDefault = false;
};

struct StringEntry {
    QString ID;
    QString Text;
    std::vector<LanguageText> LanguageTexts;
    bool Written = false;
    qint32 OwnerFile = 0;
};

struct SupportedOnRange {
    QString Ref;
    QString MaxVersionIndex;
    QString MinVersionIndex;
};

struct SupportedOnBlock {
    std::vector<SupportedOnRange> Ranges;
    QStringList References;
};

struct SupportedOnDefinition {
    qint32 OwnerFile = 0;
    QString Name;
    qint32 DisplayName = 0;
    bool Written = false;
    std::vector<SupportedOnBlock> OrBlocks{1};
    std::vector<SupportedOnBlock> AndBlocks{1};
};

struct SupportedOnMinor {
    qint32 DisplayName = 0;
    QString Name;
    qint32 VersionIndex = 0;
};

struct SupportedOnMajor {
    qint32 DisplayName = 0;
    QString Name;
    qint32 VersionIndex = 0;
    std::vector<SupportedOnMinor> Minors;
};

struct SupportedOnProductEntry {
    qint32 OwnerFile = 0;
    qint32 DisplayName = 0;
    QString Name;
    std::vector<SupportedOnMajor> Majors;
};

struct PresentationElement {
    short PartType = 0;
    qint32 Index = 0;
};

struct PresentationEntry {
    QString Id;
    qint32 NextOfFile = 0;
    std::vector<PresentationElement> ElementOrder;
    std::vector<TextPart> Texts;
    std::vector<EditTextPart> EditTexts;
    std::vector<ListBoxPart> ListBoxes;
    std::vector<DropDownListPart> DropDownLists;
    std::vector<NumericPart> Numerics;
    std::vector<CheckBoxPart> CheckBoxes;
    std::vector<ComboBoxPart> ComboBoxes;
};

// ---- The record arrays (element 0 unused) ----
// Each lasts as long as the process (LastingTable.h).
inline LastingTable<std::vector<TemplateFileEntry>> TemplateFilesStore(1);
inline std::vector<TemplateFileEntry>& TemplateFiles = TemplateFilesStore.Value;
inline LastingTable<std::vector<CategoryEntry>> CategoriesStore(1);
inline std::vector<CategoryEntry>& Categories = CategoriesStore.Value;
inline LastingTable<std::vector<PolicyEntry>> PolicyArrayStore(11);
inline std::vector<PolicyEntry>& PolicyArray = PolicyArrayStore.Value;
inline qint32 PolicyCount = 0;
// Parallel to PolicyArray, grown by the ADMX reader and kept over a reset.
inline LastingTable<QStringList> PolicyParentRefsStore;
inline QStringList& PolicyParentRefs = PolicyParentRefsStore.Value;
inline LastingTable<QStringList> PolicyClassesStore;
inline QStringList& PolicyClasses = PolicyClassesStore.Value;
inline LastingTable<std::vector<PartIndexEntry>> PartIndexStore(1001);
inline std::vector<PartIndexEntry>& PartIndex = PartIndexStore.Value;
inline qint32 PartIndexCount = 0;
inline LastingTable<std::vector<CheckBoxPart>> CheckBoxPartsStore(1);
inline std::vector<CheckBoxPart>& CheckBoxParts = CheckBoxPartsStore.Value;
inline LastingTable<std::vector<ComboBoxPart>> ComboBoxPartsStore(1);
inline std::vector<ComboBoxPart>& ComboBoxParts = ComboBoxPartsStore.Value;
inline LastingTable<std::vector<EditTextPart>> EditTextPartsStore(1);
inline std::vector<EditTextPart>& EditTextParts = EditTextPartsStore.Value;
inline LastingTable<std::vector<NumericPart>> NumericPartsStore(1);
inline std::vector<NumericPart>& NumericParts = NumericPartsStore.Value;
inline LastingTable<std::vector<DropDownListPart>> DropDownListPartsStore(1);
inline std::vector<DropDownListPart>& DropDownListParts = DropDownListPartsStore.Value;
inline LastingTable<std::vector<ListBoxPart>> ListBoxPartsStore(1);
inline std::vector<ListBoxPart>& ListBoxParts = ListBoxPartsStore.Value;
inline LastingTable<std::vector<TextPart>> TextPartsStore(1);
inline std::vector<TextPart>& TextParts = TextPartsStore.Value;
inline std::vector<std::vector<DropListItem>> DropListScratch;
inline LastingTable<std::vector<ActionEntry>> ActionListStore(1001);
inline std::vector<ActionEntry>& ActionList = ActionListStore.Value;
inline qint32 ActionCount = 0;
inline LastingTable<std::vector<StringEntry>> StringTableStore(1);
inline std::vector<StringEntry>& StringTable = StringTableStore.Value;
inline LastingTable<std::vector<SupportedOnDefinition>> SupportedArrayStore(1);
inline std::vector<SupportedOnDefinition>& SupportedArray = SupportedArrayStore.Value;
inline LastingTable<std::vector<SupportedOnProductEntry>> SupportedOnProductStore(1);
inline std::vector<SupportedOnProductEntry>& SupportedOnProduct = SupportedOnProductStore.Value;
inline LastingTable<std::vector<PresentationEntry>> PresentationsStore(1);
inline std::vector<PresentationEntry>& Presentations = PresentationsStore.Value;
// The current supportedOn reference.
inline SupportedOnEntry CurrentSupportedOn;
// Raised by whatever links policies into categories' chains, unlinks them or
// takes records from their files (a load, an unload, a reset); what is built
// from the chains is kept while it stays.
inline quint64 TemplateChainEdits = 0;
// The catalogues read: PolicyDefinitions of data set 0 and 1, the local ADMX folder.
inline std::array<bool, 3> CatalogueLoaded{};
// The ADML culture folders, at 1..36.
inline QStringList CultureNames;

// The TemplateFiles record being read or changed, and the policy set whose
// templates are loaded (0 none).
inline qint32 CurrentFileIndex = 0;
inline qint32 EditorGPOIndex = 0;
// The hand-over from the settings viewer: its View-via-ADM window is open,
// and the Settings row it was opened from (0 none).
inline bool ViewViaADMMode = false;
inline qint32 ViewViaADMSettingIndex = 0;
// The template wizard runs, and the TemplateFiles index of the ADMX file
// chosen for it (0 none).
inline bool WizardActive = false;
inline qint32 WizardFileIndex = 0;

// ---- Routines ----
void ResetTemplateModel();
// TemplateFiles back to element 0 only.
void EmptyTemplateFiles();
void IncrementNumActions();
void IncrementNumParts();
void IncrementNumPolicies();
void NewPolicyRecord();
void UnloadTemplateFile(qint32 fileIndex);
// A file's presentations lend their parts to its policies when its ADMX file
// is read, and nothing reads the parts after that: they are let go (the
// records stay, with their IDs and chain), so a store's load does not hold
// every part twice.
void ReleasePresentationParts(qint32 fileIndex);
qint32 CountSupportedOnUsers(qint32 definition, qint32 policy, bool& notAccurate);
short ValueTypeIndex(const QString& name);
QString TemplateText(qint32 stringIndex);
QString GetPolicyExplain(qint32 policy);
QString GetCategoryExplain(qint32 category);
qint32 GetSupportedOnStringIndex(qint32 policy);
QString GetSupportedOnText(qint32 policy);
// Index 0: a new entry owned by CurrentFileIndex; otherwise only the text changes.
void SetTemplateString(const QString& text, qint32& index);
void NoteLoadedID(const QString& id);
void GrowDropListItems(DropDownListPart& part, qint32 keyCount);
void LoadCultureNames();
// A supportedOn definition that is only a display text; never reuses one.
qint32 AddSupportedOnDefinition(const QString& text, qint32 ownerFile);
// A culture folder's name: letters, digits and '-', nothing that could lead
// out of the PolicyDefinitions folder.
bool IsCultureName(const QString& name);
// A culture name as Windows spells its folder: "fr-fr" is "fr-FR".
QString UsualCultureSpelling(const QString& culture);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool TemplateModelResetLinked();
inline const bool TemplateModelResetAnchor = TemplateModelResetLinked();
