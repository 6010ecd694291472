// What the template editor takes from the keyboard: FUZZ_EDITOR 1 a new
// ADMX file's name (the name checks, then Add New ADMX File with the name
// typed and the file saved: a name that passes never leads the save out of
// the ADMX folder); 2 the text box and numeric part editors' fields typed
// and OK pressed (an accepted text box keeps a maximum length of 0-32767
// and a default no longer than it).
#include "FuzzWorld.h"

#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXTree.h"
#include "admx/NewADMXFile.h"
#include "app/Wiring.h"
#include "editor/ZADMXProperties.h"
#include "foundation/OKGeneral.h"
#include "parteditors/ZEditNumeric.h"
#include "parteditors/ZEditTextBox.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "writers/SaveADMX.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>

namespace {
[[noreturn]] void Broken(const char* what, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().toHex().constData());
    std::abort();
}

ScriptedUi& Scripted() { return static_cast<ScriptedUi&>(CurrentUi()); }

#if FUZZ_EDITOR == 1
const QString kNamesFolder = QStringLiteral("C:\\PolicyDefinitions");

// Every file below the world's drive C: but the ADMX folder's.
QStringList FilesOutsideTheFolder() {
    const QString drive = ToLinuxPath(QStringLiteral("C:\\"));
    const QString folder = ToLinuxPath(kNamesFolder);
    QStringList files;
    QDirIterator it(drive, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.startsWith(folder + QLatin1Char('/'))) files << f;
    }
    files.sort();
    return files;
}

void NewAdmxName(const QByteArray& input) {
    const QString name = QString::fromUtf8(input);
    const std::optional<QChar> forbidden = ForbiddenNameCharacter(name);
    for (const QChar c : name)
        if (c.unicode() < 32 && !forbidden) Broken("a control character passes the name check", name);
    if (const std::optional<QChar> c = ControlCharacterIn(name); c && !forbidden)
        Broken("the two checks disagree", name);
    (void)ForbiddenNameMessage(name, forbidden.value_or(QLatin1Char('x')));
    for (const QChar c : PrintableText(name))
        if (c.unicode() < 32) Broken("a printable text holds a control character", name);
    const QString prefix = NewADMXPrefix(name);
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const QChar c = prefix[i];
        // Letters and digits of any script, as an XML name takes them.
        const bool letter = c.isLetter() || c == QLatin1Char('_');
        const bool digit = c.isDigit() || c == QLatin1Char('-');
        if (!letter && !(i > 0 && digit)) Broken("a prefix no target can hold", prefix);
    }

    // Add New ADMX File with the name typed, the properties taken as shown.
    QDir().mkpath(ToLinuxPath(kNamesFolder + QStringLiteral("\\en-US")));
    fuzz::Place(kNamesFolder + QStringLiteral("\\other.admx"), "<policyDefinitions/>");
    InstallProgramWiring();
    ADMXDirectory = kNamesFolder;
    DefaultLanguage = QStringLiteral("en-US");
    ADMXEditing = true;
    QTreeWidget widget;
    TemplateTreeWidget host(&widget);
    ResetTemplateModel();
    ResetTemplateTree(host);
    LoadADMXCatalogue(&host, 2);
    const QStringList before = FilesOutsideTheFolder();
    Scripted().AnswerInput(name);
    Scripted().AnswerModal(
        [](QDialog* d) {
            auto* p = qobject_cast<ZADMXProperties*>(d);
            if (!p) return 0;
            p->Command1[0]->click();
            return p->result();
        },
        QStringLiteral("ZADMXProperties"));
    const size_t files = TemplateFiles.size();
    CancelFlag = VbTrue;
    NewADMXFile(QString(), host);
    if (CancelFlag != 0 || TemplateFiles.size() <= files) return;
    const TemplateFileEntry& made = TemplateFiles.back();
    if (ForbiddenNameCharacter(made.Name)) Broken("a new file took a forbidden name", made.Name);
    SaveFileIndex = qint32(TemplateFiles.size()) - 1;
    ADMLMode = 1;
    SaveLanguageIndex = 0;
    ResetWrittenFlags();
    (void)SaveADMX(host);
    if (FilesOutsideTheFolder() != before) Broken("a save wrote outside the ADMX folder", name);
}
#else
// Types the pieces into the text box editor, then into the numeric one.
void PartEditors(const QByteArray& input) {
    const QList<QByteArray> p = fuzz::Pieces(input, 8);
    auto text = [&](int i) { return QString::fromUtf8(p[i]); };
    ResetWorkingSet();
    DefaultRegKey = QStringLiteral("Software\\Policies\\Fuzz");
    WizardActive = false;
    ADMXEditing = (p[0].size() & 1) != 0;
    QwordMultiLineSupport = (p[0].size() & 2) != 0;
    WorkEditTextParts.resize(2);
    WorkEditTextParts[1] = EditTextPart{};
    EditPartIndex = 1;
    CancelFlag = VbTrue;
    {
        ZEditTextBox editor(nullptr);
        editor.Title->setText(text(0));
        editor.RegKey->setText(text(1));
        if (editor.RegKeyValueName) editor.RegKeyValueName->setText(text(2));
        editor.EditTextMaxLen->setText(text(3));
        editor.Default->setText(text(4));
        editor.OkCmd->click();
    }
    if (CancelFlag == 0) {
        const EditTextPart& part = WorkEditTextParts[1];
        if (part.MaxLen < 0 || part.MaxLen > 32767) Broken("a maximum length out of range", text(3));
        if (part.MaxLen > 0 && part.Default.size() > part.MaxLen) Broken("a default longer than the maximum", text(4));
    }
    WorkNumericParts.resize(2);
    WorkNumericParts[1] = NumericPart{};
    EditPartIndex = 1;
    CancelFlag = VbTrue;
    {
        ZEditNumeric editor(nullptr);
        editor.Title->setText(text(0));
        editor.RegKey->setText(text(1));
        if (editor.RegKeyValueName) editor.RegKeyValueName->setText(text(2));
        editor.IsQword->setChecked((p[0].size() & 4) != 0);
        editor.HexDisp->setChecked((p[0].size() & 8) != 0);
        editor.NumericSpinner->setChecked((p[0].size() & 16) != 0);
        editor.NumericMin->setText(text(5));
        editor.NumericMax->setText(text(6));
        editor.NumericDefault->setText(text(7));
        editor.NumericSpinAmount->setText(text(3));
        editor.OkCmd->click();
    }
}
#endif
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::OffscreenApplication();
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Run([&] {
#if FUZZ_EDITOR == 1
        NewAdmxName(input);
#else
        PartEditors(input);
#endif
    });
    return 0;
}
