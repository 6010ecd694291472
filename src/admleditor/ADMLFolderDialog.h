#pragma once
// What the two dialogs that prepare a language on disk share: a list of rows
// over the whole window, and below it a frame with the command button, Close
// and Help. Each writes into the ADMX folder at once and tells its opener
// through the opener's flag that a reload is needed.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class QFrame;
class QPushButton;
class QTreeWidget;

class ADMLFolderDialog : public DialogLayoutEvents<ADMLFolderDialog> {
    Q_OBJECT
public:
    QTreeWidget* ListView1;
    QFrame* Frame1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Helper;

    virtual void Command1_Click() = 0;
    void Command2_Click();
    void Helper_Click();
    void Form_Resize();
    void Form_Unload();
    // The clicked column becomes the sort key; the order stays.
    void ListView1_ColumnClick(int column);

protected:
    struct Design {
        const char* name;
        QString caption;
        QStringList headers;
        QString command;
        int commandWidth;  // twips
        int listTop;       // twips
        int listHeight;    // twips
        int helpTopic;
    };
    ADMLFolderDialog(const Design& design, bool& madeChanges, QWidget* parent);
    // Layout table and stored geometry; the caller fills the list after it.
    void PrepareForm();

public:
    void done(int result) override;

protected:
    bool& MadeChanges;

private:
    int helpTopic_;
    std::vector<FormLayoutEntry> FormLayout;
    bool unloaded_ = false;
};
