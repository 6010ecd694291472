#pragma once
// The language axis of the template model: for every culture folder of the
// ADMX folder, the texts of every string and the presentation parts of every
// policy. The ADML reader fills one further language of a loaded file; the
// ADML writer fills the file's own culture and writes one language's file;
// the multilingual ADML editor shows and edits them. Languages count from 1;
// index 0 is never a language.
#include "templatemodel/TemplateKept.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// What the ADML reader reads (1 the base language into the model, 3 a
// further language into the records below) and what the writer writes.
inline qint32 ADMLMode = 1;

// Culture folder names at 1..n, element 0 empty.
inline QStringList LanguageList{QString()};
// The language that a further-language read (or the writer's preparation) fills.
inline qint32 CurrentLanguage = 0;
// The language whose ADML file the writer writes.
inline qint32 SaveLanguageIndex = 0;
// A further-language read passed over a presentation that no policy uses.
inline bool ADMLRepaired = false;
// The first string entry made after the language model was sized: those a
// language file held whose ID the model did not know, and those the editor
// made; 0 before any sizing.
inline qint32 LanguageOnlyStringsFrom = 0;

// One presentation part in one language.
struct LocalizedPart {
    short PartType = 0;
    QString RefId;
    QString Caption;
    std::array<QString, 3> Parameters;  // 1 the default, 2 no-sort or spin step; 0 unused
    QStringList Suggestions{QString()};
    std::vector<qint32> LanguageMatch;
    // What the language's file gave beyond these fields (a number's spinner
    // as written, attributes the schema does not define), for its save.
    KeptPart Kept;
};

// One cell: a policy's parts in one language (row 0 records the column's
// language and policy instead).
struct LanguageCell {
    std::vector<LocalizedPart> Parts{1};
    bool Reconciled = false;
    qint32 ColumnLanguage = 0;
    qint32 ColumnPolicy = 0;
    qint32 DropListPart = 0;
};

// [language 0..n][column 0..m]; only the column dimension grows.
inline std::vector<std::vector<LanguageCell>> LanguageParts;

// The state of one template file's ADML file in one language.
struct ADMLFileMark {
    // Changes not yet written to it.
    bool Changed = false;
    // The language's folder holds it, it was read, so it takes part.
    bool Present = false;
    // Its own header, as a further-language read found it (HeaderRead); the
    // file's own culture keeps the template file's.
    bool HeaderRead = false;
    QString DisplayName;
    QString Description;
    // Its annotations, as a further-language read found them.
    std::vector<KeptAnnotation> Annotations;
};

// [language 0..n][template file 0..last at the load]; all false at the start.
inline std::vector<std::vector<ADMLFileMark>> ADMLChanged;

// The cursors of the part being stored (StoreLocalizedPart): the policy is
// set by the caller, -1 while none was found.
inline qint32 LocalizedPolicyIndex = -1;
inline qint32 LocalizedPartIndex = 0;
inline qint32 LocalizedLanguageIndex = 0;
inline qint32 LocalizedColumnIndex = 0;

// Creates the records afresh for LanguageList: LanguageParts with column 0
// only, a LanguageTexts entry per language on every string, no policy column.
void SizeLanguageModel();
// A new column for the policy, recorded with CurrentLanguage in row 0.
void AddPolicyLanguageColumn(qint32 policy);
// Adds a part to the cell of LocalizedPolicyIndex in CurrentLanguage, or
// with overwrite works on its last part; sets type, caption and refId. A
// policy without a column stores into column 0. False when the language has
// no row or the column does not exist.
bool StoreLocalizedPart(short partType, const QString& caption, const QString& refId, bool overwrite);
// The part the cursors name, or null.
LocalizedPart* CurrentLocalizedPart();
// Decimal text of a number, empty for 0.
QString NumberText(qint32 number);

bool ADMLLanguagesResetLinked();
inline const bool ADMLLanguagesResetAnchor = ADMLLanguagesResetLinked();
