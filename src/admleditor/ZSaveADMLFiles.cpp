/*
 * Lists the language and template file pairs of ADMLChanged and writes the ticked ones through
 * SaveADMX. Each row carries its pair as a text tag, which the save loop decodes back into
 * indexes, so the order of the rows does not matter. The writer is steered by globals:
 * SaveLanguageIndex, SaveFileIndex and ADMLMode are set before each call, and the mode is put back
 * after the loop. A successful write clears the pair's Changed mark, and the outcome reaches the
 * caller through CancelFlag.
 */
#include "admleditor/ZSaveADMLFiles.h"

#include "admleditor/ADMLEditorModel.h"
#include "admleditor/ZADMLScreen.h"
#include "admx/ADMLLanguages.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"
#include "writers/SaveADMX.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A font change makes the list emit itemChanged, so callers hold filling_ set around this;
// otherwise the tick handler, which calls it, would be entered again from inside itself.
void ShowBold(QTreeWidgetItem* item, bool bold) {
    for (int c = 0; c < item->columnCount(); ++c) {
        QFont font = item->font(c);
        font.setBold(bold);
        item->setFont(c, font);
    }
}

const QString YesText = QStringLiteral("Yes");
const QString BlankText = QStringLiteral(" ");
}  // namespace

ZSaveADMLFiles::ZSaveADMLFiles(TemplateTreeHost& host, bool& defaultLanguageChanged, QWidget* parent)
    : TemplateSaveDialog(HelpContext, parent),
      Label1(new QLabel(QStringLiteral("Select Files to be Saved"))),
      ListView1(new QTreeWidget),
      ShowChanged(new QCheckBox(QStringLiteral("Show Changed files only"))),
      OkCmd(new QPushButton(QStringLiteral("Save "))),
      Cancel(new QPushButton(QStringLiteral("Cancel"))),
      Helper(new QPushButton(QStringLiteral("Help"))),
      Frame1(new QFrame),
      host_(host),
      defaultLanguageChanged_(defaultLanguageChanged) {
    setObjectName(QStringLiteral("ZSaveADMLFiles"));
    setWindowTitle(QStringLiteral("Save ADML Files"));
    Label1->setObjectName(QStringLiteral("Label1"));
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Language"), QStringLiteral("Filename"), QStringLiteral("Changed")});
    ListView1->setColumnWidth(0, 120);
    ListView1->setColumnWidth(1, 300);
    ListView1->setColumnWidth(2, 80);
    ShowChanged->setObjectName(QStringLiteral("ShowChanged"));
    OkCmd->setObjectName(QStringLiteral("OkCmd"));
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Helper->setObjectName(QStringLiteral("Helper"));
    Frame1->setObjectName(QStringLiteral("Frame1"));

    // The list takes all the growth; the buttons' frame stays centred below it.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(ShowChanged);
    layout->addLayout(top);
    layout->addWidget(ListView1, 1);
    auto* buttons = new QHBoxLayout(Frame1);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {OkCmd, Cancel, Helper}) buttons->addWidget(b);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Frame1);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    resize(560, 330);

    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { SortListViewByColumn(ListView1, section + 1, 0); });
    // itemChanged also fires for ticks, texts and fonts set by code, so only a change in column 0
    // while filling_ is false counts as the user's tick.
    connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0 && !filling_) ListView1_ItemCheck(item);
    });
    connect(ShowChanged, &QCheckBox::clicked, this, &ZSaveADMLFiles::ShowChanged_Click);
    connect(OkCmd, &QPushButton::clicked, this, &ZSaveADMLFiles::OkCmd_Click);
    connect(Cancel, &QPushButton::clicked, this, &ZSaveADMLFiles::Cancel_Click);
    connect(Helper, &QPushButton::clicked, this, &ZSaveADMLFiles::Helper_Click);
    Form_Load();
}

// Language 2 and file 5 give " 2 -  5"; ReadRowTag cuts at the first dash and trims both halves,
// so the blanks do no harm.
QString ZSaveADMLFiles::RowTag(qint32 language, qint32 file) {
    return Str(language) + QStringLiteral(" - ") + Str(file);
}

// The range checks let the caller index ADMLChanged and TemplateFiles with the result directly.
// Index 0 is refused for both, and so is a negative language: in "-1 - 5" the first dash leaves
// nothing before it to convert. The two outputs may be overwritten even when the result is false.
bool ZSaveADMLFiles::ReadRowTag(const QString& tag, qint32& language, qint32& file) {
    const qsizetype dash = tag.indexOf(QLatin1Char('-'));
    if (dash < 0) return false;
    bool a = false, b = false;
    language = tag.left(dash).trimmed().toInt(&a);
    file = tag.mid(dash + 1).trimmed().toInt(&b);
    return a && b && language >= 1 && size_t(language) < ADMLChanged.size() && file >= 1 &&
           size_t(file) < ADMLChanged[size_t(language)].size() && size_t(file) < TemplateFiles.size();
}

void ZSaveADMLFiles::Form_Load() {
    RestoreFormPosition(this, QString());
    // setChecked emits no clicked signal, so ShowChanged_Click does not run and the list is loaded
    // explicitly; the box is set first because the load reads it.
    ShowChanged->setChecked(true);
    LoadListview();
}

// Ticks are set afresh from the Changed marks, so those the user set or removed by hand are lost
// when the filter box is clicked.
void ZSaveADMLFiles::LoadListview() {
    filling_ = true;
    ListView1->clear();
    for (size_t l = 1; l < ADMLChanged.size() && qsizetype(l) < LanguageList.size(); ++l) {
        for (size_t f = 1; f < ADMLChanged[l].size() && f < TemplateFiles.size(); ++f) {
            const ADMLFileMark& mark = ADMLChanged[l][f];
            // With the filter off, unchanged pairs are listed too, unticked, and can be ticked and
            // written all the same.
            if (!ADMLPairTakesPart(qint32(l), qint32(f)) || (ShowChanged->isChecked() && !mark.Changed)) continue;
            auto* row = new QTreeWidgetItem(
                ListView1, {LanguageList[qsizetype(l)], TemplateFiles[f].Name, mark.Changed ? YesText : BlankText});
            row->setData(0, TagRole, RowTag(qint32(l), qint32(f)));
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, mark.Changed ? Qt::Checked : Qt::Unchecked);
            ShowBold(row, mark.Changed);
        }
    }
    filling_ = false;
}

void ZSaveADMLFiles::ListView1_ItemCheck(QTreeWidgetItem* item) {
    filling_ = true;
    ShowBold(item, item->checkState(0) == Qt::Checked);
    filling_ = false;
}

void ZSaveADMLFiles::ShowChanged_Click() { LoadListview(); }

// Writes the ticked rows one by one from the top. If the second of three fails, the first is
// already written, unmarked and unticked, while the second and third stay ticked, so the next
// click on the button starts with the second.
void ZSaveADMLFiles::OkCmd_Click() {
    DebugLog(QStringLiteral("*** Saving ADML Files *******"));
    bool ticked = false;
    bool failed = false;
    const qint32 mode = ADMLMode;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (row->checkState(0) != Qt::Checked) continue;
        ticked = true;
        qint32 language = 0, file = 0;
        // A row whose tag names no valid pair is passed over, yet it has already counted as
        // ticked, so the message about an empty selection does not appear.
        if (!ReadRowTag(row->data(0, TagRole).toString(), language, file)) continue;
        SaveLanguageIndex = language;
        SaveFileIndex = file;
        ADMLMode = 4;
        ResetWrittenFlags();
        if (!SaveADMX(host_)) {
            // The writer has said what failed; the save ends there (a full
            // disk fails every file alike, and is told once). The rows from
            // this one on stay ticked, so their pairs keep their marks and
            // can be saved again.
            failed = true;
            break;
        }
        // Cleared only after the writer reported success; the row is then brought in line with the
        // mark without a reload, so it stays visible even under the filter.
        ADMLChanged[size_t(language)][size_t(file)].Changed = false;
        filling_ = true;
        row->setCheckState(0, Qt::Unchecked);
        row->setText(2, BlankText);
        ShowBold(row, false);
        filling_ = false;
        // The template editor reads its templates in their own culture again.
        if (language == TemplateFiles[size_t(file)].Language) defaultLanguageChanged_ = true;
    }
    // The failure path leaves the loop by break rather than return, so the mode is restored on
    // that path as well.
    ADMLMode = mode;

    // The dialog stays open and CancelFlag keeps its value, since nothing was attempted.
    if (!ticked) {
        DebugLog(QStringLiteral("*** No Files selected for save"));
        MsgBox(QStringLiteral(" No files were selected"), vbOKOnly);
        return;
    }
    if (failed) {
        DebugLog(QStringLiteral("Error When Saving"));
        // Set without closing the dialog, so if the user gives up now the caller still learns that
        // the save did not complete.
        CancelFlag = VbTrue;
        return;
    }
    DebugLog(QStringLiteral("Finished Save"));
    CancelFlag = 0;
    accept();
}

// The dialog holds a reference to OwnLanguageSaved, so a culture written before a later failure is
// recorded in the screen even when this returns true.
bool ShowSaveADMLFiles(ZADMLScreen& screen) {
    ZSaveADMLFiles dialog(screen.EditorTree(), screen.OwnLanguageSaved, &screen);
    ShowModal(&dialog);
    return CancelFlag != 0;
}
