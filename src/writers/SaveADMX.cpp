// The entry of the ADMX/ADML writer: the checks that refuse a save before
// anything is opened, the headers, the four walks of the template tree and
// the commit that replaces both files or neither.
#include "writers/SaveADMX.h"

#include "acquisition/GpoModel.h"
#include "admx/ADMLLanguages.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"
#include "writers/ADMXWriterState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {
const bool kRegistered = KeepStartValues(SaveFileIndex, TattooFlag, SaveADMXFaults);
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
void Report(const QString& message) { MsgBox(message, vbOKOnly); }

namespace {

// Bytes collect in the outputs' buffers and go to the temporary file in
// blocks of this size.
constexpr qsizetype kDrainAt = 1 << 20;

// One output file: written whole to a temporary in the target's folder,
// then renamed over the target by the commit.
class PendingFile {
public:
    PendingFile(QString shown, QString target, qint64 failAt)
        : shown_(std::move(shown)), target_(std::move(target)), failAt_(failAt) {}
    ~PendingFile() {
        if (temp_) temp_->remove();
        if (!backup_.isEmpty()) QFile::remove(backup_);
    }

    bool Open(QString& message) {
        const QFileInfo info(target_);
        const QString folder = info.absolutePath();
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            message =
                OpenError(QStringLiteral("The folder ") + ShownPath(folder) + QStringLiteral(" cannot be created."));
            return false;
        }
        if (info.isDir()) {
            message = OpenError(QStringLiteral("A folder has that name."));
            return false;
        }
        temp_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.") + info.fileName() +
                                                 QStringLiteral(".XXXXXX"));
        if (!temp_->open()) {
            message = OpenError(temp_->errorString());
            temp_.reset();
            return false;
        }
        return true;
    }

    // Drains the buffer; after a failure only remembers the first error.
    void Write(QByteArray& buffer) {
        if (!error_.isEmpty() || buffer.isEmpty()) {
            buffer.clear();
            return;
        }
        qint64 wanted = buffer.size();
        bool injected = false;
        if (failAt_ >= 0 && written_ + wanted > failAt_) {
            wanted = std::max<qint64>(0, failAt_ - written_);
            injected = true;
        }
        if (temp_->write(buffer.constData(), wanted) != wanted)
            error_ = temp_->errorString();
        else if (injected)
            error_ = QString::fromLocal8Bit(std::strerror(ENOSPC));
        written_ += wanted;
        buffer.clear();
    }

    bool Finish() {
        if (error_.isEmpty() && !temp_->flush()) error_ = temp_->errorString();
        if (error_.isEmpty() && ::fsync(temp_->handle()) != 0) error_ = QString::fromLocal8Bit(std::strerror(errno));
        if (error_.isEmpty()) {
            // The replacement keeps the permissions the file had.
            const QFileInfo old(target_);
            temp_->setPermissions(old.exists() ? old.permissions()
                                               : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        temp_->close();
        return error_.isEmpty();
    }

    // Puts the new file in place, keeping the old one under a second name
    // until the save is complete, so that it can come back.
    bool Replace(bool injectFailure, QString& message) {
        hadOriginal_ = QFileInfo::exists(target_);
        if (hadOriginal_) {
            backup_ = temp_->fileName() + QStringLiteral(".old");
            QFile::remove(backup_);
            const QByteArray from = QFile::encodeName(target_), to = QFile::encodeName(backup_);
            if (::link(from.constData(), to.constData()) != 0 && !QFile::copy(target_, backup_)) {
                message = ReplaceError(QString::fromLocal8Bit(std::strerror(errno)));
                backup_.clear();
                return false;
            }
        }
        const QByteArray from = QFile::encodeName(temp_->fileName()), to = QFile::encodeName(target_);
        if (injectFailure || ::rename(from.constData(), to.constData()) != 0) {
            message = ReplaceError(QString::fromLocal8Bit(std::strerror(injectFailure ? EIO : errno)));
            return false;
        }
        temp_->setAutoRemove(false);
        temp_.reset();
        replaced_ = true;
        PathEntryAdded(target_);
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

    QString WriteMessage() const {
        return QStringLiteral("Error printing:") + Cr + error_ + Cr + Cr + QStringLiteral("'") + shown_ +
               QStringLiteral("' could not be written; no file was changed.");
    }

private:
    QString OpenError(const QString& reason) const {
        return QStringLiteral("Error Opening File '") + shown_ + QStringLiteral("'") + Cr + reason;
    }
    QString ReplaceError(const QString& reason) const {
        return QStringLiteral("Error replacing File '") + shown_ + QStringLiteral("'") + Cr + reason + Cr + Cr +
               QStringLiteral("No file was changed.");
    }

    QString shown_, target_;
    qint64 failAt_ = -1;
    qint64 written_ = 0;
    std::unique_ptr<QTemporaryFile> temp_;
    QString error_;
    QString backup_;
    bool hadOriginal_ = false;
    bool replaced_ = false;
};

TemplateFileEntry& File() { return TemplateFiles[size_t(SaveFileIndex)]; }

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

// Every policy of the file that a category chain holds.
std::vector<bool> ChainedPolicies() {
    std::vector<bool> chained(PolicyArray.size(), false);
    for (size_t c = 1; c < Categories.size(); ++c)
        for (int side = 0; side < 2; ++side)
            for (qint32 p = Categories[c].FirstPolicy[size_t(side)], steps = 0;
                 p > 0 && size_t(p) < PolicyArray.size() && !chained[size_t(p)] && steps <= PolicyCount;
                 p = PolicyArray[size_t(p)].NextPolicy, ++steps)
                chained[size_t(p)] = true;
    return chained;
}

// The parent references of the file that did not resolve at its load: such
// items would be written at the top level or not at all.
QStringList UnresolvedReferences() {
    QStringList refs;
    for (size_t c = 1; c < Categories.size(); ++c) {
        const CategoryEntry& cat = Categories[c];
        if (cat.OwnerFile == SaveFileIndex && !cat.ParentRef.isEmpty() && cat.Parent == 0)
            refs.append(QStringLiteral("category ") + cat.Name + QStringLiteral(": parent ") + cat.ParentRef);
    }
    const std::vector<bool> chained = ChainedPolicies();
    for (qint32 p = 1; p <= PolicyCount && size_t(p) < PolicyArray.size(); ++p) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        if (policy.OwnerFile != SaveFileIndex || policy.IsSplitCopy || chained[size_t(p)]) continue;
        const QString parent = PolicyParentRefs.value(p);
        refs.append(QStringLiteral("policy ") + policy.Name + QStringLiteral(": parent ") +
                    (parent.isEmpty() ? QStringLiteral("(none)") : parent));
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

// The files whose items the written file refers to.
std::vector<qint32> ReferencedFiles() {
    std::vector<bool> seen(TemplateFiles.size(), false);
    std::vector<qint32> files;
    auto note = [&](qint32 owner) {
        if (owner < 1 || owner == SaveFileIndex || size_t(owner) >= TemplateFiles.size() || seen[size_t(owner)]) return;
        seen[size_t(owner)] = true;
        files.push_back(owner);
    };
    for (size_t c = 1; c < Categories.size(); ++c) {
        const CategoryEntry& cat = Categories[c];
        if (cat.OwnerFile == SaveFileIndex && cat.Parent > 0 && size_t(cat.Parent) < Categories.size())
            note(Categories[size_t(cat.Parent)].OwnerFile);
        if (cat.OwnerFile == SaveFileIndex) continue;
        for (int side = 0; side < 2; ++side)
            for (qint32 p = cat.FirstPolicy[size_t(side)], steps = 0;
                 p > 0 && size_t(p) < PolicyArray.size() && steps <= PolicyCount;
                 p = PolicyArray[size_t(p)].NextPolicy, ++steps)
                if (PolicyArray[size_t(p)].OwnerFile == SaveFileIndex) {
                    note(cat.OwnerFile);
                    break;
                }
    }
    for (qint32 p = 1; p <= PolicyCount && size_t(p) < PolicyArray.size(); ++p) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        const qint32 d = policy.SupportedOn.SupportedOnIndex;
        if (policy.OwnerFile == SaveFileIndex && policy.SupportedOn.Kind == 1 && d > 0 &&
            size_t(d) < SupportedArray.size())
            note(SupportedArray[size_t(d)].OwnerFile);
    }
    return files;
}

// A using entry for each referenced file the written file does not name,
// under the referenced file's own prefix made unique; one box tells them.
void AddMissingUsingEntries() {
    TemplateFileEntry& f = File();
    QStringList added;
    for (const qint32 o : ReferencedFiles()) {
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

void WriteADMXHeader() {
    TemplateFileEntry& f = File();
    TemplateXmlOutput& out = ADMXOut();
    Declaration(out);
    out.Reset();
    out.AddElement(QString(), QStringLiteral("policyDefinitions"));
    out.AddAttribute(QStringLiteral("xmlns:xsd"), f.AdmxXmlnsXsd);
    out.AddAttribute(QStringLiteral("xmlns:xsi"), f.AdmxXmlnsXsi);
    out.AddAttribute(QStringLiteral("revision"), f.AdmxRevision);
    out.AddAttribute(QStringLiteral("xsi:schemaLocation"), f.AdmxSchemaLocation);
    out.AddAttribute(QStringLiteral("schemaVersion"), f.AdmxSchemaVersion);
    out.AddAttribute(QStringLiteral("xmlns"), f.AdmxXmlns);
    HeaderComments(out);
    out.AddElement(QStringLiteral("policyDefinitions"), QStringLiteral("policyNamespaces"));
    out.AddElement(QStringLiteral("policyNamespaces"), QStringLiteral("target"));
    out.AddAttribute(QStringLiteral("prefix"), f.Target.Prefix);
    out.AddAttribute(QStringLiteral("namespace"), f.Target.Namespace);
    for (size_t u = 1; u < f.Using.size(); ++u) {
        out.AddElement(QStringLiteral("policyNamespaces"), QStringLiteral("using"));
        out.AddAttribute(QStringLiteral("prefix"), f.Using[u].Prefix);
        out.AddAttribute(QStringLiteral("namespace"), f.Using[u].Namespace);
    }
    if (!f.SupersededAdm.isEmpty()) {
        out.AddElement(QStringLiteral("policyDefinitions"), QStringLiteral("supersededAdm"));
        out.AddAttribute(QStringLiteral("fileName"), f.SupersededAdm);
    }
    out.AddElement(QStringLiteral("policyDefinitions"), QStringLiteral("resources"));
    out.AddAttribute(QStringLiteral("minRequiredRevision"), f.MinRequiredRevision);
    out.AddAttribute(QStringLiteral("fallbackCulture"), f.FallbackCulture);
}

void WriteADMLHeader() {
    TemplateFileEntry& f = File();
    TemplateXmlOutput& out = ADMLOut();
    Declaration(out);
    out.Reset();
    out.AddElement(QString(), QStringLiteral("policyDefinitionResources"));
    out.AddAttribute(QStringLiteral("xmlns:xsd"), f.AdmlXmlnsXsd);
    out.AddAttribute(QStringLiteral("xmlns:xsi"), f.AdmlXmlnsXsi);
    out.AddAttribute(QStringLiteral("revision"), f.AdmlRevision);
    out.AddAttribute(QStringLiteral("schemaVersion"), f.AdmlSchemaVersion);
    out.AddAttribute(QStringLiteral("xsi:schemaLocation"), f.AdmlSchemaLocation);
    out.AddAttribute(QStringLiteral("xmlns"), f.AdmlXmlns);
    HeaderComments(out);
    // The placeholders only for a file made here; a file read with an empty
    // text keeps it.
    out.AddElement(QStringLiteral("policyDefinitionResources"), QStringLiteral("displayName"));
    out.AddText(f.AdmlDisplayName.isEmpty() && f.NewFile ? QStringLiteral("Enter Display Name here")
                                                         : f.AdmlDisplayName);
    out.AddElement(QStringLiteral("policyDefinitionResources"), QStringLiteral("description"));
    out.AddText(f.AdmlDescription.isEmpty() && f.NewFile ? QStringLiteral("Enter Description here")
                                                         : f.AdmlDescription);
}

// One node of the walk: the policies of its category for the pass, and in
// pass 2 the category chain.
void SaveADMXBranch(const TemplateTreeHost& window, TreeNodeId node) {
    WriterState& w = State();
    const qint32 c = GetNodeCategoryIndex(window.NodeKey(node));
    w.CategoryIndex = c;
    if (c < 1 || size_t(c) >= Categories.size()) return;
    const CategoryEntry& cat = Categories[size_t(c)];
    for (qint32 p = cat.FirstPolicy[size_t(w.Class)], steps = 0;
         p > 0 && size_t(p) < PolicyArray.size() && steps <= PolicyCount;
         p = PolicyArray[size_t(p)].NextPolicy, ++steps) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        if (policy.IsSplitCopy) continue;
        if (w.Pass == 1) {
            SaveADMXPolicy(p);
        } else if (w.Pass == 2) {
            if (w.ReferencingFileWalk) {
                SaveCategoryChain(c);
                break;
            }
            if (policy.OwnerFile == SaveFileIndex) {
                SaveCategoryChain(c);
                break;
            }
        } else if (policy.OwnerFile == SaveFileIndex) {
            SaveADMXPolicy(p);
        }
    }
    if (w.Pass == 2 && !cat.Written && cat.OwnerFile == SaveFileIndex) SaveCategoryChain(c);
}

// Pre-order over the children of a file node, without recursion.
void WalkBranch(const TemplateTreeHost& window, TreeNodeId root) {
    TreeNodeId node = window.FirstChild(root);
    while (node != 0 && IsNodeValid(window, node)) {
        SaveADMXBranch(window, node);
        if (const TreeNodeId child = window.FirstChild(node)) {
            node = child;
            continue;
        }
        while (node != root && window.NextSibling(node) == 0) node = window.Parent(node);
        if (node == root || node == 0) break;
        node = window.NextSibling(node);
    }
}

// What the tree does not show still belongs to the file: its other
// definitions and categories, and policies the tree holds nowhere, in index
// order after the walk.
void SaveTheRest() {
    WriterState& w = State();
    w.ReferencingFileWalk = false;
    if (w.Pass == 1) {
        for (size_t d = 1; d < SupportedArray.size(); ++d)
            if (SupportedArray[d].OwnerFile == SaveFileIndex) SaveSupportedOnDefinition(qint32(d));
    } else if (w.Pass == 2) {
        for (size_t c = 1; c < Categories.size(); ++c)
            if (Categories[c].OwnerFile == SaveFileIndex && !Categories[c].Written) SaveCategoryChain(qint32(c));
    } else {
        for (size_t c = 1; c < Categories.size(); ++c)
            for (short side = 0; side < 2; ++side) {
                w.Class = side;
                w.CategoryIndex = qint32(c);
                for (qint32 p = Categories[c].FirstPolicy[size_t(side)], steps = 0;
                     p > 0 && size_t(p) < PolicyArray.size() && steps <= PolicyCount;
                     p = PolicyArray[size_t(p)].NextPolicy, ++steps) {
                    const PolicyEntry& policy = PolicyArray[size_t(p)];
                    if (policy.IsSplitCopy || policy.OwnerFile != SaveFileIndex) continue;
                    if (w.Pass == 3 ? policy.AdmxWritten : policy.AdmlWritten) continue;
                    SaveADMXPolicy(p);
                }
            }
    }
}

void DrainOutputs(PendingFile* admx, PendingFile* adml) {
    if (admx && ADMXOut().Buffer().size() >= kDrainAt) admx->Write(ADMXOut().Buffer());
    if (adml && ADMLOut().Buffer().size() >= kDrainAt) adml->Write(ADMLOut().Buffer());
}

}  // namespace
}  // namespace admxwriter

using namespace admxwriter;

void ResetWrittenFlags() {
    for (CategoryEntry& c : Categories) c.Written = false;
    for (PolicyEntry& p : PolicyArray) p.AdmxWritten = p.AdmlWritten = false;
    for (StringEntry& s : StringTable) s.Written = false;
    for (SupportedOnDefinition& d : SupportedArray) d.Written = false;
}

bool SaveADMX(TemplateTreeHost& window) {
    (void)kRegistered;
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
    if (writes && f.ReadFailed) {
        MsgBox(Refused(QStringLiteral("It could not be read when it was loaded, so what the program holds of it is "
                                      "not the file; saving would replace the file with it.")),
               vbOKOnly);
        return false;
    }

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
    if (writes) {
        const QStringList unresolved = UnresolvedReferences();
        if (!unresolved.isEmpty()) {
            MsgBox(Refused(QStringLiteral("These references of the file did not resolve when it was loaded:") +
                           ListedShort(unresolved) + Cr + Cr +
                           QStringLiteral("Saving would write such items at the top level or leave them out. Load the "
                                          "files they refer to and retry the save.")),
                   vbOKOnly);
            return false;
        }
    }
    if (ADMLMode == 1) AddMissingUsingEntries();

    // The ADML file goes where it was read from: the file's culture folder.
    QString culture;
    if (ADMLMode == 4)
        culture = SaveLanguageIndex >= 0 && SaveLanguageIndex < LanguageList.size() ? LanguageList[SaveLanguageIndex]
                                                                                    : QString();
    else
        culture = !f.CultureFolder.isEmpty()     ? f.CultureFolder
                  : !f.FallbackCulture.isEmpty() ? f.FallbackCulture
                                                 : QStringLiteral("en-US");
    if (ADMLMode == 4 && culture.isEmpty()) {
        MsgBox(Refused(QStringLiteral("No language was chosen for its ADML file.")), vbOKOnly);
        return false;
    }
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
    w = WriterState{};
    TemplateXmlOutput& admx = ADMXOut();
    TemplateXmlOutput& adml = ADMLOut();
    admx.SetMode(writes, ADMLMode == 1);
    adml.SetMode(writes, true);
    admx.Buffer().clear();
    adml.Buffer().clear();
    admx.OnMissingParent(Report);
    adml.OnMissingParent(Report);
    WriteADMXHeader();
    WriteADMLHeader();

    for (short pass = 1; pass <= 4; ++pass) {
        w.Pass = pass;
        if (pass == 1) SaveProducts();
        for (size_t k = 0; k < saveFiles.size(); ++k) {
            if (k > 0 && pass >= 3) break;
            w.ReferencingFileWalk = k > 0;
            if (k > 0)
                for (CategoryEntry& c : Categories)
                    if (c.OwnerFile != SaveFileIndex) c.Written = false;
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

    if (admxFile) admxFile->Write(admx.Buffer());
    admlFile->Write(adml.Buffer());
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
        if (order[i]->Replace(SaveADMXFaults.FailReplace == int(i) + 1, message)) continue;
        for (size_t j = 0; j < i; ++j) order[j]->Restore();
        MsgBox(message, vbOKOnly);
        return false;
    }
    return true;
}
