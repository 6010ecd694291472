/*
 * Creates a new, still unsaved ADMX file as a record in TemplateFiles. NewADMXFile settles a name
 * first, from the proposal or by asking, then appends the record, gives it a namespace and prefix
 * that clash with no other file's, and fills in its defaults. Outside the wizard the properties
 * window comes next, and cancelling it empties the record again. A record that is kept gets its
 * tree nodes, and the files it uses are marked and loaded. The name helpers at file level decide
 * which characters a name may hold and how a refused one is shown.
 */
#include "admx/NewADMXFile.h"

#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "admx/ReaderDiscipline.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"

#include <tuple>

namespace {

const QString XmlSchemaNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString XmlSchemaInstanceNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Trailing backslashes are cut because AdmxPath puts in its own: "D:\Defs\" and "D:\Defs" both
// give "D:\Defs\name.admx".
QString LocalFolder() {
    QString folder = ADMXDirectory;
    while (folder.endsWith(QLatin1Char('\\'))) folder.chop(1);
    return folder;
}

QString AdmxPath(const QString& name) { return LocalFolder() + QLatin1Char('\\') + name + QStringLiteral(".admx"); }

bool OnDisk(const QString& name) { return !MyDir1(AdmxPath(name)).isEmpty(); }

QString AlreadyExists(const QString& name) {
    return QLatin1Char('\'') + AdmxPath(name) + QStringLiteral("' already exists.");
}

const QString AlternateName = QStringLiteral("Please provide an alternate name.");
const QString NewFileClash = QStringLiteral("A new ADMX file already exists with this name.");

// An unsaved new file of this run under that name: its save would write the
// same path.
bool NewFileNamed(const QString& name) {
    // Starts at 1, as entry 0 is no file. A record emptied by Drop has NewFile false and so no
    // longer blocks its name.
    for (size_t i = 1; i < TemplateFiles.size(); ++i)
        if (TemplateFiles[i].NewFile && TemplateFiles[i].Name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A proposed name is taken unless it cannot be a file name, is on disk or is
// a new file's: then the user is told and asked for another.
QString CheckedProposal(const QString& proposed) {
    // Unlike AskedName, a proposal already on disk is not offered for replacement. Each refusal
    // returns an empty string, which makes NewADMXFile go on to ask.
    if (const std::optional<QChar> c = ForbiddenNameCharacter(proposed)) {
        MsgBox(ForbiddenNameMessage(proposed, *c) + Cr + Cr + AlternateName, vbOKOnly);
        return {};
    }
    if (NewFileNamed(proposed)) {
        MsgBox(NewFileClash + Cr + Cr + AlternateName, vbOKOnly);
        return {};
    }
    if (OnDisk(proposed)) {
        MsgBox(AlreadyExists(proposed) + Cr + Cr + AlternateName, vbOKOnly);
        return {};
    }
    return proposed;
}

// Asks until a usable name is typed; empty when the user gives none or
// declines to replace a file on disk.
QString AskedName() {
    for (;;) {
        const std::optional<QString> answer = InputBox(QStringLiteral("enter the name for the new ADMX file"));
        if (!answer) return {};
        const QString name = TruncLeft(answer->trimmed(), QStringLiteral("."), MayExist, WholeString, 0).trimmed();
        // A blank answer ends the command just as a cancelled box does; only a forbidden or
        // clashing name leads to another question.
        if (name.isEmpty()) return {};
        if (const std::optional<QChar> c = ForbiddenNameCharacter(name)) {
            MsgBox(ForbiddenNameMessage(name, *c), vbOKOnly);
            continue;
        }
        // Checked before the disk: a new file that replaces the one on disk
        // already has the path.
        if (NewFileNamed(name)) {
            MsgBox(NewFileClash, vbOKOnly);
            continue;
        }
        // Declining the replacement leaves the loop with an empty name, so the whole command stops
        // and no second name is asked for.
        if (OnDisk(name) &&
            MsgBox(AlreadyExists(name) + Cr + Cr + QStringLiteral("Replace it?"), vbYesNo + vbQuestion) != vbYes)
            return {};
        return name;
    }
}

// Namespace and prefix that no other named file has, numbered from 1 when
// needed. A file of the same name is the one the new file replaces on disk:
// its namespace may be taken over.
NamespaceRef UniqueTarget(const QString& name, qint32 n) {
    const QString stem = NewADMXPrefix(name);
    NamespaceRef target{0, stem, NewADMXNamespaceStem + name};
    // The first round tries the plain names, later ones add the counter to both, even if only one
    // clashed. For "My Set" the prefixes tried are MySet, MySet1, MySet2, while the namespace
    // keeps the name as typed, blank included.
    for (qint32 counter = 1;; ++counter) {
        bool clash = false;
        for (qint32 i = 1; i <= n && !clash; ++i) {
            const TemplateFileEntry& f = TemplateFiles[size_t(i)];
            // Entry n is the new record itself, already appended by the caller. Records without a
            // name are dropped ones and block nothing.
            if (i == n || f.Name.isEmpty() || f.Name.compare(name, Qt::CaseInsensitive) == 0) continue;
            clash = f.Target.Namespace.compare(target.Namespace, Qt::CaseInsensitive) == 0 ||
                    f.Target.Prefix.compare(target.Prefix, Qt::CaseInsensitive) == 0;
        }
        if (!clash) return target;
        target.Prefix = stem + QString::number(counter);
        target.Namespace = NewADMXNamespaceStem + name + QString::number(counter);
    }
}

void FillNewRecord(TemplateFileEntry& f, const QString& name, const QString& proposed, const NamespaceRef& target) {
    f.Folder = LocalFolder();
    f.Name = name;
    f.CultureFolder = DefaultLanguage;
    f.IsADMX = true;
    f.Target = target;
    // Entry 0 of Using is a placeholder; real references start at 1, as the loop in NewADMXFile
    // expects.
    f.Using.assign(1, NamespaceRef{});
    // This keeps the name first proposed, even if the user then chose another; it is empty when
    // there was no proposal.
    f.SupersededAdm = proposed;
    f.FallbackCulture = DefaultLanguage;
    f.MinRequiredRevision = QStringLiteral("1.0");
    // The tuples hold references, so although auto copies each tuple, the assignments reach the
    // fields of f: the first round fills the ADMX header values, the second the ADML ones.
    for (auto [revision, schema, xmlns, xsd, xsi, location] :
         {std::tie(f.AdmxRevision, f.AdmxSchemaVersion, f.AdmxXmlns, f.AdmxXmlnsXsd, f.AdmxXmlnsXsi,
                   f.AdmxSchemaLocation),
          std::tie(f.AdmlRevision, f.AdmlSchemaVersion, f.AdmlXmlns, f.AdmlXmlnsXsd, f.AdmlXmlnsXsi,
                   f.AdmlSchemaLocation)}) {
        revision = QStringLiteral("1.0");
        schema = QStringLiteral("1.0");
        xmlns = PolicyDefinitionsNamespace;
        xsd = XmlSchemaNamespace;
        xsi = XmlSchemaInstanceNamespace;
        location.clear();
    }
    f.AdmlDisplayName.clear();
    f.AdmlDescription = QStringLiteral("Enter Description of ADMX File");
    // Made in this run and not saved: a discard empties its name, and a
    // second new file of the name is refused.
    f.NewFile = true;
}

// A record whose properties window was cancelled is no file: without a name
// or a namespace it blocks no name, resolves no reference and is not saved.
void Drop(TemplateFileEntry& f) {
    // The record is emptied but stays in TemplateFiles at its index, so loops over the list must
    // expect entries without a name.
    f.Name.clear();
    f.Target = {};
    f.Using.assign(1, NamespaceRef{});
    f.NewFile = false;
    f.Changed = false;
    f.ExplicitMark = 0;
    f.LoadMark = 0;
}

void AddNodes(TemplateTreeHost& window) {
    // Both count as missing until ADMXNodesAdded is set. After that, a group node that cannot be
    // found is added again on its own.
    TreeNodeId machine = window.ADMXNodesAdded ? window.FindNode(QStringLiteral("MX")) : 0;
    TreeNodeId user = window.ADMXNodesAdded ? window.FindNode(QStringLiteral("UX")) : 0;
    if (!machine || !user) {
        const QString text = QStringLiteral("ADMX Entries");
        if (!machine)
            machine = window.AddNode(window.FindNode(QStringLiteral("M")), QStringLiteral("MX"), text, ImageADMXGroup,
                                     ImageADMXGroup);
        if (!user)
            user = window.AddNode(window.FindNode(QStringLiteral("U")), QStringLiteral("UX"), text, ImageADMXGroup,
                                  ImageADMXGroup);
        window.ADMXNodesAdded = true;
    }
    window.SetExpanded(machine, true);
    window.SetExpanded(user, true);
    AddADMXFileNodes(window, machine, user, QString());
    window.SetExpanded(MachineFileNode, true);
    window.SetExpanded(UserFileNode, true);
    window.EnsureVisible(UserFileNode);
    window.EnsureVisible(MachineFileNode);
}

}  // namespace

// Gives the first offending character, or nothing. An empty name passes, so callers test for that
// themselves.
std::optional<QChar> ForbiddenNameCharacter(const QString& name) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name)
        if (forbidden.contains(c) || c.category() == QChar::Other_Control) return c;
    return std::nullopt;
}

std::optional<QChar> ControlCharacterIn(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return c;
    return std::nullopt;
}

// A tab is shown as "the control character 0x09", an asterisk as '*' in quotes.
QString ShownCharacter(QChar character) {
    return character.category() == QChar::Other_Control
               ? QStringLiteral("the control character 0x%1").arg(uint(character.unicode()), 2, 16, QLatin1Char('0'))
               : QLatin1Char('\'') + character + QLatin1Char('\'');
}

// Each control character becomes one question mark, so a line break in a name cannot split the
// message.
QString PrintableText(const QString& text) {
    QString printable;
    for (const QChar c : text) printable += c.category() == QChar::Other_Control ? QChar(u'?') : c;
    return printable;
}

QString ForbiddenNameMessage(const QString& name, QChar character) {
    return QStringLiteral("The name '") + PrintableText(name) +
           QStringLiteral("' cannot be used for an ADMX file: it holds ") + ShownCharacter(character) +
           QStringLiteral(", which a file name cannot hold.");
}

QString NewADMXPrefix(const QString& name) {
    QString prefix;
    for (const QChar c : name)
        if (c.isLetter() || c.isDigit() || c == QLatin1Char('_') || c == QLatin1Char('-')) prefix += c;
    // A prefix must start with a letter or underscore: "2nd set" gives "_2ndset", and a name with
    // no usable character gives "_".
    if (prefix.isEmpty() || !(prefix[0].isLetter() || prefix[0] == QLatin1Char('_'))) prefix.prepend(QLatin1Char('_'));
    return prefix;
}

void NewADMXFile(const QString& proposedName, TemplateTreeHost& window) {
    // The catalogue comes first because the name and namespace checks search TemplateFiles.
    LoadADMXCatalogue(&window, 2);
    QString name = proposedName.isEmpty() ? QString() : CheckedProposal(proposedName);
    if (name.isEmpty()) name = AskedName();
    if (name.isEmpty()) return;

    // Cleared before the properties window opens; a value left from an earlier cancel would drop
    // the new record.
    CancelFlag = VbFalse;
    // The size before the append is the index of the new record.
    const qint32 n = qint32(TemplateFiles.size());
    TemplateFiles.emplace_back();
    TemplateFiles.back().ExplicitMark = 2;
    TemplateFiles.back().Source = 2;
    const NamespaceRef target = UniqueTarget(name, n);
    FillNewRecord(TemplateFiles[size_t(n)], name, proposedName, target);

    if (WizardActive) {
        CurrentFileName = name + QStringLiteral(".admx");
        WizardFileIndex = n;
    } else {
        NewADMXFileCalls.ShowADMXProperties(window, n);
        if (CancelFlag) {
            Drop(TemplateFiles[size_t(n)]);
            return;
        }
    }

    {
        // The record is fetched again by index, since a reference held across the window call
        // could dangle if the list had grown.
        TemplateFileEntry& f = TemplateFiles[size_t(n)];
        const QString culture = f.FallbackCulture.trimmed();
        f.CultureFolder = culture.isEmpty() ? DefaultLanguage : culture;
        f.LoadMark = 2;
    }
    CurrentFileIndex = n;
    AddNodes(window);

    // FillNewRecord leaves only entry 0, so this finds work only when references were added since.
    // Files already marked keep their mark, and an index below 1 or past the end is skipped.
    for (size_t u = 1; u < TemplateFiles[size_t(n)].Using.size(); ++u) {
        const qint32 used = TemplateFiles[size_t(n)].Using[u].FileIndex;
        if (used >= 1 && size_t(used) < TemplateFiles.size() && TemplateFiles[size_t(used)].LoadMark == 0)
            TemplateFiles[size_t(used)].LoadMark = 1;
    }
    // Comes last, as it works from the marks set above.
    LoadMarkedADMXFiles(window, QString(), false);
}
