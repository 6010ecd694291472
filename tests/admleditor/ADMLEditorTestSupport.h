#pragma once
// What the ADML editor's tests share: the every/base pair of the writer
// tests in a PolicyDefinitions folder with further language folders (a
// German translation to align, a complete French one, an empty folder),
// loaded as Manage ADML loads it.
#include "../writers/WriterTestSupport.h"
#include "admleditor/ADMLEditorModel.h"
#include "admleditor/ZADMLScreen.h"
#include "app/Wiring.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace admledtest {

using namespace writertest;

inline QByteArray EditorFixture(const QString& relative) {
    QFile f(testworld::Fixture(QStringLiteral("admleditor/") + relative));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

inline void MakeFolder(const QString& winPath) { QDir().mkpath(ToLinuxPath(winPath)); }

// every and base in en-US, German (folder "DE-de") with every and base,
// French with every only, and an empty es-ES.
inline void PlaceLanguages() {
    PlaceEvery();
    Place(Folder + "\\DE-de\\every.adml", EditorFixture("DE-de/every.adml"));
    Place(Folder + "\\DE-de\\base.adml", EditorFixture("DE-de/base.adml"));
    Place(Folder + "\\fr-FR\\every.adml", EditorFixture("fr-FR/every.adml"));
    MakeFolder(Folder + "\\es-ES");
}

// Language numbers of the folders PlaceLanguages makes, in listing order.
enum : qint32 { German = 1, English = 2, Spanish = 3, French = 4 };

inline QString Parts(qint32 language, qint32 column) {
    QStringList out;
    const std::vector<LocalizedPart>& parts = LanguageParts[size_t(language)][size_t(column)].Parts;
    for (size_t k = 1; k < parts.size(); ++k)
        out << QStringLiteral("%1:%2:%3").arg(parts[k].PartType).arg(parts[k].RefId, parts[k].Caption);
    return out.join(QStringLiteral(" "));
}

inline qint32 PolicyNamed(const QString& name) {
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].Name == name && !PolicyArray[size_t(p)].IsSplitCopy) return p;
    return 0;
}

inline qint32 StringNamed(const QString& id, qint32 file) {
    for (size_t s = 1; s < StringTable.size(); ++s)
        if (StringTable[s].ID == id && StringTable[s].OwnerFile == file) return qint32(s);
    return 0;
}

inline qint32 CategoryNamed(const QString& name) {
    for (size_t c = 1; c < Categories.size(); ++c)
        if (Categories[c].Name == name && Categories[c].OwnerFile != 0) return qint32(c);
    return 0;
}

// The program's wiring with the template loader's report windows left
// unshown (the loader's own tests look at them) and the culture list start-up
// fills: what every test of the ADML editor's windows starts from.
inline void QuietEditorWiring() {
    InstallProgramWiring();
    ADMXReports.ShowLoadErrors = [] {};
    ADMXReports.ShowResolveErrors = [] {};
    ADMXReports.ShowPlusError = [] {};
    LoadCultureNames();
}

// The ADML editor over the fixture's "every" pair in its four languages,
// opened and loaded by its timer (its alignment report answered).
class EveryLoaded : public ::testing::Test {
protected:
    void SetUp() override {
        QuietEditorWiring();
        PlaceLanguages();
        LoadFolder(editor, {"every"});
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(false);
        testworld::Ui().AnswerMsgBox(vbOK, "At least one policy");
    }
    ZADMLScreen& Open() {
        screen = std::make_unique<ZADMLScreen>(editor.tree);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->windowTitle() == "ADML Entries"; }, 30000));
        return *screen;
    }
    EditorTree editor;
    std::unique_ptr<ZADMLScreen> screen;
};

}  // namespace admledtest
