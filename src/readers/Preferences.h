#pragma once
// Group Policy Preferences files: every item of a Preferences XML file
// becomes one row of class 3 whose Name and Value are two parallel column
// lists, each entry followed by character 255 (item columns, targeting
// columns, inherited columns). Inside a value "{cr}" separates lines.
#include "foundation/A_MyXML_2.h"

#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <vector>

// The next step of a walk (GetNextXMLInfo). The steps of a Preferences
// file's walk (ProcessPreferences) come without characters 254 and 255,
// which separate the columns of the rows: its element names, texts and
// attributes, as a walker that drops them gives them.
short NextPreferenceStep(XMLWalker& walker);

// The columns of the item being read; reset for every item.
inline QString ItemColumnNames;
inline QString ItemColumnValues;
// The item's own targeting columns; cleared before each item.
inline QString FilterColumnNames;
inline QString FilterColumnValues;
// Running number of the entries of an Attributes/Actions/Members/Triggers
// list (and of Reg elements), printed in column names.
inline short SubElementIndex = 0;
// The Properties element being read deletes its item (action "D").
inline bool PreferenceDeleteAction = false;

// Reads one Preferences file of one side of GPO gpoIndex into NewSettings.
// (Declared with the other readers in ReadFrame.h.)
void ProcessPropertyNodes(XMLWalker& walker, qint32 gpoIndex, short side);
void ProcessingMajorNode(qint32& section, QString& collectionPath, XMLWalker& walker, qint32 gpoIndex, short side,
                         QString inheritedColumnNames, QString inheritedColumnValues, short collectionFilterCount);
// How deep elements may nest inside one item (and a targeting block); what
// lies deeper is left out, with one line in the load's error list per file.
constexpr int MaxItemNesting = 100;
// How deep collections may nest below the file's root element and still hand
// their own columns and targeting down to their items; a deeper one gives
// its items their path only, with one line in the load's error list per file
// when an item lost columns so.
constexpr int MaxCollectionNesting = 100;
// Reads the attributes of the element just returned as item columns, then
// its children, to the element's end.
void ProcessSubNode(XMLWalker& walker, qint32& section, QString& inheritedColumnNames, QString& inheritedColumnValues,
                    short& collectionFilterCount, QString& collectionPath);

// Attribute access on the element just returned (XMLAttributes).
QString GetAttribute(const QString& name, bool keepCase = true, bool mayBeMissing = true);
bool HasAttribute(const QString& name);
// "&" + upper-cased name + "&else=&": a template placeholder that consumes
// the attribute and prints nothing.
QString AttributePlaceholder(const QString& name);
void SetAttributeValue(const QString& name, const QString& value);
// Appends name/value (each followed by character 255) to the item columns
// when the value is not empty.
void AddItemColumn(const QString& name, const QString& value);
// Blanks attributes of the current Properties element whose property-table
// rows of this section have a grey condition that holds.
void ApplyGreyConditions(qint32 section);

// What a row shows for a password attribute (cpassword) that holds one: the
// value decrypts with a published key, so it never reaches a row.
inline const QString PasswordSetText = QStringLiteral("(password set)");
// Makes attribute attributeIndex of XMLAttributes ready to be a column:
// translated through the section, or, for cpassword, "(password set)" when
// it holds a value. True when it then has a value.
bool TakeAttributeAsColumn(qint32& section, int attributeIndex);
// An attribute read into a text of its own: its upper-case name, the text.
struct NamedText {
    const char* upperName;
    QString* text;
};
// Puts value into the text whose name is upperName; false when none is.
bool StoreNamedText(const QString& upperName, const QString& value, std::initializer_list<NamedText> texts);
// The entries of a column list (each entry is followed by character 255).
QStringList SplitColumnList(const QString& list);
// Trace line for a node kind a routine of the walk does not expect (text,
// comment, inconsistency, unknown code); true for an inconsistency, which
// ends the element being read.
bool TraceUnexpectedNode(short code, const QString& routine, const QString& context);
// Reads the children of the element just returned to its end, each child
// element with the catch-all section 45 so its attributes still become item
// columns; other nodes are traced under routine and context.
void ReadChildElements(XMLWalker& walker, const QString& routine, const QString& context, QString& inheritedColumnNames,
                       QString& inheritedColumnValues, short& collectionFilterCount, QString& collectionPath);
// The highest number of a sub-element row or zone that a column name
// carries in parentheses; the window and the report address rows by it.
constexpr int MaxNumberedColumn = 64;
// "Trigger(3)-" for numbers 1 to 64; a number outside gives "Trigger 65-",
// which reads as a plain property.
QString NumberedColumnPrefix(const QString& element, const QString& number);

// --- Registry values and scheduled-task triggers. ---
void ProcessValuesNode(XMLWalker& walker);
QString ProcessValueNode(XMLWalker& walker);
void ProcessTrigger(XMLWalker& walker, qint32& section, QString& inheritedColumnNames, QString& inheritedColumnValues,
                    short& collectionFilterCount, QString& collectionPath);

// --- Scheduled tasks of the Task Scheduler 1.2+ schema (TaskV2, ImmediateTaskV2). ---
// The property-table section of those items, and of the values of their
// task definition (the element text below Task).
constexpr qint32 CurrentTaskSection = 33;
constexpr qint32 TaskDefinitionSection = 39;
// Reads the Task element just returned to its end: its registration,
// principal and settings values as columns, each action as "Action(n)-"
// columns and each trigger as "Trigger(n)-" columns.
void ProcessTaskDefinition(XMLWalker& walker);

// --- Internet settings registry entries. ---
// The 21 values that the summary of an element's Reg children reads
// (dial-up, style sheet, proxy, tabs, pop-ups); emptied by every
// ProcessSubNode call.
inline std::array<QString, 21> InternetSettingSlots;
// The summary columns made from the slots, added to the item.
void AddInternetSettingsSummary();
void ProcessRegNode(XMLWalker& walker, qint32& section, QString& inheritedColumnNames, QString& inheritedColumnValues,
                    short& collectionFilterCount, QString& collectionPath);

// --- Internet settings collections and sub-properties. ---
struct SubPropEntry {
    QString ID;
    QString Disabled;
    QString Value;
};
// Used from element 1; emptied for each Reg element.
inline std::vector<SubPropEntry> SubProps(1);

void ProcessSubPropNode(XMLWalker& walker, qint32& section, QString& inheritedColumnNames,
                        QString& inheritedColumnValues, short& collectionFilterCount, QString& collectionPath);
void ProcessIECollection(XMLWalker& walker, QString& inheritedColumnNames, QString& inheritedColumnValues,
                         short& collectionFilterCount, QString& collectionPath);
void ProcessIECollectionRegistry(XMLWalker& walker, QString& inheritedColumnNames, QString& inheritedColumnValues,
                                 short& collectionFilterCount, QString& collectionPath, bool disabled);
void ProcessIECollectionRegistryProperties(XMLWalker& walker, QString& inheritedColumnNames,
                                           QString& inheritedColumnValues, short& collectionFilterCount,
                                           QString& collectionPath, bool disabled);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool PreferencesResetLinked();
inline const bool PreferencesResetAnchor = PreferencesResetLinked();
