#include "viewer/ViewerRoutines.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "domainviews/SubsetHandOver.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "foundation/PingModule.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"
#include "startup/Navigation.h"
#include "viewer/VarnekFrm.h"

#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const bool kRegisteredViewerRoutines = (AddPlatformResetHook([] {
                                            TemplateEditorLoaded = false;
                                            ShutdownConfirmed = false;
                                            ViewViaADMScreen = nullptr;
                                        }),
                                        true);

const QChar kQuote(u'"');

QString Quoted(const QString& s) { return kQuote + s + kQuote; }

// The server an ADsPath binds through: the text after the first "//" up to
// the next "/". A serverless path ("LDAP://CN=...,DC=...") has a DN there, so
// the GPO's domain's current controller is used instead.
QString ServerOfGpo(const GPOEntry& gpo) {
    const QString& path = gpo.ADsPath;
    const int slashes = path.indexOf(QStringLiteral("//"));
    QString server = slashes < 0 ? path : path.mid(slashes + 2);
    const int slash = server.indexOf(QLatin1Char('/'));
    if (slash >= 0) server = server.left(slash);
    if (!server.contains(QLatin1Char('='))) return server;
    const short d = FindDomainIndex(gpo.Domain);
    if (d > 0 && size_t(d) < DomainInfo.size()) {
        if (!DomainInfo[size_t(d)].UsedServer.isEmpty()) return DomainInfo[size_t(d)].UsedServer;
        if (!DomainInfo[size_t(d)].DNSName.isEmpty()) return DomainInfo[size_t(d)].DNSName;
    }
    // The domain's DNS name resolves to its controllers.
    return GetUserDnsDomain();
}

// Starts the console as the command line says; the arguments are what the
// console would read from that line. Empty on success, else the reason.
QString LaunchConsole(const QString& mmc, const QString& commandLine) {
    DebugLog(commandLine);
    const StartedProcess started = StartProcess(mmc, SplitCommandLine(commandLine).mid(1), false);
    if (started.handle == 0) {
        const QFileInfo info(ToLinuxPath(mmc));
        return FormatMessageText(info.isExecutable() ? ERROR_INVALID_FUNCTION : ERROR_ACCESS_DENIED).trimmed();
    }
    // Nobody waits for the console; it runs on after its handle is gone.
    CloseHandle(started.handle);
    return QString();
}

// A window that is a QMainWindow shown modally: the platform shows dialogs
// modally, so the window sits in one and the dialog ends when it closes.
class ModalWindowHost : public QDialog {
public:
    explicit ModalWindowHost(QWidget* window) : window_(window) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        window->setParent(this);
        window->setWindowFlags(Qt::Widget);
        layout->addWidget(window);
        setWindowTitle(window->windowTitle());
        connect(window, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
        window->installEventFilter(this);
        resize(window->size());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window's own "Close" closes the dialog once the close went through.
        if (watched == window_ && event->type() == QEvent::Close)
            QTimer::singleShot(0, this, [this] {
                if (!window_ || window_->isHidden()) done(0);
            });
        return QDialog::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
};
}  // namespace

QString FitLabelText(const QString& Text, const QLabel* Label) {
    if (!Label) return Text;
    const QFontMetrics metrics(Label->font());
    const int limit = Label->width() * TwipsPerPixel - 150;
    auto width = [&](const QString& s) { return metrics.horizontalAdvance(s) * TwipsPerPixel; };
    if (width(Text) < limit) return Text;
    // Only a start of the text fits: cut from the shortest doubled start that
    // is already too wide, so a long text is not measured over and over.
    qsizetype cut = 64;
    while (cut < Text.size() && width(QStringLiteral("..") + Text.left(cut)) < limit) cut *= 2;
    QString S = Text.left(cut);
    int step = 16;
    for (;;) {
        if (S.size() < step) {
            if (step == 1) break;
            step /= 2;
            continue;
        }
        const QString T = S.left(S.size() - step);
        if (width(QStringLiteral("..") + T) >= limit) {
            S = T;
            continue;
        }
        if (step == 1) break;
        step /= 2;
    }
    return QStringLiteral(".. ") + S;
}

void ResortListView(QTreeWidget* List) {
    const ListViewSortState st = GetListViewSort(List);
    // Setting the same key and order again sorts the rows once more.
    if (st.Sorted) SetListViewSort(List, st.SortKey + 1, st.SortOrder);
}

void EditSelectedGPO() {
    if (GetUserDnsDomain().isEmpty()) {
        MsgBox(QStringLiteral("You must be connected to a Windows 2000 domain"), vbOKOnly);
        return;
    }
    if (CurrentGPOIndex <= 0 || size_t(CurrentGPOIndex) >= GPOs.size()) {
        MsgBox(QStringLiteral("You must select a Policy"), vbOKOnly);
        return;
    }
    const GPOEntry& gpo = GPOs[size_t(CurrentGPOIndex)];
    const QString server = ServerOfGpo(gpo);
    QString result, address;
    if (!PingHost(server, result, MinimumPingTimeout, address, false)) {
        MsgBox(QStringLiteral("Unable to contact server '") + server + QLatin1Char('\''), vbOKOnly);
        return;
    }
    const QString windir = Environ(QStringLiteral("windir"));
    const QString mmc = windir + QStringLiteral("\\system32\\MMC.exe");
    if (MyDir1(mmc).isEmpty()) {
        MsgBox(QStringLiteral("Cannot locate MMC program '") + mmc + QLatin1Char('\''), vbOKOnly);
        return;
    }
    const QString parameter = QStringLiteral("/gpobject:") + Quoted(gpo.ADsPath);
    auto commandLine = [&](const QString& console) {
        return Quoted(mmc) + QLatin1Char(' ') + Quoted(console) + QLatin1Char(' ') + parameter;
    };

    const QString gpme = windir + QStringLiteral("\\system32\\gpme.msc");
    if (!MyDir1(gpme).isEmpty()) {
        const QString line = commandLine(gpme);
        const QString failure = LaunchConsole(mmc, line);
        if (failure.isNull()) return;
        if (MsgBox(QStringLiteral("Failed to launch GPME.msc") + Cr + failure + Cr +
                       QStringLiteral("Launch parameter = ") + line + Cr + Cr +
                       QStringLiteral("Do you want to launch GPEDIT?"),
                   vbYesNo + vbQuestion) != vbYes)
            return;
    }

    const QString gpedit = windir + QStringLiteral("\\system32\\gpedit.msc");
    if (MyDir1(gpedit).isEmpty()) {
        MsgBox(QStringLiteral("Cannot locate GPEdit MSC '") + gpedit + QLatin1Char('\''), vbOKOnly);
        return;
    }
    const QString line = commandLine(gpedit);
    const QString failure = LaunchConsole(mmc, line);
    if (!failure.isNull())
        MsgBox(QStringLiteral("Failed to launch GPEdit") + Cr + failure + Cr + QStringLiteral("Launch parameter = ") +
                   line,
               vbOKOnly);
}

void ShowGPOSubsetWindow() {
    auto* window = new VarnekFrm;
    window->ScreenType = 2;
    window->ShowAllGPO = true;
    ModalWindowHost host(window);
    window->Load();
    ShowModal(&host);
}

void ShowMachineSummaryWindow(const QTreeWidget* calculated, short checkType, const QString& caption) {
    auto* window = new VarnekFrm;
    window->ScreenType = 3;
    window->ShowAllGPO = false;
    ModalWindowHost host(window);
    window->Load();
    // The load shows its rows before any precedence exists: show them again.
    window->CalcGPOPriorities2(calculated, checkType);
    window->ShowData();
    window->setWindowTitle(caption);
    ShowModal(&host);
}

void ShowSelectedGPO() {
    HandOverGpos({CurrentGPOIndex}, nullptr);
    ShowGPOSubsetWindow();
    ShowAltDataSet = 0;
}

bool UnloadTemplateEditor() {
    if (!TemplateEditorLoaded) return true;
    CancelFlag = 0;
    MainScreens[6].Unload();
    return !CancelFlag;
}

bool ViewerRoutinesResetLinked() { return kRegisteredViewerRoutines; }

void ShowGPOOfDataSet(qint32 g, short dataSet) {
    HandOverGpos({g}, nullptr);
    ShowAltDataSet = dataSet;
    ShowGPOSubsetWindow();
    ShowAltDataSet = 0;
}

void ShowAnalysisEdition() {
    if (!MainVarnekFrm) MainVarnekFrm = new VarnekFrm;
    MainVarnekFrm->Load();
    MainVarnekFrm->show();
}

QWidget* MainViewerWindow(bool create) {
    if (!MainVarnekFrm && create) MainVarnekFrm = new VarnekFrm;
    return MainVarnekFrm.data();
}

void CloseMainViewer() {
    if (MainVarnekFrm) MainVarnekFrm->CloseIt_Click();
}

void ExtractCurrentInMainViewer() {
    if (MainVarnekFrm) MainVarnekFrm->Extract_Click();
}

void LoadFullCurrentInMainViewer() {
    if (MainVarnekFrm) MainVarnekFrm->LoadFullCurrent_Click();
}

bool MainViewerShowsSampleData() { return MainVarnekFrm && !MainVarnekFrm->Extract->isEnabled(); }

QString MainViewerDescription(short k) {
    const size_t i = k == 1 ? 1 : 0;
    return MainVarnekFrm ? MainVarnekFrm->DescriptionText[i]->text() : DataSetDescription[i];
}

QWidget* ResultantViewerWindow(bool create) {
    if (!ResultantViewer && create) ResultantViewer = new VarnekFrm;
    return ResultantViewer.data();
}

void PrepareResultantViewer() {
    if (ResultantViewer) ResultantViewer->ScreenType = 1;
}

void UnloadResultantViewer() {
    if (ResultantViewer) ResultantViewer->close();
}
