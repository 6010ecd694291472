// The entry of the ADMX/ADML writer: the checks that refuse a save before
// anything is opened, the headers, the four walks of the template tree and
// the commit that replaces both files or neither.
#include "writers/SaveADMX.h"

#include "acquisition/GpoModel.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXErrors.h"
#include "foundation/OKMsgfile.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateKept.h"
#include "templatemodel/TemplateModel.h"
#include "writers/ADMXWriterState.h"
#include "writers/PolicyChainIndex.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>

namespace {
const bool kRegisteredSaveADMX = KeepStartValues(SaveFileIndex, TattooFlag, SaveADMXFaults);
}  // namespace

namespace admxwriter {

WriterState& State() {
    static WriterState state;
    return state;
}
TemplateXmlOutput& ADMXOut() {
    static TemplateXmlOutput out;
    return out;
}
TemplateXmlOutput& ADMLOut() {
    static TemplateXmlOutput out;
    return out;
}
void Report(const QString& message) {
    // One box a save: a template with a thousand such items asks once, and
    // the others go to the trace.
    static quint64 shownInSave = 0;
    if (shownInSave == State().SaveSerial) {
        DebugLog(message);
        return;
    }
    shownInSave = State().SaveSerial;
    MsgBox(message, vbOKOnly);
}

namespace {

// Bytes collect in the outputs' buffers and go to the temporary file in
// blocks of this size.
constexpr qsizetype kDrainAt = 1 << 20;

// One output file of a save: written whole beside the target through the
// platform's atomic file, renamed over the target only once every file of
// the save is complete.
class PendingFile {
public:
    PendingFile(QString shown, QString target, qint64 failAt)
        : shown_(std::move(shown)), target_(std::move(target)), failAt_(failAt), file_(target_) {}
    ~PendingFile() {
        if (!backup_.isEmpty()) QFile::remove(backup_);
    }

    bool Open(QString& message) {
        const QFileInfo info(target_);
        const QString folder = info.absolutePath();
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            // Named as the program names it (inside the world, C:\...).
            message = OpenError(QStringLiteral("The folder ") + ShownPath(shown_.left(shown_.lastIndexOf(u'\\'))) +
                                QStringLiteral(" cannot be created."));
            return false;
        }
        if (info.isDir()) {
            message = OpenError(QStringLiteral("A folder has that name."));
            return false;
        }
        if (file_.Open()) return true;
        message = OpenError(file_.Error());
        return false;
    }

    // Drains the buffer; after a failure only the first error counts.
    void Write(QByteArray& buffer) {
        if (!injected_.isEmpty() || buffer.isEmpty()) {
            buffer.clear();
            return;
        }
        qint64 wanted = buffer.size();
        bool inject = false;
        if (failAt_ >= 0 && written_ + wanted > failAt_) {
            wanted = std::max<qint64>(0, failAt_ - written_);
            inject = true;
        }
        if (file_.Write(buffer.constData(), qsizetype(wanted)) && inject) injected_ = SystemErrorText(ENOSPC);
        written_ += wanted;
        buffer.clear();
    }

    void StartFlush() { file_.StartWriteBack(); }

    // Waits until the bytes are on the disk; the file stays beside the target.
    bool Finish() {
        if (!injected_.isEmpty()) {
            file_.Cancel();
            return false;
        }
        return file_.Finish(DiskSync::Wait);
    }

    // Puts the new file in place, keeping the old one under a second name
    // until the save is complete, so that it can come back.
    // Only a file that may have to come back keeps its old form: a failed
    // rename leaves the target as it was.
    bool Replace(bool keepOld, bool injectFailure, QString& message) {
        const QByteArray target = QFile::encodeName(target_);
        // The entry itself: a link in the folder comes back as the link.
        struct stat st {};
        hadOriginal_ = ::lstat(target.constData(), &st) == 0;
        if (hadOriginal_ && keepOld) {
            static quint32 serial = 0;
            const QFileInfo info(target_);
            backup_ = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                      QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                      QString::number(++serial) + QStringLiteral(".old");
            QFile::remove(backup_);
            const QByteArray to = QFile::encodeName(backup_);
            if (::link(target.constData(), to.constData()) != 0 && !QFile::copy(target_, backup_)) {
                message = ReplaceError(SystemErrorText(errno));
                backup_.clear();
                return false;
            }
        }
        if (injectFailure) {
            file_.Cancel();
            message = ReplaceError(SystemErrorText(EIO));
            return false;
        }
        if (!file_.Commit(DiskSync::Wait)) {
            message = ReplaceError(file_.Error());
            return false;
        }
        replaced_ = true;
        ForgetLoadErrorsReportedOf(target_);
        return true;
    }

    // Undoes Replace: the old file back, or the new one gone.
    void Restore() {
        if (!replaced_) return;
        if (hadOriginal_) {
            const QByteArray from = QFile::encodeName(backup_), to = QFile::encodeName(target_);
            if (::rename(from.constData(), to.constData()) == 0) backup_.clear();
        } else {
            QFile::remove(target_);
            PathEntryRemoved(target_);
        }
        replaced_ = false;
    }

    QString WriteMessage() const { return ReplaceError(injected_.isEmpty() ? file_.Error() : injected_); }

private:
    QString OpenError(const QString& reason) const { return SaveFailureText(shown_, reason); }
    QString ReplaceError(const QString& reason) const {
        return SaveFailureText(shown_, reason) + Cr + Cr + QStringLiteral("No file was changed.");
    }

    QString shown_, target_;
    qint64 failAt_ = -1;
    qint64 written_ = 0;
    AtomicFile file_;
    QString injected_;  // the failure a test made happen
    QString backup_;
    bool hadOriginal_ = false;
    bool replaced_ = false;
};

TemplateFileEntry& File() { return TemplateFiles[size_t(SaveFileIndex)]; }

// The written file's share of each chain, from the index built at the
// start of the save (writers/PolicyChainIndex.h): a save of every file of a
// folder then costs each file its own share instead of a walk of every chain
// per file.
std::span<const FileChainEntry> Chain(qint32 c, short side) { return FileChain(c, side, SaveFileIndex); }
// A policy the written file still owns (an unload takes it away); a split
// half is written with its Machine half, as class Both.
bool Owned(const FileChainEntry& e) {
    return e.Own && !e.SplitCopy && PolicyArray[size_t(e.Policy)].OwnerFile == SaveFileIndex;
}

// The definitions of each file; the array grows during a save (a policy
// made here gets one), so it is looked at on each use.
const std::vector<qint32>& DefinitionsOf(qint32 file) {
    static ModelStamp stamp;
    static OwnerLists lists;
    if (!(stamp == StampOf(SupportedArray))) {
        ListByOwner(SupportedArray, lists);
        stamp = StampOf(SupportedArray);
    }
    return lists.Of(file);
}

QString Refused(const QString& reason) {
    return QStringLiteral("Cannot save '") + File().Name + QStringLiteral("'.") + Cr + reason;
}

// The key of the file's Machine node: its own, or the one under a policy set.
QString MachineNodeKey(const TemplateTreeHost& window, qint32 file) {
    const QString key = QStringLiteral("MF-A") + QString::number(file);
    if (window.FindNode(key) != 0) return key;
    for (size_t g = 1; g < GPOs.size(); ++g) {
        const QString withSet = key + QStringLiteral("-P") + QString::number(g);
        if (window.FindNode(withSet) != 0) return withSet;
    }
    return QString();
}

// Pre-order over the nodes below a file node, without recursion.
template <class Visit>
void ForEachBranchNode(const TemplateTreeHost& window, TreeNodeId root, Visit visit) {
    TreeNodeId node = window.FirstChild(root);
    while (node != 0 && IsNodeValid(window, node)) {
        visit(node);
        if (const TreeNodeId child = window.FirstChild(node)) {
            node = child;
            continue;
        }
        while (node != root && node != 0 && window.NextSibling(node) == 0) node = window.Parent(node);
        if (node == root || node == 0) break;
        node = window.NextSibling(node);
    }
}

// The parent references of the file that did not resolve at its load (the
// loader hangs a policy whose parent did not resolve under category 0):
// written back as read, and told.
QStringList UnresolvedReferences() {
    QStringList refs;
    for (const qint32 c : CategoriesOwnedBy(SaveFileIndex)) {
        const CategoryEntry& cat = Categories[size_t(c)];
        if (cat.OwnerFile == SaveFileIndex && !cat.ParentRef.isEmpty() && cat.Parent == 0)
            refs.append(QStringLiteral("category ") + cat.Name + QStringLiteral(": parent ") + cat.ParentRef);
    }
    for (short side = 0; side < 2; ++side)
        for (const FileChainEntry& e : Chain(0, side)) {
            if (!Owned(e)) continue;
            const PolicyEntry& policy = PolicyArray[size_t(e.Policy)];
            const QString parent = PolicyParentRefs.value(e.Policy);
            refs.append(QStringLiteral("policy ") + policy.Name +
                        (parent.isEmpty() ? QStringLiteral(": no parent category in the file")
                                          : QStringLiteral(": parent ") + parent));
        }
    return refs;
}

QString ListedShort(const QStringList& items) {
    constexpr qsizetype shown = 15;
    QString out;
    for (qsizetype i = 0; i < items.size() && i < shown; ++i) out += Cr + QStringLiteral("   ") + items[i];
    if (items.size() > shown)
        out += Cr + QStringLiteral("   and ") + QString::number(items.size() - shown) + QStringLiteral(" more");
    return out;
}

// The files whose items the written file refers to: the parents of its
// categories, and the categories and definitions its policies in the tree use.
std::vector<qint32> ReferencedFiles(const TemplateTreeHost& window, const QString& machineKey) {
    std::vector<bool> seen(TemplateFiles.size(), false);
    std::vector<qint32> files;
    auto note = [&](qint32 owner) {
        if (owner < 1 || owner == SaveFileIndex || size_t(owner) >= TemplateFiles.size() || seen[size_t(owner)]) return;
        seen[size_t(owner)] = true;
        files.push_back(owner);
    };
    for (const qint32 c : CategoriesOwnedBy(SaveFileIndex)) {
        const CategoryEntry& cat = Categories[size_t(c)];
        if (cat.OwnerFile == SaveFileIndex && cat.Parent > 0 && size_t(cat.Parent) < Categories.size())
            note(Categories[size_t(cat.Parent)].OwnerFile);
    }
    for (short side = 0; side < 2; ++side) {
        const QString key = side == 0 ? machineKey : QStringLiteral("U") + machineKey.mid(1);
        const TreeNodeId root = window.FindNode(key);
        if (root == 0) continue;
        ForEachBranchNode(window, root, [&](TreeNodeId node) {
            const qint32 c = GetNodeCategoryIndex(window.NodeKey(node));
            if (c < 1 || size_t(c) >= Categories.size()) return;
            const CategoryEntry& cat = Categories[size_t(c)];
            for (const FileChainEntry& e : Chain(c, side)) {
                if (!Owned(e)) continue;
                const PolicyEntry& policy = PolicyArray[size_t(e.Policy)];
                note(cat.OwnerFile);
                const qint32 d = policy.SupportedOn.SupportedOnIndex;
                if (policy.SupportedOn.Kind == 1 && d > 0 && size_t(d) < SupportedArray.size())
                    note(SupportedArray[size_t(d)].OwnerFile);
            }
        });
    }
    return files;
}

// A using entry for each referenced file the written file does not name,
// under the referenced file's own prefix made unique; one box tells them.
void AddMissingUsingEntries(const TemplateTreeHost& window, const QString& machineKey) {
    TemplateFileEntry& f = File();
    QStringList added;
    for (const qint32 o : ReferencedFiles(window, machineKey)) {
        if (!admxwriter::GetUsingPrefix(SaveFileIndex, o).isEmpty()) continue;
        const TemplateFileEntry& other = TemplateFiles[size_t(o)];
        const QString base = other.Target.Prefix.isEmpty() ? other.Name : other.Target.Prefix;
        auto taken = [&f](const QString& prefix) {
            if (f.Target.Prefix.compare(prefix, Qt::CaseInsensitive) == 0) return true;
            for (size_t u = 1; u < f.Using.size(); ++u)
                if (f.Using[u].Prefix.compare(prefix, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        QString prefix = base;
        for (int n = 2; taken(prefix); ++n) prefix = base + QString::number(n);
        if (f.Using.empty()) f.Using.resize(1);
        f.Using.push_back(NamespaceRef{o, prefix, other.Target.Namespace});
        added.append(prefix + QStringLiteral(" = ") + other.Target.Namespace + QStringLiteral(" (") + other.Name +
                     QStringLiteral(")"));
    }
    if (added.isEmpty()) return;
    f.Changed = true;
    MsgBox(QStringLiteral("'") + f.Name +
               QStringLiteral("' refers to items of files whose namespaces it did not list. These are added to it:") +
               ListedShort(added),
           vbOKOnly + vbInformation);
}

QString ProgramVersion() {
    return QString::number(OLTRANE_VERSION_MAJOR) + QLatin1Char('.') + QString::number(OLTRANE_VERSION_MINOR) +
           QLatin1Char('.') + QString::number(OLTRANE_VERSION_PATCH);
}

void HeaderComments(TemplateXmlOutput& out) {
    out.AddComment(QStringLiteral("Created using Quintal V") + ProgramVersion());
    out.AddComment(
        QStringLiteral("Created on ") +
        QLocale(QLocale::English).toString(QDateTime::currentDateTime(), QStringLiteral("dd MMM yyyy HH:mm:ss")));
    out.AddComment(QStringLiteral("Quintal, the administrative-template editor of Oltrane"));
}

void Declaration(TemplateXmlOutput& out) {
    if (!out.Emits()) return;
    out.Buffer().append("\xEF\xBB\xBF", 3);
    out.WriteRawLine(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
}

struct RootAttribute {
    const char* name;
    const QString& value;
};

// The declaration, the root element with its attributes in the order given,
// then the header comments.
void BeginDocument(TemplateXmlOutput& out, const QString& root, std::initializer_list<RootAttribute> attributes) {
    Declaration(out);
    out.Reset();
    out.AddElement(QString(), root);
    for (const RootAttribute& a : attributes) out.AddAttribute(QString::fromLatin1(a.name), a.value);
    HeaderComments(out);
}

void WriteADMXHeader() {
    TemplateFileEntry& f = File();
    TemplateXmlOutput& out = ADMXOut();
    BeginDocument(out, QStringLiteral("policyDefinitions"),
                  {{"xmlns:xsd", f.AdmxXmlnsXsd},
                   {"xmlns:xsi", f.AdmxXmlnsXsi},
                   {"revision", f.AdmxRevision},
                   {"xsi:schemaLocation", f.AdmxSchemaLocation},
                   {"schemaVersion", f.AdmxSchemaVersion},
                   {"xmlns", f.AdmxXmlns}});
    auto addNamespace = [&](const QString& element, const NamespaceRef& ns) {
        out.AddElement(QStringLiteral("policyNamespaces"), element);
        out.AddAttribute(QStringLiteral("prefix"), ns.Prefix);
        out.AddAttribute(QStringLiteral("namespace"), ns.Namespace);
    };
    out.AddElement(QStringLiteral("policyDefinitions"), QStringLiteral("policyNamespaces"));
    addNamespace(QStringLiteral("target"), f.Target);
    for (size_t u = 1; u < f.Using.size(); ++u) addNamespace(QStringLiteral("using"), f.Using[u]);
    if (!f.SupersededAdm.isEmpty()) {
        out.AddElement(QStringLiteral("policyDefinitions"), QStringLiteral("supersededAdm"));
        out.AddAttribute(QStringLiteral("fileName"), f.SupersededAdm);
    }
    if (const KeptFile* kept = FindKept(KeptFiles, SaveFileIndex)) {
        for (const QString& name : kept->FurtherSupersededAdm) {
            out.AddElement(QStringLiteral("policyDefinitions"), QStringLiteral("supersededAdm"));
            out.AddAttribute(QStringLiteral("fileName"), name, true);
        }
        WriteKeptAnnotations(out, QStringLiteral("policyDefinitions"), kept->AdmxAnnotations);
    }
    out.AddElement(QStringLiteral("policyDefinitions"), QStringLiteral("resources"));
    out.AddAttribute(QStringLiteral("minRequiredRevision"), f.MinRequiredRevision);
    out.AddAttribute(QStringLiteral("fallbackCulture"), f.FallbackCulture);
}

void WriteADMLHeader() {
    TemplateFileEntry& f = File();
    TemplateXmlOutput& out = ADMLOut();
    BeginDocument(out, QStringLiteral("policyDefinitionResources"),
                  {{"xmlns:xsd", f.AdmlXmlnsXsd},
                   {"xmlns:xsi", f.AdmlXmlnsXsi},
                   {"revision", f.AdmlRevision},
                   {"schemaVersion", f.AdmlSchemaVersion},
                   {"xsi:schemaLocation", f.AdmlSchemaLocation},
                   {"xmlns", f.AdmlXmlns}});
    // A further language keeps the header its own file had; the own culture
    // (and a language file without one) the template file's.
    const QString* displayName = &f.AdmlDisplayName;
    const QString* description = &f.AdmlDescription;
    if (ADMLMode == 4 && SaveLanguageIndex > 0 && size_t(SaveLanguageIndex) < ADMLChanged.size() &&
        size_t(SaveFileIndex) < ADMLChanged[size_t(SaveLanguageIndex)].size()) {
        const ADMLFileMark& own = ADMLChanged[size_t(SaveLanguageIndex)][size_t(SaveFileIndex)];
        if (own.HeaderRead) {
            displayName = &own.DisplayName;
            description = &own.Description;
        }
    }
    // The placeholders only for a file made here; a file read with an empty
    // text keeps it.
    out.AddElement(QStringLiteral("policyDefinitionResources"), QStringLiteral("displayName"));
    out.AddText(displayName->isEmpty() && f.NewFile ? QStringLiteral("Enter Display Name here") : *displayName);
    out.AddElement(QStringLiteral("policyDefinitionResources"), QStringLiteral("description"));
    out.AddText(description->isEmpty() && f.NewFile ? QStringLiteral("Enter Description here") : *description);
    // Annotations likewise: a further language's from its own file, the own
    // culture's from the file read with the template.
    const KeptFile* kept = FindKept(KeptFiles, SaveFileIndex);
    const std::vector<KeptAnnotation>* annotations = kept ? &kept->AdmlAnnotations : nullptr;
    if (ADMLMode == 4 && SaveLanguageIndex != f.Language) {
        annotations = nullptr;
        if (SaveLanguageIndex > 0 && size_t(SaveLanguageIndex) < ADMLChanged.size() &&
            size_t(SaveFileIndex) < ADMLChanged[size_t(SaveLanguageIndex)].size())
            annotations = &ADMLChanged[size_t(SaveLanguageIndex)][size_t(SaveFileIndex)].Annotations;
    }
    if (annotations) WriteKeptAnnotations(out, QStringLiteral("policyDefinitionResources"), *annotations);
}

// One node of the walk: the policies of its category for the pass, and in
// pass 2 the category chain.
void SaveADMXBranch(const TemplateTreeHost& window, TreeNodeId node) {
    WriterState& w = State();
    const qint32 c = GetNodeCategoryIndex(window.NodeKey(node));
    w.CategoryIndex = c;
    if (c < 1 || size_t(c) >= Categories.size()) return;
    const CategoryEntry& cat = Categories[size_t(c)];
    const std::span<const FileChainEntry> chain = Chain(c, w.Class);
    if (w.Pass == 1) {
        // Only the written file's definitions are written: the policies of
        // the chain that use none of them have nothing to add.
        for (const FileChainEntry& e : chain)
            if (!e.SplitCopy) SaveADMXPolicy(e.Policy);
    } else if (w.Pass == 2) {
        // A referring file's walk writes the chain of every category that
        // holds a policy; the file's own walk of those that hold one of its own.
        if (w.ReferencingFileWalk ? ChainHoldsPolicy(c, w.Class) : std::any_of(chain.begin(), chain.end(), Owned))
            SaveCategoryChain(c);
    } else {
        for (const FileChainEntry& e : chain)
            if (Owned(e)) {
                w.CategoryIndex = c;
                SaveADMXPolicy(e.Policy);
            }
    }
    if (w.Pass == 2 && !cat.Written && cat.OwnerFile == SaveFileIndex) SaveCategoryChain(c);
}

void WalkBranch(const TemplateTreeHost& window, TreeNodeId root) {
    ForEachBranchNode(window, root, [&window](TreeNodeId node) { SaveADMXBranch(window, node); });
}

// The file's policies whose parent no loaded file defines (or that name
// none): in no category the tree shows, written with the parent as read.
void SaveUnparentedPolicies() {
    WriterState& w = State();
    for (short side = 0; side < 2; ++side) {
        w.Class = side;
        for (const FileChainEntry& e : Chain(0, side))
            if (Owned(e)) {
                w.CategoryIndex = 0;
                SaveADMXPolicy(e.Policy);
            }
    }
}

// What the tree does not show still belongs to the file: its definitions
// and categories that no shown policy uses, in index order after the walk.
void SaveTheRest() {
    WriterState& w = State();
    w.ReferencingFileWalk = false;
    if (w.Pass != 2) SaveUnparentedPolicies();
    if (w.Pass == 1) {
        for (const qint32 d : DefinitionsOf(SaveFileIndex))
            if (SupportedArray[size_t(d)].OwnerFile == SaveFileIndex) SaveSupportedOnDefinition(d);
    } else if (w.Pass == 2) {
        // (A category of an .adm file is never one of the file's, whatever
        // owner a copy was left with.)
        for (const qint32 c : CategoriesOwnedBy(SaveFileIndex))
            if (Categories[size_t(c)].OwnerFile == SaveFileIndex && Categories[size_t(c)].IsADMX &&
                !Categories[size_t(c)].Written)
                SaveCategoryChain(c);
    } else if (w.Pass == 3) {
        WriteKeptADMLStrings();  // before the presentation table opens
    }
}

void DrainOutputs(PendingFile* admx, PendingFile* adml) {
    if (admx && ADMXOut().Buffer().size() >= kDrainAt) admx->Write(ADMXOut().Buffer());
    if (adml && ADMLOut().Buffer().size() >= kDrainAt) adml->Write(ADMLOut().Buffer());
}

}  // namespace
}  // namespace admxwriter

using namespace admxwriter;

namespace {
// Per array: where it was and how long at the last clear, and the records
// marked since. Only the writer sets the marks; an array that moved or
// changed its length since (records added, the model made anew) is cleared
// whole.
struct MarkLog {
    const void* data = nullptr;
    size_t size = 0;
    std::vector<qint32> marked;
};
std::array<MarkLog, 4> markLogs;

template <class Record, class Clear>
void ClearMarks(std::vector<Record>& records, MarkLog& log, Clear clear) {
    if (log.data == records.data() && log.size == records.size()) {
        for (const qint32 i : log.marked)
            if (i >= 0 && size_t(i) < records.size()) clear(records[size_t(i)]);
    } else {
        for (Record& r : records) clear(r);
    }
    log.data = records.data();
    log.size = records.size();
    log.marked.clear();
}
}  // namespace

void admxwriter::NoteMarked(MarkedArray array, qint32 index) { markLogs[size_t(array)].marked.push_back(index); }

void ResetWrittenFlags() {
    ClearMarks(Categories, markLogs[MarkedCategories], [](CategoryEntry& c) { c.Written = false; });
    ClearMarks(PolicyArray, markLogs[MarkedPolicies], [](PolicyEntry& p) { p.AdmxWritten = p.AdmlWritten = false; });
    ClearMarks(StringTable, markLogs[MarkedStrings], [](StringEntry& s) { s.Written = false; });
    ClearMarks(SupportedArray, markLogs[MarkedDefinitions], [](SupportedOnDefinition& d) { d.Written = false; });
}

bool TreeShowsFileBranch(const TemplateTreeHost& window, qint32 file) {
    return !MachineNodeKey(window, file).isEmpty();
}

bool SaveADMX(TemplateTreeHost& window) {
    (void)kRegisteredSaveADMX;
    if (SaveFileIndex < 1 || size_t(SaveFileIndex) >= TemplateFiles.size() || !File().IsADMX) {
        MsgBox(QStringLiteral("There is no ADMX file to save."), vbOKOnly);
        return false;
    }
    if (ADMLMode != 1 && ADMLMode != 2 && ADMLMode != 4) {
        MsgBox(ADMLMode == 3 ? QStringLiteral("error 1") : QStringLiteral("error 2"), vbOKOnly);
        return false;
    }
    TemplateFileEntry& f = File();
    const bool writes = ADMLMode != 2;
    // A catalogued file that is not loaded (or was unloaded) has no content
    // in the model: a save would empty it.
    if (f.LoadMark != 2 && !f.NewFile) {
        MsgBox(Refused(QStringLiteral("It is not loaded, so the program holds none of its content.")), vbOKOnly);
        return false;
    }
    if (writes && f.ReadFailed) {
        MsgBox(Refused(QStringLiteral("It could not be read when it was loaded, so what the program holds of it is "
                                      "not the file; saving would replace the file with it.")),
               vbOKOnly);
        return false;
    }

    KeepChainIndex();
    // The files that refer to this one: their policies may use its
    // categories and definitions.
    std::vector<qint32> saveFiles{SaveFileIndex};
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        const TemplateFileEntry& other = TemplateFiles[i];
        if (qint32(i) == SaveFileIndex || !other.IsADMX) continue;
        bool refers = false;
        for (size_t u = 1; u < other.Using.size() && !refers; ++u) refers = other.Using[u].FileIndex == SaveFileIndex;
        if (!refers) continue;
        if (other.LoadMark == 2) {
            saveFiles.push_back(qint32(i));
        } else if (writes) {
            MsgBox(QStringLiteral("Cannot save '") + f.Name + QStringLiteral("'.") + Cr +
                       QStringLiteral("It is referenced by '") + other.Name +
                       QStringLiteral("' which has not been loaded.") + Cr + Cr +
                       QStringLiteral(
                           "Please load any other ADMX files that reference this ADMX file and retry the save.") +
                       Cr + Cr + QStringLiteral("Note: It may also be referenced by others."),
                   vbOKOnly);
            return false;
        }
    }
    const QString machineKey = MachineNodeKey(window, SaveFileIndex);
    if (machineKey.isEmpty()) {
        MsgBox(QStringLiteral("Could not locate Branch to save"), vbOKOnly);
        return false;
    }
    // Told once the save can go ahead, so a refused save says only why.
    const QStringList unresolved = writes ? UnresolvedReferences() : QStringList();

    // The ADML file goes where it was read from: the file's culture folder.
    QString culture;
    if (ADMLMode == 4)
        culture = SaveLanguageIndex >= 0 && SaveLanguageIndex < LanguageList.size() ? LanguageList[SaveLanguageIndex]
                                                                                    : QString();
    else
        culture = !f.CultureFolder.isEmpty()     ? f.CultureFolder
                  : !f.FallbackCulture.isEmpty() ? f.FallbackCulture
                                                 : QStringLiteral("en-US");
    // A culture folder the target folder already holds is written into as
    // the disk spells it; a file made here (a conversion) names in its
    // fallbackCulture the folder its language file goes to.
    if (writes && IsCultureName(culture)) {
        const QFileInfo folder(ToLinuxPath(f.Folder + QStringLiteral("\\") + culture));
        if (folder.isDir() && folder.fileName().compare(culture, Qt::CaseInsensitive) == 0) culture = folder.fileName();
        if (ADMLMode == 1 && f.NewFile) {
            f.CultureFolder = culture;
            f.FallbackCulture = culture;
        }
    }
    if (ADMLMode == 4 && culture.isEmpty()) {
        MsgBox(Refused(QStringLiteral("No language was chosen for its ADML file.")), vbOKOnly);
        return false;
    }
    // The ADML file is written into a culture folder of the file's folder,
    // never along a path taken from a file.
    if (writes && !IsCultureName(culture)) {
        MsgBox(Refused(QStringLiteral("Its ADML culture folder '") + culture +
                       QStringLiteral("' is not a culture name, so no ADML file can be written for it.")),
               vbOKOnly);
        return false;
    }
    // What the file's ADML file did not hold (an older translation) is kept
    // and written back as read; the ADMX file is written only in mode 1.
    QString told;
    if (!unresolved.isEmpty())
        told = QStringLiteral("'") + f.Name +
               QStringLiteral(
                   "' is saved with these parent categories as they were read, as no loaded file "
                   "defines them:") +
               ListedShort(unresolved);
    if (ADMLMode == 1 && !f.UnheldReferences.isEmpty()) {
        if (!told.isEmpty()) told += Cr + Cr;
        told += QStringLiteral("'") + f.Name +
                QStringLiteral(
                    "' is saved with these references as they were read, as its ADML file does not "
                    "define them:") +
                ListedShort(f.UnheldReferences) + Cr + Cr +
                QStringLiteral("Its ADML file may be older than the ADMX file.");
    }
    if (!told.isEmpty()) MsgBox(told, vbOKOnly + vbInformation);
    if (ADMLMode == 1) AddMissingUsingEntries(window, machineKey);

    const QString admxPath = f.Folder + QStringLiteral("\\") + f.Name + QStringLiteral(".admx");
    const QString admlPath =
        f.Folder + QStringLiteral("\\") + culture + QStringLiteral("\\") + f.Name + QStringLiteral(".adml");
    std::unique_ptr<PendingFile> admxFile, admlFile;
    QString message;
    if (ADMLMode == 1) {
        admxFile = std::make_unique<PendingFile>(admxPath, ToLinuxPath(admxPath), SaveADMXFaults.FailAdmxWriteAt);
        if (!admxFile->Open(message)) {
            MsgBox(message, vbOKOnly);
            return false;
        }
    }
    if (writes) {
        admlFile = std::make_unique<PendingFile>(admlPath, ToLinuxPath(admlPath), SaveADMXFaults.FailAdmlWriteAt);
        if (!admlFile->Open(message)) {
            MsgBox(message, vbOKOnly);
            return false;
        }
    }

    WriterState& w = State();
    const quint64 serial = w.SaveSerial + 1;
    w = WriterState{};
    w.SaveSerial = serial;
    TemplateXmlOutput& admx = ADMXOut();
    TemplateXmlOutput& adml = ADMLOut();
    admx.SetMode(writes, ADMLMode == 1);
    adml.SetMode(writes, true);
    admx.Buffer().clear();
    adml.Buffer().clear();
    admx.OnMissingParent(Report);
    adml.OnMissingParent(Report);
    // A character XML cannot hold is neither dropped nor replaced: the first
    // one met refuses the save, naming what holds it.
    auto unholdable = [](const QString& element, const QString& attribute, const QString& text) {
        WriterState& state = State();
        if (!state.Unholdable.isEmpty()) return;
        const qsizetype at = XmlUnholdableAt(text);
        const QString where = attribute.isEmpty()
                                  ? QStringLiteral("the text of its ") + element + QStringLiteral(" element")
                                  : QStringLiteral("the ") + attribute + QStringLiteral(" attribute of its ") +
                                        element + QStringLiteral(" element");
        state.Unholdable = state.Item + QStringLiteral(" holds the character ") + UnholdableCode(text.at(at)) +
                           QStringLiteral(" in ") + where + QStringLiteral(": \"") + ShownWithCodes(text) +
                           QStringLiteral("\".") + Cr +
                           QStringLiteral(
                               "An XML file cannot hold that character, and leaving it out would "
                               "change the text. No file was changed.");
    };
    admx.OnUnholdable(unholdable);
    adml.OnUnholdable(unholdable);
    w.Item = QStringLiteral("The file's header");
    WriteADMXHeader();
    WriteADMLHeader();

    for (short pass = 1; pass <= 4; ++pass) {
        w.Pass = pass;
        if (pass == 1) SaveProducts();
        for (size_t k = 0; k < saveFiles.size(); ++k) {
            if (k > 0 && pass >= 3) break;
            // Categories of other files are never marked (only the written
            // file's are), so a referring file's walk starts with no stale mark.
            w.ReferencingFileWalk = k > 0;
            const QString key = k == 0 ? machineKey : MachineNodeKey(window, saveFiles[k]);
            // A referring file shown nowhere in the tree has no walk to add.
            if (key.isEmpty()) continue;
            for (short side = 0; side < 2; ++side) {
                w.Class = side;
                const QString sideKey = side == 0 ? key : QStringLiteral("U") + key.mid(1);
                const TreeNodeId root = window.FindNode(sideKey);
                if (root != 0) WalkBranch(window, root);
                DrainOutputs(admxFile.get(), admlFile.get());
            }
        }
        SaveTheRest();
        DrainOutputs(admxFile.get(), admlFile.get());
    }
    admx.Finish();
    adml.Finish();
    if (!writes) return true;
    if (!w.Unholdable.isEmpty()) {
        // The temporary files go with their records; the targets were never touched.
        MsgBox(Refused(w.Unholdable), vbOKOnly);
        return false;
    }

    if (admxFile) admxFile->Write(admx.Buffer());
    admlFile->Write(adml.Buffer());
    for (PendingFile* file : {admxFile.get(), admlFile.get()})
        if (file) file->StartFlush();
    for (PendingFile* file : {admxFile.get(), admlFile.get()}) {
        if (file && !file->Finish()) {
            MsgBox(file->WriteMessage(), vbOKOnly);
            return false;
        }
    }
    // Both complete: replace the originals, the second failing puts the
    // first back.
    std::vector<PendingFile*> order;
    if (admxFile) order.push_back(admxFile.get());
    order.push_back(admlFile.get());
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i]->Replace(i + 1 < order.size(), SaveADMXFaults.FailReplace == int(i) + 1, message)) continue;
        for (size_t j = 0; j < i; ++j) order[j]->Restore();
        MsgBox(message, vbOKOnly);
        return false;
    }
    // A new file is on disk now: a discard no longer takes its name back, and
    // its header holds the texts written for the empty ones.
    if (TemplateFileEntry& saved = File(); ADMLMode == 1 && saved.NewFile) {
        if (saved.AdmlDisplayName.isEmpty()) saved.AdmlDisplayName = QStringLiteral("Enter Display Name here");
        if (saved.AdmlDescription.isEmpty()) saved.AdmlDescription = QStringLiteral("Enter Description here");
        saved.NewFile = false;
    }
    return true;
}
