#pragma once
// The multilingual ADML editor's model: the load that reads every language
// folder of the ADMX folder, aligns each language's parts and strings with
// the template file's own culture and says what that changed; the per-
// language text access of the editor's windows; and what the tree of the
// editor is built from.
//
// What the editor's dialogs (save, add language, add ADML files) may use:
//   ADMLEditorFileTakesPart(file)     a file the editor shows (loaded and read
//                                     from the local folder, own culture found)
//   ADMLPairTakesPart(language, file) its ADML file in that language was read:
//                                     it has a node, can be edited and saved
//   AnyADMLChanges()                  a taking-part pair has unsaved changes
//   OwnCultureOf(file), LanguageNumber(culture)
//   FetchString, SaveADMLString       a string's text in one language
// with ADMLChanged, LanguageList and TemplateFiles' Language (admx/
// ADMLLanguages.h, templatemodel/TemplateModel.h); after they changed the
// disk they call ZADMLScreen::ReloadLanguages() (ZADMLScreen.h).
#include "admx/ADMLLanguages.h"
#include "templatemodel/TemplateTree.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// What one load found.
struct ADMLLoadResult {
    bool ComponentsCopied = false;
    bool StringsCopied = false;
    // Parts removed, or a language file held a presentation no policy uses.
    bool ComponentsRemoved = false;
    bool LocalADMXFileLoaded = false;
    // <culture>\<name>.adml files that did not read: left out like missing ones.
    QStringList Unreadable;
    // Files whose own culture has no language folder: left out.
    QStringList NoCultureFolder;
    // Files whose own culture could not be prepared (the writer said why).
    QStringList NotPrepared;
    // Folders left out because another of the same name but for letter
    // case is read, each with the one read.
    QStringList CaseTwins;
    // Language folders whose name is no culture name: not read.
    QStringList NotCultures;
};

// The language folders of a listing, one per culture: of folders whose
// names differ only in letter case the one spelled as the templates name
// it (their language files' folder, fallbackCulture, the catalogue, the
// setting), else the first in order. The others go to leftOut, each naming
// the one kept.
QStringList ChooseLanguageFolders(const QStringList& folders, QStringList& leftOut);

// Files of the last load that take part, by TemplateFiles index.
inline std::vector<char> ADMLEditorFiles;

// The culture whose folder holds the file's own ADML file, as the reader
// found it and the writer writes it: the folder it was read from, else its
// fallbackCulture, else the configured default language, else en-US.
QString OwnCultureOf(qint32 file);
// The first LanguageList entry equal to the culture when both are
// upper-cased; 0 when none is.
qint32 LanguageNumber(const QString& culture);

bool ADMLEditorFileTakesPart(qint32 file);
bool ADMLPairTakesPart(qint32 language, qint32 file);
// A pair that takes part has its Changed mark set.
bool AnyADMLChanges();

// The whole load over the template model, which holds the local folder's
// ADMX files as read: languages, the own culture of every file through the
// writer (which walks editorTree, the template editor's tree), every further
// language through the reader, the supportedOn names, then the missing
// strings and the parts aligned. Shows the reader's and writer's own boxes
// and, once, which files have no culture folder or could not be read.
ADMLLoadResult LoadADMLLanguages(TemplateTreeHost& editorTree);
// "At least one policy or category has been updated because:" with a line
// per change made; empty when nothing changed.
QString ADMLUpdateReport(const ADMLLoadResult& result);

// Aligns the parts of column c in language L with the column's own culture:
// parts no own part corresponds to go, missing ones are copied in own order.
// The own parts' LanguageMatch(L) then holds the position of their
// counterpart in L's list.
struct CellAlignment {
    bool Removed = false;
    bool Copied = false;
};
CellAlignment ReconcileLanguageCell(qint32 column, qint32 language);

// The text of a string in a language; empty when it has none.
QString FetchString(qint32 stringIndex, qint32 language);
// Stores a string's text in a language; index 0 first appends a string
// entry (owned by ownerFile, texts for every language) and returns its
// index through stringIndex. The text is then Present in the language (its
// save writes it); CopiedFromDefault stays as it was, so the red mark stays
// until the next load.
void SaveADMLString(qint32& stringIndex, qint32 language, const QString& text, qint32 ownerFile = 0);

// The language column whose parts a policy shows: a split copy has none and
// reads the policy it was copied from.
qint32 PolicyLanguageColumn(qint32 policy);
// The policies of a category's chain of one class (0 Machine, 1 User), in
// chain order; a chain that loops ends where it meets itself.
std::vector<qint32> CategoryChain(qint32 category, int cls);

// What the tree of one class is built from, computed once per load and class.
struct ADMLClassIndex {
    // [category] the files (sorted, once each) whose policies its chain holds.
    std::vector<std::vector<qint32>> PolicyFiles;
    // [file] the categories its node shows, in index order: those whose chain
    // holds a policy of the file, and those the file defines.
    std::vector<std::vector<qint32>> FileCategories;
};
ADMLClassIndex BuildADMLClassIndex(int cls);

// The red marks of one class in one language, per category.
struct ADMLRedMarks {
    // Its name, or a name in its chain, was copied from the own culture.
    std::vector<char> Copied;
    // [category] the files (sorted) whose policies in its chain were aligned.
    std::vector<std::vector<qint32>> ReconciledFiles;
};
ADMLRedMarks BuildADMLRedMarks(int cls, qint32 language);
bool CategoryIsRed(const ADMLRedMarks& marks, qint32 category, qint32 file);
// A policy row in a language is red: its parts were aligned or its name copied.
bool PolicyIsRed(qint32 policy, qint32 language);

bool ADMLEditorModelResetLinked();
inline const bool ADMLEditorModelResetAnchor = ADMLEditorModelResetLinked();
