#pragma once
// What the parts of the ADMX/ADML writer share during one SaveADMX call:
// the pass, the walk's position, the opened sections, the two outputs and
// the item writers the passes call.
#include "writers/TemplateXmlWriter.h"

#include <QSet>
#include <QString>

#include <vector>

struct KeptAnnotation;
struct KeptElement;

namespace admxwriter {

struct WriterState {
    short Pass = 0;
    // The walk visits the branches of a file that refers to the written one.
    bool ReferencingFileWalk = false;
    short Class = 0;  // 0 Machine, 1 User
    qint32 CategoryIndex = 0;
    bool SupportedOnOpened = false, DefinitionsOpened = false, ProductsOpened = false, CategoriesOpened = false,
         PoliciesOpened = false;
    bool ResourcesOpened = false, StringTableOpened = false, PresentationTableOpened = false;
    // The written policy's name without its first and last "_" pieces.
    QString PolicyNameStem;
    qint32 RangeCount = 0, RangeFirst = 0;
    // Presentation ids and string ids already in the ADML file (upper-cased
    // presentations; string ids as written), so each is written once.
    QSet<QString> PresentationIds;
    QSet<QString> StringIds;
    // Which save this is, so a problem box is shown once a save.
    quint64 SaveSerial = 0;
    // What the walk writes now ("policy 'Name'"), for a message about a text.
    QString Item;
    // The first text a file could not hold (a message), else empty.
    QString Unholdable;
};

WriterState& State();
TemplateXmlOutput& ADMXOut();
TemplateXmlOutput& ADMLOut();
// The written marks a save sets, so that ResetWrittenFlags clears those
// alone while the arrays have not changed (a save of every file of a
// folder would otherwise clear every record once per file).
enum MarkedArray { MarkedCategories, MarkedPolicies, MarkedStrings, MarkedDefinitions };
void NoteMarked(MarkedArray array, qint32 index);

// The first problem of a save shows a box, later ones go to the trace;
// the save goes on.
void Report(const QString& message);

QString PolicyNameStem(const QString& name);
void MakeUniqueID(QString& id, const QString& prefix, const QString& displayText);
void AssignStringID(qint32 stringIndex, const QString& prefix);
void WriteADMLString(qint32 stringIndex, const QString& idPrefix);
// A one-language save: the strings of the file its ADMX file does not
// refer to that the language holds, after those it refers to.
void WriteKeptADMLStrings();
QString StringRef(qint32 stringIndex);
QString GetUsingPrefix(qint32 fromFile, qint32 toFile);

void SaveADMXCategory(qint32 category);
// The category and its ancestors up to the first written one.
void SaveCategoryChain(qint32 category);
void SaveADMXPolicy(qint32 policy);
// A definition of the written file not yet written.
void SaveSupportedOnDefinition(qint32 definition);
void SaveProducts();
// An element kept whole as read, as a child of the open parent.
void WriteKeptElement(TemplateXmlOutput& out, const QString& parent, const KeptElement& element);
// Annotations kept as read, as children of the open parent.
void WriteKeptAnnotations(TemplateXmlOutput& out, const QString& parent, const std::vector<KeptAnnotation>& list);
// The presentation id a policy's reference names, else its own name when it
// has parts, else empty.
QString PresentationId(qint32 policy);

}  // namespace admxwriter
