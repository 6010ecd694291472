#pragma once
// "Add Language": the culture names a PolicyDefinitions folder may hold, with
// "Created" beside those that have a folder; the command creates the folders
// of the selected ones.
#include "admleditor/ADMLFolderDialog.h"

class ZADMLAddLang : public ADMLFolderDialog {
    Q_OBJECT
public:
    // madeChanges: the opener's flag, set when a folder was created.
    explicit ZADMLAddLang(bool& madeChanges, QWidget* parent = nullptr);

    static constexpr int HelpContext = 1050;
    static inline const QString CreatedText = QStringLiteral("Created");

    void Form_Load();
    void Command1_Click() override;
};
