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
    QStringList known;
    for (qsizetype l = 1; l < LanguageList.size(); ++l) known.append(UpperText(LanguageList[l]));
    for (qsizetype i = 1; i < CultureNames.size(); ++i) {
        const QString& name = CultureNames[i];
        if (name.isEmpty()) continue;
        auto* row = new QTreeWidgetItem(ListView1, {name, QString()});
        if (known.contains(UpperText(name))) row->setText(1, CreatedText);
    }
}

QString UsualCultureSpelling(const QString& culture) {
    // language-Script-REGION: the language in lower case, a four-letter
    // script capitalised, a region (and anything after) in upper case.
    QStringList pieces = culture.split(QLatin1Char('-'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString& p = pieces[i];
        if (i == 0)
            p = p.toLower();
        else if (p.size() == 4)
            p = p.left(1).toUpper() + p.mid(1).toLower();
        else
            p = p.toUpper();
    }
    return pieces.join(QLatin1Char('-'));
}

void ZADMLAddLang::Command1_Click() {
    QStringList failed;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (!row->isSelected() || row->text(1) == CreatedText) continue;
        // The list names some cultures in lower case; Windows names the
        // folder fr-FR.
        const QString folder = ADMXDirectory + QLatin1Char('\\') + UsualCultureSpelling(row->text(0));
        MakeDirLogged(folder);
        // What the disk holds afterwards decides: a folder that could not be
        // made is not a language, and the editor has nothing new to load.
        if (!QFileInfo(ToLinuxPath(folder)).isDir()) {
            failed.append(folder);
            continue;
        }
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
