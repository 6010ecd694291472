/*
 * Builds the dialog inside which a policy set's templates load, and shows the load's progress on
 * one label. Showing the window starts a one-shot timer, whose handler runs LoadADMSforPolicy on
 * the host window and then accepts the dialog. The flags loading_ and done_ keep the load from
 * starting twice and turn a close during the load into a cancel request. The dialog registers as
 * the load status when constructed and withdraws when destroyed, so it must outlive the load.
 */
#include "editor/LoadingADMData.h"

#include "foundation/HelpTopics.h"
#include "foundation/OKGeneral.h"
#include "templatemodel/ADMParser.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {
constexpr int DesignWidthLoadingADMData = 6000;
constexpr int DesignHeightLoadingADMData = 3000;
// The height that shows the progress line only.
constexpr int LoadHeight = 1300;
}  // namespace

LoadingADMData::LoadingADMData(TemplateTreeHost& window, QWidget* parent) : DialogFormEvents(parent), window_(window) {
    setObjectName(QStringLiteral("LoadingADMData"));
    setWindowTitle(QStringLiteral("Load Data Status"));
    Label1 = new QLabel(QStringLiteral("Loading Data......"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(120, 120, DesignWidthLoadingADMData - 240, 300));
    OnlyNewErrors = new QCheckBox(QStringLiteral("Only Stop for New Errors"), this);
    OnlyNewErrors->setObjectName(QStringLiteral("OnlyNewErrors"));
    OnlyNewErrors->setGeometry(TwipsRect(120, 480, DesignWidthLoadingADMData - 240, 300));
    // The error list and its buttons belong to the window's design but no
    // template load shows or fills them.
    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("List"));
    SetUpListView(List);
    List->setHeaderLabels({QStringLiteral("Domain"), QStringLiteral("Policy"), QStringLiteral("Comment")});
    List->setGeometry(TwipsRect(120, 900, DesignWidthLoadingADMData - 240, 1400));
    List->setVisible(false);
    int left = 120;
    for (const char* text : {"Help", "OK", "Print"}) {
        QPushButton* b = MakeCommandButton(this, QString::fromLatin1(text), QString::fromLatin1(text),
                                           TwipsRect(left, 2400, 1200, 375));
        b->setVisible(false);
        Buttons.push_back(b);
        left += 1320;
    }
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    // The load starts from a timer, not from showEvent itself, so that showEvent can return before
    // the long call begins.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &LoadingADMData::Timer1_Timer);
    resize(DesignWidthLoadingADMData / TwipsPerPixel, DesignHeightLoadingADMData / TwipsPerPixel);
    Form_Load();
    // Registered last, because ShowLoadLabel writes to Label1 and needs it to exist.
    LoadingADMDataStatus.Register(this);
}

LoadingADMData::~LoadingADMData() { LoadingADMDataStatus.Withdraw(this); }

void LoadingADMData::Form_Load() {
    FormLayout.assign(1, LayoutEntry(QStringLiteral("List"), 0, 0, 0, 100, 100));
    CaptureFormLayout(this, FormLayout);
    // Only the progress line shows during a load: the window may be that low.
    FormLayout[0].MinFormHeight = LoadHeight;
    RestoreFormPosition(this, QString());
    // Comes after RestoreFormPosition so that a restored height cannot win; only the restored
    // width is kept.
    resize(width(), LoadHeight / TwipsPerPixel);
}

void LoadingADMData::Timer1_Timer() {
    // The timer stops itself first, so the load runs once.
    Timer1->stop();
    if (done_ || loading_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ADMSuppressErrors = false;
    OnlyNewErrors->setVisible(false);
    loading_ = true;
    LoadADMSforPolicy(window_);
    loading_ = false;
    done_ = true;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    Timer1->stop();
    if (isVisible()) accept();
}

void LoadingADMData::ShowLoadLabel(const QString& text) {
    Label1->setText(text);
    // The load runs on the GUI thread, so a normal update would wait until the event loop runs
    // again; repaint draws the new text at once.
    Label1->repaint();
}

// Qt stacks override cursors: each call with true pushes one and each call with false pops at most
// one. Timer1_Timer empties the whole stack after the load, so unbalanced calls leave no hourglass
// behind.
void LoadingADMData::SetHourglass(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

void LoadingADMData::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!done_ && !loading_) Timer1->start();
}

void LoadingADMData::closeEvent(QCloseEvent* event) {
    if (loading_) {
        // The loader looks at the flag before each file.
        CancelFlag = 1;
        // The window has to stay while the load still runs inside Timer1_Timer, which closes it
        // afterwards through accept.
        event->ignore();
        return;
    }
    SaveFormPosition(this, QString());
    QDialog::closeEvent(event);
}
