#pragma once
// The checklist of a collection of a domain's data for offsite analysis
// ("Collecting Info for offsite Analysis"): asks for the target folder,
// then accompanies the four steps that the settings viewer, the replication
// check and the workstation results screen run in their collect mode, each
// marking its step here.
#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class CollectData : public QDialog {
    Q_OBJECT
public:
    explicit CollectData(QWidget* parent = nullptr);

    static constexpr int HelpContext = 150;

    QLabel* Label1;
    QLabel* general;
    QLineEdit* DirName;
    QPushButton* Browse;
    std::vector<QLabel*> StepNum;  // the four steps
    std::vector<QLabel*> Label3;   // their check marks
    QCheckBox* Check1;             // "Do not collect workstation data."
    QLabel* Label2;
    QLabel* Label4;  // how to pass the data on
    QLabel* Label5;
    QFrame* Frame2;
    QPushButton* Command1;  // Continue
    QPushButton* Command2;  // Cancel
    QPushButton* Command3;  // Help
    QTimer* Timer1;

    void Form_Load();
    // Marks step n (0 to 3) as the one in hand.
    void TaskShow(short n);
    void Browse_Click();
    void Check1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Timer1_Timer();
    // Cancel, the close box and Escape.
    void reject() override;
};

// The one checklist of a collect run, shared by the screens that run its
// steps; nullptr when none is loaded.
CollectData* CollectDataWindow();
// Loads the checklist and shows it modally; CancelFlag tells whether the user
// went on (False) or cancelled (True, the checklist unloaded).
void ShowCollectDataModal();
// Shows the loaded checklist again without waiting and brings it to the front.
void ShowCollectDataModeless();
void CollectTaskShow(short step);
// The chosen folder; empty when no checklist is loaded.
QString CollectDataFolder();
// "Do not collect workstation data." is ticked.
bool SkipWorkstationData();
// The run is over: the checklist is unloaded.
void EndCollectData();
