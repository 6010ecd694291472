#include "admleditor/ZADMLAddFile.h"

#include "admleditor/ADMLEditorModel.h"
#include "admleditor/ZADMLScreen.h"
#include "admx/ADMLLanguages.h"
#include "foundation/MyFileHandlerOK.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"

#include <QFileInfo>
#include <QTreeWidget>

namespace {
constexpr int TagRole = Qt::UserRole;

bool IsFile(const QString& path) { return QFileInfo(ToLinuxPath(path)).isFile(); }

QString AdmlPath(const QString& culture, const QString& name) {
    return ADMXDirectory + QLatin1Char('\\') + culture + QLatin1Char('\\') + name + QStringLiteral(".adml");
}

// The upper-cased names of the ADML files in a language folder, read once.
QSet<QString> AdmlFilesIn(const QString& culture) {
    QSet<QString> names;
    const QString folder = ToLinuxPath(ADMXDirectory + QLatin1Char('\\') + culture);
    for (const FolderEntry& e : ListFolder(folder, QStringLiteral("*.adml")))
        if (!e.isDir) names.insert(UpperText(e.name));
    return names;
}
}  // namespace

ZADMLAddFile::ZADMLAddFile(bool& madeChanges, QWidget* parent)
    : ADMLFolderDialog({"ZADMLAddFile",
                        QStringLiteral("Add Additional ADML Files"),
                        {QStringLiteral("Langauge"), QStringLiteral("ADMX File"), QStringLiteral("Status")},
                        QStringLiteral("Copy from Default Language"),
                        2880,
                        600,
                        5295,
                        HelpContext},
                       madeChanges, parent) {
    Form_Load();
}

void ZADMLAddFile::Form_Load() {
    PrepareForm();
    for (size_t l = 1; l < ADMLChanged.size() && qsizetype(l) < LanguageList.size(); ++l) {
        // A file the load could not read is there all the same: the folder
        // says what exists, so no copy replaces it.
        const QSet<QString> onDisk = AdmlFilesIn(LanguageList[qsizetype(l)]);
        for (size_t f = 1; f < ADMLChanged[l].size() && f < TemplateFiles.size(); ++f) {
            const TemplateFileEntry& file = TemplateFiles[f];
            // Only the files the editor shows: chosen, loaded and read whole.
            if (file.ExplicitMark != 2 || !ADMLEditorFileTakesPart(qint32(f))) continue;
            auto* row = new QTreeWidgetItem(ListView1, {LanguageList[qsizetype(l)], file.Name, QString()});
            row->setData(0, TagRole, qint32(f));
            if (ADMLChanged[l][f].Present || onDisk.contains(UpperText(file.Name + QStringLiteral(".adml"))))
                row->setText(2, ExistsText);
        }
    }
}

void ZADMLAddFile::Command1_Click() {
    // One command tries each row once and reports what failed in one box.
    ++depth_;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (row->isSelected()) CopyOneADMLFile(row);
    }
    if (--depth_ == 0) EndCommand();
}

void ZADMLAddFile::CopyOneADMLFile(QTreeWidgetItem* row) {
    if (!row || row->text(2) == ExistsText || tried_.contains(row)) return;
    const qint32 f = row->data(0, TagRole).toInt();
    if (f < 1 || size_t(f) >= TemplateFiles.size()) return;
    tried_.insert(row);
    ++depth_;
    const TemplateFileEntry& file = TemplateFiles[size_t(f)];
    // The culture the file was read in: the load reads the same folder as
    // the file's own language.
    const QString culture = OwnCultureOf(f);
    const QString source = AdmlPath(culture, file.Name);
    const QString target = AdmlPath(row->text(0), file.Name);
    // A file that is there already, read or not, is never replaced.
    if (IsFile(target)) {
        row->setText(2, ExistsText);
    } else {
        if (!IsCultureName(culture))
            failures_.append(file.Name + QStringLiteral(": its culture '") + culture +
                             QStringLiteral("' is not a folder name"));
        else if (!IsFile(source))
            failures_.append(source + QStringLiteral(" does not exist"));
        else
            CopyFileLogged(source, target);
        if (IsFile(target)) {
            row->setText(2, ExistsText);
            MadeChanges = true;
        }
    }

    const QString language = row->text(0);
    for (size_t u = 1; u < file.Using.size(); ++u) {
        const qint32 g = file.Using[u].FileIndex;
        if (g < 1) continue;
        for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
            QTreeWidgetItem* other = ListView1->topLevelItem(r);
            if (other->data(0, TagRole).toInt() == g && other->text(0) == language && other->text(2) != ExistsText)
                CopyOneADMLFile(other);
        }
    }
    if (--depth_ == 0) EndCommand();
}

void ZADMLAddFile::EndCommand() {
    tried_.clear();
    if (failures_.isEmpty()) return;
    MsgBox(QStringLiteral("Could not copy these ADML files:") + Cr + failures_.join(Cr), vbOKOnly + vbExclamation);
    failures_.clear();
}

void ShowADMLAddFile(ZADMLScreen& screen) {
    ZADMLAddFile dialog(screen.MadeChanges, &screen);
    ShowModal(&dialog);
}
