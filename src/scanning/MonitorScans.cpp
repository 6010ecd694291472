/*
 * Runs a scan from its work list to its closing message, driven by a one-second timer. Form_Load
 * resets the counters, builds the requests and prepares the control files; after that each tick
 * reads the answers of the busy slots, tops those slots up, starts at most one more scanner and
 * closes the window once all requests are processed. Master and scanner talk through two files per
 * slot: the control file written here and the result file read here. Slots, requests and counters
 * are globals shared with the result processing and outlive the window, so Form_Load must reset
 * them before the timer starts, and Form_Unload must run once at the end to send the stop orders.
 */
#include "scanning/MonitorScans.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "scanning/GrpPol.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <cmath>
#include <memory>

namespace {
const bool kRegisteredMonitorScans = KeepStartValues(RunScanMaster);

constexpr int kTickMs = 1000;
constexpr int kPx = TwipsPerPixel;

// The open files of each slot; like the slots they outlive one window.
std::array<std::unique_ptr<QFile>, ScanSlotCount + 1> gControl, gResult;

// Made on first use. Slots count from 1, so element 0 of both arrays stays empty.
QFile& ControlFile(int slot) {
    if (!gControl[size_t(slot)]) gControl[size_t(slot)] = std::make_unique<QFile>();
    return *gControl[size_t(slot)];
}

QFile& ResultFile(int slot) {
    if (!gResult[size_t(slot)]) gResult[size_t(slot)] = std::make_unique<QFile>();
    return *gResult[size_t(slot)];
}

QString ResultLinuxPath(int slot) { return ToLinuxPath(ScanResultFile(slot)); }

// The results screen's lists, through its window while it is open.
class GrpPolLists final : public ScanListAccess {
public:
    short ScanIndex() const override {
        const GrpPol* w = Window();
        return w ? w->ScanIndex : 0;
    }
    int RowCount(short list) const override {
        const QListWidget* l = List(list);
        return l ? l->count() : 0;
    }
    qint32 RowData(short list, int row) const override {
        const QListWidget* l = List(list);
        return l && l->item(row) ? l->item(row)->data(Qt::UserRole).toInt() : 0;
    }
    bool RowSelected(short list, int row) const override {
        const QListWidget* l = List(list);
        return l && l->item(row) && l->item(row)->isSelected();
    }
    // Moves the first row of the workstation from list 1 to list 0; without such a row nothing
    // changes. The new item takes over the text and the workstation index, not the selection.
    // takeItem hands the old item to the caller, hence the delete, and the return follows at once
    // because the later rows have shifted.
    void MoveToScanned(qint32 workstation) override {
        QListWidget* from = List(1);
        QListWidget* to = List(0);
        if (!from || !to) return;
        for (int r = 0; r < from->count(); ++r) {
            if (from->item(r)->data(Qt::UserRole).toInt() != workstation) continue;
            auto* moved = new QListWidgetItem(from->item(r)->text());
            moved->setData(Qt::UserRole, workstation);
            to->addItem(moved);
            delete from->takeItem(r);
            return;
        }
    }
    void SetMustSave() override {
        if (GrpPol* w = Window()) w->MustSaveFlg = true;
    }

private:
    // Null when the results screen is not open. List passes that on, and also gives null for a
    // list number out of range, so the accessors above fall back to 0 or false.
    static GrpPol* Window() { return qobject_cast<GrpPol*>(GrpPolWindow(false)); }
    static QListWidget* List(short list) {
        GrpPol* w = Window();
        return w && list >= 0 && size_t(list) < w->List1.size() ? w->List1[size_t(list)] : nullptr;
    }
};
GrpPolLists gGrpPolLists;

QString Counted(short n, const char* one, const char* many) {
    return n == 1 ? QString::fromLatin1(one) : Str(int(n)) + QString::fromLatin1(many);
}

// What the window tells when it closes: the machines that could not be
// reached, or nothing.
QString ClosingMessage(short noAccess, short offline) {
    // This text has no full stop of its own because it may be joined to the offline text, which
    // brings one; standing alone it gets its stop below.
    const QString a = Counted(noAccess, "1 workstation could not be accessed", " workstations could not be accessed");
    const QString o = Counted(offline, "1 workstation was offline.", " workstations were offline.");
    if (noAccess == 0) return offline == 0 ? QString() : o;
    if (offline == 0) return a + QLatin1Char('.');
    return a + QStringLiteral(" and ") + o;
}
}  // namespace

MonitorScans::MonitorScans(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MonitorScans"));
    setWindowTitle(QStringLiteral("Monitoring Scans..."));
    // Must come before Form_Load, whose BuildScanRequests reads the rows of a full scan through
    // this access. An access that is already registered is kept.
    if (ScanFullData && !ScanLists.Current()) ScanLists.Register(&gGrpPolLists);

    // Placed by the layout table: the list below the compact height shows
    // only once the details are opened.
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 10, 430, 20);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 36, 430, 20);
    Details = new QPushButton(QStringLiteral("Details >>"), this);
    Details->setObjectName(QStringLiteral("Details"));
    Details->setGeometry(448, 8, 96, 26);
    CanIt = new QPushButton(QStringLiteral("Cancel"), this);
    CanIt->setObjectName(QStringLiteral("CanIt"));
    CanIt->setGeometry(552, 8, 96, 26);
    Helper = new QPushButton(QStringLiteral("Help"), this);
    Helper->setObjectName(QStringLiteral("Helper"));
    Helper->setGeometry(552, 40, 96, 26);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setGeometry(8, 92, 640, 330);
    ListView1->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Active"), QStringLiteral("Current Machine"),
                                QStringLiteral("Time Taken"), QStringLiteral("Number Processed"),
                                QStringLiteral("Number Assigned")});
    const int widths[] = {40, 60, 180, 90, 120, 120};
    for (int c = 0; c < 6; ++c) ListView1->setColumnWidth(c, widths[c]);
    resize(656, 74);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTickMs);
    connect(Timer1, &QTimer::timeout, this, &MonitorScans::Timer1_Timer);
    connect(CanIt, &QPushButton::clicked, this, &MonitorScans::CanIt_Click);
    connect(Details, &QPushButton::clicked, this, &MonitorScans::Details_Click);
    connect(Helper, &QPushButton::clicked, this, &MonitorScans::Helper_Click);

    // Form_Load can open a message box, so the timer starts only after it: no tick can meet
    // half-prepared slots.
    Form_Load();
    Timer1->start();
}

// done normally unloads first; this covers a window destroyed without it, so that busy scanners
// still get their stop order.
MonitorScans::~MonitorScans() {
    if (!unloaded_) Form_Unload();
    ScanLists.Withdraw(&gGrpPolLists);
}

void MonitorScans::Form_Load() {
    ScanCounters.OfflineCount = 0;
    ScanCounters.NoAccessCount = 0;
    LayoutTable = {LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100)};
    CaptureFormLayout(this, LayoutTable);
    CompactHeight = height();
    // Details_Click multiplies by 17 and divides by kPx again, so the opened window is as high as
    // the list and the compact window together, plus 1000 / kPx pixels.
    ExpandedHeight = qint32(std::nearbyint((ListView1->height() * kPx + height() * kPx + 1000) / 17.0));
    DetailsShown = false;
    StartTime.start();

    // Left-overs of the last run: a result file an old scanner still holds
    // stays, and its slot stays busy.
    for (int i = 1; i <= ScanSlotCount; ++i) {
        ScanSlot& s = ScanSlots[size_t(i)];
        ResultFile(i).close();
        s.ResultOpen = false;
        if (DeleteScanResultFile(ResultLinuxPath(i)) == 0) s.Busy = false;
    }

    ListView1->clear();
    // Row i - 1 belongs to slot i; UpdateDebug relies on this order.
    for (int i = 1; i <= ScanSlotCount; ++i) {
        auto* row = new QTreeWidgetItem(ListView1);
        row->setText(0, Str(i));
    }

    CancelFlag = 0;
    ActiveSlaves = 0;
    ScanCounters.ProcessedTotal = 0;
    // Requests count from 1; entry 0 of ScanRequests is a placeholder.
    RequestCursor = 1;
    ScanCounters.OutstandingTotal = 0;
    ShowProgress();
    for (int i = 1; i <= SlaveCount && i <= ScanSlotCount; ++i)
        if (ScanSlots[size_t(i)].Busy) ++ActiveSlaves;
    Label2->setText(Str(int(ActiveSlaves)) + QStringLiteral(" slaves active"));

    InitialiseLists();
    // With nothing to scan no file is written, and the first tick finds 0 of 0 processed and
    // closes the window as accepted.
    if (ScanCounters.TotalRequests > 0) InitialiseControlFiles();
    // The size of the run is known now: shown before the first tick.
    ShowProgress();
}

void MonitorScans::InitialiseLists() {
    ScanCounters.TotalRequests = 0;
    ScanCounters.ProcessedTotal = 0;
    // The busy cursor stays for the whole run; Form_Unload takes it off.
    setCursor(Qt::BusyCursor);
    BuildScanRequests();
    // Before InitialiseControlFiles, which may set the flag to -1; a reset after it would lose
    // that failure.
    CancelFlag = 0;
    ScanCounters.ProcessedTotal = 0;
}

void MonitorScans::InitialiseControlFiles() {
    // The folder has to exist before the control files in it are opened.
    MakeDirLogged(ScanWorkFolder());
    for (int i = 1; i <= ScanSlotCount; ++i) {
        ScanSlot& s = ScanSlots[size_t(i)];
        s.ControlPath = ScanControlFile(i);
        DeleteScanResultFile(ResultLinuxPath(i));
        // A result file that survives the delete is still held by an earlier scanner, so
        // StartOneScanner passes over its slot. Its answers are not read unless they carry the
        // stamp of this run.
        s.Busy = QFile::exists(ResultLinuxPath(i));
    }
    // Each run needs a stamp of its own, even two runs within a millisecond.
    const double previous = ScanRunStamp;
    // Also covers a clock that was set back: the stamp then moves on from the previous one by
    // 1e-8, which is 0.864 ms if date values count days.
    ScanRunStamp = std::max(NowDateValue(), previous + 1e-8);
    // Keeps the first failure only, so the user gets one message however many slots fail.
    QString failed;
    for (int i = 1; i <= ScanSlotCount; ++i) {
        ScanSlot& s = ScanSlots[size_t(i)];
        // An empty ring has equal read and write positions and an empty name at them, which
        // UpdateDebug shows as no machine.
        s.AssignedRing.assign(ScanRingSize, QString());
        s.RingRead = 0;
        s.RingWrite = 0;
        s.ResultCursor = 1;
        // Texts start at record 1, ahead of which lies the status record.
        s.ControlCursor = 1;
        s.ProcessedCount = 0;
        s.WaitingCount = 0;
        QFile& control = ControlFile(i);
        if (!OpenScanControlFile(control, ToLinuxPath(s.ControlPath))) {
            if (failed.isEmpty()) failed = ToLinuxPath(s.ControlPath) + QStringLiteral(": ") + control.errorString();
            continue;
        }
        PutStatusRecord(control, ScanStatusWaiting);
        // The opening texts: the scan mode, then an empty one. The machine names that AssignTasks
        // writes follow them, since the cursor moves on with each text.
        PutChainedString(control, s.ControlCursor, ScanFullData ? QStringLiteral("1") : QStringLiteral("0"));
        PutChainedString(control, s.ControlCursor, QString());
    }
    if (!failed.isEmpty()) {
        // Without its work files no scanner can be given a machine.
        MsgBox(QStringLiteral("The scan cannot start: the control file ") + failed);
        // Form_Load still runs to its end; the first tick sees the flag and closes the window as
        // rejected.
        CancelFlag = -1;
    }
}

// Tops a slot up to the current batch size with requests not yet handed out. Slots beyond
// SlaveCount get nothing.
void MonitorScans::AssignTasks(short slot) {
    if (slot < 1 || slot > SlaveCount || slot > ScanSlotCount) return;
    ScanSlot& s = ScanSlots[size_t(slot)];
    // Neither answered nor handed out. With 100 requests, 20 processed and 30 outstanding, 50
    // remain; at 10 active slaves the batch is 50 / 11 + 2, rounded to 7, so a slot with 4 waiting
    // gets 3 more. The batch is never larger than what remains, so the loop below should not run
    // out of free requests.
    const qint32 remaining = ScanCounters.TotalRequests - ScanCounters.ProcessedTotal - ScanCounters.OutstandingTotal;
    const qint32 k = BatchSize(remaining, ActiveSlaves);
    if (s.WaitingCount >= k) return;
    QFile& control = ControlFile(slot);
    const qint32 total = ScanCounters.TotalRequests;
    while (s.WaitingCount < k) {
        int wraps = 0;
        // The cursor keeps its place between calls, so the search goes on behind the last request
        // handed out. The first wrap may come at once; a second one means that a full pass from 1
        // to total found no free request, and the search gives up instead of looping forever.
        while (RequestCursor > total || ScanRequests[size_t(RequestCursor)].Assigned) {
            if (RequestCursor > total) {
                if (++wraps == 2) {
                    MsgBox(QStringLiteral("Houston, we have a problem"));
                    return;
                }
                RequestCursor = 1;
                continue;
            }
            ++RequestCursor;
        }
        ScanRequest& q = ScanRequests[size_t(RequestCursor)];
        PutChainedString(control, s.ControlCursor, q.RequestName);
        q.Assigned = true;
        q.Slot = slot;
        ++s.WaitingCount;
        ++ScanCounters.OutstandingTotal;
        // The ring holds the names in hand-out order. Clearing the place after the newest one
        // makes the current name empty once the read position has caught up; for that the ring
        // must have more places than a slot can have names waiting.
        s.AssignedRing[size_t(s.RingWrite)] = q.RequestName;
        s.RingWrite = short((s.RingWrite + 1) % ScanRingSize);
        s.AssignedRing[size_t(s.RingWrite)].clear();
    }
    // Written after the texts it covers, so that the scanner does not read a name that is not
    // there yet.
    PutStatusRecord(control, s.ControlCursor);
}

void MonitorScans::Timer1_Timer() {
    // Boxes open inside a tick: the next tick waits for this one's end.
    Timer1->stop();
    // Cancel only sets the flag and the window closes here, so it cannot unload in the middle of a
    // tick's work on the slots.
    if (CancelFlag != 0) {
        done(QDialog::Rejected);
        return;
    }
    for (int i = 1; i <= ScanSlotCount; ++i) {
        ScanSlot& s = ScanSlots[size_t(i)];
        if (!s.Busy) continue;
        QFile& result = ResultFile(i);
        // The scanner creates this file some time after its start, so the opening is tried again
        // on each tick until it works. Unbuffered, because the file grows while it is open and a
        // buffer could return old contents.
        if (!s.ResultOpen && QFile::exists(ResultLinuxPath(i))) {
            result.setFileName(ResultLinuxPath(i));
            s.ResultOpen = result.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        }
        if (!s.ResultOpen) continue;
        const ScanStatusRecord status = GetStatusRecord(result);
        if (status.Status <= 0) continue;
        // First the answers, then new work: ProcessData lowers the waiting and outstanding counts
        // from which AssignTasks works out the batch.
        if (status.RunStamp == ScanRunStamp) ProcessData(short(i), status, result);
        AssignTasks(short(i));
    }
    UpdateDebug();
    ShowProgress();
    if (ScanCounters.ProcessedTotal >= ScanCounters.TotalRequests) {
        done(QDialog::Accepted);
        return;
    }
    // No scanner is started once all requests are answered or handed out.
    if (ScanCounters.ProcessedTotal + ScanCounters.OutstandingTotal < ScanCounters.TotalRequests) StartOneScanner();
    Label2->setText(Str(int(ActiveSlaves)) + QStringLiteral(" slaves active"));
    // A message box inside the tick lets other events run, so the window may have been unloaded
    // meanwhile; the timer must then stay off.
    if (!unloaded_) Timer1->start();
}

// Recounts the busy slots up to the first free one and starts a scanner there. With slots 1 to 3
// busy, slot 4 gets its batch at a count of 3, and BatchSize adds the newcomer itself.
void MonitorScans::StartOneScanner() {
    ActiveSlaves = 0;
    for (short i = 1; i <= SlaveCount && i <= ScanSlotCount; ++i) {
        ScanSlot& s = ScanSlots[size_t(i)];
        if (s.Busy) {
            ++ActiveSlaves;
            continue;
        }
        if (startFailed_) return;
        s.Busy = true;
        s.ResultOpen = false;
        // The first batch is in the control file before the process starts, so the scanner finds
        // work at its first read.
        AssignTasks(i);
        UpdateDebug();
        const StartedProcess p = StartScanner(i);
        if (p.processId == 0) {
            startFailed_ = true;
            MsgBox(QStringLiteral("The scanner program could not be started: ") + ToLinuxPath(ScannerProgram()));
        } else {
            // Closing the handle does not end the process; it would only leak if kept.
            CloseHandle(p.handle);  // never waited for
        }
        ++ActiveSlaves;
        // One start per call, so the scanners come up one after another, a tick apart.
        return;
    }
}

void MonitorScans::UpdateDebug() {
    for (int i = 1; i <= ScanSlotCount && i <= ListView1->topLevelItemCount(); ++i) {
        const ScanSlot& s = ScanSlots[size_t(i)];
        QTreeWidgetItem* row = ListView1->topLevelItem(i - 1);
        row->setText(1, s.Busy ? QStringLiteral("True") : QStringLiteral("False"));
        // The oldest name not yet answered, without its domain: PC7.corp.local shows as PC7.
        const QString name = s.AssignedRing[size_t(s.RingRead)].section(QLatin1Char('.'), 0, 0);
        if (name != row->text(2)) {
            row->setText(3, QStringLiteral("0"));
            row->setText(2, name);
        } else if (!name.isEmpty()) {
            // Counts the calls that found the same name in the slot; it is not read from a clock.
            // A new name starts again at 0.
            row->setText(3, QString::number(qint64(LeadingNumber(row->text(3))) + 1));
        }
        row->setText(4, QString::number(s.ProcessedCount));
        row->setText(5, QString::number(s.WaitingCount));
    }
}

void MonitorScans::ShowProgress() {
    QString text = QStringLiteral("Processed ") + Str(int(ScanCounters.ProcessedTotal)) + QStringLiteral(" out of") +
                   Str(int(ScanCounters.TotalRequests));
    const double seconds = StartTime.isValid() ? StartTime.elapsed() / 1000.0 : 0;
    // The rate waits for the first second, where the division would give meaningless figures. 30
    // machines in 12 seconds show as 2.50 per sec.
    if (seconds > 1)
        text += QStringLiteral(" (") + QString::number(ScanCounters.ProcessedTotal / seconds, 'f', 2) +
                QStringLiteral(" per sec)");
    Label1->setText(text);
    Label1->repaint();
}

void MonitorScans::CanIt_Click() { CancelFlag = -1; }

void MonitorScans::Details_Click() {
    // The new height becomes the layout's recorded one, so the slot list
    // keeps its size rather than stretching with the window.
    const qint32 units = DetailsShown ? CompactHeight : ExpandedHeight;
    const int pixels = int(std::nearbyint(units * 17.0 / kPx));
    // Before resize, because the resize event leads to Form_Resize, which works from this table.
    for (FormLayoutEntry& e : LayoutTable) e.BaseClientHeight = pixels;
    resize(width(), pixels);
    if (DetailsShown) {
        Details->setText(QStringLiteral("Details >>"));
        DetailsShown = false;
    } else {
        Details->setText(QStringLiteral("<< Details"));
        DetailsShown = true;
    }
}

void MonitorScans::Helper_Click() { ShowHelp(HelpContext, false); }

void MonitorScans::Form_Activate() { ShowHelp(HelpContext, true); }

void MonitorScans::Form_Resize() { ResizeFormControls(this, LayoutTable); }

void MonitorScans::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once; the help call belongs to the first time.
    if (!activated_) {
        activated_ = true;
        Form_Activate();
    }
}

void MonitorScans::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The table is empty until Form_Load fills it.
    if (!LayoutTable.empty()) Form_Resize();
}

void MonitorScans::Form_Unload() {
    // Set first: the message box at the end lets events run, and a second close during it must not
    // unload again.
    unloaded_ = true;
    Timer1->stop();
    unsetCursor();
    for (int i = 1; i <= ScanSlotCount; ++i) {
        ScanSlot& s = ScanSlots[size_t(i)];
        QFile& control = ControlFile(i);
        ResultFile(i).close();
        s.ResultOpen = false;
        control.close();
        // Only busy slots get a stop order, which includes those an earlier scanner still held at
        // the start.
        if (!s.Busy) continue;
        s.Busy = false;
        // The stop order; the scanner ends by itself once it reads it.
        if (OpenScanControlFile(control, ToLinuxPath(ScanControlFile(i)))) PutStatusRecord(control, ScanStatusStop);
        control.close();
    }
    const QString message = ClosingMessage(ScanCounters.NoAccessCount, ScanCounters.OfflineCount);
    if (!message.isEmpty()) MsgBox(message, vbOKOnly);
}

void MonitorScans::done(int result) {
    // Unloads while the dialog is still open, so the closing message appears over it. A finished
    // run, Cancel, Escape and the close box all come through here.
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

void ShowScanMaster() {
    MonitorScans master(QApplication::activeWindow());
    ShowModal(&master);
}

bool MonitorScansResetLinked() { return kRegisteredMonitorScans; }
