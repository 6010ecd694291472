/*
 * Measures how long a policy version takes to reach the controllers of a domain. Choosing a domain
 * fills the policy list and one grid row per server; a scan reads the originating server, keeps
 * its version and the current time as the baseline, and runs the first pass. The grid itself holds
 * the progress: an empty time cell means that side is still awaited, and Timer1 repeats the pass
 * until no row has one. An enabled GUID box means the next scan must take a new baseline. busy_
 * refuses closing and a second scan while a pass runs.
 */
#include "scanning/CheckPropTime.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "foundation/EventLoop.h"
#include "foundation/HelpTopics.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/PingModule.h"
#include "foundation/PrintMsgBox.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "scanning/CheckSynch.h"
#include "scanning/ScannerAnswers.h"
#include "scanning/SynchErrorList.h"
#include "scanning/SynchGrid.h"
#include "startup/Navigation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>

namespace {
// Numbers the grid columns from 0; the header labels and widths in the constructor follow the same
// order and must change with it.
enum Column { ColServer, ColTimeSysvol, ColTimeAd, ColMachSysvol, ColMachAd, ColUserSysvol, ColUserAd };

const QString kBase = QStringLiteral("Base");
const QString kInitially = QStringLiteral("Initially correct");

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, int x) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, 4, 96, 28);
    return b;
}

QComboBox* MakeCombo(QWidget* parent, const QString& name, const QString& caption, int y) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name + QStringLiteral("Label"));
    label->setGeometry(8, y, 130, 22);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setGeometry(140, y, 380, 24);
    return combo;
}

// One side's version text on a controller; false when it cannot be read.
bool ReadSysvolVersion(const QString& server, const QString& dnsName, const QString& guid, QString& version) {
    // Both texts become part of a UNC path, so their form is checked first. On every failure
    // version is left as it was.
    if (!IsScanHostName(server) || !IsGuidForm(guid)) return false;
    const QString path = QStringLiteral("\\\\") + server + QStringLiteral("\\sysvol\\") + dnsName +
                         QStringLiteral("\\Policies\\") + guid + QStringLiteral("\\gpt.ini");
    bool opened = false;
    const QString text = GptIniText(ToLinuxPath(path), &opened);
    if (!opened) return false;
    const GptIniGeneral general = ParseGptIniGeneral(text);
    // A gpt.ini that opens but holds no version counts as unreadable, not as version 0.
    if (!general.HasVersion) return false;
    version = general.Version.trimmed();
    return true;
}

// Binds to the policy object through the named server, so the answer is that controller's own copy
// and not one from elsewhere in the domain. Version is written only on success.
bool ReadDirectoryVersion(const QString& server, const QString& domainDn, const QString& guid, QString& version) {
    if (!IsScanHostName(server) || !IsGuidForm(guid)) return false;
    DirectoryObject gpo;
    if (gpo.Bind(QStringLiteral("LDAP://") + server + QStringLiteral("/cn=") + guid +
                 QStringLiteral(",cn=policies,cn=system,") + domainDn) != 0)
        return false;
    QStringList values;
    if (gpo.Get(QStringLiteral("versionNumber"), values) != 0 || values.isEmpty()) return false;
    QString text = values.first();
    // Drops everything up to the first equals sign: "a=65537" gives "65537", and a text without
    // one is kept whole.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq >= 0) text = text.mid(eq + 1);
    version = text.trimmed();
    return true;
}
}  // namespace

// Rounds to the nearest second and treats a negative span, as after the clock was set back, as
// zero. A span of 1.5 days is 129600 seconds and gives "36:00:00"; the two-digit width is only a
// minimum, so 100 hours show as "100:00:00".
QString ElapsedText(double days) {
    qint64 seconds = qint64(std::floor(days * 86400 + 0.5));
    if (seconds < 0) seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

CheckPropTime::CheckPropTime(QWidget* parent) : DialogFormEvents(parent) {
    setObjectName(QStringLiteral("CheckPropTime"));
    setWindowTitle(QStringLiteral("Propagation Timer"));
    resize(760, 440);
    DomainCombo = MakeCombo(this, QStringLiteral("DomainCombo"), QStringLiteral("Domain"), 8);
    GUID = MakeCombo(this, QStringLiteral("GUID"), QStringLiteral("Policy"), 36);
    Server = MakeCombo(this, QStringLiteral("Server"), QStringLiteral("Originating Server"), 64);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setGeometry(6, 96, 748, 292);
    ListView1->setHeaderLabels({QStringLiteral("Server"), QStringLiteral("Time Taken Sysvol"),
                                QStringLiteral("Time Taken AD"), QStringLiteral("Mach Version Sysvol"),
                                QStringLiteral("Mach Version AD"), QStringLiteral("User Ver Sysvol"),
                                QStringLiteral("User Ver AD")});
    const int widths[7] = {80, 120, 105, 130, 115, 105, 90};
    for (int c = 0; c < 7; ++c) ListView1->setColumnWidth(c, widths[c]);
    Label3 = new QLabel(QStringLiteral("Automatic Rescan within 1 minute"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(530, 66, 226, 22);
    Label3->hide();
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(126, 394, 508, 38);
    CloseIt = MakeButton(Frame1, QStringLiteral("CloseIt"), QStringLiteral("Close"), 4);
    CanIt = MakeButton(Frame1, QStringLiteral("CanIt"), QStringLiteral("Cancel"), 104);
    // Cancel is enabled only once a pass starts, since the flag it sets is read nowhere else in
    // this window.
    CanIt->setEnabled(false);
    ScanNow = MakeButton(Frame1, QStringLiteral("ScanNow"), QStringLiteral("Scan"), 204);
    PrintIt = MakeButton(Frame1, QStringLiteral("PrintIt"), QStringLiteral("Print"), 304);
    Helper = MakeButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), 404);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(RescanInterval);
    ProcessWizTime = new QTimer(this);
    ProcessWizTime->setObjectName(QStringLiteral("ProcessWizTime"));
    ProcessWizTime->setInterval(1);

    connect(DomainCombo, &QComboBox::activated, this, [this] { DomainCombo_Click(); });
    connect(CloseIt, &QPushButton::clicked, this, [this] { CloseIt_Click(); });
    connect(CanIt, &QPushButton::clicked, this, [this] { CanIt_Click(); });
    connect(ScanNow, &QPushButton::clicked, this, [this] { ScanNow_Click(); });
    connect(PrintIt, &QPushButton::clicked, this, [this] { PrintIt_Click(); });
    connect(Helper, &QPushButton::clicked, this, [this] { Helper_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(ProcessWizTime, &QTimer::timeout, this, [this] { ProcessWizTime_Timer(); });
    // Qt counts header sections from 0, the list view helpers from 1.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { ListView1_ColumnClick(logical + 1); });
}

// Gives back the override cursor, which belongs to the whole application and would outlive the
// window.
CheckPropTime::~CheckPropTime() { SetBusy(false); }

// Must run once after construction and before showing; on false the caller must not show the
// window.
bool CheckPropTime::Form_Load() {
    // Element 0 of DomainInfo is unused, so a size of 1 means no domain. Setting unloaded_ keeps
    // Form_Unload from saving the position of a window that never got one.
    if (DomainInfo.size() < 2) {
        MsgBox(QStringLiteral("There are no domains to scan"), vbOKOnly);
        unloaded_ = true;
        return false;
    }
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0));
    // The layout is captured while the controls still have their constructor geometry; restoring
    // the saved position may resize the window.
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
    // Each item carries its DomainInfo index as data, which DomainCombo_Click reads back as
    // ChosenDomain.
    for (size_t d = 1; d < DomainInfo.size(); ++d) DomainCombo->addItem(DomainInfo[d].Domain, int(d));
    DomainCombo->setCurrentIndex(0);
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so the
    // first fill is called by hand.
    DomainCombo_Click();
    SetListViewSort(ListView1, 1, 0);
    // The prompt goes through a timer so that it appears from the event loop, after Form_Load has
    // returned and the window can be shown.
    if (TaskWizardRunning) ProcessWizTime->start();
    return true;
}

void CheckPropTime::ProcessWizTime_Timer() {
    // The timer repeats every millisecond, so it is stopped before the box opens, or the box's own
    // event loop would fire it again.
    ProcessWizTime->stop();
    MsgBox(QStringLiteral("Select the Domain, the Policy and the Originating Server, then press scan"), vbOKOnly);
}

// Starts afresh for the chosen domain: empties the grid and the lists, frees the policy choice and
// ends any timing under way.
void CheckPropTime::DomainCombo_Click() {
    ListView1->clear();
    GUID->clear();
    Server->clear();
    ChosenDomain = short(DomainCombo->currentData().toInt());
    if (ChosenDomain < 1 || size_t(ChosenDomain) >= DomainInfo.size()) return;
    const QString& domain = DomainInfo[size_t(ChosenDomain)].Domain;
    // GPO numbers of this load run from FirstGPO[0] + 1 to FirstGPO[0] + NumGPO[0]: with 0 and 3
    // these are 1 to 3. The number is stored as item data, because names need not be unique.
    for (qint32 g = FirstGPO[0] + 1; g <= FirstGPO[0] + NumGPO[0] && size_t(g) < GPOs.size(); ++g)
        if (GPOs[size_t(g)].Domain.compare(domain, Qt::CaseInsensitive) == 0) GUID->addItem(GPOs[size_t(g)].name, g);
    if (GUID->count() > 0) GUID->setCurrentIndex(0);
    GUID->setEnabled(true);
    // The servers of the replication check's grid, loading it unseen.
    if (!CheckSynchLoaded) CheckSynchWindow(true);
    if (size_t(ChosenDomain) < SynchGrids.size()) {
        QList<QTreeWidgetItem*> items;
        for (const SynchRow& row : SynchGrids[size_t(ChosenDomain)].Rows) {
            // Only the server column gets a text; the empty time cells mark both sides as awaited.
            items.append(new QTreeWidgetItem(QStringList{row.Text()}));
            Server->addItem(row.Text());
        }
        ListView1->addTopLevelItems(items);
    }
    if (Server->count() > 0) Server->setCurrentIndex(0);
    ScanNow->setEnabled(true);
    Timer1->stop();
}

void CheckPropTime::SetBusy(bool busy) {
    // Override cursors stack in Qt. Ignoring a repeated state keeps one push to one restore,
    // although ScanNow_Click and the pass it calls both set busy.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Takes the baseline when the policy box is enabled, then runs a pass at once. With the box
// disabled a timing is already under way, and the press only brings the next pass forward.
void CheckPropTime::ScanNow_Click() {
    if (busy_) return;
    SetBusy(true);
    FirstPass = true;
    if (GUID->isEnabled()) {
        const qint32 g = GUID->currentData().toInt();
        if (GUID->count() == 0 || g < 1 || size_t(g) >= GPOs.size()) {
            SetBusy(false);
            return;
        }
        PolicyGuid = GPOs[size_t(g)].GUID;
        const DomainEntry& domain = DomainInfo[size_t(ChosenDomain)];
        const QString origin = Server->currentText();
        QTreeWidgetItem* row = nullptr;
        // Finds the grid row of the originating server; the loop ends at the first match.
        for (int k = 0; k < ListView1->topLevelItemCount() && !row; ++k)
            if (ListView1->topLevelItem(k)->text(ColServer) == origin) row = ListView1->topLevelItem(k);
        QString sysvol, directory;
        const bool sysvolRead = ReadSysvolVersion(origin, domain.DNSName, PolicyGuid, sysvol);
        const bool directoryRead = ReadDirectoryVersion(origin, domain.DomainStructure, PolicyGuid, directory);
        // Timing against a version that could not be read would time nothing.
        if (!row || !sysvolRead || !directoryRead) {
            MsgBox(QStringLiteral("The versions of the policy cannot be read on ") + origin + QStringLiteral(":") +
                       (sysvolRead ? QString() : QStringLiteral("\rSysvol: gpt.ini cannot be read")) +
                       (directoryRead ? QString() : QStringLiteral("\rActive Directory: the policy cannot be read")),
                   vbOKOnly);
            SetBusy(false);
            return;
        }
        OriginVersion = sysvol;
        // The passes compare both sides with one version, so the originating server must agree
        // with itself before timing can start.
        if (sysvol != directory) {
            MsgBox(QStringLiteral("Settings are not synchronised on ") + origin +
                       QStringLiteral("\rActive Directory = ") + directory + QStringLiteral("\rSysvol = ") +
                       OriginVersion,
                   vbOKOnly);
            SetBusy(false);
            return;
        }
        // Filling both time cells makes the passes skip the originating server.
        row->setText(ColTimeSysvol, kBase);
        row->setText(ColTimeAd, kBase);
        // Times count from this moment, after the baseline was read, not from when the policy was
        // changed.
        OriginTime = SynchNow();
        Timer1->start();
        // Locks the policy until a domain is chosen again, so later passes keep to this baseline.
        GUID->setEnabled(false);
    }
    Timer1_Timer();
}

// One pass over the rows that still have an empty time cell. It runs from the timer and directly
// from ScanNow_Click.
void CheckPropTime::Timer1_Timer() {
    ScanNow->setEnabled(false);
    // The timer rests during the pass and is started again at its end, so the interval counts from
    // the end of one pass and a slow pass cannot overlap the next.
    Timer1->stop();
    SetBusy(true);
    bool allSynchronised = true;
    int missing = 0;
    CancelFlag = 0;
    CanIt->setEnabled(true);
    if (ChosenDomain < 1 || size_t(ChosenDomain) >= DomainInfo.size()) return SetBusy(false);
    const DomainEntry& domain = DomainInfo[size_t(ChosenDomain)];
    const double origin = LeadingNumber(OriginVersion);
    // Records the time at which a pass noticed the version, so it may lie up to the interval plus
    // the pass's own length after the real arrival.
    auto arrived = [this](QTreeWidgetItem* row, int column) {
        row->setText(column, FirstPass ? kInitially : ElapsedText(SynchNow() - OriginTime));
    };
    for (int k = 0; k < ListView1->topLevelItemCount(); ++k) {
        QTreeWidgetItem* row = ListView1->topLevelItem(k);
        // Both cells filled, be it with a time, "Base" or "Offline", means there is nothing left
        // to ask this server.
        if (!row->text(ColTimeSysvol).isEmpty() && !row->text(ColTimeAd).isEmpty()) continue;
        // Lets a click on Cancel be handled; the flag is tested right after, so a cancel takes
        // effect between servers and not within one.
        LetEventsRun();
        if (CancelFlag) {
            allSynchronised = false;
            break;
        }
        const QString server = row->text(ColServer);
        setWindowTitle(QStringLiteral("Checking ") + server);
        repaint();
        QString result, address;
        if (!PingHost(server, result, MinimumPingTimeout, address)) {
            // Filling both cells takes an unreachable server out of this and later passes; it is
            // not counted as missing.
            row->setText(ColTimeSysvol, PingOffline);
            row->setText(ColTimeAd, PingOffline);
            continue;
        }
        QString version;
        // A side that already has its time is not read again, so the first arrival stands.
        // Versions are shown even when they differ from the baseline.
        if (row->text(ColTimeSysvol).isEmpty() && ReadSysvolVersion(server, domain.DNSName, PolicyGuid, version)) {
            const qint32 v = qint32(LeadingNumber(version));
            // The one version number covers both halves of the policy: 0 selects the machine part,
            // 1 the user part.
            row->setText(ColMachSysvol, GPOVersionText(v, 0));
            row->setText(ColUserSysvol, GPOVersionText(v, 1));
            if (version == OriginVersion) arrived(row, ColTimeSysvol);
        }
        if (row->text(ColTimeAd).isEmpty() &&
            ReadDirectoryVersion(server, domain.DomainStructure, PolicyGuid, version)) {
            const double number = LeadingNumber(version);
            row->setText(ColMachAd, GPOVersionText(qint32(number), 0));
            row->setText(ColUserAd, GPOVersionText(qint32(number), 1));
            // The directory side compares numbers, the SYSVOL side above the trimmed texts.
            if (number == origin) arrived(row, ColTimeAd);
        }
        // One missing side is enough to keep the row awaited, and a row lacking both counts once.
        if (row->text(ColTimeSysvol).isEmpty() || row->text(ColTimeAd).isEmpty()) {
            allSynchronised = false;
            ++missing;
        }
    }
    FirstPass = false;
    if (allSynchronised) {
        MsgBox(QStringLiteral("All Synchronised"), vbOKOnly);
        Label3->hide();
    } else {
        // A cancelled pass ends here too: Cancel stops the pass, not the timing, and the next pass
        // follows after the interval. The missing count then covers only the servers reached.
        Timer1->start();
        ScanNow->setEnabled(true);
        setWindowTitle(QStringLiteral("Missing ") + Str(missing) + QStringLiteral(" out of ") +
                       Str(ListView1->topLevelItemCount()) + QStringLiteral(" after ") +
                       ElapsedText(SynchNow() - OriginTime));
        Label3->show();
    }
    CanIt->setEnabled(false);
    SetBusy(false);
}

void CheckPropTime::CanIt_Click() { CancelFlag = VbTrue; }

void CheckPropTime::CloseIt_Click() { close(); }

// Reached from both closeEvent and done, often twice for one closing; unloaded_ lets the position
// be saved once.
void CheckPropTime::Form_Unload() {
    Timer1->stop();
    ProcessWizTime->stop();
    if (unloaded_) return;
    unloaded_ = true;
    SaveFormPosition(this, QString());
}

// Closing is refused while a pass runs, however it is asked for.
void CheckPropTime::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    Form_Unload();
    // QDialog's own handler goes on to reject and so to done, where Form_Unload finds its work
    // finished.
    QDialog::closeEvent(event);
}

// Escape reaches the dialog through here without a close event, so the busy test is needed again.
void CheckPropTime::done(int result) {
    if (busy_) return;
    Form_Unload();
    QDialog::done(result);
}

void CheckPropTime::Helper_Click() { ShowHelp(HelpContext, false); }
void CheckPropTime::ListView1_ColumnClick(int Column) { SortListViewByColumn(ListView1, Column, 0); }

void CheckPropTime::PrintIt_Click() {
    // The grid is captured first, as the print dialog is given only a title and not the list.
    CaptureListView(ListView1, false);
    ShowPrintDialog(QStringLiteral("Repl Report"), false);
}

// The modal window lives on the stack until ShowModal returns; the other must outlive this call,
// so it is allocated and deletes itself on closing.
void ShowCheckPropTime(bool modal) {
    if (modal) {
        CheckPropTime window(QApplication::activeWindow());
        if (window.Form_Load()) ShowModal(&window);
        return;
    }
    auto* window = new CheckPropTime(QApplication::activeWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    if (!window->Form_Load()) {
        // A window that was never shown gets no close event to delete it, so a refused load is
        // deleted here.
        delete window;
        return;
    }
    window->show();
}
