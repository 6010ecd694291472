#pragma once
// "Save ADML Files": every language and template file whose ADML file is in
// the language folder, one row each, ticked and bold where it has unsaved
// changes; "Save " writes each ticked pair's ADML file from the per-language
// model. A pair the writer could not write keeps its mark and its tick, and
// the dialog stays open.
#include "templatemodel/TemplateTree.h"
#include "writers/ZSaveADMFiles.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ZADMLScreen;

class ZSaveADMLFiles : public TemplateSaveDialog {
    Q_OBJECT
public:
    // host: the template editor's tree, which gives the writer its order.
    // defaultLanguageChanged: the template editor's flag, set once a file's
    // own-culture ADML file was written.
    ZSaveADMLFiles(TemplateTreeHost& host, bool& defaultLanguageChanged, QWidget* parent = nullptr);

    static constexpr int HelpContext = 1090;
    static constexpr int TagRole = Qt::UserRole;

    QLabel* Label1;
    QTreeWidget* ListView1;
    QCheckBox* ShowChanged;
    QPushButton* OkCmd;
    QPushButton* Cancel;
    QPushButton* Helper;
    QFrame* Frame1;

    void Form_Load();
    void LoadListview();
    void OkCmd_Click();
    void ShowChanged_Click();

    // A row's tag: the language and the file, each with the leading blank of
    // a positive number, joined by " - "; false when it names no pair.
    static QString RowTag(qint32 language, qint32 file);
    static bool ReadRowTag(const QString& tag, qint32& language, qint32& file);

private:
    void ListView1_ItemCheck(QTreeWidgetItem* item);

    TemplateTreeHost& host_;
    bool& defaultLanguageChanged_;
    bool filling_ = false;
};

// Shows the dialog over the ADML editor window; returns CancelFlag as the
// dialog left it: true after Cancel or a failed write, false after a save;
// the close box leaves the value the caller set.
bool ShowSaveADMLFiles(ZADMLScreen& screen);
