// The template editor's files: FUZZ_TEMPLATE 1 an .adm file loaded, saved
// and loaded again; 2 an ADMX file with its ADML file (the input's two
// pieces) loaded, saved and loaded again.
#include "FuzzWorld.h"

#include "admx/ADMLLanguages.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXResolve.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "runstate/StartupState.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "writers/SaveADMFile.h"
#include "writers/SaveADMX.h"

#include <QApplication>
#include <QTreeWidget>

namespace {
QApplication& Application() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

#if FUZZ_TEMPLATE == 1
void LoadAdm(TemplateTreeWidget& host, const QString& path) {
    ResetTemplateModel();
    ADMSpecialStrings.assign(1, ADMSpecialString{});
    ResetTemplateTree(host);
    LoadADMFile(path, host);
}
#else
const QString kFolder = QStringLiteral("C:\\PolicyDefinitions");

bool LoadAdmx(TemplateTreeWidget& host) {
    ResetTemplateModel();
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
    Application();
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Run([&] {
        InstallProgramWiring();
        QTreeWidget widget;
        TemplateTreeWidget host(&widget);
#if FUZZ_TEMPLATE == 1
        const QString path = fuzz::Place(QStringLiteral("C:\\Fuzz\\fuzz.adm"), input);
        LoadAdm(host, path);
        if (TemplateFiles.size() < 2 || TemplateFiles[1].ReadFailed) return;
        if (!SaveADMFile(1, host)) return;
        LoadAdm(host, path);
#else
        const QList<QByteArray> files = fuzz::Pieces(input, 2);
        fuzz::Place(kFolder + QStringLiteral("\\fuzz.admx"), files[0]);
        fuzz::Place(kFolder + QStringLiteral("\\en-US\\fuzz.adml"), files[1]);
        if (!LoadAdmx(host)) return;
        ADMLMode = 1;
        SaveLanguageIndex = 0;
        ResetWrittenFlags();
        if (!SaveADMX(host)) return;
        LoadAdmx(host);
#endif
    });
    return 0;
}
