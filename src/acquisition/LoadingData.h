#pragma once
// "Load Data Status": the window every load runs in. Its one-shot timer starts
// the load once the window is painted; a label shows the step, a button offers
// the last snapshot, and the problems found are listed. Rows of the previous
// load are shown grey, and the window can close by itself when nothing new came.
// While it exists it is the load steps' LoadWindow.
#include "acquisition/LoadControl.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class LoadingData : public QDialog, public LoadStatusWindow {
    Q_OBJECT
public:
    explicit LoadingData(QWidget* parent = nullptr);
    ~LoadingData() override;

    static constexpr int HelpContextID = 10;

    QLabel* Label1;
    QPushButton* RestoreButton;
    // Shown while the load waits for a domain controller: gives the wait up.
    QPushButton* CancelButton;
    QCheckBox* OnlyNewErrors;
    QTreeWidget* Errors;
    QPushButton* ErrorOK;
    QPushButton* ErrorPrint;
    QPushButton* HelpCmd;
    QTimer* Timer1;

    // What the timer runs once the window is painted: LoadDataSet(), the load
    // of LoadSet from SourceFolder (a test gives it a scripted load).
    std::function<void()> Work;

    // The full height (twips) the window grows back to at the first error row.
    qint32 Storeheight = 0;

    void Form_Load();
    void Timer1_Timer();
    void RestoreButton_Click();
    void CancelButton_Click();
    void ErrorOK_Click();
    void ErrorPrint_Click();
    void HelpCmd_Click();
    void Errors_ColumnClick(int column);

    // One row of the error list: domain, policy, comment; grey when the
    // previous load had it too.
    void AddLoadError(const QString& comment, const QString& policy, const QString& domain) override;
    void MarkLastErrorRed() override;
    void ShowStatus(const QString& text) override;
    void OfferRestore(const QString& caption) override;
    void HideRestore() override;
    void RepaintViewer() override;
    void NormalPointer() override;
    bool WaitingForServer(const QString& server, int waitedMs, int limitMs) override;

    // The joined texts of the rows of the previous load.
    const QStringList& KnownErrors() const { return knownErrors_; }

    void done(int result) override;

    std::vector<FormLayoutEntry> FormLayout;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Form_Unload();
    void Expand();
    int FullHeight() const;  // Storeheight in pixels

    QStringList knownErrors_;
    QTreeWidgetItem* lastRow_ = nullptr;
    bool expanded_ = false;  // grown to Storeheight; the layout table applies
    QElapsedTimer grown_;    // since the window grew
    bool loading_ = false;
    bool busyCursor_ = false;
    bool unloaded_ = false;
    bool waitShown_ = false;      // the label says what the load waits for
    bool waitCancelled_ = false;  // the user gave up waiting, for the rest of the load
    QString labelBeforeWait_;
};

// The window, modal over the active window: a load runs in it, from its timer.
void ShowLoadingDataWindow();
