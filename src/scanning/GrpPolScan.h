#pragma once
// Acting on the selected scanned workstations of the results window: the
// Group Policy diagnostic logging switched on or off in each one's registry,
// or the cached policy files of GPOs it applied in an old version deleted
// from its administrative share, so that its next refresh applies them anew.
#include <QDialog>
#include <QString>
#include <QStringList>

class GrpPol;
class QLabel;
class QPushButton;
class QTimer;

class GrpPolScan : public QDialog {
    Q_OBJECT
public:
    explicit GrpPolScan(GrpPol* owner, QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* Command1;  // "Cancel"
    QTimer* Timer1;         // one-shot start of the work

    // The logging switch on the selected scanned rows: on with ScanIndex 0,
    // off otherwise.
    void Enabler();
    // The removal of the cached files behind each selected row's red rows.
    void Fixer();
    void Command1_Click();
    void Timer1_Timer();

private:
    void Progress(int row, int rows);
    GrpPol* owner_;
    bool Cancelled = false;
    bool started_ = false;
};

// Deletes every file of a folder; errors are ignored.
void ClearLocWorkingDir(const QString& folder);
// The files the fix deletes for one red row ("<Type>|<Ext Type>") on a
// machine, in order: names and DOS patterns under \\<machine>\. Empty for a
// key that deletes nothing or a name that could leave the machine's share.
struct CachedPolicyFolders {
    QString WinDir;    // "C$\Windows"
    QString AllUsers;  // "C$\ProgramData"
    QString Profiles;  // "C$\Users"
};
CachedPolicyFolders ThisComputerPolicyFolders();
QStringList CachedPolicyFiles(const QString& key, const QString& machine, const QString& user,
                              const CachedPolicyFolders& folders);
// Whether a machine or user name can be put into a share path as one part.
bool SafePathPart(const QString& name);

// Opens the window modally on the results window's ScanWhat and ScanIndex.
void ShowGrpPolScan();

// What Activate or DeActivate Full Logging did: the values set (on) or
// removed, the machines they were set on, those where a value failed and
// those not reached.
QString LoggingSummary(bool on, const QStringList& done, const QStringList& failed, const QStringList& unreached);
