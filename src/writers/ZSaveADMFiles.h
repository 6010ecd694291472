#pragma once
// "Save ADM/ADMX Templates": the loaded template files in a list with a tick
// per row; "Save " writes each ticked file to its own path (asking only for a
// new .adm file), "Save As" asks a path for each. A failed or refused save
// ends the click with the file's changed mark kept.
#include "templatemodel/TemplateTree.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the template save dialogs share: Cancel answers the opener through
// CancelFlag, Help and each activation show the dialog's help topic, and
// every close keeps the window's position.
class TemplateSaveDialog : public QDialog {
public:
    TemplateSaveDialog(int helpContext, QWidget* parent);

    void Cancel_Click();
    void Helper_Click();
    void Form_Activate();
    void done(int result) override;

protected:
    bool event(QEvent* event) override;

private:
    int helpContext_;
};

class ZSaveADMFiles : public TemplateSaveDialog {
    Q_OBJECT
public:
    // host: the tree of the window whose templates are saved.
    explicit ZSaveADMFiles(TemplateTreeHost& host, QWidget* parent = nullptr);

    static constexpr int HelpContext = 1110;

    QLabel* Label1;
    QTreeWidget* ListView1;
    QCheckBox* ShowChanged;
    std::vector<QPushButton*> OkCmd;  // 1 "Save ", 2 "Save As"; 0 unused
    QPushButton* Cancel;
    QPushButton* Helper;
    QFrame* Frame1;

    // What the last click wrote to a path the user chose, one entry a file:
    // "'<file>' in '<folder>'" (an ADMX file's language files go below it).
    QStringList SavedToChosenPaths;

    void Form_Load();
    void LoadListview();
    void OkCmd_Click(short Index);
    void ShowChanged_Click();

private:
    // Keeps a row's bold state equal to its tick.
    void ListView1_ItemCheck(QTreeWidgetItem* item);
    // Asks for the path of row file i; false ends the click.
    bool ChoosePath(qint32 i);

    TemplateTreeHost& host_;
    bool filling_ = false;
};
