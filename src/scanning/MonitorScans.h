#pragma once
// The scan master ("Monitoring Scans..."), shown modally by the workstation
// results screen (a full scan, ScanFullData set) and by the replication
// check (the version check). It builds the work list, prepares one control
// file per slot, starts one scanner per tick, tops each slot up with small
// batches of machines and hands every answer to the result processing
// (scanning/ScanResults.h). It closes itself once every machine has been
// answered, or on Cancel, and then tells how many machines were offline or
// could not be accessed.
#include "foundation/WindowsMngmt.h"
#include "scanning/ScanResults.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

class MonitorScans : public QDialog {
    Q_OBJECT
public:
    explicit MonitorScans(QWidget* parent = nullptr);
    ~MonitorScans() override;

    static constexpr int HelpContext = 540;

    // ---- Controls ----
    QTreeWidget* ListView1;  // one row per slot
    QLabel* Label1;          // progress
    QLabel* Label2;          // active scanners
    QPushButton* Details;
    QPushButton* CanIt;
    QPushButton* Helper;
    QTimer* Timer1;

    // ---- Window state ----
    short ActiveSlaves = 0;
    qint32 RequestCursor = 1;
    QElapsedTimer StartTime;
    bool DetailsShown = false;
    qint32 CompactHeight = 0;
    qint32 ExpandedHeight = 0;
    std::vector<FormLayoutEntry> LayoutTable;

    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    void InitialiseLists();
    void InitialiseControlFiles();
    void AssignTasks(short slot);
    void Timer1_Timer();
    void UpdateDebug();
    void CanIt_Click();
    void Details_Click();
    void Helper_Click();

    // The window has unloaded (its files closed, its message shown).
    bool Unloaded() const { return unloaded_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowProgress();
    void StartOneScanner();

    bool unloaded_ = false;
    bool activated_ = false;
    // A scanner that could not be started was told once; no other is tried.
    bool startFailed_ = false;
};

// The scan master, modal, in the mode ScanFullData names.
void ShowScanMaster();
// What the results screen (a full scan of its selected rows) and the
// replication check (the version check of every grid's selected rows) run:
// ShowScanMaster. A test where no scanner can run puts what the scan would
// have done in its place; the tests' reset puts ShowScanMaster back.
inline std::function<void()> RunScanMaster = ShowScanMaster;

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool MonitorScansResetLinked();
inline const bool MonitorScansResetAnchor = MonitorScansResetLinked();
