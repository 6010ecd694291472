#pragma once
// "Log Options": switches the Group Policy debug log and each Preferences
// extension's tracing of the log viewer's machine, and lists the sizes of its
// logs. Nothing is written before OK; failed writes go to "Failed Registry Updates".
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

inline const QString WinlogonKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");
inline const QString GroupPolicyTraceKey = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Group Policy\\");
constexpr qint32 UserEnvDebugOn = 0x10002;

class EnvLogOptions : public QDialog {
    Q_OBJECT
public:
    explicit EnvLogOptions(QWidget* parent = nullptr);

    static constexpr int HelpContextID = 930;
    // The columns of ListView1 (0-based).
    enum { PreferenceCol, TracingCol, MachineLogCol, UserLogCol, MaxSizeCol };

    QTabWidget* SSTab1;
    QTreeWidget* ListView1;
    // Over an empty ListView1: why it lists no Preferences extension.
    QLabel* NoPreferences;
    QPushButton* Command3;
    QTreeWidget* ListView2;
    QCheckBox* ActivateUserEnv;
    QGroupBox* Frame1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Helper;
    std::vector<FormLayoutEntry> LayoutTable;

    QTreeWidgetItem* SelectedItem = nullptr;
    int UserEnvInitial = 0;
    std::array<bool, 201> ExtChanged{};

    void Form_Load();
    void ListView1_ItemClick(QTreeWidgetItem* row);
    void ListView1_DblClick();
    void Command3_Click();
    void Command1_Click();
    void Command2_Click();
    void Helper_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
