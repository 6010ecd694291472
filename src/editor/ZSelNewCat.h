#pragma once
// "Add a Category": the name of a new ADMX category, or an existing
// category of the file or of an ADMX file it references that is not yet
// shown at the level the template editor window names in Parentkey. The
// answer goes back in the window's LocalCatIndex and LocalTempstr: for an
// existing category its index and its text, each followed by a TAB; for a
// new one LocalCatIndex empty and LocalTempstr the name as typed; Cancel
// leaves both as they were.
#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class ZMainScreen;

class ZSelNewCat : public QDialog {
    Q_OBJECT
public:
    explicit ZSelNewCat(ZMainScreen& window);

    static constexpr int HelpContext = 1160;

    std::vector<QRadioButton*> Option1;  // 0 a new category, 1 an existing one
    QLabel* Label1;
    QLineEdit* Text1;
    QTreeWidget* ListView1;
    QLabel* Label3;
    QLabel* Label2;
    QLabel* Label4;
    std::vector<QPushButton*> Command1;  // 0 OK, 1 Cancel
    QPushButton* Helper;

    void Form_Load();
    // The rows of one file: its categories below the parent that the level
    // does not show yet.
    void CheckEntries(qint32 file, qint32 parent);
    void Command1_Click(int Index);
    void ListView1_DblClick();
    void ListView1_GotFocus();
    void ListView1_ItemClick();
    void Option1_Click(int Index);
    void Text1_Change();
    void Text1_GotFocus();
    void Text1_KeyDown(int keyCode);
    void Helper_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZMainScreen& window_;
};
