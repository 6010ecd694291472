#pragma once
// The task wizard: a tree of the analysis edition's tasks beside the
// explanation page of the chosen one. "More Help" opens the task's help
// topic; "Do It For me" opens the right screen and drives that screen's own
// commands as a user would. Always shown modeless.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QPushButton;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class Wizard : public QDialog {
    Q_OBJECT
public:
    explicit Wizard(QWidget* parent = nullptr);

    // The wizard's own help page; no other window uses it.
    static constexpr int HelpContext = 70;
    static constexpr int DesignedWidth = 8880;  // client, twips
    static constexpr int DesignedHeight = 5760;
    static constexpr int EdgeGap = 400;  // twips from the screen's bottom and right edges

    QTreeWidget* TreeView1;
    QTextBrowser* RichTextBox1;
    QPushButton* HelpBut;   // "More Help"
    QPushButton* DoIt;      // "Do It For me"
    QPushButton* Command3;  // "Close"

    // Rebuilds the tree from TaskTopics and selects the root.
    void LoadData();
    // False, after its message, outside a domain.
    static bool CheckWin2KDomain();

    void Form_Load();
    void Form_Activate();
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void HelpBut_Click();
    void DoIt_Click();
    void Command3_Click();

    // The action keys in the order "Do It For me" compares them.
    static QStringList ActionKeys();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RunAction(const QString& key);
    void PlaceAtBottomRight();
    bool placed_ = false;
};

// The row of TaskTopics that the user chose last.
inline short WizardTopic = 0;

// The one wizard window of the run, shown modeless (created when needed).
Wizard* ShowTaskWizardWindow();
// The same where the window is not needed back (start-up).
void ShowTaskWizard();
inline QPointer<Wizard> TheWizard;

// The unknown-action message names this contact; the setting "Support
// Contact" replaces it.
QString SupportContact();
