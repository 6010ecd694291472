#pragma once
// "Edit Log Setting": one Preferences extension's tracing, trace files and
// maximum trace size, edited in the Log Options row it came from.
#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

class EnvLogEdit : public QDialog {
    Q_OBJECT
public:
    explicit EnvLogEdit(QTreeWidgetItem* selectedItem, QWidget* parent = nullptr);

    QLabel* PreferenceName;
    QCheckBox* LogOption;
    std::array<QLineEdit*, 2> LogFile{};
    std::array<QPushButton*, 2> Command3{};
    QLineEdit* LogSize;
    QPushButton* Command1;
    QPushButton* Command2;

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click(int index);

private:
    QTreeWidgetItem* item_;
};

// The maximum trace size typed (KB, whole part): false when it is not a
// number from 0 to 4,294,967,295, which the registry's DWORD holds.
bool ParseTraceSize(const QString& text, quint32& kb);
