#pragma once
// "Edit Filter record": changes one recognition rule, saves it as a new rule
// or deletes it, and rewrites the user's rule file each time.
#include <QDialog>

#include <vector>

class EnvLogFrm;
class QLineEdit;
class QListWidget;
class QPushButton;

// The rule the editor works on (index in LogRules).
inline int CurrentRule = 0;
// The rule was just made from a log line: "Save as new" and "Delete" are off.
inline bool EditingNewRule = false;
// The editor runs for one of the rule windows.
inline bool EditFromRuleWindow = false;

class EnvEditScan : public QDialog {
    Q_OBJECT
public:
    // owner: the log viewer window that Delete reloads (may be null).
    explicit EnvEditScan(EnvLogFrm* owner, QWidget* parent = nullptr);

    static constexpr int HelpContextID = 920;

    std::vector<QLineEdit*> Text1;  // elements 6 (Display Message) and 7 (Level)
    QLineEdit* ParentText;
    QListWidget* ParentTextLis;
    QLineEdit* Sourcetext;
    QLineEdit* Prefixtext;
    QLineEdit* Suffixtext;
    QLineEdit* ContainsText;
    QLineEdit* ProgramText;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* SaveNew;
    QPushButton* Del;

    void Form_Load();
    void Text1_Change(int index);
    void ParentTextLis_Click();
    void Command1_Click();
    void SaveNew_Click();
    void Del_Click();
    void Command2_Click();
    void Command3_Click();
    void SaveIt();

private:
    // The boxes into LogRules(CurrentRule); false (after a message, the editor
    // staying open) when Level is not a whole number from 0 to 15.
    bool StoreBoxes();
    // The Level box as a whole number from 0 to 15; false after the message.
    bool ReadLevel(int& level);
    EnvLogFrm* owner_;
};

// Shows the editor modally on CurrentRule (CancelFlag set first); true when it saved.
bool RunRuleEditor(EnvLogFrm* owner, QWidget* parent);
