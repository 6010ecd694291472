/*
 * Fills a list with the culture names, marks those that already have a language folder, and
 * creates folders for the selected rows without the mark. Form_Load takes the marks from
 * LanguageList; Command1_Click skips marked rows and marks a row once its folder is found on disk.
 * Each success also sets the flag that ShowADMLAddLang passes in by reference, so the opener
 * learns of it after the modal dialog closes.
 */
#include "admleditor/ZADMLAddLang.h"
#include "admleditor/ZADMLScreen.h"
#include "admx/ADMLLanguages.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"

#include <QFileInfo>
#include <QHash>
#include <QTreeWidget>

ZADMLAddLang::ZADMLAddLang(bool& madeChanges, QWidget* parent)
    : ADMLFolderDialog({"ZADMLAddLang",
                        QStringLiteral("Add Language"),
                        {QStringLiteral("Langauge"), QStringLiteral("Exists")},
                        QStringLiteral("Create directory for the selected languages"),
                        4440,
                        240,
                        5655,
                        HelpContext},
                       madeChanges, parent) {
    Form_Load();
}

void ZADMLAddLang::Form_Load() {
    PrepareForm();
    // Each culture as its folder is spelled: the one the folder holds, else
    // the one Command1 makes.
    QHash<QString, QString> known;  // upper-cased: as the folder is spelled
    // Counting starts at 1 because element 0 is no language. Upper-cased keys make the match
    // ignore case: a folder spelled EN-us is found for the culture en-US and shown as EN-us.
    for (qsizetype l = 1; l < LanguageList.size(); ++l) known.insert(UpperText(LanguageList[l]), LanguageList[l]);
    for (qsizetype i = 1; i < CultureNames.size(); ++i) {
        const QString& name = CultureNames[i];
        if (name.isEmpty()) continue;
        const auto folder = known.constFind(UpperText(name));
        const bool exists = folder != known.constEnd();
        new QTreeWidgetItem(ListView1,
                            {exists ? *folder : UsualCultureSpelling(name), exists ? CreatedText : QString()});
    }
}

void ZADMLAddLang::Command1_Click() {
    QStringList failed;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (!row->isSelected() || row->text(1) == CreatedText) continue;
        const QString folder = ADMXDirectory + QLatin1Char('\\') + row->text(0);
        MakeDirLogged(folder);
        // What the disk holds afterwards decides: a folder that could not be
        // made is not a language, and the editor has nothing new to load.
        if (!QFileInfo(ToLinuxPath(folder)).isDir()) {
            failed.append(folder);
            continue;
        }
        // The mark makes a second click pass over this row while it stays selected. A failed row
        // stays unmarked and can be tried again.
        row->setText(1, CreatedText);
        MadeChanges = true;
    }
    if (!failed.isEmpty())
        MsgBox(QStringLiteral("Could not create the language folder") + (failed.size() > 1 ? "s:" : ":") + Cr +
                   failed.join(Cr),
               vbOKOnly + vbExclamation);
}

void ShowADMLAddLang(ZADMLScreen& screen) {
    ZADMLAddLang dialog(screen.MadeChanges, &screen);
    ShowModal(&dialog);
}
