/*
 * Reads the tracing settings of the viewer's machine from its registry into a table, lets the rows
 * be changed in memory, and on OK writes back what was changed. Form_Load gives each row its index
 * into ExtDescriptor, Command3_Click passes the selected row to EnvLogEdit and marks that index in
 * ExtChanged, and Command1_Click writes the marked rows. The row texts are therefore the working
 * copy between load and OK. The global LogFiles is borrowed during the load to list the log sizes.
 */
#include "logviewer/EnvLogOptions.h"

#include "foundation/HelpTopics.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/RegeditGood.h"
#include "foundation/envStoredErrors.h"
#include "logviewer/EnvLogEdit.h"
#include "logviewer/LogLocation.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Holds a row's index into ExtDescriptor and ExtChanged. The row's position will not do, since the
// load skips extensions that are not Preferences.
constexpr int kTagRoleEnvLogOptions = Qt::UserRole + 1;
constexpr auto kOnce = ConnectReport::OncePerMachine;

// The read's outcome is not passed on: the caller gets only the text, which starts out empty.
QString MachineString(const QString& key, const QString& name) {
    QString text;
    GetStringOnMachine(EnvLogFrmPublic::MachineName, HKEY_LOCAL_MACHINE, key, name, text, false, kOnce);
    return text;
}
// Starts at 0, which the callers treat as tracing off, debug log off or no size set.
qint32 MachineDword(const QString& key, const QString& name) {
    qint32 n = 0;
    GetDWordOnMachine(EnvLogFrmPublic::MachineName, HKEY_LOCAL_MACHINE, key, name, n, false, kOnce);
    return n;
}
}  // namespace

EnvLogOptions::EnvLogOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EnvLogOptions"));
    setWindowTitle(QStringLiteral("Log Options"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    constexpr int w = 760, h = 420;
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(8, 8, w - 16, h - 100);
    auto* prefs = new QWidget;
    auto* sizes = new QWidget;
    SSTab1->addTab(prefs, QStringLiteral("Preference Settings"));
    SSTab1->addTab(sizes, QStringLiteral("Log Sizes"));
    ListView1 = new QTreeWidget(prefs);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Preference"), QStringLiteral("Tracing"), QStringLiteral("Machine Log"),
                                QStringLiteral("User Log"), QStringLiteral("Max Size (KB)")});
    const int widths1[5] = {170, 60, 200, 200, 100};
    for (int c = 0; c < 5; ++c) ListView1->setColumnWidth(c, widths1[c]);
    ListView1->setGeometry(4, 4, w - 30, h - 140);
    // The label is a child of the viewport and sits in a layout there, so it covers the empty
    // list's area and follows its size.
    NoPreferences = new QLabel(ListView1->viewport());
    NoPreferences->setObjectName(QStringLiteral("NoPreferences"));
    NoPreferences->setWordWrap(true);
    NoPreferences->setAlignment(Qt::AlignCenter);
    NoPreferences->hide();
    (new QVBoxLayout(ListView1->viewport()))->addWidget(NoPreferences);
    ListView2 = new QTreeWidget(sizes);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    SetUpListView(ListView2);
    ListView2->setHeaderLabels(
        {QStringLiteral("File Name"), QStringLiteral("Preference?"), QStringLiteral("File Size")});
    ListView2->setColumnWidth(0, 460);
    ListView2->setColumnWidth(1, 90);
    ListView2->setGeometry(4, 4, w - 30, h - 140);
    Command3 = new QPushButton(QStringLiteral("Edit"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(w - 108, h - 86, 100, 28);
    Command3->setEnabled(false);
    ActivateUserEnv = new QCheckBox(QStringLiteral("Activate UserEnv.Log "), this);
    ActivateUserEnv->setObjectName(QStringLiteral("ActivateUserEnv"));
    ActivateUserEnv->setGeometry(12, h - 86, 260, 28);
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(w / 2 - 170, h - 52, 340, 44);
    auto* row = new QHBoxLayout(Frame1);
    row->setContentsMargins(6, 4, 6, 4);
    Command1 = new QPushButton(QStringLiteral("OK"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Cancel"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Helper = new QPushButton(QStringLiteral("Help"), Frame1);
    Helper->setObjectName(QStringLiteral("Helper"));
    // QDialog makes its push buttons auto-default, which lets Enter press one; these three opt
    // out.
    for (QPushButton* b : {Command1, Command2, Helper}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    resize(w, h);
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* r) { ListView1_ItemClick(r); });
    // The row is selected first, so that the edit opens on the row under the pointer and not on an
    // earlier selection.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* r) {
        ListView1_ItemClick(r);
        ListView1_DblClick();
    });
    connect(Command3, &QPushButton::clicked, this, &EnvLogOptions::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &EnvLogOptions::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &EnvLogOptions::Command2_Click);
    connect(Helper, &QPushButton::clicked, this, &EnvLogOptions::Helper_Click);
    // Comes last because the load fills and names the controls created above.
    Form_Load();
}

void EnvLogOptions::Form_Load() {
    // The names must match the object names set in the constructor.
    LayoutTable = {LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100),
                   LayoutEntry(QStringLiteral("ListView2"), 0, 0, 0, 100, 100),
                   LayoutEntry(QStringLiteral("SSTab1"), 0, 0, 0, 100, 100),
                   LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0),
                   LayoutEntry(QStringLiteral("ActivateUserEnv"), 0, 100, 50, 0, 0),
                   LayoutEntry(QStringLiteral("Command3"), 0, 100, 50, 0, 0)};
    // The layout is captured before the saved position is restored, while the controls still have
    // the constructor's geometry.
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());

    // Only the exact value counts as on. With any other value, such as 0x10001, the box starts
    // clear, and OK leaves that value alone unless the box is switched.
    ActivateUserEnv->setChecked(MachineDword(WinlogonKey, QStringLiteral("UserEnvDebugLevel")) == UserEnvDebugOn);
    UserEnvInitial = ActivateUserEnv->isChecked() ? 1 : 0;

    // Entry 0 is passed over, and the second bound keeps the index within the 201 flags of
    // ExtChanged, so 200 is the highest index used.
    for (size_t i = 1; i < ExtDescriptor.size() && i < ExtChanged.size(); ++i) {
        const ExtDescriptorEntry& ext = ExtDescriptor[i];
        // An extension is listed only if its registered DLL is gpprefcl.dll in any case; a missing
        // registration gives an empty name and is skipped too.
        if (MachineString(GPExtensionsKey + u'\\' + ext.GUID, QStringLiteral("DLLName"))
                .compare(QLatin1String("gpprefcl.dll"), Qt::CaseInsensitive) != 0)
            continue;
        const QString key = GroupPolicyTraceKey + ext.GUID;
        const qsizetype at = ext.Name.indexOf(QLatin1String("Preferences "), 0, Qt::CaseInsensitive);
        auto* r = new QTreeWidgetItem;
        // "Preferences " is 12 characters long, so the text after it is kept: "Preferences
        // Folders" becomes "Folders". Without that word the full name is shown.
        r->setText(PreferenceCol, at < 0 ? ext.Name : ext.Name.mid(at + 12));
        r->setText(TracingCol,
                   MachineDword(key, QStringLiteral("TraceLevel")) == 2 ? QStringLiteral("Yes") : QStringLiteral("No"));
        r->setText(MachineLogCol, MachineString(key, QStringLiteral("TraceFilePathMachine")));
        r->setText(UserLogCol, MachineString(key, QStringLiteral("TraceFilePathUser")));
        // Read as unsigned, so a stored -1 shows as 4294967295 rather than a negative size. Zero
        // shows as blank, and Command1_Click turns a blank back into a missing value.
        const quint32 size = quint32(MachineDword(key, QStringLiteral("TraceFileMaxSize")));
        r->setText(MaxSizeCol, size == 0 ? QString() : QString::number(size));
        r->setData(0, kTagRoleEnvLogOptions, int(i));
        ExtChanged[i] = false;
        ListView1->addTopLevelItem(r);
    }

    // A machine without the Preferences client extension has nothing to
    // trace: the empty list says so, and where it looked.
    if (ListView1->topLevelItemCount() == 0) {
        const QString machine = EnvLogFrmPublic::MachineName.trimmed();
        NoPreferences->setText(QStringLiteral("No Group Policy Preferences extension is registered on ") +
                               (machine.isEmpty() ? QStringLiteral("this computer") : machine) +
                               QStringLiteral(": no key under HKEY_LOCAL_MACHINE\\") + GPExtensionsKey +
                               QStringLiteral(" names gpprefcl.dll as its DLLName, so there is no Preferences "
                                              "tracing to set."));
        NoPreferences->show();
    }

    // The viewer's own file list belongs to its load: it is put back afterwards.
    const std::vector<LogFile> viewerFiles = LogFiles;
    // Works on the global LogFiles, which is why the viewer's list was copied just before.
    BuildPreferenceList(EnvLogFrmPublic::MachineName);
    const QLocale english(QLocale::English);
    for (size_t i = 1; i < LogFiles.size(); ++i) {
        // A file whose length cannot be had is listed with 0. The division below drops the
        // remainder: 1535 bytes show as "1 Kb", 1023 as "0 Kb", and 2097152 as "2,048 Kb".
        const qint64 bytes = GetFileLen(LogFiles[i].Path).value_or(0);
        auto* r = new QTreeWidgetItem({LogFiles[i].Path,
                                       LogFiles[i].IsTraceLog ? QStringLiteral("Yes") : QStringLiteral("No"),
                                       english.toString(bytes / 1024) + QStringLiteral(" Kb")});
        r->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        ListView2->addTopLevelItem(r);
    }
    LogFiles = viewerFiles;

    if (ListView1->topLevelItemCount() > 0) {
        // Setting the current item from code does not raise itemClicked, so the handler is called
        // by hand to set SelectedItem and enable Edit.
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
        ListView1_ItemClick(ListView1->topLevelItem(0));
    }
}

void EnvLogOptions::ListView1_ItemClick(QTreeWidgetItem* row) {
    SelectedItem = row;
    Command3->setEnabled(row != nullptr);
}

void EnvLogOptions::ListView1_DblClick() { Command3_Click(); }

void EnvLogOptions::Command3_Click() {
    if (!SelectedItem) return;
    // Preset to cancelled, so that closing the editor without it setting VbFalse leaves the row
    // unmarked and OK will not write it.
    CancelFlag = VbTrue;
    EnvLogEdit edit(SelectedItem, this);
    ShowModal(&edit);
    if (CancelFlag == VbFalse) {
        const int i = SelectedItem->data(0, kTagRoleEnvLogOptions).toInt();
        if (i >= 0 && size_t(i) < ExtChanged.size()) ExtChanged[size_t(i)] = true;
    }
}

void EnvLogOptions::Command1_Click() {
    const QString& m = EnvLogFrmPublic::MachineName;
    // Entry 0 is a placeholder, so real failures start at index 1 and a size above 1 means that
    // something failed. Failures of an earlier run are dropped here.
    FailedRegUpdates.assign(1, FailedRegUpdate());
    const int checked = ActivateUserEnv->isChecked() ? 1 : 0;
    // Compared with the state at load, so an untouched box writes nothing; clearing it deletes the
    // value rather than storing 0.
    if (checked != UserEnvInitial) {
        if (checked)
            AddDWordOnMachine(m, HKEY_LOCAL_MACHINE, WinlogonKey, QStringLiteral("UserEnvDebugLevel"), UserEnvDebugOn,
                              true, kOnce);
        else
            DeleteValueOnMachine(m, HKEY_LOCAL_MACHINE, WinlogonKey, QStringLiteral("UserEnvDebugLevel"), true, kOnce);
    }
    // An emptied path removes the value instead of leaving an empty string in the registry.
    auto putString = [&](const QString& key, const QString& name, const QString& text) {
        if (!text.isEmpty())
            AddStringOnMachine(m, HKEY_LOCAL_MACHINE, key, name, text, true, kOnce);
        else
            DeleteValueOnMachine(m, HKEY_LOCAL_MACHINE, key, name, true, kOnce);
    };
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        const int i = row->data(0, kTagRoleEnvLogOptions).toInt();
        // Unmarked rows are skipped, so settings that were only looked at are not rewritten. The
        // size test on ExtChanged must stand before the flag is read.
        if (i < 1 || size_t(i) >= ExtChanged.size() || !ExtChanged[size_t(i)] || size_t(i) >= ExtDescriptor.size())
            continue;
        const QString key = GroupPolicyTraceKey + ExtDescriptor[size_t(i)].GUID;
        // The counterpart of the load: "Yes" is stored as 2, and anything else removes the value.
        if (row->text(TracingCol) == QLatin1String("Yes"))
            AddDWordOnMachine(m, HKEY_LOCAL_MACHINE, key, QStringLiteral("TraceLevel"), 2, true, kOnce);
        else
            DeleteValueOnMachine(m, HKEY_LOCAL_MACHINE, key, QStringLiteral("TraceLevel"), true, kOnce);
        putString(key, QStringLiteral("TraceFilePathMachine"), row->text(MachineLogCol));
        putString(key, QStringLiteral("TraceFilePathUser"), row->text(UserLogCol));
        // Stays 0 unless the parse sets it, and 0 leads to the value being deleted below.
        quint32 kb = 0;
        ParseTraceSize(row->text(MaxSizeCol), kb);
        if (kb != 0)  // the same 32 bits as the unsigned size
            AddDWordOnMachine(m, HKEY_LOCAL_MACHINE, key, QStringLiteral("TraceFileMaxSize"), qint32(kb), true, kOnce);
        else
            DeleteValueOnMachine(m, HKEY_LOCAL_MACHINE, key, QStringLiteral("TraceFileMaxSize"), true, kOnce);
    }
    // The dialog closes even after failures; the writes that succeeded stay in place, as nothing
    // is rolled back.
    if (FailedRegUpdates.size() > 1) {
        envStoredErrors errors(this);
        ShowModal(&errors);
    }
    accept();
}

// Edits live only in the rows, so they vanish with the dialog and the registry is untouched.
void EnvLogOptions::Command2_Click() { reject(); }

void EnvLogOptions::Helper_Click() { ShowHelp(HelpContextID, false); }

void EnvLogOptions::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize may arrive before Form_Load has filled the table, when there is nothing to scale
    // from.
    if (!LayoutTable.empty()) ResizeFormControls(this, LayoutTable);
}
