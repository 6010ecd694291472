#pragma once
// "Add/Remove Referenced ADMX files": the files the edited ADMX file
// references (left) and every other ADMX file of the model (right). A file
// whose categories, policy chains or supportedOn definitions the edited
// file uses cannot be taken off the left list. OK rewrites the properties
// dialog's list; Cancel leaves it as it was.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

class ZADMXFilesUsed : public PositionSavedOnClose<DialogHelpOnShowEvents<ZADMXFilesUsed>> {
    Q_OBJECT
public:
    // fileIndex: the edited file (the main window's SelectedADMXIndex);
    // references: the properties dialog's ListView1, read now and rewritten on OK.
    ZADMXFilesUsed(qint32 fileIndex, QTreeWidget* references, QWidget* parent = nullptr);

    static constexpr int HelpContext = 1140;

    QLabel* Label1;
    QLabel* Label2;
    std::vector<QListWidget*> List1;     // 0 referenced, 1 other available
    std::vector<QPushButton*> Command2;  // 0 ">>", 1 "<<"
    std::vector<QPushButton*> Command1;  // 0 "OK", 1 "Cancel"
    QPushButton* HelpButton;

    void Form_Load();
    // Moves the selected entries of list Index to the other list.
    void Command2_Click(short Index);
    void Command1_Click(short Index);
    void List1_DblClick(short Index);
    void HelpButton_Click();
    void Form_Activate();
    void Form_Resize();

    // Whether the edited file's categories, policies or supportedOn
    // references depend on file i.
    static bool FileInUse(qint32 edited, qint32 i);

private:
    qint32 file_;
    QTreeWidget* references_;
    std::vector<FormLayoutEntry> FormLayout;
};
