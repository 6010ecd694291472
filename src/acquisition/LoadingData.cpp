#include "acquisition/LoadingData.h"

#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/PolicyInfo.h"
#include "foundation/EventLoop.h"
#include "foundation/ListColumns.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "foundation/Reports.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kRed(255, 0, 0);
constexpr qint32 CompactHeight = 1300;  // twips, until the first error row
constexpr qint32 LeastFullHeight = 4000;
constexpr int kGrowSettleMs = 1000;  // how long a late report of the compact size is expected
// A wait for a controller shorter than this is no news.
constexpr int kWaitShownAfterMs = 3000;

QString LoadingDataKey() { return GetProgramRegRoot() + QStringLiteral("\\LoadingData"); }
QString StoredErrorsKey() { return GetProgramRegRoot() + QStringLiteral("\\Stored Errors"); }

// Whether a row repeats the previous load lives in the row itself: its colour
// shows it, but a version mismatch is red whether known or not.
constexpr int kKnownRole = Qt::UserRole + 1;
bool IsKnown(const QTreeWidgetItem* item) { return item->data(0, kKnownRole).toBool(); }
bool IsRed(const QTreeWidgetItem* item) { return item->foreground(0).color() == kRed; }

// A row's texts come from the directory and from loaded files: only plain
// text of a length the registry takes becomes a value name.
bool StorableValueName(const QString& name) {
    constexpr qsizetype kMostChars = 16383;  // the registry's longest value name
    if (name.isEmpty() || name.size() > kMostChars) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0xFFFD) return false;
        if (c.isHighSurrogate() && (i + 1 >= name.size() || !name[i + 1].isLowSurrogate())) return false;
        if (c.isLowSurrogate() && (i == 0 || !name[i - 1].isHighSurrogate())) return false;
    }
    return true;
}
}  // namespace

LoadingData::LoadingData(QWidget* parent) : QDialog(parent), Work([] { LoadDataSet(); }) {
    setObjectName(QStringLiteral("LoadingData"));
    setWindowTitle(QStringLiteral("Load Data Status"));
    setSizeGripEnabled(true);

    // Placed by hand: the layout table moves and stretches the list and buttons.
    Label1 = new QLabel(QStringLiteral("Loading Data......"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 6, 300, 20);
    RestoreButton = new QPushButton(this);
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    RestoreButton->setGeometry(8, 30, 260, 26);
    RestoreButton->setAutoDefault(false);
    RestoreButton->hide();
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(276, 30, 80, 26);
    CancelButton->setAutoDefault(false);
    CancelButton->hide();
    OnlyNewErrors = new QCheckBox(QStringLiteral("Only Stop for New Errors"), this);
    OnlyNewErrors->setObjectName(QStringLiteral("OnlyNewErrors"));
    OnlyNewErrors->setGeometry(320, 6, 240, 20);

    Errors = new QTreeWidget(this);
    Errors->setObjectName(QStringLiteral("Errors"));
    SetUpListView(Errors);
    Errors->setHeaderLabels({QStringLiteral("Domain"), QStringLiteral("Policy"), QStringLiteral("Comment")});
    Errors->setColumnWidth(0, 120);
    Errors->setColumnWidth(1, 200);
    Errors->setColumnWidth(2, 220);
    Errors->setGeometry(8, 62, 551, 276);
    // Policy names are the texts that run long: that column takes the width
    // the list has to spare, and a name still cut shows whole as its tooltip.
    UseFreeWidthIn(Errors, 1);
    Errors->hide();

    ErrorOK = new QPushButton(QStringLiteral("OK"), this);
    ErrorOK->setObjectName(QStringLiteral("ErrorOK"));
    ErrorOK->setGeometry(150, 350, 80, 28);
    ErrorPrint = new QPushButton(QStringLiteral("Print"), this);
    ErrorPrint->setObjectName(QStringLiteral("ErrorPrint"));
    ErrorPrint->setGeometry(243, 350, 80, 28);
    ErrorPrint->setAutoDefault(false);
    HelpCmd = new QPushButton(QStringLiteral("Help"), this);
    HelpCmd->setObjectName(QStringLiteral("HelpCmd"));
    HelpCmd->setGeometry(336, 350, 80, 28);
    HelpCmd->setAutoDefault(false);
    for (QPushButton* b : {ErrorOK, ErrorPrint, HelpCmd}) b->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);

    connect(RestoreButton, &QPushButton::clicked, this, &LoadingData::RestoreButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &LoadingData::CancelButton_Click);
    connect(ErrorOK, &QPushButton::clicked, this, &LoadingData::ErrorOK_Click);
    connect(ErrorPrint, &QPushButton::clicked, this, &LoadingData::ErrorPrint_Click);
    connect(HelpCmd, &QPushButton::clicked, this, &LoadingData::HelpCmd_Click);
    connect(Errors->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { Errors_ColumnClick(section + 1); });
    connect(Timer1, &QTimer::timeout, this, &LoadingData::Timer1_Timer);

    // The design client size, 8505 by 5835 twips.
    resize(8505 / TwipsPerPixel, 5835 / TwipsPerPixel);

    // The load steps reach this window while it is open.
    LoadWindow.Register(this);

    Form_Load();
    Timer1->start();
}

LoadingData::~LoadingData() {
    // The load steps must not call a closed window.
    LoadWindow.Withdraw(this);
    if (busyCursor_) QApplication::restoreOverrideCursor();
}

void LoadingData::Form_Load() {
    // The list takes all the growth; the buttons follow the bottom, centred.
    FormLayout.assign(4, FormLayoutEntry{});
    FormLayout[0].ControlName = QStringLiteral("Errors");
    FormLayout[0].WidthShare = 100;
    FormLayout[0].HeightShare = 100;
    const QString buttons[] = {QStringLiteral("ErrorOK"), QStringLiteral("Errorprint"), QStringLiteral("HelpCmd")};
    for (int i = 0; i < 3; ++i) {
        FormLayout[size_t(i + 1)].ControlName = buttons[i];
        FormLayout[size_t(i + 1)].TopShare = 100;
        FormLayout[size_t(i + 1)].LeftShare = 50;
    }
    FormLayout[0].MinFormHeight = 3000;
    FormLayout[0].MinFormWidth = 6000;
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());

    Storeheight = std::max<qint32>(height() * TwipsPerPixel, LeastFullHeight);
    // Compact until there is something to read; the minimum height of the
    // layout table applies only once the window has grown back.
    expanded_ = false;
    resize(width(), CompactHeight / TwipsPerPixel);

    KnownErrorsRead = false;
    SetListViewSort(Errors, 1, 0);
}

int LoadingData::FullHeight() const { return (Storeheight + TwipsPerPixel - 1) / TwipsPerPixel; }

void LoadingData::Expand() {
    if (expanded_) return;
    expanded_ = true;
    grown_.start();
    resize(width(), FullHeight());
}

void LoadingData::ShowStatus(const QString& text) {
    Label1->setText(text);
    Label1->repaint();
}

void LoadingData::AddLoadError(const QString& comment, const QString& policy, const QString& domain) {
    if (!KnownErrorsRead) {
        KnownErrorsRead = true;
        knownErrors_.clear();
        ListRegValues(HKEY_CURRENT_USER, StoredErrorsKey(), MayExist);
        for (size_t i = 1; i < RegValueList.size(); ++i) knownErrors_ << RegValueList[i].Name;
    }
    Expand();
    Errors->show();
    auto* item = new QTreeWidgetItem(QStringList{domain, policy, comment});
    // Value names of the registry do not tell letter cases apart.
    const bool known = knownErrors_.contains(domain + policy + comment, Qt::CaseInsensitive);
    item->setData(0, kKnownRole, known);
    if (known)
        for (int c = 0; c < 3; ++c) item->setForeground(c, kGrey);
    Errors->addTopLevelItem(item);
    lastRow_ = item;
}

void LoadingData::OfferRestore(const QString& caption) {
    RestoreButton->setText(caption);
    RestoreButton->setEnabled(true);
    RestoreButton->show();
}

void LoadingData::HideRestore() { RestoreButton->hide(); }

// The window that asked for the data is the one this window is shown over.
void LoadingData::RepaintViewer() {
    if (QWidget* viewer = parentWidget()) viewer->repaint();
}

void LoadingData::NormalPointer() {
    if (!busyCursor_) return;
    QApplication::restoreOverrideCursor();
    busyCursor_ = false;
}

bool LoadingData::WaitingForServer(const QString& server, int waitedMs, int limitMs) {
    if (waitedMs < 0) {
        if (waitShown_) {
            waitShown_ = false;
            CancelButton->hide();
            ShowStatus(labelBeforeWait_);
        }
        return true;
    }
    if (waitCancelled_ || CancelFlag) return false;
    // A short wait goes by without a word, and without running other
    // events inside the directory call.
    if (waitedMs < kWaitShownAfterMs) return true;
    if (!waitShown_) {
        waitShown_ = true;
        labelBeforeWait_ = Label1->text();
        CancelButton->setEnabled(true);
        CancelButton->show();
    }
    // The controller by the name the user gave or the directory listed.
    const QString prefix = CurrentDomain.ServerPrefix;
    const QString name =
        !CurrentDomain.UsedServer.isEmpty() && prefix.compare(server + QLatin1Char('/'), Qt::CaseInsensitive) == 0
            ? CurrentDomain.UsedServer
            : server;
    ShowStatus(QStringLiteral("Waiting for %1 (%2 s of %3 s)...").arg(name).arg(waitedMs / 1000).arg(limitMs / 1000));
    // The buttons act while the controller keeps its answer.
    LetEventsRun();
    return !waitCancelled_ && !CancelFlag;
}

void LoadingData::MarkLastErrorRed() {
    if (!lastRow_) return;
    lastRow_->setForeground(0, kRed);
    lastRow_->setForeground(1, kRed);
}

void LoadingData::Timer1_Timer() {
    if (unloaded_) return;
    Timer1->stop();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busyCursor_ = true;
    if (GetRegString(HKEY_CURRENT_USER, LoadingDataKey(), QStringLiteral("OnlyNew"), MayExist, IgnoreAccessDenied,
                     false) == QLatin1String("1"))
        OnlyNewErrors->setChecked(true);

    loading_ = true;
    waitCancelled_ = false;
    if (Work) Work();
    loading_ = false;

    // Nesting depth of every container of both data sets, parents first. A
    // parent index outside the array counts as none.
    for (size_t i = 1; i < OU.size(); ++i) {
        const qint32 p = OU[i].Parent;
        OU[i].Level = (p > 0 && size_t(p) < OU.size()) ? short(OU[size_t(p)].Level + 1) : short(0);
    }

    if (CollectMode || Errors->topLevelItemCount() == 0) {
        done(Accepted);
        return;
    }
    Label1->setText(DirectoryLost ? QStringLiteral("Loading Incomplete") : QStringLiteral("Loading Complete"));
    Expand();
    // Comments are whole sentences: the column widens to show them.
    const int designed = Errors->columnWidth(2);
    Errors->resizeColumnToContents(2);
    if (Errors->columnWidth(2) < designed) Errors->setColumnWidth(2, designed);
    // The Policy column gives back what the wider comments now take.
    UseFreeWidth(Errors);
    for (QPushButton* b : {ErrorPrint, ErrorOK, HelpCmd}) b->show();
    RepaintViewer();
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
    LetEventsRun();
    LetEventsRun();
    if (unloaded_) return;

    if (ShowWizardAtStart || TaskWizardRunning) {
        done(Accepted);
        return;
    }
    if (ExtendedCharsFound && !ExtendedCharsWarned) {
        MsgBox(QStringLiteral("Some policies use the Extended Character set and so will not display correctly."),
               vbOKOnly);
        ExtendedCharsWarned = true;
    }
    // An incomplete load always stops for its reader, and keeps its label.
    if (OnlyNewErrors->isChecked() && !DirectoryLost) {
        // Only grey rows let the window close: a red mismatch stops the user
        // even when the previous load had it. The label says how many rows
        // are new, so a stop without new rows reads as the mismatch's.
        int fresh = 0;
        bool red = false;
        for (int r = 0; r < Errors->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = Errors->topLevelItem(r);
            fresh += IsKnown(item) ? 0 : 1;
            red = red || IsRed(item);
        }
        if (fresh == 0 && !red) {
            done(Accepted);
            return;
        }
        Label1->setText(fresh == 0   ? QStringLiteral("Loading Complete: no new errors")
                        : fresh == 1 ? QStringLiteral("Loading Complete: 1 new error")
                                     : QStringLiteral("Loading Complete: %1 new errors").arg(fresh));
    }
}

void LoadingData::RestoreButton_Click() {
    RestorePrevious = true;
    CancelFlag = VbTrue;
    RestoreButton->setEnabled(false);
    DebugLog(QStringLiteral("Restore Button Clicked"));
}

void LoadingData::CancelButton_Click() {
    waitCancelled_ = true;
    CancelButton->setEnabled(false);
    DebugLog(QStringLiteral("Cancel Button Clicked"));
}

void LoadingData::ErrorOK_Click() { done(Accepted); }

void LoadingData::ErrorPrint_Click() {
    CaptureListView(Errors, false);
    ShowPrintDialog(QStringLiteral("Load Errors"), false);
}

void LoadingData::HelpCmd_Click() { ShowHelp(HelpContextID, false); }

void LoadingData::Errors_ColumnClick(int column) { SortListViewByColumn(Errors, column, 0); }

void LoadingData::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (!expanded_) return;
    // A window manager may report the compact size once more after the window
    // grew (X11 answers resizes later). That report is no user's drag: the
    // window asks for its full height again rather than snap to the minimum.
    if (grown_.isValid() && !grown_.hasExpired(kGrowSettleMs) && height() < FullHeight()) {
        resize(width(), FullHeight());
        return;
    }
    ResizeFormControls(this, FormLayout);
}

void LoadingData::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ShowHelp(HelpContextID, true);
}

void LoadingData::Form_Unload() {
    DebugLog(QStringLiteral("Unloading Load Form"));
    // The stored size is the full one, not the compact height of a load
    // that found nothing.
    if (!expanded_) {
        expanded_ = true;
        resize(width(), FullHeight());
    }
    SaveFormPosition(this, QString());
    SetRegString(HKEY_CURRENT_USER, LoadingDataKey(), QStringLiteral("OnlyNew"),
                 OnlyNewErrors->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), MayExist);
    ListRegValues(HKEY_CURRENT_USER, StoredErrorsKey(), MayExist);
    const std::vector<RegValueEntry> stale = RegValueList;
    for (size_t i = 1; i < stale.size(); ++i)
        DeleteRegValue(HKEY_CURRENT_USER, StoredErrorsKey(), stale[i].Name, MayExist, false);
    for (int r = 0; r < Errors->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = Errors->topLevelItem(r);
        const QString name = item->text(0) + item->text(1) + item->text(2);
        if (!StorableValueName(name)) {
            DebugLog(QStringLiteral("Load error not stored (not a value name): ") + QString::number(name.size()) +
                     QStringLiteral(" characters"));
            continue;
        }
        SetRegString(HKEY_CURRENT_USER, StoredErrorsKey(), name, QStringLiteral("1"), MayExist);
    }
}

void LoadingData::done(int result) {
    // Closing while the load runs would leave it writing into a closed
    // window; the user stops a load with Restore or waits for it.
    if (loading_ || unloaded_) return;
    unloaded_ = true;
    Timer1->stop();
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
    Form_Unload();
    QDialog::done(result);
}

void ShowLoadingDataWindow() {
    LoadingData window(QApplication::activeWindow());
    ShowModal(&window);
}
