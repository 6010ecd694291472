#pragma once
// The propagation timer: follows one GPO from the domain controller where it
// was changed to every other controller of its domain, reading each one's
// gpt.ini (SYSVOL) and its directory object separately, at once and every
// 60 seconds, until all of them hold the originating version. Each side
// shows the time it took, "Initially correct" when it was there at the
// first pass, or "Offline".
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

class CheckPropTime : public DialogFormEvents<CheckPropTime> {
    Q_OBJECT
public:
    explicit CheckPropTime(QWidget* parent = nullptr);
    ~CheckPropTime() override;

    static constexpr int HelpContext = 410;
    static constexpr int RescanInterval = 60000;  // ms

    QComboBox *DomainCombo, *GUID, *Server;
    QTreeWidget* ListView1;
    QFrame* Frame1;
    QPushButton *CloseIt, *CanIt, *ScanNow, *PrintIt, *Helper;
    QLabel* Label3;
    QTimer* Timer1;
    QTimer* ProcessWizTime;

    // False (after "There are no domains to scan") when there is nothing to time.
    bool Form_Load();
    void DomainCombo_Click();
    void ScanNow_Click();
    void Timer1_Timer();
    void CanIt_Click();
    void CloseIt_Click();
    void PrintIt_Click();
    void Helper_Click();
    void ProcessWizTime_Timer();
    void ListView1_ColumnClick(int Column);

    // The busy state: a pass or the originating check runs (the pointer shows it).
    bool Busy() const { return busy_; }

    QString OriginVersion;
    double OriginTime = 0;
    QString PolicyGuid;
    short ChosenDomain = 0;
    bool FirstPass = false;

    std::vector<FormLayoutEntry> LayoutTable;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void SetBusy(bool busy);
    void Form_Unload();
    bool busy_ = false;
    bool unloaded_ = false;
};

// "HH:MM:SS" of a span of days, the hours counted in full past a day.
QString ElapsedText(double days);

// Opens the timer, modally or without waiting; nothing when it refused to load.
void ShowCheckPropTime(bool modal);
