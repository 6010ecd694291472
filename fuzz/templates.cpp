// The template editor's files: FUZZ_TEMPLATE 1 an .adm file loaded, saved
// and loaded again; 2 an ADMX file with its ADML file (the input's two
// pieces) loaded, saved and loaded again; 3 the ADML editor's load of an
// ADMX file's language folders (en-US, de-DE and EN-us, a case twin) and its
// save of every language, then the load again; 4 an .adm file converted to
// ADMX in the editor window, the new file saved and read back (a saved
// conversion must read back); 5 a policy set of a GPO on a SYSVOL share:
// its ADM folder's two .adm files and its two Registry.pol files.
#include "FuzzWorld.h"

#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "admleditor/ADMLEditorModel.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXResolve.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "editor/LoadingADMData.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZMainScreen.h"
#include "runstate/StartupState.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "writers/SaveADMFile.h"
#include "writers/SaveADMX.h"
#include "writers/ZConvertADMForm.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Takes each input through the template editor's global model: a load, a save and another load,
// except for variant 5, which only loads. The helpers reset that model before a load because its
// tables, indexes and modes outlive an input. Dialog answers are queued on the scripted Ui before
// the call that opens the dialog; the cast here holds because fuzz::Restart has installed a
// ScriptedUi. Early returns drop inputs that a load or save turns down, and only variant 4 aborts
// by itself, when a saved conversion cannot be found or read again.
[[maybe_unused]] ScriptedUi& TemplatesUi() { return static_cast<ScriptedUi&>(CurrentUi()); }

#if FUZZ_TEMPLATE == 4 || FUZZ_TEMPLATE == 5
// The editor's window, made for one input and gone after it.
struct EditorWindow {
    // The folder, the language and the en-US directory are set up before the window is built, so
    // the window starts with them in place.
    EditorWindow() {
        ResetTemplateModel();
        ADMXDirectory = QStringLiteral("C:\\PolicyDefinitions");
        DefaultLanguage = QStringLiteral("en-US");
        QuintalMode = true;
        QDir().mkpath(ToLinuxPath(ADMXDirectory + QStringLiteral("\\en-US")));
        ZMainScreenWindow(true);
    }
    // Runs on an early return and when ProgramEnded unwinds the stack too, so the window does not
    // reach the next input.
    ~EditorWindow() { delete TheZMainScreen.data(); }
    ZMainScreen& w() { return *TheZMainScreen; }
};
#endif

#if FUZZ_TEMPLATE == 1 || FUZZ_TEMPLATE == 4
// Starts from an empty model and tree, so a second call holds only what the file gives, not the
// first load's entries.
void LoadAdm(TemplateTreeWidget& host, const QString& path) {
    ResetTemplateModel();
    ADMSpecialStrings.assign(1, ADMSpecialString{});
    ResetTemplateTree(host);
    LoadADMFile(path, host);
}
#endif
#if FUZZ_TEMPLATE == 2 || FUZZ_TEMPLATE == 3
const QString kFolder = QStringLiteral("C:\\PolicyDefinitions");

// Loads the catalogue of the folder, then only the file named fuzz and what marking it as needed
// brings in. Returns false if the catalogue has no such file or it cannot be marked; on true,
// SaveFileIndex points at it, ready for SaveADMX.
bool LoadAdmx(TemplateTreeWidget& host) {
    ResetTemplateModel();
    // Error rows and resolve indexes belong to the previous load and are not left to
    // ResetTemplateModel.
    ADMXLoadErrorRows.clear();
    ADMXResolveErrorRows.clear();
    ClearResolveIndexes();
    PresentationCursor = 0;
    ADMLMode = 1;
    CatalogueLoaded = {};
    ADMXDirectory = kFolder;
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    ResetTemplateTree(host);
    LoadADMXCatalogue(&host, 2);
    // Files are counted from 1, so 0 can stand for not found.
    qint32 file = 0;
    for (size_t i = 1; i < TemplateFiles.size(); ++i)
        if (TemplateFiles[i].Name.compare(QLatin1String("fuzz"), Qt::CaseInsensitive) == 0) file = qint32(i);
    if (file == 0 || !MarkADMXFileNeeded(file, true)) return false;
    LoadMarkedADMXFiles(host, QString(), false);
    SaveFileIndex = file;
    return true;
}
#endif
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Qt needs the application before the first widget, and the tree below is one.
    fuzz::OffscreenApplication();
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Run([&] {
        InstallProgramWiring();
        // Declared before host, which points to it, so it is destroyed after host.
        QTreeWidget widget;
        TemplateTreeWidget host(&widget);
#if FUZZ_TEMPLATE == 1
        const QString path = fuzz::Place(QStringLiteral("C:\\Fuzz\\fuzz.adm"), input);
        LoadAdm(host, path);
        // Entry 0 is not a file, so a size below 2 means that nothing was loaded.
        if (TemplateFiles.size() < 2 || TemplateFiles[1].ReadFailed) return;
        if (!SaveADMFile(1, host)) return;
        // Same path as before, so this reads the file as the save left it.
        LoadAdm(host, path);
#elif FUZZ_TEMPLATE == 3
        const QList<QByteArray> files = fuzz::Pieces(input, 4);
        fuzz::Place(kFolder + QStringLiteral("\\fuzz.admx"), files[0]);
        fuzz::Place(kFolder + QStringLiteral("\\en-US\\fuzz.adml"), files[1]);
        fuzz::Place(kFolder + QStringLiteral("\\de-DE\\fuzz.adml"), files[2]);
        fuzz::Place(kFolder + QStringLiteral("\\EN-us\\fuzz.adml"), files[3]);
        // Pass 0 loads and saves every language; pass 1 loads the results and stops before saving.
        for (int pass = 0; pass < 2; ++pass) {
            if (!LoadAdmx(host)) return;
            // Kept in a local so that SaveFileIndex can be set again before each save, whatever
            // the last one left in it.
            const qint32 file = SaveFileIndex;
            ResetWrittenFlags();
            LoadADMLLanguages(host);
            if (pass == 1) break;
            // Index 0 is skipped: a list of 3 entries saves languages 1 and 2.
            for (qsizetype language = 1; language < LanguageList.size(); ++language) {
                SaveLanguageIndex = qint32(language);
                SaveFileIndex = file;
                ADMLMode = 4;
                ResetWrittenFlags();
                (void)SaveADMX(host);
            }
            ADMLMode = 1;
        }
#elif FUZZ_TEMPLATE == 4
        (void)host;
        // The window has a tree host of its own, so the plain one made above is not used here.
        EditorWindow editor;
        ZMainScreen& w = editor.w();
        const QString path = fuzz::Place(QStringLiteral("C:\\Templates\\conv.adm"), input);
        // Queued first, because the click asks for the file before it returns.
        TemplatesUi().AnswerFile(path);
        w.AddFile_Click();
        // Both dialogs open inside the trigger call below, so both answers must be waiting by
        // then. This one selects the first listed file, if there is one, and presses the convert
        // button either way.
        TemplatesUi().AnswerModal(
            [](QDialog* d) {
                auto* f = qobject_cast<ZConvertADMForm*>(d);
                if (!f) return 0;
                f->show();
                if (f->ListView1->topLevelItemCount() > 0) f->ListView1->topLevelItem(0)->setSelected(true);
                f->ConvertIt->click();
                return f->result();
            },
            QStringLiteral("ZConvertADMForm"));
        TemplatesUi().AnswerModal(
            [](QDialog* d) {
                auto* p = qobject_cast<ZADMXProperties*>(d);
                if (!p) return 0;
                p->Command1[0]->click();
                return p->result();
            },
            QStringLiteral("ZADMXProperties"));
        const size_t before = TemplateFiles.size();
        w.ConvertADMToADMX->trigger();
        // No added entry, or a last entry not marked new, means that the conversion made no file,
        // and there is nothing to check.
        if (TemplateFiles.size() <= before || !TemplateFiles.back().NewFile) return;
        // A copy, since the reset below empties the table that holds the name.
        const QString name = TemplateFiles.back().Name;
        SaveFileIndex = qint32(TemplateFiles.size()) - 1;
        ADMLMode = 1;
        SaveLanguageIndex = 0;
        ResetWrittenFlags();
        // Only a conversion that was saved has to read back; a refused save ends the input here.
        if (!SaveADMX(*w.TreeHost)) return;
        // What the conversion saved reads back.
        ResetTemplateModel();
        ResetTemplateTree(*w.TreeHost);
        LoadADMXCatalogue(w.TreeHost.get(), 2);
        qint32 again = 0;
        for (size_t i = 1; i < TemplateFiles.size(); ++i)
            if (TemplateFiles[i].Name.compare(name, Qt::CaseInsensitive) == 0) again = qint32(i);
        // The new file was saved to the catalogue's folder, so its absence after a fresh scan is a
        // failure of the save or the scan.
        if (again == 0 || !MarkADMXFileNeeded(again, true)) {
            std::fprintf(stderr, "the converted file %s is not in the catalogue\n", name.toUtf8().constData());
            std::abort();
        }
        LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
        if (TemplateFiles[size_t(again)].ReadFailed) {
            std::fprintf(stderr, "the converted file %s does not read back\n", name.toUtf8().constData());
            std::abort();
        }
#elif FUZZ_TEMPLATE == 5
        (void)host;
        const QList<QByteArray> files = fuzz::Pieces(input, 4);
        // Makes the share's folder by its Linux path, before Place writes to it through the
        // \\DC1\SYSVOL name.
        QDir().mkpath(fuzz::Dir().path() + QStringLiteral("/world/machines/DC1/shares/SYSVOL"));
        const QString root = QStringLiteral("\\\\DC1\\SYSVOL\\fuzz.test\\Policies\\");
        const QString guid = QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}");
        fuzz::Place(root + guid + QStringLiteral("\\ADM\\first.adm"), files[0]);
        fuzz::Place(root + guid + QStringLiteral("\\ADM\\second.adm"), files[1]);
        fuzz::Place(root + guid + QStringLiteral("\\Machine\\Registry.pol"), files[2]);
        fuzz::Place(root + guid + QStringLiteral("\\User\\Registry.pol"), files[3]);
        EditorWindow editor;
        ZMainScreen& w = editor.w();
        // Entry 0 stays blank and the GPO sits at index 1, the value EditorGPOIndex takes below.
        GPOs.assign(2, GPOEntry{});
        GPOs[1].GUID = guid;
        GPOs[1].RootDirectory = root;
        GPOs[1].Domain = QStringLiteral("fuzz.test");
        GPOs[1].name = QStringLiteral("Fuzzed");
        FirstGPO = {0, 1};
        NumGPO = {1, 0};
        TemplatesUi().AnswerModal(
            [](QDialog* d) {
                // Calls the timer's handler directly, so the loading step runs without waiting for
                // the timer to fire.
                if (auto* status = qobject_cast<LoadingADMData*>(d)) status->Timer1_Timer();
                return 1;
            },
            QStringLiteral("LoadingADMData"));
        EditorGPOIndex = 1;
        w.LoadADMs(QString(), true, QString());
        EditorGPOIndex = 0;
#else
        const QList<QByteArray> files = fuzz::Pieces(input, 2);
        fuzz::Place(kFolder + QStringLiteral("\\fuzz.admx"), files[0]);
        fuzz::Place(kFolder + QStringLiteral("\\en-US\\fuzz.adml"), files[1]);
        // False here means the input's ADMX file did not get into the catalogue, so there is
        // nothing to save.
        if (!LoadAdmx(host)) return;
        ADMLMode = 1;
        SaveLanguageIndex = 0;
        ResetWrittenFlags();
        if (!SaveADMX(host)) return;
        // The result is not looked at: the second load is there to run the reader on what SaveADMX
        // wrote.
        LoadAdmx(host);
#endif
    });
    return 0;
}
