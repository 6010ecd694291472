/*
 * Builds a small modal warning whose explanation page is loaded at once but lies below the visible
 * edge of the window. The constructor places the controls at full design size; Form_Load then
 * reads the page, records the layout and shrinks the window, in that order. resizeFlag_ ties the
 * parts together: Form_Resize leaves the controls alone until Command2_Click sets it. Both
 * Command1 buttons end the dialog, one of them after writing a registry value.
 */
#include "editor/TattooedPolcywarning.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "writers/AdmSaveCalls.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QUrl>

namespace {
// The designed size of the window, in twips: the two lines, the buttons and
// the page below them.
constexpr int DesignWidthTattooedPolcywarning = 8640;
constexpr int DesignHeightTattooedPolcywarning = 6300;
constexpr int FrameTop = 780;
// The window's height above the client area (title bar and borders) as the
// opening height counts it: the opening shows the lines and the buttons only.
constexpr int CaptionTwips = 570;
}  // namespace

TattooedPolcywarning::TattooedPolcywarning(QWidget* parent) : DialogLayoutEvents(parent) {
    setObjectName(QStringLiteral("TattooedPolcywarning"));
    setWindowTitle(QStringLiteral("Tattooed Policies"));
    setSizeGripEnabled(true);
    const QString lines[2] = {
        QStringLiteral("The ADM template that you have just created contains a Tattooed policy."),
        QStringLiteral("By default, the Microsoft Policy Editor does not display these policies.")};
    // Line i sits at 120 + i * 300 twips, so the lines start at 120 and 420 and the second ends at
    // 705, above FrameTop (780).
    for (short i = 0; i < 2; ++i) {
        QLabel* label = MakeWrappedLabel(this, "Label1", lines[i],
                                         TwipsRect(120, 120 + i * 300, DesignWidthTattooedPolcywarning - 240, 285));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        SetControlArrayMember(label, QStringLiteral("Label1"), i);
        Label1.push_back(label);
    }
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, FrameTop, DesignWidthTattooedPolcywarning - 240, 495));
    auto* ok = new QPushButton(QStringLiteral("OK"), Frame1);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(TwipsRect(600, 60, 1455, 375));
    ok->setDefault(true);
    // Both buttons share the object name Command1; the array index tells them apart and matches
    // the argument passed to Command1_Click below.
    SetControlArrayMember(ok, QStringLiteral("Command1"), 0);
    Command2 = MakeCommandButton(Frame1, QStringLiteral("Command2"), QStringLiteral("Tell Me More..."),
                                 TwipsRect(3120, 60, 1935, 375));
    QPushButton* never = MakeCommandButton(Frame1, QStringLiteral("Command1"), QStringLiteral("Don't tell me again"),
                                           TwipsRect(5760, 60, 2280, 375));
    SetControlArrayMember(never, QStringLiteral("Command1"), 1);
    Command1 = {ok, never};
    RichTextBox1 = new QTextBrowser(this);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setGeometry(
        TwipsRect(120, 1620, DesignWidthTattooedPolcywarning - 240, DesignHeightTattooedPolcywarning - 1620 - 120));
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(never, &QPushButton::clicked, this, [this] { Command1_Click(1); });
    connect(Command2, &QPushButton::clicked, this, &TattooedPolcywarning::Command2_Click);
    resize(DesignWidthTattooedPolcywarning / TwipsPerPixel, DesignHeightTattooedPolcywarning / TwipsPerPixel);
    Form_Load();
}

QString TattooedPolcywarning::TattooPagePath() { return ProgramFolder() + QStringLiteral("\\wizard\\Tattoo.html"); }

void TattooedPolcywarning::Form_Load() {
    RichTextBox1->clear();
    const QString page = TattooPagePath();
    QFile file(ToLinuxPath(page));
    // A page that cannot be found or opened only brings up a message with its path; loading goes
    // on and the warning still opens, with an empty box.
    if (!MyDir1(page).isEmpty() && file.open(QIODevice::ReadOnly)) {
        RichTextBox1->setHtml(QString::fromUtf8(file.readAll()));
    } else {
        MsgBox(QStringLiteral("Cannot locate File that explains about Tattooed Policies:-") + Cr + page, vbOKOnly);
    }
    FormLayout.assign(1, LayoutEntry(QStringLiteral("RichTextBox1"), 0, 0, 0, 100, 100));
    resizeFlag_ = false;
    // Recorded before the resize below, while the window still has its design size; later the
    // starting size would be that of the shrunken window.
    CaptureFormLayout(this, FormLayout);
    // 780 + 1300 - 570 gives 1510 twips of client height: the button frame ends at 1275 and stays
    // visible, while the page starts at 1620 and is cut off.
    resize(width(), (FrameTop + 1300 - CaptionTwips) / TwipsPerPixel);
}

void TattooedPolcywarning::Form_Resize() {
    if (resizeFlag_) ResizeFormControls(this, FormLayout);
}

void TattooedPolcywarning::Command2_Click() {
    resizeFlag_ = true;
    Form_Resize();
}

void TattooedPolcywarning::Command1_Click(short Index) {
    if (Index == 1)
        SetRegString(HKEY_CURRENT_USER, EditorSettingsKey, TattooedWarningValue, QStringLiteral("Ignore"), MayExist);
    // Index 0 gets here without touching the registry, so the setting keeps whatever value it had.
    accept();
}

void ShowTattooWarning() {
    TattooedPolcywarning window(QApplication::activeWindow());
    ShowModal(&window);
}
