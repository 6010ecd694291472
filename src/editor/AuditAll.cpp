/*
 * Lets the user choose the GPOs, the report folder and the kinds of report for an audit of
 * administrative templates. The constructor builds the controls and ends with Form_Load, which
 * lists the GPOs that have such settings. OK makes sure that the folder exists, clears CancelFlag
 * and deletes the old files of the ticked reports; Cancel only sets CancelFlag and closes. No
 * report is written here: the choices stay in the ticks and the folder box.
 */
#include "editor/AuditAll.h"

#include "acquisition/GpoModel.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "runstate/ExtensionTable.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
const bool kRegistered = KeepStartValues(AuditOrphanReport);

constexpr int DesignWidth = 7800;
constexpr int DesignHeight = 6300;
constexpr int FrameHeight = 1980;

// Each box starts ticked, so all four reports are selected unless the user clears some.
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setGeometry(at);
    c->setChecked(true);
    return c;
}
}  // namespace

AuditAll::AuditAll(QWidget* parent) : DialogFormEvents(parent) {
    setObjectName(QStringLiteral("AuditAll"));
    setWindowTitle(QStringLiteral("Select ADM's for audit"));
    setSizeGripEnabled(true);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("Domain "), QStringLiteral("Policy Name")});
    // The list takes the height above the frame: 6300 - 1980 - 240 = 4080 twips from 120, so it
    // ends at 4200, and the frame begins 60 lower at 4260.
    ListView1->setGeometry(TwipsRect(120, 120, DesignWidth - 240, DesignHeight - FrameHeight - 240));
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, DesignHeight - FrameHeight - 60, DesignWidth - 240, FrameHeight));
    Label1 = MakeWrappedLabel(Frame1, "Label1", QStringLiteral("Report Directory:"), TwipsRect(0, 150, 1600, 285));
    Text1 = new QLineEdit(QStringLiteral("C:\\data\\Report"), Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(1680, 90, DesignWidth - 240 - 1680, 375));
    managed = MakeCheck(Frame1, QStringLiteral("managed"), QStringLiteral("Managed Key Report"),
                        TwipsRect(0, 600, 3000, 330));
    Duplicate = MakeCheck(Frame1, QStringLiteral("Duplicate"), QStringLiteral("Duplicate Error report"),
                          TwipsRect(3600, 600, 3000, 330));
    Orphan = MakeCheck(Frame1, QStringLiteral("Orphan"), QStringLiteral("Orphan Error report"),
                       TwipsRect(0, 990, 3000, 330));
    Syntax = MakeCheck(Frame1, QStringLiteral("Syntax"), QStringLiteral("Syntax Error report"),
                       TwipsRect(3600, 990, 3000, 330));
    // Centres the three buttons: they span 3280 + 1400 = 4680 twips, half of which is 2340, so in
    // a frame 7560 wide the first starts at 3780 - 2340 = 1440.
    const int buttons = (DesignWidth - 240) / 2 - 2340;
    ExitIt =
        MakeCommandButton(Frame1, QStringLiteral("ExitIt"), QStringLiteral("OK"), TwipsRect(buttons, 1500, 1400, 375));
    Command1 = MakeCommandButton(Frame1, QStringLiteral("Command1"), QStringLiteral("Cancel"),
                                 TwipsRect(buttons + 1640, 1500, 1400, 375));
    HelpCmd = MakeCommandButton(Frame1, QStringLiteral("HelpCmd"), QStringLiteral("Help"),
                                TwipsRect(buttons + 3280, 1500, 1400, 375));
    connect(ExitIt, &QPushButton::clicked, this, [this] { ExitIt_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(HelpCmd, &QPushButton::clicked, this, [] { ShowHelp(HelpContext, false); });
    // Qt counts header sections from 0, while the sort is given the column counted from 1.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { SortListViewByColumn(ListView1, section + 1, 0); });
    resize(DesignWidth / TwipsPerPixel, DesignHeight / TwipsPerPixel);
    // Comes last because it lays out and fills the controls made above and takes the size just set
    // as the minimum.
    Form_Load();
}

AuditAll::~AuditAll() = default;

void AuditAll::Form_Load() {
    LayoutTable = {LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100),
                   LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0)};
    CaptureFormLayout(this, LayoutTable);
    // Set before the position is restored, so the designed size is the lower limit and not
    // whatever size was restored.
    setMinimumSize(size());
    RestoreFormPosition(this, QString());
    // FirstGPO[0] lies just before data set 0: with 0 there and 3 GPOs, the loop runs from 1 to 3.
    const qint32 first = FirstGPO[0] + 1, last = FirstGPO[0] + NumGPO[0];
    for (qint32 g = first; g <= last; ++g) {
        if (g < 1 || size_t(g) >= GPOs.size()) continue;
        const GPOEntry& gpo = GPOs[size_t(g)];
        qint32 count = 0;
        // Adds up the template settings of the computer and user sides; a side whose table is too
        // short for AdminTemplateExt adds nothing.
        for (int side = 0; side < 2; ++side)
            if (AdminTemplateExt > 0 && size_t(AdminTemplateExt) < gpo.ExtSettings[size_t(side)].size())
                count += gpo.ExtSettings[size_t(side)][size_t(AdminTemplateExt)].Count;
        // Only a GPO with at least one template setting and a GUID in braces is offered.
        if (count <= 0 || !gpo.GUID.startsWith(QLatin1Char('{'))) continue;
        auto* row = new QTreeWidgetItem(ListView1, {gpo.Domain, gpo.name});
        // The row keeps its GPO index because a click on a header reorders the rows, after which a
        // row's position no longer tells which GPO it is.
        row->setData(0, Qt::UserRole, g);
        row->setCheckState(0, Qt::Checked);
    }
    FitColumnsToContents(ListView1);
}

void AuditAll::ExitIt_Click() {
    const QString folder = Text1->text();
    // One level is made; an existing folder is fine.
    const QString local = ToLinuxPath(folder);
    if (!local.isEmpty() && !QFileInfo(local).isDir()) QDir().mkdir(local);
    // Checked again after the attempt, which catches a failed mkdir, an empty box and a path that
    // names a file. The dialog then stays open with CancelFlag and the old reports untouched.
    if (local.isEmpty() || !QFileInfo(local).isDir()) {
        MsgBox(QStringLiteral("The report folder '") + folder +
                   QStringLiteral("' does not exist and could not be created. Choose an existing folder or one "
                                  "whose parent folder exists."),
               vbOKOnly);
        return;
    }
    CancelFlag = VbFalse;
    // Each name brings its own backslash, as it is appended straight to the folder text:
    // "C:\data\Report" gives "C:\data\Report\Syntax.TXT".
    const std::vector<std::pair<QCheckBox*, const char*>> reports = {{Syntax, "\\Syntax.TXT"},
                                                                     {Duplicate, "\\Duplicate.TXT"},
                                                                     {Orphan, "\\Orphan.TXT"},
                                                                     {managed, "\\Managed Keys.TXT"}};
    for (const auto& [box, file] : reports)
        if (box->isChecked()) KillFileLogged(folder + QString::fromLatin1(file), MayExist);
    hide();
    done(Accepted);
}

void AuditAll::Command1_Click() {
    CancelFlag = VbTrue;
    done(Rejected);
}

void AuditAll::closeEvent(QCloseEvent* event) {
    // Saved before the base class handles the event, while the window is still in place.
    SaveFormPosition(this, QString());
    QDialog::closeEvent(event);
}
