#pragma once
// "Add Additional ADML Files": one row per language and loaded ADMX file,
// "Exists" where the language folder holds the file's ADML file. The command
// copies the selected rows' files from each file's own culture, and with
// each the missing files of the ADMX files it references, into the same
// language: the starting text of a translation.
#include "admleditor/ADMLFolderDialog.h"

#include <QSet>
#include <QStringList>

class QTreeWidgetItem;

class ZADMLAddFile : public ADMLFolderDialog {
    Q_OBJECT
public:
    // madeChanges: the opener's flag, set when a file was copied.
    explicit ZADMLAddFile(bool& madeChanges, QWidget* parent = nullptr);

    static constexpr int HelpContext = 1060;
    static inline const QString ExistsText = QStringLiteral("Exists");

    void Form_Load();
    void Command1_Click() override;
    // Copies the row's file, then the missing files of the files it
    // references in the row's language. Each row is tried once per command,
    // so a failed copy between files that reference each other ends.
    void CopyOneADMLFile(QTreeWidgetItem* row);

private:
    // Forgets the rows tried and shows what failed.
    void EndCommand();

    int depth_ = 0;
    QSet<QTreeWidgetItem*> tried_;
    QStringList failures_;
};
