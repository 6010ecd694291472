/*
 * Keeps the checklist of a collect run: a dialog that first asks for the target folder and then
 * stays loaded as a progress display. The one instance is held in gChecklist, and the free
 * functions at the end are how other screens show it, mark steps, read its choices and finally
 * delete it. Continue ends the modal stage without destroying the dialog, because DirName and
 * Check1 remain the source of the folder and of the choice to skip step 4. The outcome of the
 * modal stage is passed in the global CancelFlag.
 */
#include "scanning/CollectData.h"

#include "foundation/HelpTopics.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/SelDir.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Paths.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
// Becomes null when the dialog is deleted, by a cancel or by EndCollectData, which is why the
// functions below test it first.
QPointer<CollectData> gChecklist;

// A negative index makes a single label; from 0 on the label becomes that member of the control
// array called name.
QLabel* MakeLabel(QWidget* parent, const QString& name, short index, const QString& text, const QRect& at) {
    QLabel* l = MakeWrappedLabel(parent, qPrintable(name), text, at);
    if (index >= 0) SetControlArrayMember(l, name, index);
    return l;
}

void SetBold(QLabel* label, bool bold) {
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
}
}  // namespace

CollectData::CollectData(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CollectData"));
    setWindowTitle(QStringLiteral("Collecting Info for offsite Analysis"));
    setFixedSize(520, 440);
    Label1 = MakeLabel(this, QStringLiteral("Label1"), -1,
                       QStringLiteral("This screen allows you to collect data for offsite analysis."),
                       QRect(12, 10, 496, 20));
    general =
        MakeLabel(this, QStringLiteral("general"), -1,
                  QStringLiteral("Please define the directory to store the information:"), QRect(12, 38, 496, 20));
    DirName = new QLineEdit(QStringLiteral("c:\\data\\collect3"), this);
    DirName->setObjectName(QStringLiteral("DirName"));
    DirName->setGeometry(12, 62, 400, 24);
    Browse = MakeCommandButton(this, QStringLiteral("Browse"), QStringLiteral("Browse"), QRect(420, 61, 88, 26));
    const QStringList steps{
        QStringLiteral("1. Load Policy and OU information"), QStringLiteral("2. SavePolicy and OU  Data"),
        QStringLiteral("3. Collect Domain Synchronisation Data"), QStringLiteral("4. Collect Workstation Data")};
    // The rows stand 26 pixels apart, at 100, 126, 152 and 178, which leaves room for Check1 at
    // 210.
    for (short i = 0; i < 4; ++i) {
        const int top = 100 + i * 26;
        Label3.push_back(MakeLabel(this, QStringLiteral("Label3"), i, QString(), QRect(20, top, 20, 22)));
        Label3.back()->setVisible(false);
        StepNum.push_back(MakeLabel(this, QStringLiteral("StepNum"), i, steps[i], QRect(44, top, 440, 22)));
    }
    Check1 = new QCheckBox(QStringLiteral("Do not collect workstation data."), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(20, 210, 480, 22);
    Label2 = MakeLabel(this, QStringLiteral("Label2"), -1,
                       QStringLiteral("Note: This collection of data can be run by a non-administrator. However, if "
                                      "you wish to complete step 4, you need sufficient authority to read the "
                                      "registry on each workstation. "),
                       QRect(12, 240, 496, 54));
    Label4 = MakeLabel(this, QStringLiteral("Label4"), -1,
                       QStringLiteral("When the last step is done, the folder holds everything the analysis needs."),
                       QRect(12, 298, 496, 36));
    Label5 = MakeLabel(this, QStringLiteral("Label5"), -1,
                       QStringLiteral("Compress the whole folder into one archive and send it to the analyst."),
                       QRect(12, 336, 496, 36));
    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(12, 392, 496, 38);
    Command1 = MakeCommandButton(Frame2, QStringLiteral("Command1"), QStringLiteral("Continue"), QRect(136, 6, 88, 26));
    Command2 = MakeCommandButton(Frame2, QStringLiteral("Command2"), QStringLiteral("Cancel"), QRect(232, 6, 88, 26));
    Command3 = MakeCommandButton(Frame2, QStringLiteral("Command3"), QStringLiteral("Help"), QRect(328, 6, 88, 26));
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    connect(Browse, &QPushButton::clicked, this, &CollectData::Browse_Click);
    connect(Check1, &QCheckBox::toggled, this, &CollectData::Check1_Click);
    connect(Command1, &QPushButton::clicked, this, &CollectData::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &CollectData::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &CollectData::Command3_Click);
    connect(Timer1, &QTimer::timeout, this, &CollectData::Timer1_Timer);
    // Comes last, since it fills the marks and starts the timer created and connected above.
    Form_Load();
}

void CollectData::Form_Load() {
    // A check mark of the platform's fonts stands for the symbol font's.
    for (QLabel* mark : Label3) mark->setText(QString(QChar(0x2714)));
    Timer1->start();
}

// Check marks add up while bold moves along: TaskShow(2) marks the third step, sets the second
// back to normal and makes the third bold. Only the step directly before loses its bold type, so
// the steps are to be reported in order.
void CollectData::TaskShow(short n) {
    if (n < 0 || n > 3) return;
    Label3[size_t(n)]->setVisible(true);
    if (n > 0) SetBold(StepNum[size_t(n - 1)], false);
    SetBold(StepNum[size_t(n)], true);
    // With workstation data left out, the fourth step is never shown as the one in hand.
    if (Check1->isChecked()) SetBold(StepNum[3], false);
}

void CollectData::Browse_Click() {
    // SelDirPath carries the starting folder into the picker and the chosen one back; the old text
    // stays if the picker was cancelled.
    SelDirPath = DirName->text();
    SelDirSubDir.clear();
    SelDirTitle = QStringLiteral("Select directory to store data");
    SelDir picker(this);
    ShowModal(&picker);
    if (!CancelFlag) DirName->setText(SelDirPath);
}

void CollectData::Check1_Click() { StepNum[3]->setVisible(!Check1->isChecked()); }

void CollectData::Command1_Click() {
    const QString folder = DirName->text();
    // A folder that is already there serves as well as a new one: a run
    // may be repeated into the same folder.
    const bool exists =
        !folder.trimmed().isEmpty() && PathEntryExists(ToLinuxPath(folder)) && QFileInfo(ToLinuxPath(folder)).isDir();
    // The folder is created only when it is not there yet. On failure the dialog stays open, so
    // another path can be entered.
    if (!exists && !MakeDirLogged(folder)) {
        MsgBox(QStringLiteral("Unable to create Directory '") + folder + QStringLiteral("'"), vbOKOnly);
        return;
    }
    CancelFlag = 0;
    SetBold(StepNum[0], true);
    // Later steps read the folder from this field, so it must not change during the run.
    DirName->setEnabled(false);
    Browse->setVisible(false);
    // Hiding the buttons also marks the run as under way; reject tests exactly this.
    Frame2->setVisible(false);
    move(0, 0);
    // Ends the modal stage and hides the dialog but keeps the object, which
    // ShowCollectDataModeless can show again.
    QDialog::accept();
}

void CollectData::Command2_Click() { reject(); }

void CollectData::reject() {
    // Once the run is under way the steps still read the folder from here:
    // the close box and Escape leave the checklist loaded.
    if (Frame2->isHidden()) return;
    CancelFlag = VbTrue;
    QDialog::reject();
    // Deletion is put off because the modal call and the event that led here are still using the
    // dialog.
    deleteLater();
}

void CollectData::Command3_Click() { ShowHelp(HelpContext, false); }

void CollectData::Timer1_Timer() {
    // The timer ticks every second from loading on, but does nothing until TaskShow(1) has shown
    // the second mark. From then on each tick brings the checklist back in front of the working
    // screens.
    if (Label3[1]->isHidden()) return;
    show();
    raise();
    activateWindow();
}

CollectData* CollectDataWindow() { return gChecklist.data(); }

void ShowCollectDataModal() {
    // A checklist that is still loaded is used again, with the folder entered in it.
    if (!gChecklist) gChecklist = new CollectData(QApplication::activeWindow());
    ShowModal(gChecklist.data());
}

void ShowCollectDataModeless() {
    if (!gChecklist) return;
    gChecklist->show();
    gChecklist->raise();
}

void CollectTaskShow(short step) {
    if (gChecklist) gChecklist->TaskShow(step);
}

QString CollectDataFolder() { return gChecklist ? gChecklist->DirName->text() : QString(); }

bool SkipWorkstationData() { return gChecklist && gChecklist->Check1->isChecked(); }

void EndCollectData() {
    if (!gChecklist) return;
    gChecklist->Timer1->stop();
    gChecklist->hide();
    // Deletes at once, so gChecklist is null on return. Callers that still need the folder or the
    // choice of Check1 must read them before.
    delete gChecklist.data();
}
