// Names, IDs and strings of the written file: new items get an ID from a
// kind prefix, a stem of their text and the file's counter; strings go into
// the ADML string table once per save; references into other files carry
// the written file's prefix for them.
#include "admx/ADMLLanguages.h"
#include "templatemodel/TemplateModel.h"
#include "writers/ADMXWriterState.h"
#include "writers/SaveADMX.h"

#include <algorithm>

namespace admxwriter {

QString PolicyNameStem(const QString& name) {
    const qsizetype first = name.indexOf(QLatin1Char('_'));
    const qsizetype last = name.lastIndexOf(QLatin1Char('_'));
    if (first < 0 || last <= first) return QString();
    return name.mid(first + 1, last - first - 1);
}

void MakeUniqueID(QString& id, const QString& prefix, const QString& displayText) {
    if (!id.isEmpty()) return;
    QString stem = displayText.trimmed();
    // A stem ends with the word that holds its 15th character.
    const qsizetype blank = stem.indexOf(QLatin1Char(' '), 14);
    if (blank >= 0) stem.truncate(blank);
    if (stem.size() > 25) stem.truncate(25);
    for (QChar& c : stem) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!plain) c = QLatin1Char('_');
    }
    qint64 number = 0;
    if (SaveFileIndex > 0 && size_t(SaveFileIndex) < TemplateFiles.size()) {
        TemplateFileEntry& f = TemplateFiles[size_t(SaveFileIndex)];
        number = ++f.IDCounter;
        f.IDsAdded = true;
    }
    QString made = prefix + QLatin1Char('_') + stem + QLatin1Char('_') + QString::number(number);
    // Every run of underscores becomes one.
    QString out;
    out.reserve(made.size());
    for (const QChar c : made)
        if (c != QLatin1Char('_') || !out.endsWith(QLatin1Char('_'))) out += c;
    id = out;
}

void AssignStringID(qint32 stringIndex, const QString& prefix) {
    if (stringIndex < 1 || size_t(stringIndex) >= StringTable.size()) return;
    StringEntry& s = StringTable[size_t(stringIndex)];
    MakeUniqueID(s.ID, QStringLiteral("String_") + prefix, s.Text);
}

QString StringRef(qint32 stringIndex) {
    if (stringIndex < 1 || size_t(stringIndex) >= StringTable.size()) return QString();
    return QStringLiteral("$(string.") + StringTable[size_t(stringIndex)].ID + QLatin1Char(')');
}

namespace {
// The text a string is written with: in a one-language save the language's
// own (read from its file, copied in by the editor's load or typed there),
// else the file's own text, so the file stays complete.
const QString& ADMLStringText(const StringEntry& s) {
    if (ADMLMode == 4 && SaveLanguageIndex >= 0 && size_t(SaveLanguageIndex) < s.LanguageTexts.size()) {
        const LanguageText& t = s.LanguageTexts[size_t(SaveLanguageIndex)];
        if (t.Present || t.CopiedFromDefault) return t.Text;
    }
    return s.Text;
}

// One string element of the ADML file; an ID already written (a file read
// twice) gives no second one.
void EmitADMLString(const StringEntry& s) {
    WriterState& w = State();
    if (w.StringIds.contains(s.ID)) return;
    w.StringIds.insert(s.ID);
    TemplateXmlOutput& out = ADMLOut();
    if (!w.StringTableOpened) {
        if (!w.ResourcesOpened) {
            out.AddElement(QStringLiteral("policyDefinitionResources"), QStringLiteral("resources"));
            w.ResourcesOpened = true;
        }
        out.AddElement(QStringLiteral("resources"), QStringLiteral("stringTable"));
        out.AddComment(QStringLiteral("Storage for String Definitions"));
        w.StringTableOpened = true;
    }
    out.AddElement(QStringLiteral("stringTable"), QStringLiteral("string"));
    out.AddAttribute(QStringLiteral("id"), s.ID);
    out.AddText(ADMLStringText(s));
}
}  // namespace

void WriteADMLString(qint32 stringIndex, const QString& idPrefix) {
    if (stringIndex < 1 || size_t(stringIndex) >= StringTable.size()) return;
    StringEntry& s = StringTable[size_t(stringIndex)];
    if (s.Written) return;
    if (ADMLMode == 2) {
        if (CurrentLanguage >= 0) {
            if (s.LanguageTexts.size() <= size_t(CurrentLanguage)) s.LanguageTexts.resize(size_t(CurrentLanguage) + 1);
            LanguageText& t = s.LanguageTexts[size_t(CurrentLanguage)];
            t.Text = s.Text;
            t.Present = true;
        }
        AssignStringID(stringIndex, idPrefix);
        s.Written = true;
        NoteMarked(MarkedStrings, stringIndex);
        return;
    }
    AssignStringID(stringIndex, idPrefix);
    s.Written = true;
    NoteMarked(MarkedStrings, stringIndex);
    EmitADMLString(s);
}

void WriteKeptADMLStrings() {
    // A plain save writes the file's own culture: every string its ADML file
    // held stays, used or not. A language save keeps those its language holds.
    const bool own = ADMLMode == 1;
    if ((!own && (ADMLMode != 4 || SaveLanguageIndex < 1)) || SaveFileIndex < 1 ||
        size_t(SaveFileIndex) >= TemplateFiles.size())
        return;
    const TemplateFileEntry& f = TemplateFiles[size_t(SaveFileIndex)];
    const auto keep = [own](qint32 i) {
        StringEntry& s = StringTable[size_t(i)];
        if (s.Written || s.OwnerFile != SaveFileIndex || s.ID.isEmpty()) return;
        if (!own && (size_t(SaveLanguageIndex) >= s.LanguageTexts.size() ||
                     !s.LanguageTexts[size_t(SaveLanguageIndex)].Present))
            return;
        s.Written = true;
        NoteMarked(MarkedStrings, i);
        State().Item = QStringLiteral("String '") + s.ID + QLatin1Char('\'');
        EmitADMLString(s);
    };
    // The strings read with the file, then those only a language file held.
    const qint32 size = qint32(StringTable.size());
    const qint32 last = std::min(f.LastString, size - 1);
    for (qint32 i = std::max(f.FirstString, 1); i <= last; ++i) keep(i);
    if (!own && LanguageOnlyStringsFrom > 0)
        for (qint32 i = std::max(LanguageOnlyStringsFrom, last + 1); i < size; ++i) keep(i);
}

QString GetUsingPrefix(qint32 fromFile, qint32 toFile) {
    if (fromFile == toFile || fromFile < 1 || size_t(fromFile) >= TemplateFiles.size()) return QString();
    const std::vector<NamespaceRef>& used = TemplateFiles[size_t(fromFile)].Using;
    for (size_t u = 1; u < used.size(); ++u)
        if (used[u].FileIndex == toFile && toFile != 0) return used[u].Prefix + QLatin1Char(':');
    return QString();
}

}  // namespace admxwriter
