/*
 * Turns one .adm file into tokens, has them parsed, and keeps whatever the model does not take in
 * so that a save can write it back. LoadADMFile drives it: the file goes into LineBuffer, the
 * [strings] section is read first because tokenizing replaces each "!!" reference by its value,
 * then the remaining lines are filtered by their #if conditions and split into ADMTokens for
 * ParseADMFile. The lists are globals that start afresh with each load, except ADMSpecialStrings,
 * which collects over files. Entry 0 of each list is a placeholder, so the real entries count from
 * 1.
 */
#include "templatemodel/ADMReader.h"

#include "acquisition/Archive.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/TemplateKept.h"
#include "templatemodel/TemplateModel.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const bool kRegisteredADMReader =
    KeepStartValues(ADMStrings, ADMStringIndex, ADMSpecialStrings, ADMTokens, ADMLiteralMissShown);

// Spelled in upper case because the names compared with them have been through UpperText.
const QString kSpecialNames[] = {QStringLiteral("ADM_TITLE"),    QStringLiteral("USER"),
                                 QStringLiteral("COMPUTER"),     QStringLiteral("COMPUTER_EXPLAIN"),
                                 QStringLiteral("USER_EXPLAIN"), QStringLiteral("SUPPORTEDON")};

bool IsSpecialName(const QString& name) {
    for (const QString& s : kSpecialNames)
        if (s == name) return true;
    return false;
}

// Decides by the byte order mark alone. A file without one, an empty file and one that cannot be
// opened all count as Ansi.
TemplateEncoding EncodingOf(const QString& fileName) {
    QFile f(ToLinuxPath(fileName));
    if (!f.open(QIODevice::ReadOnly)) return TemplateEncoding::Ansi;
    const QByteArray head = f.read(3);
    if (head.startsWith("\xFF\xFE")) return TemplateEncoding::Utf16LE;
    if (head.startsWith("\xFE\xFF")) return TemplateEncoding::Utf16BE;
    if (head.startsWith("\xEF\xBB\xBF")) return TemplateEncoding::Utf8;
    return TemplateEncoding::Ansi;
}

bool IsReadableFile(const QString& fileName) {
    const QFileInfo info(ToLinuxPath(fileName));
    return info.isFile() && info.isReadable();
}

// The [strings] section: name=value lines from `first` to LineCount; a
// backslash at the end joins the next line.
void ReadStringsSection(qint32 first, const QString& fileName) {
    for (qint32 j = first; j <= LineCount; ++j) {
        QString s = LineBuffer[j].trimmed();
        // j moves on with the joined lines, so the outer loop resumes behind them. On the last
        // line there is nothing to join, and the backslash stays in the text.
        while (j < LineCount && s.endsWith(QLatin1Char('\\'))) {
            s.chop(1);
            s += QLatin1Char(' ');
            s += LineBuffer[++j];
        }
        if (s.startsWith(QLatin1Char(';'))) continue;
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        QString value = s.mid(eq + 1).trimmed();
        // Tabs become eight blanks and the ends are trimmed before the quotes come off, so blanks
        // inside the quotes survive. At most one quote is removed at each end.
        value.replace(QLatin1Char('\t'), QStringLiteral("        "));
        value = value.trimmed();
        if (value.startsWith(QLatin1Char('"'))) value.remove(0, 1);
        if (value.endsWith(QLatin1Char('"'))) value.chop(1);
        // Only the first "=" divides the line: Tip = "a=b" gives the name TIP, the value a=b and
        // the written name Tip.
        const QString name = UpperText(s.left(eq)).trimmed();
        if (name.isEmpty() && value.isEmpty()) continue;
        ADMStrings.push_back({name, value, s.left(eq).trimmed()});
        // With a duplicate name the first entry answers the lookups. The later one is still stored
        // but can never be marked Used, so KeepUnusedStrings passes it on unless its name is
        // special.
        if (!ADMStringIndex.contains(name)) ADMStringIndex.insert(name, qint32(ADMStrings.size()) - 1);
        if (IsSpecialName(name)) ADMSpecialStrings.push_back({name, value, fileName});
    }
}

// The entries no statement referred to, kept with the file's special strings
// so that its save writes them back.
void KeepUnusedStrings(const QString& fileName) {
    // Must run after tokenizing, because LookupADMString sets Used. Lines in a skipped #if block
    // are not tokenized, so strings that only they refer to are kept here as well. Special names
    // were already stored by ReadStringsSection and would otherwise appear twice.
    for (size_t i = 1; i < ADMStrings.size(); ++i) {
        const ADMStringEntry& e = ADMStrings[i];
        if (e.Used || IsSpecialName(e.Name)) continue;
        ADMSpecialStrings.push_back({e.Written, e.Value, fileName});
    }
}

// The first word of a prepared line (before any comment), upper-cased.
QString FirstWord(const QString& line) {
    // Only a blank ends the word, so the caller has to turn tabs into blanks first.
    QString head = line.left(line.indexOf(QLatin1Char(';')) < 0 ? line.size() : line.indexOf(QLatin1Char(';')));
    head = UpperText(head).trimmed();
    const qsizetype blank = head.indexOf(QLatin1Char(' '));
    return blank < 0 ? head : head.left(blank);
}

// True for the conditions that describe a template version below 3.
bool SkipsBlock(const QString& line) {
    // The condition is compared as a whole once its blanks are gone: "#if version <= 2" is reduced
    // to "<=2" and skips the block, while "#if version >= 3" leaves ">=3", which is not in the
    // list, so the block is read. An #if without a condition is read too.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    QString condition = blank < 0 ? QString() : line.mid(blank + 1);
    const qsizetype version = condition.indexOf(QStringLiteral("Version "), 0, Qt::CaseInsensitive);
    if (version >= 0) condition = condition.mid(version + 8);
    condition.remove(QLatin1Char(' '));
    for (const char* old : {"<2", "<=2", "=<2", "2", "<3"})
        if (condition == QLatin1String(old)) return true;
    return false;
}

// The caption a CATEGORY line names: quoted, bare or a !!reference.
QString CategoryCaption(const QString& line) {
    QString rest = line.mid(line.indexOf(QLatin1Char(' ')) + 1).trimmed();
    if (rest.startsWith(QLatin1Char('"'))) return rest.mid(1, rest.indexOf(QLatin1Char('"'), 1) - 1);
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[ ;]")));
    if (end >= 0) rest.truncate(end);
    if (!rest.startsWith(QStringLiteral("!!"))) return rest;
    // Looks in the index directly instead of calling LookupADMString, so finding the caption
    // neither marks the string as used nor raises the box for a miss. Both happen when the same
    // line is tokenized. An unknown name gives an empty caption.
    const auto found = ADMStringIndex.constFind(UpperText(rest.mid(2)));
    return found != ADMStringIndex.constEnd() ? ADMStrings[size_t(*found)].Value : QString();
}

void AddToken(const QString& text, qint32 lineNumber, bool quoted = false) {
    ADMTokens.push_back({text, lineNumber, quoted});
}
}  // namespace

QString ArchiveRedirection(const QString& fileName, const QString& line) {
    QString folder = LoadedArchiveFolder;
    folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (folder.endsWith(QLatin1Char('\\'))) folder.chop(1);
    QString file = fileName;
    file.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // The added backslash makes this a test for a whole folder name: with the folder C:\Arc, a
    // file in C:\Arc2 is not inside it.
    if (folder.isEmpty() || !file.startsWith(folder + QLatin1Char('\\'), Qt::CaseInsensitive)) return fileName;
    // Only a path inside the archive: relative, without a drive and without "..".
    QString relative = line.trimmed();
    relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('\\')) || relative.contains(QLatin1Char(':')))
        return fileName;
    for (const QString& part : relative.split(QLatin1Char('\\')))
        if (part.trimmed() == QLatin1String("..")) return fileName;
    const QString target = folder + QLatin1Char('\\') + relative;
    // Each refusal returns fileName unchanged, and LoadADMFile recognises a redirection by the
    // result being different.
    return IsReadableFile(target) ? target : fileName;
}

void LoadADMFile(const QString& fileName, TemplateTreeHost& host) {
    // An entry in TemplateFiles is not enough to count as loaded; its machine or user branch must
    // also stand in the tree. Entry 4 with GPOIndex 2 is looked for as MF-A4-P2 and UF-A4-P2.
    for (size_t n = 1; n < TemplateFiles.size(); ++n) {
        const TemplateFileEntry& f = TemplateFiles[n];
        if (f.IsADMX || f.Name.compare(fileName, Qt::CaseInsensitive) != 0) continue;
        const QString suffix =
            QString::number(n) + (f.GPOIndex > 0 ? QStringLiteral("-P") + QString::number(f.GPOIndex) : QString());
        if (host.FindNode(QStringLiteral("MF-A") + suffix) || host.FindNode(QStringLiteral("UF-A") + suffix)) {
            MsgBox(QStringLiteral("This file is already loaded"), vbOKOnly);
            return;
        }
    }
    if (!IsReadableFile(fileName)) {
        MsgBox(QStringLiteral("Cannot read the template file ") + fileName, vbOKOnly);
        return;
    }
    FileErrorState = 0;
    OpenFile(fileName, MayExist, SkipNothing);
    if (FileLoaded == 0) return;  // OpenFile has said why
    QString readFrom = fileName;
    // In an archive a file of a single line may name the file that holds the text. LineBuffer is
    // then filled again from there, but fileName stays the identity handed to the parser and
    // stored with the special strings.
    if (!LoadedArchiveFolder.isEmpty() && LineCount == 1) {
        readFrom = ArchiveRedirection(fileName, LineBuffer[1]);
        if (readFrom != fileName) {
            OpenFile(readFrom, MayExist, SkipNothing);
            if (FileLoaded == 0) return;
        }
    }
    // Taken from the file whose text was really read, which after a redirection is not fileName.
    // It is stored only after the parse, when the file's entry can be reached through
    // CurrentFileIndex.
    const TemplateEncoding encoding = EncodingOf(readFrom);

    // Each of these three-character sequences becomes one apostrophe. This comes before the
    // strings and the statements are read, so both see the same text, and the blocks kept below
    // carry the change too.
    for (qint32 i = 1; i <= LineCount; ++i) {
        QString& line = LineBuffer[i];
        if (!line.contains(QLatin1Char('\\'))) continue;
        line.replace(QStringLiteral("\\\x1C "), QStringLiteral("'"));
        line.replace(QStringLiteral("\\\x1D "), QStringLiteral("'"));
    }

    ADMStrings.assign(1, ADMStringEntry{});
    ADMStringIndex.clear();
    ADMTokens.assign(1, ADMToken{});
    ADMLiteralMissShown = false;
    ADMEndClauseShown = false;
    // A reloaded file's special strings replace those of its earlier load.
    std::erase_if(ADMSpecialStrings, [&](const ADMSpecialString& s) {
        // The placeholder is recognised by its address and stays, so the list keeps counting from
        // 1.
        return &s != &ADMSpecialStrings.front() && s.File.compare(fileName, Qt::CaseInsensitive) == 0;
    });

    const qint32 lines = LineCount;
    for (qint32 i = 1; i <= lines; ++i) {
        QString& line = LineBuffer[i];
        line.remove(QLatin1Char('\r'));
        line.remove(QLatin1Char('\n'));
        if (line.contains(QStringLiteral("[STRINGS]"), Qt::CaseInsensitive)) {
            // The first header wins: later ones are read as lines of the section.
            ReadStringsSection(i + 1, fileName);
            // Cuts the section off, so the statement loop below ends before the header. This has
            // to follow ReadStringsSection, which reads as far as the old LineCount.
            LineCount = i - 1;
            break;
        }
    }

    bool skip = false;
    // A block passed over is kept as read, with the class and categories
    // around it, so a save writes it back.
    std::vector<KeptAdmBlock> blocks;
    // Follows the CLASS lines with the parser's numbers, 0 for machine and 1 for user.
    short inClass = 0;
    QStringList categories;
    for (qint32 i = 1; i <= LineCount; ++i) {
        QString line = LineBuffer[i];
        // Works on a copy: the kept blocks take their lines from LineBuffer, with tabs and
        // indentation intact.
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        // A byte order mark may be left in the text, as two single-byte characters or as one
        // decoded character. In front of the first word it would keep the keyword from being
        // recognised.
        line.remove(QStringLiteral("\u00FF\u00FE"));
        line.remove(QChar(0xFEFF));
        line = line.trimmed();
        const QString word = FirstWord(line);
        if (word == QLatin1String("#ENDIF")) {
            // The closing line belongs to the kept block. blocks.back() exists here because skip
            // is only true after a push_back.
            if (skip) blocks.back().Lines.append(LineBuffer[i]);
            skip = false;
        } else if (word == QLatin1String("#IF")) {
            skip = SkipsBlock(line);
            if (skip) blocks.push_back({inClass, categories, {LineBuffer[i]}});
        } else if (skip) {
            blocks.back().Lines.append(LineBuffer[i]);
        } else {
            if (word == QLatin1String("CLASS")) {
                inClass = UpperText(line).contains(QLatin1String("USER")) ? 1 : 0;
                // A new CLASS starts outside every category, so captions left from the class
                // before must not be saved with a later block.
                categories.clear();
            } else if (word == QLatin1String("CATEGORY")) {
                categories.append(CategoryCaption(line));
            } else if (word == QLatin1String("END") && !categories.isEmpty() &&
                       FirstWord(line.mid(3)) == QLatin1String("CATEGORY")) {
                categories.removeLast();
            }
            TokenizeADMLine(line, i);
        }
    }

    ParseADMFile(fileName, host);
    // Without blocks the entry is erased, so that none from an earlier load remains under this
    // index.
    if (CurrentFileIndex > 0) {
        if (blocks.empty())
            KeptAdmBlocks.erase(CurrentFileIndex);
        else
            KeptAdmBlocks[CurrentFileIndex] = std::move(blocks);
    }
    KeepUnusedStrings(fileName);
    if (CurrentFileIndex > 0 && size_t(CurrentFileIndex) < TemplateFiles.size())
        TemplateFiles[size_t(CurrentFileIndex)].FileEncoding = encoding;
}

// Expects a line already trimmed and with its tabs turned into blanks, since only blanks separate
// tokens here. Outside EXPLAIN a semicolon starts a comment only where a token would begin.
void TokenizeADMLine(const QString& line, qint32 lineNumber) {
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) return;
    const qsizetype n = line.size();
    const qsizetype firstBlank = line.indexOf(QLatin1Char(' '));
    if (UpperText(firstBlank < 0 ? line : line.left(firstBlank)) == QLatin1String("EXPLAIN")) {
        // The whole rest of the line is the text, a comment behind it included.
        QString rest = firstBlank < 0 ? QString() : line.mid(firstBlank + 1).trimmed();
        if (rest.startsWith(QLatin1Char('"'))) {
            rest.remove(0, 1);
            if (rest.endsWith(QLatin1Char('"'))) rest.chop(1);
        }
        AddToken(QStringLiteral("EXPLAIN"), lineNumber);
        // EXPLAIN always yields two tokens; without a text the second is empty.
        AddToken(rest.startsWith(QStringLiteral("!!")) ? LookupADMString(rest) : rest, lineNumber);
        return;
    }
    auto skipBlanks = [&](qsizetype p) {
        while (p < n && line.at(p) == QLatin1Char(' ')) ++p;
        return p;
    };
    qsizetype pos = skipBlanks(0);
    while (pos < n) {
        QString token;
        const bool quoted = line.at(pos) == QLatin1Char('"');
        if (quoted) {
            const qsizetype close = line.indexOf(QLatin1Char('"'), pos + 1);
            // Without a closing quote the token takes the rest of the line. KEYNAME "Software\A B"
            // ; note gives KEYNAME and Software\A B, then stops at the semicolon.
            token = line.mid(pos + 1, close < 0 ? -1 : close - pos - 1);
            pos = close < 0 ? n : close + 1;
        } else {
            const qsizetype blank = line.indexOf(QLatin1Char(' '), pos);
            token = line.mid(pos, blank < 0 ? -1 : blank - pos);
            pos = blank < 0 ? n : blank + 1;
        }
        pos = skipBlanks(pos);
        if (token.startsWith(QStringLiteral("!!"))) {
            // A name that is not found still adds an empty token, so the parser finds a text in
            // the expected place.
            AddToken(LookupADMString(token), lineNumber, true);
        } else {
            // Nine characters are the length of "CATEGORY;", the longest of the three. These
            // keywords may have a comment attached without a blank: END CATEGORY;net gives END and
            // CATEGORY, and the rest is dropped.
            const QString upper = UpperText(token.left(9));
            const char* cut = nullptr;
            for (const char* word : {"PART;", "POLICY;", "CATEGORY;"})
                if (upper.startsWith(QLatin1String(word))) cut = word;
            if (cut) {
                QString word = QString::fromLatin1(cut);
                word.chop(1);
                AddToken(word, lineNumber);
                return;
            }
            AddToken(token, lineNumber, quoted);
        }
        if (pos < n && line.at(pos) == QLatin1Char(';')) return;
    }
}

QString LookupADMString(const QString& literal) {
    const qsizetype at = literal.indexOf(QStringLiteral("!!"));
    const QString name = UpperText(literal.mid(at + 2));
    const auto found = ADMStringIndex.constFind(name);
    if (found != ADMStringIndex.constEnd()) {
        // KeepUnusedStrings reads this mark after the parse; without it the string would be stored
        // as unused.
        ADMStrings[size_t(*found)].Used = true;
        // As written: blanks inside the quotes are the text's own.
        return ADMStrings[size_t(*found)].Value;
    }
    // One box per file: a misspelt section header would raise one per reference.
    if (!ADMLiteralMissShown) {
        ADMLiteralMissShown = true;
        MsgBox(QStringLiteral("No Match for literal ") + literal, vbOKOnly);
    } else {
        DebugLog(QStringLiteral("No Match for literal ") + literal);
    }
    return QString();
}

// The header's anchor variable calls this, which ties a program using the header to this object
// file and so to the registration at its top.
bool ADMReaderResetLinked() { return kRegisteredADMReader; }
