/*
 * Shows the header of one ADMX file for editing and writes it back to its TemplateFiles entry on
 * OK. The constructor lays out the controls and calls Form_Load, which copies the entry into them;
 * until OK the edits live in the controls alone. The reference list is kept in the rows of
 * ListView1, which AddBut_Click lets ZADMXFilesUsed rewrite in place and Command1_Click turns back
 * into the entry's Using vector. OK then marks and loads the referenced files that need it.
 * CancelFlag tells the opener how the dialog ended, and done sets it for each result other than
 * Accepted.
 */
#include "editor/ZADMXProperties.h"

#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "editor/ZADMXFilesUsed.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

namespace {
// ZADMXFilesUsed writes its rows with Qt::UserRole directly, so this value must stay the same or
// OK would read wrong file indexes.
constexpr int TagRole = Qt::UserRole;
constexpr int Width = 9240;  // twips, the design's client width
// Leaves a margin of 120 twips on either side: 9240 - 240 = 9000.
constexpr int Inner = Width - 240;

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QRect& at) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(at);
    return box;
}
}  // namespace

// Both label vectors have 18 slots, addressed by control index. Every Label2 slot gets a caption,
// but Label1 is filled just for the read-only fields; slots such as 1, 2, 3 and 5 stay null
// because an edit box takes the value's place. The window reference is kept for loading on OK, so
// the tree must outlive the dialog.
ZADMXProperties::ZADMXProperties(qint32 fileIndex, TemplateTreeHost& window, QWidget* parent)
    : PositionSavedOnClose(parent), Label1(18, nullptr), Label2(18, nullptr), file_(fileIndex), window_(window) {
    setObjectName(QStringLiteral("ZADMXProperties"));
    setWindowTitle(QStringLiteral("ADMX Properties"));
    setSizeGripEnabled(true);

    // A caption (Label2) and, for a read-only field, its value (Label1) of the same index.
    auto caption = [&](QWidget* parentWidget, short index, const QString& text, const QRect& at) {
        QLabel* label = MakeWrappedLabel(parentWidget, "Label2", text, at);
        SetControlArrayMember(label, QStringLiteral("Label2"), index);
        Label2[size_t(index)] = label;
    };
    auto value = [&](QWidget* parentWidget, short index, const QRect& at) {
        QLabel* label = MakeWrappedLabel(parentWidget, "Label1", QString(), at);
        // Lets the user select and copy a value that cannot be edited, such as a long xmlns.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        SetControlArrayMember(label, QStringLiteral("Label1"), index);
        Label1[size_t(index)] = label;
    };

    constexpr int CaptionWidth = 3000;
    constexpr int FieldLeft = 3180;
    caption(this, 0, QStringLiteral("File Name :"), TwipsRect(120, 150, CaptionWidth, 285));
    value(this, 0, TwipsRect(FieldLeft, 150, Width - FieldLeft - 120, 285));
    caption(this, 1, QString(), TwipsRect(120, 510, CaptionWidth, 285));
    Description =
        MakeTextBox(this, QStringLiteral("Description"), TwipsRect(FieldLeft, 480, Width - FieldLeft - 120, 345));
    caption(this, 2, QString(), TwipsRect(120, 900, CaptionWidth, 285));
    FallBackCultures = new QComboBox(this);
    FallBackCultures->setObjectName(QStringLiteral("FallBackCultures"));
    FallBackCultures->setGeometry(TwipsRect(FieldLeft, 870, 2400, 345));
    caption(this, 3, QString(), TwipsRect(120, 1290, CaptionWidth, 285));
    Prefix = MakeTextBox(this, QStringLiteral("Prefix"), TwipsRect(FieldLeft, 1260, 2400, 345));
    caption(this, 5, QString(), TwipsRect(120, 1680, CaptionWidth, 285));
    Namespace =
        MakeTextBox(this, QStringLiteral("Namespace"), TwipsRect(FieldLeft, 1650, Width - FieldLeft - 120, 345));
    caption(this, 17, QString(), TwipsRect(120, 2070, CaptionWidth, 285));
    value(this, 17, TwipsRect(FieldLeft, 2070, 2400, 285));
    caption(this, 15, QStringLiteral("Superseded ADM File"), TwipsRect(120, 2460, CaptionWidth, 285));
    SuperSededText = MakeTextBox(this, QStringLiteral("SuperSededText"), TwipsRect(FieldLeft, 2430, 3600, 345));

    // The two roots' attributes, one frame each, full width: the xmlns
    // values are long.
    auto frame = [&](const char* name, const QString& title, int top) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(TwipsRect(120, top, Inner, 1980));
        return box;
    };
    Frame2 = frame("Frame2", QStringLiteral("ADML properties"), 2910);
    Frame1 = frame("Frame1", QStringLiteral("ADMX Properties"), 4980);
    constexpr int FrameCaption = 1560;
    constexpr int FrameField = 1800;
    constexpr int FrameFieldWidth = Inner - FrameField - 120;
    caption(Frame2, 9, QString(), TwipsRect(120, 330, FrameCaption, 285));
    ADMLVersion = MakeTextBox(Frame2, QStringLiteral("ADMLVersion"), TwipsRect(FrameField, 300, 1500, 345));
    // Control indexes of the read-only rows, top to bottom. They are not consecutive, and
    // Form_Load fills captions and values by these same numbers, so a change here must be made
    // there too.
    const short admlRows[4] = {4, 6, 7, 8};
    const short admxRows[4] = {11, 12, 13, 14};
    // Positions are relative to the frame, which is the labels' parent. The rows start at 720,
    // 1020, 1320 and 1620; the last one ends at 1905, inside the frame's height of 1980.
    for (int r = 0; r < 4; ++r) {
        caption(Frame2, admlRows[r], QString(), TwipsRect(120, 720 + r * 300, FrameCaption, 285));
        value(Frame2, admlRows[r], TwipsRect(FrameField, 720 + r * 300, FrameFieldWidth, 285));
    }
    caption(Frame1, 10, QString(), TwipsRect(120, 330, FrameCaption, 285));
    ADMXVersion = MakeTextBox(Frame1, QStringLiteral("ADMXVersion"), TwipsRect(FrameField, 300, 1500, 345));
    for (int r = 0; r < 4; ++r) {
        caption(Frame1, admxRows[r], QString(), TwipsRect(120, 720 + r * 300, FrameCaption, 285));
        value(Frame1, admxRows[r], TwipsRect(FrameField, 720 + r * 300, FrameFieldWidth, 285));
    }

    caption(this, 16, QStringLiteral("Referenced ADMX files"), TwipsRect(120, 7080, CaptionWidth, 285));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("ADMX file"), QStringLiteral("Prefix"), QStringLiteral("Namespace")});
    ListView1->setColumnWidth(0, 2400 / TwipsPerPixel);
    ListView1->setColumnWidth(1, 1500 / TwipsPerPixel);
    ListView1->setColumnWidth(2, 4800 / TwipsPerPixel);
    ListView1->setGeometry(TwipsRect(120, 7380, Inner, 1800));

    AddBut = MakeCommandButton(this, QStringLiteral("AddBut"), QStringLiteral("Modify referenced ADMX files"),
                               TwipsRect(120, 9330, 3300, 375));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    // The three buttons are placed from the right edge, each 1140 wide with gaps of 120: OK at
    // 5460, Cancel at 6720 and Help at 7980, which ends at 9120.
    ok->setGeometry(TwipsRect(Width - 120 - 3 * 1140 - 2 * 120, 9330, 1140, 375));
    ok->setDefault(true);
    SetControlArrayMember(ok, QStringLiteral("Command1"), 0);
    QPushButton* cancel = MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Cancel"),
                                            TwipsRect(Width - 120 - 2 * 1140 - 120, 9330, 1140, 375));
    SetControlArrayMember(cancel, QStringLiteral("Command1"), 1);
    Command1 = {ok, cancel};
    HelpButton = MakeCommandButton(this, QStringLiteral("HelpButton"), QStringLiteral("Help"),
                                   TwipsRect(Width - 120 - 1140, 9330, 1140, 375));

    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { Command1_Click(1); });
    connect(AddBut, &QPushButton::clicked, this, &ZADMXProperties::AddBut_Click);
    connect(HelpButton, &QPushButton::clicked, this, &ZADMXProperties::HelpButton_Click);
    resize(Width / TwipsPerPixel, 9840 / TwipsPerPixel);
    // Comes last because it writes to the labels, boxes and list created above without checking
    // them for null.
    Form_Load();
}

// Trims the text and appends ".adm" unless the part after the last dot is already "adm" in any
// case. " foo " becomes "foo.adm", "foo.ADM" stays as typed, and "foo.txt" becomes "foo.txt.adm".
QString ZADMXProperties::SupersededName(const QString& text) {
    const QString name = text.trimmed();
    // An empty name means no superseded file and must not turn into a bare ".adm".
    if (name.isEmpty()) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && UpperText(name.mid(dot + 1)) == QLatin1String("ADM")) return name;
    return name + QStringLiteral(".adm");
}

// Sets the captions, records the layout, then copies the file entry into the controls. Meant to
// run once per dialog: the culture and reference items are added without clearing what is there.
void ZADMXProperties::Form_Load() {
    Label2[1]->setText(QStringLiteral("Description:"));
    Label2[2]->setText(QStringLiteral("Fallback Culture:"));
    Label2[3]->setText(QStringLiteral("Prefix:"));
    Label2[5]->setText(QStringLiteral("Namespace:"));
    Label2[17]->setText(QStringLiteral("Minimum Required Revision"));
    Label2[9]->setText(QStringLiteral("Version:"));
    Label2[4]->setText(QStringLiteral("Schema Version:"));
    Label2[6]->setText(QStringLiteral("XMLNS:"));
    Label2[7]->setText(QStringLiteral("xsd:"));
    Label2[8]->setText(QStringLiteral("xsi:"));
    Label2[10]->setText(QStringLiteral("Version:"));
    Label2[11]->setText(QStringLiteral("SchemaVersion:"));
    Label2[12]->setText(QStringLiteral("XMLNS:"));
    Label2[13]->setText(QStringLiteral("xsd:"));
    Label2[14]->setText(QStringLiteral("xsi:"));

    FormLayout = {LayoutEntry(QStringLiteral("Description"), 0, 0, 0, 100, 0),
                  LayoutEntry(QStringLiteral("Namespace"), 0, 0, 0, 100, 0),
                  LayoutEntry(QStringLiteral("Frame2"), 0, 0, 0, 100, 0),
                  LayoutEntry(QStringLiteral("Frame1"), 0, 0, 0, 100, 0),
                  LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100),
                  LayoutEntry(QStringLiteral("AddBut"), 0, 100, 0, 0, 0),
                  LayoutEntry(QStringLiteral("Command1"), 0, 100, 100, 0, 0),
                  LayoutEntry(QStringLiteral("Command1"), 1, 100, 100, 0, 0),
                  LayoutEntry(QStringLiteral("HelpButton"), 0, 100, 100, 0, 0)};
    // The read-only values inside the two frames are listed as well, by the control indexes the
    // constructor gave them.
    for (short i : {4, 6, 7, 8}) FormLayout.push_back(LayoutEntry(QStringLiteral("Label1"), i, 0, 0, 100, 0));
    for (short i : {11, 12, 13, 14}) FormLayout.push_back(LayoutEntry(QStringLiteral("Label1"), i, 0, 0, 100, 0));
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());

    // With no valid file the fields stay empty, and Command1_Click treats OK as a cancel for the
    // same condition.
    if (file_ < 1 || size_t(file_) >= TemplateFiles.size()) return;
    const TemplateFileEntry& f = TemplateFiles[size_t(file_)];
    Label1[0]->setText(f.Name);
    Description->setText(f.AdmlDescription);
    Label1[17]->setText(f.MinRequiredRevision);
    Label1[4]->setText(f.AdmlSchemaVersion);
    Label1[6]->setText(f.AdmlXmlns);
    Label1[7]->setText(f.AdmlXmlnsXsd);
    Label1[8]->setText(f.AdmlXmlnsXsi);
    Label1[11]->setText(f.AdmxSchemaVersion);
    Label1[12]->setText(f.AdmxXmlns);
    Label1[13]->setText(f.AdmxXmlnsXsd);
    Label1[14]->setText(f.AdmxXmlnsXsi);
    Prefix->setText(f.Target.Prefix);
    Namespace->setText(f.Target.Namespace);
    ADMLVersion->setText(f.AdmlRevision);
    ADMXVersion->setText(f.AdmxRevision);
    SuperSededText->setText(f.SupersededAdm.trimmed());

    // Slot 0 holds no culture, so a size of 1 or less means that the names have yet to be loaded.
    if (CultureNames.size() <= 1) LoadCultureNames();
    // The blank first item stands for no fallback culture. Index 0 also serves below as the sign
    // that no listed culture matched.
    FallBackCultures->addItem(QString());
    FallBackCultures->setCurrentIndex(0);
    const QString culture = f.FallbackCulture.trimmed();
    // Cultures as Windows spells their folders; the file's own as it has it,
    // so OK leaves it as it was.
    for (qsizetype c = 1; c < CultureNames.size(); ++c) {
        if (CultureNames[c].trimmed().isEmpty()) continue;
        // The comparison ignores case, so a file that has "EN-us" selects the entry for "en-US"
        // but keeps its own spelling in the box. Blank names are skipped above, so an empty
        // culture matches nothing and leaves the blank item selected.
        const bool own = CultureNames[c].compare(culture, Qt::CaseInsensitive) == 0;
        FallBackCultures->addItem(own ? culture : UsualCultureSpelling(CultureNames[c]));
        if (own) FallBackCultures->setCurrentIndex(FallBackCultures->count() - 1);
    }
    // A culture outside the list keeps an item of its own, so OK does not
    // empty it unless the user picks another.
    if (FallBackCultures->currentIndex() == 0 && !culture.isEmpty()) {
        FallBackCultures->addItem(culture);
        FallBackCultures->setCurrentIndex(FallBackCultures->count() - 1);
    }

    // Slot 0 of Using is a placeholder; references start at 1. Command1_Click rebuilds the vector
    // the same way.
    for (size_t u = 1; u < f.Using.size(); ++u) {
        const NamespaceRef& ref = f.Using[u];
        auto* row = new QTreeWidgetItem(ListView1);
        // A resolved reference shows the prefix and namespace its file declares now, not those
        // stored in the entry, and OK writes back what is shown.
        if (ref.FileIndex >= 1 && size_t(ref.FileIndex) < TemplateFiles.size()) {
            const TemplateFileEntry& other = TemplateFiles[size_t(ref.FileIndex)];
            row->setText(0, other.Name);
            row->setText(1, other.Target.Prefix);
            row->setText(2, other.Target.Namespace);
            row->setData(0, TagRole, ref.FileIndex);
        } else {
            // No catalogued file declares it: the entry's own names stay.
            row->setText(0, UnresolvedFileText);
            row->setText(1, ref.Prefix);
            row->setText(2, ref.Namespace);
            // 0 is never a valid file index, so on OK this reference is stored again with its own
            // names and is passed over when files are loaded.
            row->setData(0, TagRole, 0);
        }
    }
    // A column grows to fit its contents but does not shrink below its designed width, so an empty
    // list keeps usable headers.
    for (int c = 0; c < 3; ++c) {
        const int designed = ListView1->columnWidth(c);
        ListView1->resizeColumnToContents(c);
        if (ListView1->columnWidth(c) < designed) ListView1->setColumnWidth(c, designed);
    }
}

// The checks come before the first write, so a refused OK leaves the entry untouched. After them
// come the header, the reference list, the marking of needed files, the Changed flag, and the
// loading, in that order.
void ZADMXProperties::Command1_Click(short Index) {
    if (Index != 0) {
        CancelFlag = VbTrue;
        reject();
        return;
    }
    if (file_ < 1 || size_t(file_) >= TemplateFiles.size()) {
        CancelFlag = VbTrue;
        reject();
        return;
    }
    TemplateFileEntry& f = TemplateFiles[size_t(file_)];
    // A file of a data set (an archive or a policy set) is never saved: its
    // header is shown, not changed.
    if (f.IsADMX && f.Source != 2) {
        MsgBox(QStringLiteral("This entry is from an archived ADMX file and so cannot be modified"), vbOKOnly);
        CancelFlag = VbTrue;
        reject();
        return;
    }
    f.AdmlDescription = Description->text();
    f.FallbackCulture = FallBackCultures->currentText();
    f.Target.Prefix = Prefix->text();
    f.Target.Namespace = Namespace->text();
    f.AdmlRevision = ADMLVersion->text();
    f.AdmxRevision = ADMXVersion->text();
    // The box is updated with the completed name too, so it shows what was stored.
    const QString superseded = SupersededName(SuperSededText->text());
    SuperSededText->setText(superseded);
    f.SupersededAdm = superseded;

    // Starts again with just the placeholder at 0, so references removed from the list disappear
    // and row 0 becomes Using[1].
    f.Using.assign(1, NamespaceRef{});
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = ListView1->topLevelItem(r);
        f.Using.push_back(NamespaceRef{row->data(0, TagRole).toInt(), row->text(1), row->text(2)});
    }

    bool mustLoad = false;
    bool unlocated = false;
    // The loop and the message work on copies, so they do not rely on f or its vector staying in
    // place while MarkADMXFileNeeded runs.
    const QString name = f.Name;
    const std::vector<NamespaceRef> used = f.Using;
    for (size_t u = 1; u < used.size(); ++u) {
        const qint32 other = used[u].FileIndex;
        // Skips references without a file, whose index is 0.
        if (other < 1 || size_t(other) >= TemplateFiles.size()) continue;
        // A file that already carries a mark needs neither marking nor loading. If this holds for
        // all references, mustLoad stays false and the load below is skipped.
        if (TemplateFiles[size_t(other)].ExplicitMark != 0) continue;
        mustLoad = true;
        // A failure is just noted, so the remaining files are still marked and the ones that can
        // be loaded are.
        if (!MarkADMXFileNeeded(other, true)) unlocated = true;
    }
    // Told once, whichever of the files lacks one.
    if (unlocated) MsgBox(QStringLiteral("Unable to locate all prerequisite ADMX Templates for ") + name, vbOKOnly);
    // Looks the entry up again by index instead of using f, which was taken before the marking
    // calls.
    TemplateFiles[size_t(file_)].Changed = true;
    CancelFlag = VbFalse;
    // One load covers all the files marked above. It runs after the message box, so the user does
    // not answer that under a wait cursor, and the block's end restores the cursor before the
    // dialog closes.
    if (mustLoad) {
        const ScopedWaitCursor busy;
        LoadMarkedADMXFiles(window_, QString(), false);
    }
    accept();
}

// The inner dialog changes the rows of ListView1, not the model. Its result is not needed: OK
// there has already rewritten the rows, Cancel has left them alone, and either way a Cancel in
// this dialog still discards the choice.
void ZADMXProperties::AddBut_Click() {
    ZADMXFilesUsed dialog(file_, ListView1, this);
    ShowModal(&dialog);
}

void ZADMXProperties::HelpButton_Click() { ShowHelp(HelpContext, false); }

void ZADMXProperties::Form_Activate() { ShowHelp(HelpContext, true); }

void ZADMXProperties::Form_Resize() { ResizeFormControls(this, FormLayout); }

// accept and reject both end here, which makes it the one place that also covers Escape and the
// close box. The OK path has cleared CancelFlag before it calls accept, so an accepted result
// leaves the flag alone.
void ZADMXProperties::done(int result) {
    // The close box writes nothing and is reported as a cancel, so that an
    // opener does not go on as after OK.
    if (result != Accepted) CancelFlag = VbTrue;
    // Hands on to the base class, without which the dialog would not close.
    PositionSavedOnClose::done(result);
}

// The selected index is set before the dialog opens, so the editor already points at this file
// while it is shown. A tree without an editor is allowed: the selection step is skipped and the
// active window becomes the parent.
void ShowADMXProperties(TemplateTreeHost& host, qint32 file) {
    ZMainScreen* editor = EditorOfTree(host);
    if (editor) editor->SelectedADMXIndex = file;
    ZADMXProperties dialog(file, host, editor ? static_cast<QWidget*>(editor) : QApplication::activeWindow());
    ShowModal(&dialog);
}
