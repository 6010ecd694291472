#pragma once
// The process monitor: a small modal window shown while the program waits for
// a program it started. It polls the process on a timer with a growing
// interval, adds a dot per poll, closes itself when the process has ended and
// lets the user stop waiting (the program then keeps running). LaunchAndWait
// shows it through ShowProcessMonitor, which app/ installs.
#include "foundation/MyFileHandler.h"
#include "scanning/Module1.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTimer>

// The started process and its program: the launch state itself, under the
// names this window reads it by.
inline quint32& MonitorJobHandle = JobHandle;
inline QString& MonitorProgram = LaunchedProgram;
// MonitorCaption, the first line while waiting: scanning/Module1.h.

class Monitor : public QDialog {
    Q_OBJECT
public:
    explicit Monitor(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Cancel;
    QTimer* JobCheck;

    void Form_Load();
    void JobCheck_Timer();
    void Cancel_Click();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PlaceTopRight();
};

// The window, modal.
void ShowMonitorWindow();

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool MonitorResetLinked();
inline const bool MonitorResetAnchor = MonitorResetLinked();
