#pragma once
// A developer's test of registry virtualisation: writes and reads a value
// under HKEY_LOCAL_MACHINE and in its per-user virtualised copy
// (HKEY_CURRENT_USER\Software\Classes\VirtualStore\MACHINE\<key>), and
// offers to delete that copy. Five rows, each with its own key and value.
#include <QDialog>

#include <vector>

class QLineEdit;
class QPushButton;

class AATestUACReg : public QDialog {
    Q_OBJECT
public:
    explicit AATestUACReg(QWidget* parent = nullptr);

    std::vector<QLineEdit*> Text1, Text2;                    // key path, value name
    std::vector<QPushButton*> Command1, Command3, Command2;  // "Run Test", "Add entry" normal, virtual

    void Command1_Click(short index);
    void Command2_Click(short index);
    void Command3_Click(short index);

private:
    // The row's key, or empty after telling the user a blank key is refused.
    QString RowKey(short index) const;
};

// The test window, modal over the main template editor.
void ShowAATestUACRegWindow();
