/*
 * Builds a fixed-geometry dialog whose list rows are its working state: each failed registry
 * update is turned into text once at load, and the checks later read that text back instead of the
 * original records. The Run as Administrator button writes the updates out, launches the setup
 * program and only then starts a timer. Every tick compares the registry with the rows, deletes
 * those whose change is in place and accepts the dialog once the list is empty. Closing by any
 * route goes through done(), which stops the timer and sets closed_, the flag a tick still in
 * progress checks before it touches the dialog again.
 */
#include "foundation/envStoredErrors.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "foundation/RegeditGood.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <QResizeEvent>

#include <cmath>

namespace {
// List columns (0-based), as the rows are filled and read back.
enum Column { ColAction, ColMachine, ColHive, ColKey, ColKeyName, ColValue, ColError, ColumnCount };

constexpr int TickInterval = 1000;  // ms

// These texts are both shown in the list and parsed back from it, so HiveDisplayName and
// HiveFromDisplayName must go on using the same three constants.
const QString kCurrentUser = QStringLiteral("HKEY_Current_User");
const QString kLocalMachine = QStringLiteral("HKey_Local_Machine");
const QString kAllUsers = QStringLiteral("HKEY_All_Users");

}  // namespace

bool MyShell(const QString& file, quint32 ownerWindow, const QString& verb) {
    // The started program's own windows have no owner here: nothing to pass on.
    Q_UNUSED(ownerWindow);
    return ShellExecute(verb, file, QString());
}

envStoredErrors::envStoredErrors(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("envStoredErrors"));
    setWindowTitle(QStringLiteral("Failed Registry Updates"));
    setSizeGripEnabled(true);

    // The controls are placed here, not by a layout: the layout table moves
    // and stretches the list and the button frame when the window is resized.
    Label1 = new QLabel(QStringLiteral("The following errors were encountered setting logging Options"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 744, 18);
    Label3 = new QLabel(QStringLiteral("It is recommended that you create the changes manually."), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(8, 30, 744, 18);
    Label4 = new QLabel(QStringLiteral("Alternatively you can Click the Run As Administrator button. "
                                       "You will then be prompted to allow the new task to run."),
                        this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4->setGeometry(8, 52, 744, 34);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Action"), QStringLiteral("Machine"), QStringLiteral("Hive"),
                                QStringLiteral("Key"), QStringLiteral("KeyName"), QStringLiteral("Value"),
                                QStringLiteral("Error")});
    // One width per Column value, in the same order. They add up to 850 pixels against a list 744
    // wide, so the last columns are reached by scrolling or by widening the window.
    const int widths[ColumnCount] = {80, 80, 120, 220, 110, 80, 160};
    for (int c = 0; c < ColumnCount; ++c) ListView1->setColumnWidth(c, widths[c]);
    ListView1->setGeometry(8, 92, 744, 240);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Centred in the 760-pixel window: (760 - 360) / 2 = 200. The three buttons are children of
    // this frame, so their positions count from its corner and they move along with it.
    Frame1->setGeometry(200, 340, 360, 52);
    Command1 = new QPushButton(QStringLiteral("OK"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(10, 14, 90, 28);
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("Run as Administrator"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(110, 14, 140, 28);
    // With autoDefault off here and on Helper, focus on either button does not take the Enter
    // key's default role away from OK.
    Command2->setAutoDefault(false);
    Helper = new QPushButton(QStringLiteral("Help"), Frame1);
    Helper->setObjectName(QStringLiteral("Helper"));
    Helper->setGeometry(260, 14, 90, 28);
    Helper->setAutoDefault(false);

    // Created stopped: nothing is checked until Command2_Click has launched the setup program.
    CheckErrors = new QTimer(this);
    CheckErrors->setObjectName(QStringLiteral("CheckErrors"));
    CheckErrors->setInterval(TickInterval);

    connect(Command1, &QPushButton::clicked, this, &envStoredErrors::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &envStoredErrors::Command2_Click);
    connect(Helper, &QPushButton::clicked, this, &envStoredErrors::Helper_Click);
    connect(CheckErrors, &QTimer::timeout, this, &envStoredErrors::CheckErrors_Timer);

    // The size has to be set before Form_Load, which takes the current width and height as the
    // minimum.
    resize(760, 400);
    Form_Load();
}

QString envStoredErrors::HiveDisplayName(HKEY hive) {
    switch (hive) {
        case HKEY_CURRENT_USER: return kCurrentUser;
        case HKEY_LOCAL_MACHINE: return kLocalMachine;
        case HKEY_USERS: return kAllUsers;
        // Any other hive is shown as a signed number, which HiveFromDisplayName turns back into
        // the same value: 4294967291 is shown as -5, and -5 converts back to 4294967291.
        default: return QString::number(qint32(quint32(hive)));
    }
}

HKEY envStoredErrors::HiveFromDisplayName(const QString& text) {
    if (text.compare(kCurrentUser, Qt::CaseInsensitive) == 0) return HKEY_CURRENT_USER;
    if (text.compare(kLocalMachine, Qt::CaseInsensitive) == 0) return HKEY_LOCAL_MACHINE;
    if (text.compare(kAllUsers, Qt::CaseInsensitive) == 0) return HKEY_USERS;
    // Text that is none of the three names is taken as a number. The range covers both signed and
    // unsigned 32-bit forms, and the negated test also turns a NaN into hive 0.
    const double n = LeadingNumber(text);
    // Hives are 32-bit values, shown signed.
    if (!(n >= -2147483648.0 && n <= 4294967295.0)) return 0;
    return HKEY(quint32(qint64(std::trunc(n))));
}

void envStoredErrors::Form_Load() {
    // The list takes all the growth; the buttons keep to the bottom, centred.
    FormLayout.assign(2, FormLayoutEntry{});
    FormLayout[0].ControlName = QStringLiteral("Listview1");
    FormLayout[0].WidthShare = 100;
    FormLayout[0].HeightShare = 100;
    FormLayout[1].ControlName = QStringLiteral("frame1");
    FormLayout[1].TopShare = 100;
    FormLayout[1].LeftShare = 50;
    // The size at load is the smallest the window gets.
    FormLayout[0].MinFormHeight = height() * TwipsPerPixel;
    FormLayout[0].MinFormWidth = width() * TwipsPerPixel;
    // Set before the saved position is restored, so a smaller stored size cannot shrink the window
    // below its size at load.
    setMinimumSize(size());
    // Captured while the controls still have the geometry given in the constructor; restoring the
    // position may already resize the window.
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());

    // Each opening tells the user once about a machine it cannot reach.
    ForgetReportedConnectFailures();

    ListView1->clear();
    QList<QTreeWidgetItem*> rows;
    // Element 0 is not listed, so record 1 becomes the first row.
    for (size_t i = 1; i < FailedRegUpdates.size(); ++i) {
        const FailedRegUpdate& u = FailedRegUpdates[i];
        // The strings must follow the order of Column, since the timer reads them back by
        // position. The record's KeyName goes under "Key" and its ValueName under "KeyName".
        rows << new QTreeWidgetItem(QStringList{u.Action, u.Machine, HiveDisplayName(u.Hive), u.KeyName, u.ValueName,
                                                u.Value, GetSystemErrorText(u.Error)});
    }
    ListView1->addTopLevelItems(rows);
}

void envStoredErrors::Command1_Click() { accept(); }

void envStoredErrors::Command2_Click() {
    QString message;
    // When writing fails, its message is shown and nothing is launched, so the timer is not
    // started.
    if (!WriteRegeditTxt(&message)) {
        MsgBox(message, vbOKOnly);
        return;
    }
    const QString program = JoinWinPath(ProgramFolder(), QStringLiteral("Varnek_setup"));
    if (MyDir1(program).isEmpty()) {
        MsgBox(QStringLiteral("Cannot locate Launch program '") + program + QLatin1Char('\''), vbOKOnly);
        return;
    }
    // The shell would hand a file that is not executable to a viewer; a setup
    // program that does not start must not leave the window watching for it.
    const QFileInfo info(ToLinuxPath(program));
    // The executable test comes first and short-circuits, so the shell is not called at all for a
    // file without execute permission.
    if (!info.isExecutable() || !MyShell(program, 0, QStringLiteral("Open"))) {
        // The code shown is worked out from the file alone: access denied when it exists, file not
        // found when it does not.
        const qint32 code = info.exists() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        MsgBox(
            QStringLiteral("Failed to Launch program '") + program + QLatin1Char('\'') + Cr + GetSystemErrorText(code),
            vbOKOnly);
        return;
    }
    // Pressing the button again while the timer runs just restarts the one-second interval.
    CheckErrors->start();
}

void envStoredErrors::Helper_Click() { ShowHelp(HelpContextID, false); }

void envStoredErrors::CheckErrors_Timer() {
    // A connection box during a tick must not let further ticks pile up
    // behind it: the timer waits until this tick is done.
    const bool running = CheckErrors->isActive();
    CheckErrors->stop();
    // Runs from the last row to the first, because removing a row shifts those below it. Taking
    // out row 2 of 0 to 2 leaves rows 0 and 1 where the loop expects them.
    for (int row = ListView1->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* item = ListView1->topLevelItem(row);
        const QString action = item->text(ColAction);
        const QString machine = item->text(ColMachine);
        const HKEY hive = HiveFromDisplayName(item->text(ColHive));
        const QString keyPath = item->text(ColKey);
        const QString valueName = item->text(ColKeyName);
        const QString expected = item->text(ColValue);
        // Stays false for a failed read or an action that matches none of the branches, so such a
        // row remains until the user closes the window.
        bool inPlace = false;
        if (action.compare(QLatin1String("Add DWORD"), Qt::CaseInsensitive) == 0) {
            qint32 number = 0;
            // Compared as doubles, so the expected number is not first squeezed into 32 bits. The
            // read must also succeed, or the initial 0 would pass for an expected 0.
            inPlace = GetDWordOnMachine(machine, hive, keyPath, valueName, number, true,
                                        ConnectReport::OncePerMachine) == ERROR_SUCCESS &&
                      double(number) == LeadingNumber(expected);
        } else if (action.compare(QLatin1String("Add String"), Qt::CaseInsensitive) == 0) {
            QString text;
            // The match is exact, letter case included, unlike the action names.
            inPlace = GetStringOnMachine(machine, hive, keyPath, valueName, text, true,
                                         ConnectReport::OncePerMachine) == ERROR_SUCCESS &&
                      text == expected;
        } else if (action.compare(QLatin1String("Delete Value"), Qt::CaseInsensitive) == 0) {
            QString text;
            GetStringOnMachine(machine, hive, keyPath, valueName, text, true, ConnectReport::OncePerMachine);
            // For a deletion, success is the value being absent: only "file not found" counts, so
            // an unreachable machine or a refused read does not clear the row.
            inPlace = RegResult == ERROR_FILE_NOT_FOUND;
        }
        // takeTopLevelItem hands ownership to the caller, so the row has to be deleted here.
        if (inPlace) delete ListView1->takeTopLevelItem(row);
    }
    // The user may have closed the window while a connection box was open during this tick. Going
    // on would accept a finished dialog a second time or restart its timer.
    if (closed_) return;
    if (ListView1->topLevelItemCount() == 0) {
        accept();
        return;
    }
    // Restarts only a timer that was active on entry, so calling this method directly does not
    // begin the watching.
    if (running) CheckErrors->start();
}

void envStoredErrors::showEvent(QShowEvent* event) {
    // Clears the mark left by an earlier close, so that ticks work again when the same dialog
    // object is shown once more.
    closed_ = false;
    QDialog::showEvent(event);
}

void envStoredErrors::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ResizeFormControls(this, FormLayout);
}

void envStoredErrors::done(int result) {
    // However the window closes, it stops watching and keeps its place.
    closed_ = true;
    CheckErrors->stop();
    // Saved before the base class hides the dialog and ends its modal loop.
    SaveFormPosition(this, QString());
    QDialog::done(result);
}
