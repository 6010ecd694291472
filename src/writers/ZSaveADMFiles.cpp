/*
 * Shows the loaded template files as rows with tick boxes and writes the ticked ones, in list
 * order, until one fails. LoadListview puts each file's TemplateFiles index in its row and
 * OkCmd_Click reads it back. ChoosePath puts a new path into the model entry before the writer
 * runs, and a failed save puts the old one back. filling_ keeps changes made by the code from
 * being handled as the user's ticks. TattooFlag is cleared before the first file and read after
 * the last, so one warning serves the whole click.
 */
#include "writers/ZSaveADMFiles.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "admx/ADMLLanguages.h"
#include "admx/NewADMXFile.h"
#include "foundation/HelpTopics.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateModel.h"
#include "writers/AdmSaveCalls.h"
#include "writers/SaveADMFile.h"
#include "writers/SaveADMX.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int TagRole = Qt::UserRole;

// C:\a\b.adm gives C:\a; a path without a backslash gives an empty string, where
// AfterLastBackslash gives the whole text, since -1 + 1 starts at 0.
QString BeforeLastBackslash(const QString& path) {
    const qsizetype at = path.lastIndexOf(QLatin1Char('\\'));
    return at < 0 ? QString() : path.left(at);
}
QString AfterLastBackslash(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1); }

bool PathExists(const QString& path) { return QFileInfo::exists(ToLinuxPath(path)); }

// The path with the extension when its file part lacks it.
QString WithExtension(const QString& path, const QString& extension) {
    const QString part = UpperText(AfterLastBackslash(path).trimmed());
    // Case is ignored, and at least one character has to stand before the extension: x.ADM stays,
    // .adm alone becomes .adm.adm, and x.adm asked for .admx becomes x.adm.admx.
    if (part.size() < extension.size() + 1 || !part.endsWith(UpperText(extension))) return path + extension;
    return path;
}

void Bold(QTreeWidgetItem* item, bool bold) {
    for (int c = 0; c < item->columnCount(); ++c) {
        QFont f = item->font(c);
        f.setBold(bold);
        item->setFont(c, f);
    }
}
}  // namespace

namespace {
// Space ticks or unticks the current row, whichever of its cells is current
// (the list's own Space acts only on the ticked column).
class SpaceTicksRow : public QObject {
public:
    explicit SpaceTicksRow(QTreeWidget* list) : QObject(list), list_(list) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
        QTreeWidgetItem* row = list_->currentItem();
        if (!row || !(row->flags() & Qt::ItemIsUserCheckable)) return false;
        row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // Consumes the key, so that the list does not toggle the same tick back when the first
        // column is current.
        return true;
    }

private:
    QTreeWidget* list_;
};
}  // namespace

ZSaveADMFiles::ZSaveADMFiles(TemplateTreeHost& host, QWidget* parent)
    : TemplateSaveDialog(HelpContext, parent),
      Label1(new QLabel(QStringLiteral("Select Files to be Saved or Unloaded"))),
      ListView1(new QTreeWidget),
      ShowChanged(new QCheckBox(QStringLiteral("Show Changed files only"))),
      Cancel(new QPushButton(QStringLiteral("Cancel"))),
      Helper(new QPushButton(QStringLiteral("Help"))),
      Frame1(new QFrame),
      host_(host) {
    setObjectName(QStringLiteral("ZSaveADMFiles"));
    setWindowTitle(QStringLiteral("Save ADM/ADMX Templates"));
    Label1->setObjectName(QStringLiteral("Label1"));
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels(
        {QStringLiteral("Policy Name/ADMX file"), QStringLiteral("Filename"), QStringLiteral("Changed")});
    ListView1->setColumnWidth(0, 200);
    ListView1->setColumnWidth(1, 330);
    ListView1->setColumnWidth(2, 70);
    ShowChanged->setObjectName(QStringLiteral("ShowChanged"));
    // Element 0 is null so that the index equals the button number: 1 saves under the present
    // path, 2 asks for a path, as OkCmd_Click tests.
    OkCmd = {nullptr, new QPushButton(QStringLiteral("Save ")), new QPushButton(QStringLiteral("Save As"))};
    for (short i = 1; i <= 2; ++i) {
        OkCmd[size_t(i)]->setObjectName(QStringLiteral("OkCmd"));
        SetControlArrayMember(OkCmd[size_t(i)], QStringLiteral("OkCmd"), i);
    }
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Helper->setObjectName(QStringLiteral("Helper"));
    Frame1->setObjectName(QStringLiteral("Frame1"));

    // The list takes all the growth; the buttons' frame stays centred below it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ListView1, 1);
    layout->addWidget(ShowChanged);
    auto* buttons = new QHBoxLayout(Frame1);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {OkCmd[1], OkCmd[2], Cancel, Helper}) buttons->addWidget(b);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Frame1);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    resize(640, 330);

    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { SortListViewByColumn(ListView1, section + 1, 0); });
    ListView1->installEventFilter(new SpaceTicksRow(ListView1));
    connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0 && !filling_) ListView1_ItemCheck(item);
    });
    // clicked is not raised by setChecked, so Form_Load can tick the box without loading the list
    // twice.
    connect(ShowChanged, &QCheckBox::clicked, this, &ZSaveADMFiles::ShowChanged_Click);
    connect(OkCmd[1], &QPushButton::clicked, this, [this] { OkCmd_Click(1); });
    connect(OkCmd[2], &QPushButton::clicked, this, [this] { OkCmd_Click(2); });
    connect(Cancel, &QPushButton::clicked, this, &ZSaveADMFiles::Cancel_Click);
    connect(Helper, &QPushButton::clicked, this, &ZSaveADMFiles::Helper_Click);
    Form_Load();
}

void ZSaveADMFiles::Form_Load() {
    RestoreFormPosition(this, QString());
    ShowChanged->setChecked(true);
    LoadListview();
}

void ZSaveADMFiles::LoadListview() {
    // Held over clearing and filling, because new rows with ticks and fonts raise itemChanged.
    // Each way out has to lower it again, or the user's later ticks would no longer change the
    // bold type.
    filling_ = true;
    ListView1->clear();
    // Entry 0 is not a file, so a size of 1 means nothing is loaded. A list left empty by the
    // tests below gives no message.
    if (TemplateFiles.size() <= 1) {
        filling_ = false;
        MsgBox(IgnoreADMX ? QStringLiteral("No ADM files loaded") : QStringLiteral("No ADM/ADMX files loaded"),
               vbOKOnly);
        return;
    }
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        const TemplateFileEntry& f = TemplateFiles[i];
        if (f.Name.isEmpty()) continue;
        // A file whose reading failed is not in the model as it is on disk.
        if (f.ReadFailed) continue;
        if (f.IsADMX && (f.ExplicitMark < 1 || f.Source != 2)) continue;
        if (ShowChanged->isChecked() && !f.Changed) continue;
        QString text;
        if (f.GPOIndex > 0 && size_t(f.GPOIndex) < GPOs.size())
            text = DomainPrefix(GPOs[size_t(f.GPOIndex)].Domain) + GPOs[size_t(f.GPOIndex)].name;
        else if (f.IsADMX)
            text = QStringLiteral("ADMX File");
        auto* row = new QTreeWidgetItem(ListView1,
                                        {text, f.Name, f.Changed ? QStringLiteral("True") : QStringLiteral("False")});
        // Rows are filtered and can be sorted, so the row number does not tell the file; the
        // stored index does.
        row->setData(0, TagRole, qint32(i));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, f.Changed ? Qt::Checked : Qt::Unchecked);
        Bold(row, f.Changed);
    }
    filling_ = false;
}

void ZSaveADMFiles::ListView1_ItemCheck(QTreeWidgetItem* item) {
    // Bold changes the item again, column 0 included, and a font change raises itemChanged as a
    // tick does; without the guard that would call this method from within itself.
    filling_ = true;
    Bold(item, item->checkState(0) == Qt::Checked);
    filling_ = false;
}

void ZSaveADMFiles::ShowChanged_Click() { LoadListview(); }

// Changes the entry's path only after all questions are answered, so on false the entry is as it
// was and the caller has nothing to put back.
bool ZSaveADMFiles::ChoosePath(qint32 i) {
    TemplateFileEntry& f = TemplateFiles[size_t(i)];
    FileDialogRequest request;
    request.mustExist = false;
    request.overwritePrompt = false;  // asked below, as the program itself asks
    if (!f.IsADMX) {
        request.initialDir = BeforeLastBackslash(f.Name);
        request.fileName = AfterLastBackslash(f.Name);
        request.filter = QStringLiteral("ADM files(*.adm)|*.adm|All Files(*.*)|*.*");
    } else {
        request.initialDir = f.Folder;
        request.fileName = f.Name + QStringLiteral(".admx");
        request.filter = QStringLiteral("ADMX files(*.admx)|*.admx|All Files(*.*)|*.*");
        request.title = QStringLiteral("Save ADMX file '") + f.Name + QStringLiteral(".admx' as....");
    }
    const QString chosen = CurrentUi().GetSaveFileName(request);
    if (chosen.isEmpty()) return false;
    // The path was typed or chosen by the user: a control character would cut
    // it short on disk, so the file written would not be the one named.
    if (const std::optional<QChar> c = ControlCharacterIn(chosen)) {
        MsgBox(QStringLiteral("The path '") + PrintableText(chosen) + QStringLiteral("' cannot be used: it holds ") +
                   ShownCharacter(*c) + QStringLiteral(", which a file name cannot hold."),
               vbOKOnly);
        return false;
    }
    // The dialog gives a path of this computer, which the program keeps in
    // its own form.
    QString path = ProgramPathFromDialog(chosen);
    if (path.isEmpty()) {
        MsgBox(QStringLiteral("The path '") + chosen +
                   QStringLiteral("' names no folder by itself: choose the folder in the dialog or type the whole "
                                  "path."),
               vbOKOnly);
        return false;
    }
    // Done before the test for an existing file, so the question is about the name that will be
    // written: for an .adm file, typing x asks about x.adm.
    path = WithExtension(path, f.IsADMX ? QStringLiteral(".admx") : QStringLiteral(".adm"));
    if (PathExists(path) &&
        MsgBox(path + QStringLiteral(" already exists") + Cr + QStringLiteral("Do you wish to replace it?"),
               vbYesNo + vbQuestion) != vbYes)
        return false;
    if (!f.IsADMX) {
        // Special strings are tied to their file by its name, so they are moved before f.Name
        // changes; afterwards the comparison would no longer find them.
        for (size_t s = 1; s < ADMSpecialStrings.size(); ++s)
            if (ADMSpecialStrings[s].File.compare(f.Name, Qt::CaseInsensitive) == 0) ADMSpecialStrings[s].File = path;
        f.Name = path;
    } else {
        // An ADMX entry keeps its folder apart from its name, and the name without the extension.
        // C:\p\a.b.admx gives the name a.b, cut at the last dot, and the folder C:\p.
        const QString part = AfterLastBackslash(path);
        const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
        f.Name = dot < 0 ? part : part.left(dot);
        f.Folder = BeforeLastBackslash(path);
    }
    return true;
}

void ZSaveADMFiles::OkCmd_Click(short Index) {
    // CheckTattooKey only ever sets this flag, so a value left from an earlier save would bring
    // the warning up again.
    TattooFlag = false;
    DebugLog(QStringLiteral("*** Saving ADM Files *******"));
    ResetWrittenFlags();
    ScopedWaitCursor busy;
    bool ticked = false;
    bool culturesListed = false;
    QStringList cultures;
    SavedToChosenPaths.clear();
    // Only logs. The return after it leaves the window open, and files written earlier in this
    // click stay saved and unmarked.
    auto endClick = [] { DebugLog(QStringLiteral("Error When Saving")); };

    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (row->checkState(0) != Qt::Checked) continue;
        ticked = true;
        const qint32 i = row->data(0, TagRole).toInt();
        if (i < 1 || size_t(i) >= TemplateFiles.size()) continue;

        // What a failed save puts back: the old path, folder and special strings.
        const QString oldName = TemplateFiles[size_t(i)].Name;
        const QString oldFolder = TemplateFiles[size_t(i)].Folder;
        // The special strings of all files are kept by position, since ChoosePath may rename
        // several; restore stops at the shorter list in case their number changed during the save.
        std::vector<QString> oldFiles;
        for (const ADMSpecialString& s : ADMSpecialStrings) oldFiles.push_back(s.File);
        auto restore = [&] {
            TemplateFiles[size_t(i)].Name = oldName;
            TemplateFiles[size_t(i)].Folder = oldFolder;
            for (size_t s = 0; s < ADMSpecialStrings.size() && s < oldFiles.size(); ++s)
                ADMSpecialStrings[s].File = oldFiles[s];
        };

        // A plain Save also asks when the name still holds the new-file mark, as that is no path
        // to write to.
        const bool ask = TemplateFiles[size_t(i)].Name.contains(QStringLiteral("** New File **")) || Index == 2;
        if (ask && !ChoosePath(i)) {
            endClick();
            return;
        }
        TemplateFileEntry& f = TemplateFiles[size_t(i)];
        if (!f.IsADMX) {
            // The writer has said what failed; the file keeps its mark and the click ends.
            if (!SaveADMFile(i, host_)) {
                restore();
                endClick();
                return;
            }
            f.Changed = false;
            if (ask)
                SavedToChosenPaths << QLatin1Char('\'') + AfterLastBackslash(f.Name) + QStringLiteral("' in '") +
                                          BeforeLastBackslash(f.Name) + QLatin1Char('\'');
            continue;
        }
        ADMLMode = 1;
        // SaveADMX gets only the host, so the file to write is passed in these shared variables,
        // which have to be set for each row.
        SaveFileIndex = i;
        SaveLanguageIndex = 0;
        // Cleared for each ADMX file as well as at the start, so that marks set for one file do
        // not carry over to the next.
        ResetWrittenFlags();
        // As for an .adm file: one message, and the click ends with the
        // files after it still ticked, so a cause they share is told once.
        if (!SaveADMX(host_)) {
            restore();
            endClick();
            return;
        }
        TemplateFiles[size_t(i)].Changed = false;
        if (ask)
            SavedToChosenPaths << QLatin1Char('\'') + TemplateFiles[size_t(i)].Name + QStringLiteral(".admx' in '") +
                                      TemplateFiles[size_t(i)].Folder + QLatin1Char('\'');
        if (TemplateFiles[size_t(i)].IDsAdded) {
            if (!culturesListed) {
                MyDir1(ADMXDirectory + QStringLiteral("\\*.*"), true);
                cultures = MyDir1Listing.ListedFolders.mid(1);
                culturesListed = true;
            }
            const QString adml = TemplateFiles[size_t(i)].Name + QStringLiteral(".adml");
            int holding = 0;
            for (const QString& culture : cultures) {
                if (!PathExists(ADMXDirectory + QLatin1Char('\\') + culture + QLatin1Char('\\') + adml)) continue;
                // A file is noted once, as soon as a second language folder is found to hold it:
                // found in one folder it is not noted, in three the search ends at the second.
                if (++holding == 2) {
                    AdmSaveCalls.AppendADMLFileList(Cr + QStringLiteral("   ") + adml);
                    break;
                }
            }
            TemplateFiles[size_t(i)].IDsAdded = false;
        }
    }

    if (!ticked) {
        if (!ViewViaADMMode) {
            DebugLog(QStringLiteral("*** No Files selected for save"));
            MsgBox(QStringLiteral(" No files were selected"), vbOKOnly);
        }
        return;
    }
    // Comes after the loop, so several files with such keys give one warning. The registry is read
    // last, only when the flag is set and the mode allows a message.
    if (TattooFlag && !ViewViaADMMode &&
        GetRegString(HKEY_CURRENT_USER, EditorSettingsKey, TattooedWarningValue, MayExist, IgnoreAccessDenied, true) !=
            QLatin1String("Ignore")) {
        DebugLog(QStringLiteral("Tattooed Warning"));
        AdmSaveCalls.ShowTattooWarning();
    }
    DebugLog(QStringLiteral("Finished Save"));
    // Reached only when no ticked row failed or was cancelled; every earlier way out keeps the
    // window open.
    accept();
}

TemplateSaveDialog::TemplateSaveDialog(int helpContext, QWidget* parent) : QDialog(parent), helpContext_(helpContext) {}

void TemplateSaveDialog::Cancel_Click() {
    CancelFlag = VbTrue;
    reject();
}

void TemplateSaveDialog::Helper_Click() { ShowHelp(helpContext_, false); }

void TemplateSaveDialog::Form_Activate() { ShowHelp(helpContext_, true); }

bool TemplateSaveDialog::event(QEvent* event) {
    // Runs on each activation, not just the first, so the help call is repeated when the user
    // comes back from another window; the event still goes on to QDialog.
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QDialog::event(event);
}

void TemplateSaveDialog::done(int result) {
    // accept and reject both end here, so the position is saved for either way out, before the
    // window is hidden.
    SaveFormPosition(this, QString());
    QDialog::done(result);
}
