#pragma once
// "Failed Registry Updates": lists the recorded writes of a batch that failed
// (FailedRegUpdates), can hand them to the setup program that applies them
// with administrator rights, and then watches the registry once a second,
// dropping each row whose change has arrived and closing itself when none is
// left. The caller of the batch shows it modally when the list is not empty.
#include "foundation/WindowsMngmt.h"
#include "platform/Registry.h"

#include <QDialog>
#include <QString>

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

// Starts a program or opens a file through the shell with a verb; the owner
// window is a platform/Process window handle (0: none). True when it started.
bool MyShell(const QString& file, quint32 ownerWindow, const QString& verb);

class envStoredErrors : public QDialog {
    Q_OBJECT
public:
    explicit envStoredErrors(QWidget* parent = nullptr);

    static constexpr int HelpContextID = 50;

    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label4;
    QTreeWidget* ListView1;
    QGroupBox* Frame1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Helper;
    QTimer* CheckErrors;

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Helper_Click();
    void CheckErrors_Timer();

    void done(int result) override;

    // The hive as the list shows it, and back (names without regard to case,
    // any other text by its leading number).
    static QString HiveDisplayName(HKEY hive);
    static HKEY HiveFromDisplayName(const QString& text);

    // What moves and stretches when the window is resized.
    std::vector<FormLayoutEntry> FormLayout;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool closed_ = false;
};
