/*
 * Builds and queries the in-memory model behind the multilingual ADML editor. LoadADMLLanguages
 * numbers the language folders, lets the ADMX writer fill each template file's own culture, lets
 * the ADML reader add the further languages, then fills string gaps and aligns parts through
 * ReconcileLanguageCell. The steps talk through shared global tables (LanguageList, TemplateFiles,
 * StringTable, LanguageParts, ADMLChanged, ADMLEditorFiles), so their order matters: each later
 * pass reads the marks that an earlier one set. The remaining functions read those tables for the
 * tree, the red marks and the report, and SaveADMLString writes edited text back. In these tables
 * index 0 is a placeholder, which lets 0 mean "none" throughout.
 */
#include "admleditor/ADMLEditorModel.h"

#include "admx/ADMXCatalogue.h"
#include "admx/A_LoadADML.h"
#include "foundation/EventLoop.h"
#include "foundation/MyFileHandlerOK.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "writers/SaveADMX.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
// Runs during static initialization and hands ADMLEditorFiles to KeepStartValues while it is still
// empty. ADMLEditorModelResetLinked at the end returns the result, which ties the header's anchor
// constant to this object file, so a program that includes the header also links this
// registration.
const bool kRegistered = KeepStartValues(ADMLEditorFiles);

// The highest language number, not the list size: LanguageList holds an empty entry at 0, so three
// folders give a size of 4 and a result of 3. A wholly empty list gives -1, which callers must
// allow for.
qint32 Languages() { return qint32(LanguageList.size()) - 1; }

// Index 0 is refused along with negative and too large ones, because it stands for "no file".
bool ValidFile(qint32 f) { return f > 0 && size_t(f) < TemplateFiles.size(); }

// The position of the first part of each refId (text parts have none).
QHash<QString, qint32> FirstPositions(const std::vector<LocalizedPart>& parts) {
    QHash<QString, qint32> first;
    first.reserve(qsizetype(parts.size()));
    // Positions start at 1 because entry 0 is the list's head, so a look-up may use 0 for "not
    // found". For a refId that occurs twice, at 2 and 5, the map keeps 2.
    for (size_t q = 1; q < parts.size(); ++q)
        if (parts[q].PartType != PartText && !first.contains(parts[q].RefId)) first.insert(parts[q].RefId, qint32(q));
    return first;
}

// A file the load prepares: an ADMX file read whole from the local folder.
bool Preparable(const TemplateFileEntry& f) { return f.IsADMX && f.LoadMark == 2 && !f.ReadFailed && f.Source == 2; }

// Each item brings its own leading line break, so the result can be appended straight to a
// message's sentence. An empty list gives an empty text.
QString Listed(const QStringList& items) {
    QString out;
    for (const QString& i : items) out += Cr + QStringLiteral("  ") + i;
    return out;
}
}  // namespace

QString OwnCultureOf(qint32 file) {
    // An invalid file gives an empty culture, which LanguageNumber turns into 0, so the two calls
    // can be chained without a check in between.
    if (!ValidFile(file)) return QString();
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    if (!f.CultureFolder.isEmpty()) return f.CultureFolder;
    if (!f.FallbackCulture.isEmpty()) return f.FallbackCulture;
    return DefaultLanguage.isEmpty() ? QStringLiteral("en-US") : DefaultLanguage;
}

qint32 LanguageNumber(const QString& culture) {
    if (culture.isEmpty()) return 0;
    const QString upper = culture.toUpper();
    for (qint32 l = 1; l < LanguageList.size(); ++l)
        if (LanguageList[l].toUpper() == upper) return l;
    return 0;
}

// Tests against the size of ADMLEditorFiles, not of TemplateFiles: a file appended to the template
// model after the last load lies beyond the end and takes no part until the next load.
bool ADMLEditorFileTakesPart(qint32 file) {
    return file > 0 && size_t(file) < ADMLEditorFiles.size() && ADMLEditorFiles[size_t(file)] != 0;
}

// Both dimensions are checked before the mark is read, so the call also works before the first
// load, when ADMLChanged may have no rows. Present alone is not enough; the file itself must take
// part too.
bool ADMLPairTakesPart(qint32 language, qint32 file) {
    if (language < 1 || size_t(language) >= ADMLChanged.size()) return false;
    const std::vector<ADMLFileMark>& row = ADMLChanged[size_t(language)];
    return ADMLEditorFileTakesPart(file) && size_t(file) < row.size() && row[size_t(file)].Present;
}

bool AnyADMLChanges() {
    for (size_t l = 1; l < ADMLChanged.size(); ++l)
        for (size_t f = 1; f < ADMLChanged[l].size(); ++f)
            if (ADMLChanged[l][f].Changed && ADMLPairTakesPart(qint32(l), qint32(f))) return true;
    return false;
}

// Does not fall back to the entry's default text. An empty result can mean a bad index, a language
// beyond the stored texts, or a text that really is empty.
QString FetchString(qint32 stringIndex, qint32 language) {
    if (stringIndex < 1 || size_t(stringIndex) >= StringTable.size() || language < 0) return QString();
    const std::vector<LanguageText>& texts = StringTable[size_t(stringIndex)].LanguageTexts;
    return size_t(language) < texts.size() ? texts[size_t(language)].Text : QString();
}

// Writes only the string table. The pair's Changed mark in ADMLChanged is not touched, so a caller
// has to set it for AnyADMLChanges to report the edit.
void SaveADMLString(qint32& stringIndex, qint32 language, const QString& text, qint32 ownerFile) {
    if (stringIndex == 0) {
        StringEntry entry;
        entry.OwnerFile = ownerFile;
        // One slot per language plus slot 0: three languages give four slots. The clamp keeps slot
        // 0 even when LanguageList is empty and Languages() returns -1.
        entry.LanguageTexts.assign(size_t(std::max(Languages(), 0) + 1), LanguageText{});
        StringTable.push_back(std::move(entry));
        stringIndex = qint32(StringTable.size()) - 1;
    }
    if (stringIndex < 1 || size_t(stringIndex) >= StringTable.size() || language < 0) return;
    std::vector<LanguageText>& texts = StringTable[size_t(stringIndex)].LanguageTexts;
    // An entry may have been created with fewer language slots than there are now; it grows here
    // and the slots in between stay default, that is, not Present.
    if (size_t(language) >= texts.size()) texts.resize(size_t(language) + 1);
    // A text typed for a language is that language's own, whether its file
    // had the string or the load copied it in: the save writes it.
    texts[size_t(language)].Text = text;
    texts[size_t(language)].Present = true;
}

// Follows a split copy back by one step only. If the recorded original is out of range or is
// itself a split copy, the policy's own column is returned; 0 means there is no column.
qint32 PolicyLanguageColumn(qint32 policy) {
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return 0;
    const PolicyEntry& p = PolicyArray[size_t(policy)];
    if (p.IsSplitCopy && p.SplitOriginal > 0 && size_t(p.SplitOriginal) < PolicyArray.size() &&
        !PolicyArray[size_t(p.SplitOriginal)].IsSplitCopy)
        return PolicyArray[size_t(p.SplitOriginal)].LanguageColumn;
    return p.LanguageColumn;
}

std::vector<qint32> CategoryChain(qint32 category, int cls) {
    std::vector<qint32> chain;
    if (category < 1 || size_t(category) >= Categories.size() || cls < 0 || cls > 1) return chain;
    // Serves as both index limit and length limit. With PolicyCount 40 and a large enough array, a
    // link to 41 ends the walk and no chain exceeds 40 entries. A chain 1, 2, 1 would therefore
    // repeat up to 40 entries, which is why the index and red-mark builders sort and remove
    // duplicates.
    const qint32 bound = std::min<qint32>(PolicyCount, qint32(PolicyArray.size()) - 1);
    for (qint32 p = Categories[size_t(category)].FirstPolicy[size_t(cls)]; p > 0 && p <= bound;
         p = PolicyArray[size_t(p)].NextPolicy) {
        if (qint32(chain.size()) >= bound) break;  // a loop: every policy seen
        chain.push_back(p);
    }
    return chain;
}

// Works in three passes: drop foreign parts, splice in missing ones, record positions. Example:
// own A, B, C against C, X, A. X goes, leaving C, A; A is found at 2, B is missing and is linked
// after A, C is found at 1. The result is C, A, B, and the own parts' matches become A 2, B 3, C
// 1. The language's own order of existing parts is kept.
CellAlignment ReconcileLanguageCell(qint32 column, qint32 language) {
    CellAlignment done;
    if (language < 1 || size_t(language) >= LanguageParts.size() || column < 1 ||
        size_t(column) >= LanguageParts[0].size())
        return done;
    // Row 0 of LanguageParts describes the columns, not a language: it names the culture each
    // column was built from. That culture is the yardstick, so aligning it with itself is skipped.
    const qint32 own = LanguageParts[0][size_t(column)].ColumnLanguage;
    if (own < 1 || size_t(own) >= LanguageParts.size() || own == language) return done;
    std::vector<LocalizedPart>& mine = LanguageParts[size_t(own)][size_t(column)].Parts;
    LanguageCell& cell = LanguageParts[size_t(language)][size_t(column)];
    std::vector<LocalizedPart>& theirs = cell.Parts;
    // Both lists need their head entry: positions count from 1, and the rebuild below moves entry
    // 0 of the other list without checking that it exists.
    if (mine.empty()) mine.resize(1);
    if (theirs.empty()) theirs.resize(1);
    // Each list indexed once by refId (the first part of each, text parts
    // never), so a presentation of any size aligns in linear time.
    const QHash<QString, qint32> ownFirst = FirstPositions(mine);
    // Parts that no own part corresponds to are not in the ADMX policy: the
    // rest keep their order.
    size_t kept = 1;
    for (size_t i = 1; i < theirs.size(); ++i) {
        // Text parts carry no refId to compare, so they always survive the removal and keep their
        // place among the remaining parts.
        if (theirs[i].PartType != PartText && !ownFirst.contains(theirs[i].RefId)) {
            done.Removed = true;
            continue;
        }
        // Compacts the list in place. The test avoids moving a part onto itself while nothing has
        // been dropped yet.
        if (kept != i) theirs[kept] = std::move(theirs[i]);
        ++kept;
    }
    theirs.resize(kept);
    // Missing parts land right after the part matched or inserted before
    // them: a list of positions linked in order, each insertion made after
    // the last position met, then read out once.
    const size_t originals = theirs.size();
    // Node i < originals is position i (0 the head, which nothing follows,
    // so 0 ends the list); inserted copies are the nodes after them.
    std::vector<size_t> next(originals, 0);
    for (size_t i = 0; i + 1 < originals; ++i) next[i] = i + 1;
    // Pointers into the own list. They stay valid because that list is not resized between here
    // and the copying below, and it is a different cell since the own language was ruled out
    // above.
    std::vector<const LocalizedPart*> inserted;  // node originals + k
    // Must be built after the removal, because dropping parts shifts the positions of those behind
    // them.
    QHash<QString, qint32> found = FirstPositions(theirs);
    size_t at = 0;
    for (size_t j = 1; j < mine.size(); ++j) {
        if (mine[j].PartType == PartText) continue;
        const auto hit = found.constFind(mine[j].RefId);
        if (hit != found.constEnd()) {
            at = size_t(*hit);
            continue;
        }
        const size_t node = originals + inserted.size();  // found holds it as a node
        inserted.push_back(&mine[j]);
        // The new node takes over the successor of the current node before that link is
        // overwritten; the other way round, the rest of the list would be lost. The push also
        // keeps the index in step with the node number, as there is exactly one link per node.
        next.push_back(next[at]);
        next[at] = node;
        // Recorded at once, so a second own part with the same refId finds this copy instead of
        // inserting another.
        found.insert(mine[j].RefId, qint32(node));
        at = node;
        done.Copied = true;
    }
    if (done.Copied) {
        std::vector<LocalizedPart> aligned;
        aligned.reserve(originals + inserted.size());
        aligned.push_back(std::move(theirs[0]));
        for (size_t node = next[0]; node != 0; node = next[node])
            aligned.push_back(node < originals ? std::move(theirs[node]) : *inserted[node - originals]);
        theirs = std::move(aligned);
    }
    // Indexed again because node numbers are not positions. Own A, B against B alone: A becomes
    // node 2 but is linked in front of B, so its position in the finished list is 1.
    const QHash<QString, qint32> theirFirst = FirstPositions(theirs);
    for (size_t j = 1; j < mine.size(); ++j) {
        if (mine[j].PartType == PartText) continue;
        // The load sizes these lists beforehand; a direct call may meet a shorter one, and growing
        // it with zeros leaves the other languages at "no counterpart".
        if (mine[j].LanguageMatch.size() <= size_t(language)) mine[j].LanguageMatch.resize(size_t(language) + 1, 0);
        mine[j].LanguageMatch[size_t(language)] = theirFirst.value(mine[j].RefId, 0);
    }
    // Only ever set here, never cleared: a second call on an already aligned cell finds nothing to
    // change and leaves the mark that colours it red.
    if (done.Removed || done.Copied) cell.Reconciled = true;
    return done;
}

QStringList ChooseLanguageFolders(const QStringList& folders, QStringList& leftOut) {
    // The spellings the templates name: the folders their language files
    // were read from, their fallbackCulture, the catalogue's, the setting.
    QStringList named;
    for (size_t i = 1; i < TemplateFiles.size(); ++i)
        if (TemplateFiles[i].IsADMX && TemplateFiles[i].LoadMark == 2) named.append(TemplateFiles[i].CultureFolder);
    // A separate loop rather than one shared with the folders above, so that every folder actually
    // read from ranks before any fallbackCulture, whatever the file order.
    for (size_t i = 1; i < TemplateFiles.size(); ++i)
        if (TemplateFiles[i].IsADMX && TemplateFiles[i].LoadMark == 2) named.append(TemplateFiles[i].FallbackCulture);
    for (size_t i = 1; i < ADMXCatalogue.size(); ++i) named.append(ADMXCatalogue[i].FallbackCulture);
    named.append(DefaultLanguage);
    QHash<QString, qsizetype> rank;  // by spelling: the first place it is named
    for (qsizetype k = 0; k < named.size(); ++k)
        if (!named[k].isEmpty() && !rank.contains(named[k])) rank.insert(named[k], k);
    // One folder per upper-cased name: the best named, else the first.
    QHash<QString, qsizetype> chosen;
    for (qsizetype k = 0; k < folders.size(); ++k) {
        const QString upper = folders[k].toUpper();
        const auto at = chosen.find(upper);
        if (at == chosen.end()) {
            chosen.insert(upper, k);
            continue;
        }
        // A spelling that is not named gets the worst rank, the size of the list. With folders
        // de-DE and DE-de and a template read from DE-de, the second replaces the first. On a tie
        // the strict comparison keeps the folder that came first.
        const qsizetype mine = rank.value(folders[k], named.size()), theirs = rank.value(folders[*at], named.size());
        if (mine < theirs) *at = k;
    }
    QStringList kept;
    leftOut.clear();
    for (qsizetype k = 0; k < folders.size(); ++k) {
        const qsizetype keep = chosen.value(folders[k].toUpper());
        if (keep == k)
            kept.append(folders[k]);
        else
            leftOut.append(folders[k] + QStringLiteral(" (") + folders[keep] + QStringLiteral(" is read)"));
    }
    return kept;
}

ADMLLoadResult LoadADMLLanguages(TemplateTreeHost& editorTree) {
    ADMLLoadResult result;
    // Languages: every sub-folder of the ADMX folder, in name order, one per
    // culture.
    MyDir1(ADMXDirectory + QStringLiteral("\\*.*"));
    // The empty first entry makes language numbers start at 1. Folders that are no culture name
    // are numbered as well; they stay in the list but none of their files becomes Present.
    LanguageList = QStringList{QString()};
    const QStringList folders = MyDir1Listing.ListedFolders.mid(1);
    for (const QString& folder : ChooseLanguageFolders(folders, result.CaseTwins)) LanguageList.append(folder);
    for (qint32 l = 1; l < LanguageList.size(); ++l)
        if (!IsCultureName(LanguageList[l])) result.NotCultures.append(LanguageList[l]);
    const qint32 n = Languages();
    SizeLanguageModel();
    // Both string passes below rely on Written, so marks left from an earlier run have to go
    // before the writer walks the files.
    ResetWrittenFlags();

    // The own culture of every file, prepared by the writer without a file.
    const size_t files = TemplateFiles.size();
    ADMLEditorFiles.assign(files, 0);
    const qint32 savedMode = ADMLMode;
    for (size_t i = 1; i < files; ++i) {
        TemplateFileEntry& f = TemplateFiles[i];
        // Cleared before the tests that skip a file: a number from an earlier load could point to
        // another folder in the new LanguageList.
        f.Language = 0;
        // A file the tree no longer shows (a Clear, the Template Wizard's
        // start, keeps the records but takes the branches) is not among the
        // loaded files the user sees, and without a branch there is nothing
        // to prepare: it takes no part, as a file never loaded.
        if (!Preparable(f) || !TreeShowsFileBranch(editorTree, qint32(i))) continue;
        result.LocalADMXFileLoaded = true;
        const QString culture = OwnCultureOf(qint32(i));
        const qint32 own = LanguageNumber(culture);
        if (own == 0) {
            result.NoCultureFolder.append(f.Name + QStringLiteral(".admx (") + culture + QStringLiteral(")"));
            continue;
        }
        f.Language = own;
        CurrentLanguage = own;
        // The writer takes its language, mode and file from globals, so all three are set before
        // the call. The mode is put back directly afterwards, ahead of the result test, so the
        // failure path restores it too.
        ADMLMode = 2;
        SaveFileIndex = qint32(i);
        const bool prepared = SaveADMX(editorTree);
        ADMLMode = savedMode;
        if (!prepared) {
            result.NotPrepared.append(f.Name + QStringLiteral(".admx"));
            f.Language = 0;
            continue;
        }
        ADMLEditorFiles[i] = 1;
        // The strings of its own ADML file that the ADMX file does not refer
        // to stand in the own culture too, so a save of it keeps them.
        const qint32 last = std::min<qint32>(f.LastString, qint32(StringTable.size()) - 1);
        // The range is clamped at both ends: a FirstString of 0 starts at 1, and a LastString past
        // the table stops at its last entry. Strings already Written are left as they are.
        for (qint32 s = std::max(f.FirstString, 1); s <= last; ++s) {
            StringEntry& e = StringTable[size_t(s)];
            if (e.Written || e.OwnerFile != qint32(i) || size_t(own) >= e.LanguageTexts.size()) continue;
            e.LanguageTexts[size_t(own)].Text = e.Text;
            e.LanguageTexts[size_t(own)].Present = true;
        }
    }

    // Replaces the whole table, so Changed marks from before the load are gone. It has to happen
    // before the reading loop, which sets the new marks.
    ADMLChanged.assign(size_t(n + 1), std::vector<ADMLFileMark>(files));

    // Presence, and every further language read in; the window stays
    // responsive without spending the reads' time on its events.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (qint32 l = 1; l <= n; ++l) {
        // One listing per language folder rather than a look-up per file: a
        // central store is read over the network.
        DirListing listing;
        MyDir2(listing, ADMXDirectory + QStringLiteral("\\") + LanguageList[l] + QStringLiteral("\\*.adml"), false);
        // Names are compared in upper case because Windows file names ignore case, so Contoso.adml
        // is found for a template named contoso.
        QSet<QString> inFolder;
        for (qsizetype k = 1; k < listing.ListedFiles.size(); ++k) inFolder.insert(listing.ListedFiles[k].toUpper());
        // A folder that is no culture name cannot be read or written: told
        // once below, not for each of its files.
        const bool culture = IsCultureName(LanguageList[l]);
        for (size_t i = 1; i < files && culture; ++i) {
            if (!ADMLEditorFiles[i]) continue;
            TemplateFileEntry& f = TemplateFiles[i];
            const QString file = f.Name + QStringLiteral(".adml");
            const QString relative = LanguageList[l] + QStringLiteral("\\") + file;
            if (!inFolder.contains(file.toUpper())) continue;
            // The own language is not read again, since the preparation above has already filled
            // it. Only its presence is recorded, and only if its ADML file is in the folder.
            if (l != f.Language) {
                CurrentFileIndex = qint32(i);
                CurrentLanguage = l;
                // The reader reports through this global, so it is cleared for each file;
                // otherwise one repair would mark the following files as changed too.
                ADMLRepaired = false;
                ADMLMode = 3;
                LoadADMLFile();
                ADMLMode = savedMode;
                // Skipping ahead leaves Present unset, which keeps this pair out of the string
                // copying and the alignment below and out of AnyADMLChanges.
                if (ADMLReadFailed) {
                    result.Unreadable.append(relative);
                    continue;
                }
                if (ADMLRepaired) {
                    ADMLChanged[size_t(l)][i].Changed = true;
                    result.ComponentsRemoved = true;
                }
                // If each read takes 30 ms, events run after the fourth, at 120 ms, and not after
                // each file.
                if (sinceEvents.elapsed() >= 100) {
                    LetEventsRun();
                    sinceEvents.restart();
                }
            }
            ADMLChanged[size_t(l)][i].Present = true;
        }
    }

    // The names of supportedOn definitions stand in the own culture.
    for (size_t d = 1; d < SupportedArray.size(); ++d) {
        const qint32 s = SupportedArray[d].DisplayName;
        if (s < 1 || size_t(s) >= StringTable.size()) continue;
        StringEntry& e = StringTable[size_t(s)];
        if (!ADMLEditorFileTakesPart(e.OwnerFile)) continue;
        const size_t own = size_t(TemplateFiles[size_t(e.OwnerFile)].Language);
        if (own < e.LanguageTexts.size() && !e.LanguageTexts[own].Present) {
            e.LanguageTexts[own].Text = e.Text;
            e.LanguageTexts[own].Present = true;
        }
    }

    // Strings a file uses that a language file lacks take the own text.
    for (qint32 l = 1; l <= n; ++l)
        for (size_t s = 1; s < StringTable.size(); ++s) {
            StringEntry& e = StringTable[s];
            if (!e.Written || !ADMLPairTakesPart(l, e.OwnerFile) || size_t(l) >= e.LanguageTexts.size()) continue;
            LanguageText& t = e.LanguageTexts[size_t(l)];
            // Present stays false for a copied text. CopiedFromDefault is what the red marks test,
            // and it tells a filled gap from a text the language file supplied.
            if (t.Present) continue;
            t.Text = e.Text;
            t.CopiedFromDefault = true;
            ADMLChanged[size_t(l)][size_t(e.OwnerFile)].Changed = true;
            result.StringsCopied = true;
        }

    // Every language's parts aligned with the own culture's.
    const size_t columns = LanguageParts.empty() ? 0 : LanguageParts[0].size();
    for (size_t c = 1; c < columns; ++c) {
        const qint32 own = LanguageParts[0][c].ColumnLanguage;
        const qint32 p = LanguageParts[0][c].ColumnPolicy;
        // Split copies have no parts of their own; they show their original's column through
        // PolicyLanguageColumn, so aligning the original covers them.
        if (p < 1 || size_t(p) >= PolicyArray.size() || PolicyArray[size_t(p)].IsSplitCopy) continue;
        if (own < 1 || own > n) continue;
        const qint32 f = PolicyArray[size_t(p)].OwnerFile;
        // Sets one zero per language, dropping matches from an earlier load. Languages whose pair
        // takes no part are skipped below and so remain at 0. The head entry is no part, and its
        // list is emptied again.
        for (LocalizedPart& part : LanguageParts[size_t(own)][c].Parts) part.LanguageMatch.assign(size_t(n + 1), 0);
        if (!LanguageParts[size_t(own)][c].Parts.empty()) LanguageParts[size_t(own)][c].Parts[0].LanguageMatch.clear();
        for (qint32 l = 1; l <= n; ++l) {
            if (l == own || !ADMLPairTakesPart(l, f)) continue;
            const CellAlignment done = ReconcileLanguageCell(qint32(c), l);
            // The matches are filled in even when nothing was removed or copied, but such a file
            // is not marked Changed and so asks for no save.
            if (!done.Removed && !done.Copied) continue;
            ADMLChanged[size_t(l)][size_t(f)].Changed = true;
            result.ComponentsRemoved = result.ComponentsRemoved || done.Removed;
            result.ComponentsCopied = result.ComponentsCopied || done.Copied;
        }
    }

    // The boxes come after all the passes, so the model is complete while one is open. Each kind
    // appears at most once, with all its entries in a single list.
    if (!result.CaseTwins.isEmpty())
        MsgBox(QStringLiteral("These language folders of ") + ADMXDirectory +
                   QStringLiteral(" differ from another only in letter case; each culture is read from one folder "
                                  "only, so these are left out and nothing is written into them:") +
                   Listed(result.CaseTwins),
               vbOKOnly);
    if (!result.NotCultures.isEmpty())
        MsgBox(QStringLiteral("These folders of ") + ADMXDirectory +
                   QStringLiteral(" are not named after a culture, so their ADML files are not read:") +
                   Listed(result.NotCultures),
               vbOKOnly);
    if (!result.NoCultureFolder.isEmpty())
        MsgBox(QStringLiteral("These ADMX files are left out: no language folder of ") + ADMXDirectory +
                   QStringLiteral(" is named after their own culture.") + Listed(result.NoCultureFolder),
               vbOKOnly);
    if (!result.Unreadable.isEmpty())
        MsgBox(QStringLiteral("These ADML files could not be read and are left out, so no save replaces them:") +
                   Listed(result.Unreadable),
               vbOKOnly);
    return result;
}

QString ADMLUpdateReport(const ADMLLoadResult& result) {
    // Only the three change flags count here. Files or folders left out have been reported by the
    // load itself and do not make the report appear.
    if (!result.ComponentsCopied && !result.StringsCopied && !result.ComponentsRemoved) return QString();
    QString text = QStringLiteral("At least one policy or category has been updated because:");
    if (result.ComponentsCopied)
        text += Cr + QStringLiteral("  - it was missing components(which have been copied from the default language)");
    if (result.StringsCopied)
        text += Cr + QStringLiteral(
                         "  - it was missing string definitions(which have been copied from the default language)");
    if (result.ComponentsRemoved)
        text += Cr + QStringLiteral("  - it had additional components (which have been removed)");
    return text;
}

ADMLClassIndex BuildADMLClassIndex(int cls) {
    ADMLClassIndex index;
    index.PolicyFiles.resize(Categories.size());
    index.FileCategories.resize(TemplateFiles.size());
    for (size_t c = 1; c < Categories.size(); ++c) {
        const CategoryEntry& cat = Categories[c];
        // A category without an owner file is passed over but keeps its empty slot, so the index
        // can still be addressed by category number.
        if (cat.OwnerFile == 0) continue;
        std::vector<qint32>& owners = index.PolicyFiles[c];
        for (qint32 p : CategoryChain(qint32(c), cls)) owners.push_back(PolicyArray[size_t(p)].OwnerFile);
        std::sort(owners.begin(), owners.end());
        owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
        const auto add = [&](qint32 f) {
            if (!ValidFile(f)) return;
            std::vector<qint32>& list = index.FileCategories[size_t(f)];
            // Comparing with the last entry is enough to avoid duplicates, since categories are
            // handled in ascending order. Say category 5 is defined by file 3 and its chain holds
            // policies of files 3, 1, 3: the owners become 1, 3, and the final add for file 3
            // finds 5 already at the back.
            if (list.empty() || list.back() != qint32(c)) list.push_back(qint32(c));
        };
        for (qint32 f : owners) add(f);
        add(cat.OwnerFile);
    }
    return index;
}

ADMLRedMarks BuildADMLRedMarks(int cls, qint32 language) {
    ADMLRedMarks marks;
    marks.Copied.assign(Categories.size(), 0);
    marks.ReconciledFiles.resize(Categories.size());
    // Index 0, an index past the table and a language without a slot all count as not copied, so
    // callers pass indexes unchecked.
    const auto copied = [language](qint32 s) {
        return s > 0 && size_t(s) < StringTable.size() &&
               size_t(language) < StringTable[size_t(s)].LanguageTexts.size() &&
               StringTable[size_t(s)].LanguageTexts[size_t(language)].CopiedFromDefault;
    };
    for (size_t c = 1; c < Categories.size(); ++c) {
        if (Categories[c].OwnerFile == 0) continue;
        bool red = copied(Categories[c].DisplayName);
        std::vector<qint32>& aligned = marks.ReconciledFiles[c];
        for (qint32 p : CategoryChain(qint32(c), cls)) {
            const PolicyEntry& policy = PolicyArray[size_t(p)];
            red = red || copied(policy.DisplayName);
            // Goes through the original's column for a split copy, yet the file recorded is the
            // owner of the policy in the chain. This is still collected when the category is
            // already red from a copied name.
            const qint32 column = PolicyLanguageColumn(p);
            if (column > 0 && size_t(language) < LanguageParts.size() &&
                size_t(column) < LanguageParts[size_t(language)].size() &&
                LanguageParts[size_t(language)][size_t(column)].Reconciled)
                aligned.push_back(policy.OwnerFile);
        }
        std::sort(aligned.begin(), aligned.end());
        aligned.erase(std::unique(aligned.begin(), aligned.end()), aligned.end());
        marks.Copied[c] = red ? 1 : 0;
    }
    return marks;
}

bool CategoryIsRed(const ADMLRedMarks& marks, qint32 category, qint32 file) {
    if (category < 1 || size_t(category) >= marks.Copied.size()) return false;
    // A copied name turns the category red under every file node, while aligned parts do so only
    // under the files that own them. With files 1 and 3 recorded, the node under file 2 stays
    // plain. The binary search depends on the sorting done in BuildADMLRedMarks.
    if (marks.Copied[size_t(category)]) return true;
    const std::vector<qint32>& aligned = marks.ReconciledFiles[size_t(category)];
    return std::binary_search(aligned.begin(), aligned.end(), file);
}

// Applies the same two tests as BuildADMLRedMarks, for a single policy. Both must change together,
// or a red policy could sit under a category that is not marked.
bool PolicyIsRed(qint32 policy, qint32 language) {
    if (policy < 1 || size_t(policy) >= PolicyArray.size() || language < 0) return false;
    const qint32 column = PolicyLanguageColumn(policy);
    if (column > 0 && size_t(language) < LanguageParts.size() &&
        size_t(column) < LanguageParts[size_t(language)].size() &&
        LanguageParts[size_t(language)][size_t(column)].Reconciled)
        return true;
    const qint32 s = PolicyArray[size_t(policy)].DisplayName;
    return s > 0 && size_t(s) < StringTable.size() && size_t(language) < StringTable[size_t(s)].LanguageTexts.size() &&
           StringTable[size_t(s)].LanguageTexts[size_t(language)].CopiedFromDefault;
}

bool ADMLEditorModelResetLinked() { return kRegistered; }
