// The PolicyDefinitions catalogue with its cache, the marking of needed
// files, and whole loads through the real tree control and report windows.
#include "AdmxTestSupport.h"
#include "acquisition/LoadDataSet.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXPlusError.h"
#include "admx/ADMXTree.h"
#include "admx/ReaderDiscipline.h"
#include "app/Wiring.h"
#include "platform/Env.h"
#include "templatemodel/PolicySetLoader.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "templatemodel/TreeImages.h"

#include <QDir>
#include <QFile>
#include <QTreeWidget>

#include <map>

#include <sys/stat.h>

using namespace admxtest;

namespace {

const QString StoreCatalogueLoadTest = QStringLiteral("C:\\Store");

void PlaceFixture(const QString& folder, const QString& relative) {
    QString win = relative;
    win.replace(QLatin1Char('/'), QLatin1Char('\\'));
    Place(folder + "\\" + win, FixtureBytes("catalogue/" + relative));
}

void PlaceAll(const QString& folder) {
    for (const char* f :
         {"alpha.admx", "de-DE/alpha.adml", "base.admx", "en-US/base.adml", "dep.admx", "en-US/dep.adml"})
        PlaceFixture(folder, QString::fromLatin1(f));
}

void MakeWorkFolder() { QDir().mkpath(ToLinuxPath(Environ("temp") + "\\Varnek")); }

void SetDate(const QString& winPath, const QDateTime& when) {
    QFile f(ToLinuxPath(winPath));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

qint32 Row(const QString& name) {
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        if (TemplateFiles[f].Name == name) return qint32(f);
    return 0;
}

QString Namespaces(qint32 row) {
    const TemplateFileEntry& f = TemplateFiles[size_t(row)];
    QString out = f.Target.Prefix + "=" + f.Target.Namespace + " culture=" + f.FallbackCulture;
    for (size_t u = 1; u < f.Using.size(); ++u)
        out += " using " + f.Using[u].Prefix + "=" + f.Using[u].Namespace + "@" + QString::number(f.Using[u].FileIndex);
    return out;
}

struct Loaded {
    QTreeWidget widget;
    TemplateTreeWidget host{&widget};
};

void FreshCatalogue() {
    FreshModel();
    ADMXDirectory = StoreCatalogueLoadTest;
    DefaultLanguage = "en-US";
    QwordMultiLineSupport = false;
    ADMXEditing = false;
    InstallADMXWiring();
}

TEST(Catalogue, CataloguesAFolderAndServesARescanFromItsCache) {
    FreshCatalogue();
    MakeWorkFolder();
    PlaceAll(StoreCatalogueLoadTest);
    // Namespaces nobody provides: one box for each, however often the file
    // uses it, at every scan.
    Place(StoreCatalogueLoadTest + "\\orphan.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"o\" namespace=\"Test.Orphan\"/>"
          "<using prefix=\"x\" namespace=\"Test.Nowhere\"/><using prefix=\"y\" namespace=\"test.nowhere\"/>"
          "<using prefix=\"z\" namespace=\"Test.Elsewhere\"/></policyNamespaces><resources/></policyDefinitions>");
    Loaded tree;
    testworld::Ui().AnswerMsgBox(
        vbOK, "The ADMX File 'orphan' also requires an ADMX file with the namespace of 'Test.Nowhere'");
    testworld::Ui().AnswerMsgBox(vbOK, "also requires an ADMX file with the namespace of 'Test.Elsewhere'");
    EXPECT_EQ(LoadADMXCatalogue(&tree.host, 2), 2);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(tree.host.Caption, "Quintal");
    const QStringList expected{
        "alpha=Test.Policies.Alpha culture=de-DE using base=Test.Policies.Base@2",
        "base=Test.Policies.Base culture=",
        "dep=Test.Policies.Dep culture= using b=Test.Policies.Base@2",
        "o=Test.Orphan culture= using x=Test.Nowhere@0 using y=test.nowhere@0 using z=Test.Elsewhere@0",
    };
    QStringList got;
    for (qint32 r = 1; r < qint32(TemplateFiles.size()); ++r) got << Namespaces(r);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(CatalogueLoaded[2]);
    // Once per run: a second call reads nothing.
    EXPECT_EQ(LoadADMXCatalogue(&tree.host, 2), 2);
    EXPECT_EQ(TemplateFiles.size(), 5u);

    // A file replaced by another under its old date is still served from
    // the cache; 2 s after it too; at 3 s it is read again.
    const QDateTime date = QDateTime::currentDateTime().addSecs(-100);
    for (const char* f : {"alpha", "base", "dep", "orphan"}) SetDate(StoreCatalogueLoadTest + "\\" + f + ".admx", date);
    testworld::Ui().SetLenientMsgBoxes(true);
    FreshCatalogue();
    LoadADMXCatalogue(&tree.host, 2);
    const QByteArray cache = testworld::ReadFile(ToLinuxPath(ADMXCacheFile()));
    Place(StoreCatalogueLoadTest + "\\dep.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"d2\" namespace=\"Test.Changed\"/>"
          "</policyNamespaces><resources/></policyDefinitions>");
    Place(StoreCatalogueLoadTest + "\\base.admx", "not xml at all");
    SetDate(StoreCatalogueLoadTest + "\\base.admx", date.addSecs(2));
    struct Case {
        int seconds;
        QString dep;
    } cases[] = {{0, "dep=Test.Policies.Dep culture= using b=Test.Policies.Base@2"},
                 {2, "dep=Test.Policies.Dep culture= using b=Test.Policies.Base@2"},
                 {3, "d2=Test.Changed culture="}};
    for (const Case& c : cases) {
        SetDate(StoreCatalogueLoadTest + "\\dep.admx", date.addSecs(c.seconds));
        testworld::WriteFile(ToLinuxPath(ADMXCacheFile()), cache);
        FreshCatalogue();
        testworld::Ui().Clear();
        LoadADMXCatalogue(&tree.host, 2);
        EXPECT_EQ(Namespaces(Row("dep")), c.dep) << c.seconds;
        // base.admx no longer parses: only the cache can have given it.
        EXPECT_EQ(Namespaces(Row("base")), "base=Test.Policies.Base culture=") << c.seconds;
        EXPECT_FALSE(testworld::Ui().MsgBoxTexts().join("|").contains("Doesn't Parse")) << c.seconds;
    }
}

// What a file's head gives its row: element and attribute names in any
// case (as Qt folds them, beyond ASCII too), a namespace used wherever it
// stands in the head, the two ends in either order, and nothing once both
// have ended; a head that never ends them is named.
TEST(Catalogue, AHeadGivesItsNamespacesAndCultureByItsNamesInAnyCase) {
    struct Case {
        const char* head;
        const char* row;
        int boxes;                // the head not found, once a pass
        const char* prefix = "";  // the root's prefix, bound to the schema's namespace
    } cases[] = {
        {"<policyNamespaces><TARGET PREFIX=\"a\" Namespace=\"N.A\"/><Using prefix=\"b\" NAMESPACE=\"N.B\"/>"
         "</policyNamespaces><resources FALLBACKCULTURE=\"de-DE\"/>",
         "a=N.A culture=de-DE using b=N.B@0", 0},
        {"<resources fallbackCulture=\"fr-FR\"><x/></resources><policyNamespaces><target prefix=\"c\" "
         "namespace=\"N.C\"/><group><using prefix=\"d\" namespace=\"N.D\"/></group></policyNamespaces>"
         "<using prefix=\"late\" namespace=\"N.Late\"/>",
         "c=N.C culture=fr-FR using d=N.D@0", 0},
        // A long s folds to s; a culture that is a path is none.
        {"<policyNamespaces><target prefix=\"e\" namespace=\"N.E\"/><u\xC5\xBFing prefix=\"f\" "
         "namespace=\"N.F\"/></policyNamespaces><resources fallbackCulture=\"..\\x\"/>",
         "e=N.E culture= using f=N.F@0", 0},
        // An end is told by its name as written: this one never ends.
        {"<policyNamespaces><target prefix=\"g\" namespace=\"N.G\"/></policyNamespaces><Resources "
         "fallbackCulture=\"it-IT\"/>",
         "g=N.G culture=it-IT", 2},
        // A root written with a prefix bound to the schema: the head's names carry it too.
        {"<pd:policyNamespaces><pd:target prefix=\"h\" namespace=\"N.H\"/><pd:using prefix=\"i\" "
         "namespace=\"N.I\"/></pd:policyNamespaces><pd:resources fallbackCulture=\"es-ES\"/>",
         "h=N.H culture=es-ES using i=N.I@0", 0, "pd"},
    };
    for (const Case& c : cases) {
        FreshCatalogue();
        const QByteArray prefix(c.prefix);
        const QByteArray root = prefix.isEmpty() ? QByteArray("policyDefinitions") : prefix + ":policyDefinitions";
        const QByteArray binding =
            prefix.isEmpty() ? QByteArray() : " xmlns:" + prefix + "=\"" + PolicyDefinitionsNamespace.toUtf8() + "\"";
        Place(StoreCatalogueLoadTest + "\\one.admx", "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + root + binding +
                                                         ">" + c.head + "<policies/></" + root + ">");
        testworld::Ui().Clear();
        testworld::Ui().SetLenientMsgBoxes(true);
        LoadADMXCatalogue(nullptr, 2);
        ASSERT_EQ(TemplateFiles.size(), 2u) << c.head;
        EXPECT_EQ(Namespaces(1), QString::fromUtf8(c.row)) << c.head;
        const QString boxes = testworld::Ui().MsgBoxTexts().join("|");
        EXPECT_EQ(boxes.count("Unable to locate Using & Target data for"), c.boxes) << c.head << boxes.toStdString();
    }
}

TEST(Catalogue, ABadCacheDateEndsTheCacheAndARescanAddsNoUsingTwice) {
    FreshCatalogue();
    MakeWorkFolder();
    PlaceAll(StoreCatalogueLoadTest);
    testworld::Ui().SetLenientMsgBoxes(true);
    Loaded tree;
    LoadADMXCatalogue(&tree.host, 2);
    const QString cache = ToLinuxPath(ADMXCacheFile());
    QByteArray text = testworld::ReadFile(cache);
    ASSERT_EQ(text.count("\r\n"), 3);
    // alpha's line keeps its date, base's does not convert: dep is not
    // served any more although its line follows.
    QList<QByteArray> lines = text.split('\n');
    QList<QByteArray> fields = lines[1].split('\t');
    fields[1] = " tomorrow ";
    lines[1] = fields.join('\t');
    lines[2].replace("Test.Policies.Dep", "Test.Cached");
    lines[0].replace("Test.Policies.Alpha", "Test.CachedAlpha");
    testworld::WriteFile(cache, lines.join('\n'));
    FreshCatalogue();
    LoadADMXCatalogue(&tree.host, 2);
    EXPECT_EQ(TemplateFiles[size_t(Row("alpha"))].Target.Namespace, "Test.CachedAlpha");
    EXPECT_EQ(TemplateFiles[size_t(Row("dep"))].Target.Namespace, "Test.Policies.Dep");

    // A second source re-reads the first's rows: each keeps one using entry.
    PlaceAll("C:\\Archive\\policydefinitions");
    DataSetDescription[0] = "C:\\Archive";
    DataSetADMXSource[0] = 0;
    QFile::remove(cache);
    EXPECT_EQ(LoadADMXCatalogue(&tree.host, 0), 0);
    ASSERT_EQ(TemplateFiles.size(), 7u);
    for (size_t r = 1; r < TemplateFiles.size(); ++r)
        EXPECT_EQ(TemplateFiles[r].Using.size(), TemplateFiles[r].Name == "base" ? 1u : 2u) << r;
    // Each using entry names the provider of its own source.
    EXPECT_EQ(TemplateFiles[size_t(Row("dep"))].Using[1].FileIndex, 2);
    EXPECT_EQ(TemplateFiles[6].Using[1].FileIndex, 5);
    EXPECT_EQ(testworld::ReadFile(cache).count("\r\n"), 6);
}

// A rescan that finds every file as the cache has it leaves the cache file
// as it is; a changed file rewrites it.
// A cached date is read whatever its form, as this program writes it or
// otherwise: the row is served when it is the file's date.
TEST(Catalogue, ACachedDateServesItsRowInAnyFormThatReadsAsTheFilesDate) {
    FreshCatalogue();
    MakeWorkFolder();
    PlaceAll(StoreCatalogueLoadTest);
    testworld::Ui().SetLenientMsgBoxes(true);
    Loaded tree;
    LoadADMXCatalogue(&tree.host, 2);
    const QString cache = ToLinuxPath(ADMXCacheFile());
    const QList<QByteArray> written = testworld::ReadFile(cache).split('\n');
    const QList<QByteArray> alpha = written[0].split('\t');
    ASSERT_GE(alpha.size(), 4);
    const QByteArray date = alpha[1].trimmed();
    const double value = date.toDouble();
    ASSERT_GT(value, 0);
    const struct {
        QByteArray field;
        bool served;
    } cases[] = {
        {date, true},
        {" " + date + "  ", true},
        {"+" + date, true},
        {QByteArray::number(value, 'e', 12), true},
        {QByteArray::number(value, 'f', 6), true},  // rounded well within the three seconds a date may be off
        {QByteArray::number(value + 1, 'f', 10), false},
        {"-" + date, false},
        {date + ".5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        QList<QByteArray> fields = alpha;
        fields[1] = c.field;
        fields[3] = "Test.CachedAlpha";
        QList<QByteArray> lines = written;
        lines[0] = fields.join('\t');
        testworld::WriteFile(cache, lines.join('\n'));
        FreshCatalogue();
        LoadADMXCatalogue(&tree.host, 2);
        EXPECT_EQ(TemplateFiles[size_t(Row("alpha"))].Target.Namespace,
                  c.served ? "Test.CachedAlpha" : "Test.Policies.Alpha");
    }
}

TEST(Catalogue, ARescanWritesTheCacheOnlyWhenItChanges) {
    FreshCatalogue();
    MakeWorkFolder();
    PlaceAll(StoreCatalogueLoadTest);
    testworld::Ui().SetLenientMsgBoxes(true);
    Loaded tree;
    LoadADMXCatalogue(&tree.host, 2);
    const QString cache = ToLinuxPath(ADMXCacheFile());
    const QByteArray written = testworld::ReadFile(cache);
    ASSERT_FALSE(written.isEmpty());
    auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(cache).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    FreshCatalogue();
    LoadADMXCatalogue(&tree.host, 2);
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(testworld::ReadFile(cache), written);

    Place(StoreCatalogueLoadTest + "\\dep.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"d2\" namespace=\"Test.Changed\"/>"
          "</policyNamespaces><resources/></policyDefinitions>");
    SetDate(StoreCatalogueLoadTest + "\\dep.admx", QDateTime::currentDateTime().addSecs(-50));
    FreshCatalogue();
    LoadADMXCatalogue(&tree.host, 2);
    EXPECT_NE(inode(), first);
    EXPECT_TRUE(testworld::ReadFile(cache).contains("Test.Changed"));
}

TEST(Catalogue, MarkingFollowsUsedNamespaces) {
    struct Case {
        const char* name;
        std::vector<std::vector<qint32>> uses;  // per row from 1
        qint32 chosen;
        bool explicitChoice;
        bool result;
        QString marks;  // LoadMark/TreeMark per row
    } cases[] = {
        {"chain", {{2}, {3}, {}}, 1, true, true, "1/1 1/1 1/1"},
        {"only loading", {{2}, {}, {}}, 1, false, true, "1/0 1/0 0/0"},
        {"cycle", {{2}, {1}}, 1, true, true, "1/1 1/1"},
        {"missing second prerequisite", {{2, 0, 3}, {}, {}}, 1, true, false, "1/1 1/1 0/0"},
    };
    for (const Case& c : cases) {
        FreshModel();
        for (size_t r = 0; r < c.uses.size(); ++r) {
            AddFile(QString::number(r + 1));
            for (qint32 u : c.uses[r]) TemplateFiles.back().Using.push_back({u, "p", "n"});
        }
        EXPECT_EQ(MarkADMXFileNeeded(c.chosen, c.explicitChoice), c.result) << c.name;
        QStringList marks;
        for (size_t r = 1; r < TemplateFiles.size(); ++r)
            marks << QString::number(TemplateFiles[r].LoadMark) + "/" + QString::number(TemplateFiles[r].ExplicitMark);
        EXPECT_EQ(marks.join(' '), c.marks) << c.name;
    }
    // A prerequisite loaded earlier and never chosen is chosen now.
    FreshModel();
    AddFile("a");
    AddFile("b");
    TemplateFiles[1].Using.push_back({2, "p", "n"});
    TemplateFiles[2].LoadMark = 2;
    EXPECT_TRUE(MarkADMXFileNeeded(1, true));
    EXPECT_EQ(TemplateFiles[2].ExplicitMark, 1);
    EXPECT_EQ(TemplateFiles[2].LoadMark, 2);
}

// A file read again unchanged, whatever brings it to be read again, has
// nothing new to say; changed on disk, its rows come again.
TEST(Catalogue, AFilesLoadErrorsAreShownOncePerRunUnlessItChanges) {
    FreshCatalogue();
    QwordMultiLineSupport = true;
    PlaceAll(StoreCatalogueLoadTest);
    Loaded tree;
    ResetTemplateTree(tree.host);
    LoadADMXCatalogue(&tree.host, 2);
    ScriptedUi& ui = testworld::Ui();
    ui.SetLenientMsgBoxes(true);
    QStringList shown;
    ADMXReports.ShowLoadErrors = [&shown] {
        shown << ErrorRows().join("\n");
        ADMXLoadErrorRows.clear();
    };
    ADMXReports.ShowResolveErrors = [] {};
    auto load = [&] {
        const qint32 dep = Row("dep");
        if (TemplateFiles[size_t(dep)].LoadMark != 0) UnloadTemplateFile(dep);
        ASSERT_TRUE(MarkADMXFileNeeded(dep, true));
        LoadMarkedADMXFiles(tree.host, QString(), false);
    };
    load();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("dep.admx | Unexpected Attribute for 'policy' - bogus")) << shown[0].toStdString();
    load();
    load();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(ErrorRows().isEmpty());
    // Written again (a later date): read anew, its rows are shown again.
    const QString path = StoreCatalogueLoadTest + "\\dep.admx";
    const QByteArray bytes = testworld::ReadFile(ToLinuxPath(path));
    testworld::WriteFile(ToLinuxPath(path), bytes);
    SetDate(path, QDateTime::currentDateTime().addSecs(60));
    load();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], shown[0]);
}

TEST(Catalogue, LoadsABaseAndItsDependentsEndToEnd) {
    FreshCatalogue();
    PlaceAll(StoreCatalogueLoadTest);
    Loaded tree;
    ResetTemplateTree(tree.host);
    LoadADMXCatalogue(&tree.host, 2);
    ASSERT_TRUE(MarkADMXFileNeeded(Row("dep"), true));
    ASSERT_TRUE(MarkADMXFileNeeded(Row("alpha"), true));

    QStringList order, loadErrors;
    ScriptedUi& ui = testworld::Ui();
    ui.AnswerMsgBox(vbOK, "1 supportedOn references could not be resolved");
    ui.AnswerModal(
        [&](QDialog* d) {
            order << d->windowTitle();
            loadErrors = ErrorRows();
            d->findChild<QPushButton*>("OKButton")->click();
            return 1;
        },
        "ADMXLoadError");
    ui.AnswerModal(
        [&](QDialog* d) {
            order << d->windowTitle() + ":" +
                         QString::number(d->findChild<QTreeWidget*>("ListView1")->topLevelItemCount());
            d->findChild<QPushButton*>("Command1")->click();
            return 1;
        },
        "ADMXResolveErrors");
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* list = d->findChild<QListWidget*>("List1");
            QStringList names;
            for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
            order << d->windowTitle() + ":" + names.join(',');
            d->findChild<QPushButton*>("Command1")->click();
            return 1;
        },
        "ADMXPlusError");
    LoadMarkedADMXFiles(tree.host, QString(), false);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(order, QStringList({"ADMX/ADML Load Errors", "ADML Resolution Errors:1", "Advanced ADMX functions:dep"}));
    EXPECT_EQ(tree.host.Caption, "Processing ADMX file dep");

    // The Both policy: Machine half in place, User half a copy at the end,
    // sharing one value range; the list items took the list's defaultKey.
    ASSERT_EQ(PolicyCount, 6);
    const PolicyEntry& machine = PolicyArray[4];
    const PolicyEntry& user = PolicyArray[6];
    EXPECT_EQ(machine.Name, "DepBoth");
    EXPECT_EQ(user.Name, "DepBoth");
    EXPECT_EQ(PolicyClasses[4], "Machine");
    EXPECT_EQ(PolicyClasses[6], "User");
    EXPECT_EQ(PolicyParentRefs[6], "b:BaseShared");
    EXPECT_EQ(machine.SplitOriginal, 6);
    EXPECT_EQ(user.SplitOriginal, 4);
    EXPECT_TRUE(user.IsSplitCopy && !machine.IsSplitCopy);
    EXPECT_EQ(user.FirstValue, machine.FirstValue);
    EXPECT_EQ(user.NumValues, machine.NumValues);
    QStringList values;
    for (qint32 a = machine.FirstValue; a < machine.FirstValue + machine.NumValues; ++a) values << Action(a).trimmed();
    EXPECT_EQ(values,
              QStringList({"value key=[Software\\Policies\\Dep] name=[Both] on=QWORD:[5] off=Numeric:[0]",
                           "value key=[Software\\Policies\\Dep\\List] name=[First] on=Numeric:[1] off=Delete:[]",
                           "value key=[Software\\Policies\\Dep\\Own] name=[Second] on=String:[two] "
                           "off=Undefined:[]"}));
    EXPECT_EQ(loadErrors, QStringList({"dep.admx | Unexpected Attribute for 'policy' - bogus | policyDefinitions > "
                                       "policies > policy - DepUser2"}));
    EXPECT_TRUE(ErrorRows().isEmpty());

    // Parents across files, the chains in file order, supportedOn resolved.
    const qint32 baseRoot = 1, baseShared = 2, depCat = 3;  // alpha has none; base, then dep
    EXPECT_EQ(Categories[size_t(baseShared)].Parent, baseRoot);
    EXPECT_EQ(Categories[size_t(depCat)].Parent, baseRoot);
    auto chain = [](qint32 c, size_t side) {
        QList<qint32> out;
        for (qint32 p = Categories[size_t(c)].FirstPolicy[side]; p; p = PolicyArray[size_t(p)].NextPolicy) out << p;
        return out;
    };
    EXPECT_EQ(chain(baseShared, 0), QList<qint32>({1, 2, 4}));
    EXPECT_EQ(chain(baseShared, 1), QList<qint32>({3, 6}));
    EXPECT_EQ(chain(depCat, 1), QList<qint32>({5}));
    EXPECT_EQ(PolicyArray[3].SupportedOn.Kind, 1);
    EXPECT_EQ(PolicyArray[6].SupportedOn.Kind, 1);
    EXPECT_EQ(TemplateText(SupportedArray[size_t(PolicyArray[3].SupportedOn.SupportedOnIndex)].DisplayName),
              "At least Base 1");
    EXPECT_EQ(PolicyArray[5].SupportedOn.Kind, 0);
    EXPECT_EQ(TemplateText(PolicyArray[1].DisplayName), "Alpha-Richtlinie");

    // Every chosen file and its prerequisite has a branch, in name order;
    // the shared category shows under each file that has a policy in it.
    const QString expected =
        "M Machine 1\n"
        "  MX ADMX Entries 11\n"
        "    MF-A1 alpha.admx 5\n"
        "      MC1-A1 Base Root 3\n"
        "        MC2-A1 Zeta Shared 3\n"
        "    MF-A2 base.admx 5\n"
        "      MC1-A2 Base Root 3\n"
        "        MC2-A2 Zeta Shared 3\n"
        "    MF-A3 dep.admx 5\n"
        "      MC1-A3 Base Root 3\n"
        "        MC2-A3 Zeta Shared 3\n"
        "        MC3-A3 Dep Category 14\n";
    EXPECT_EQ(DumpTree(tree.host, tree.host.FindNode("M")), expected);
    const QString expectedUser =
        "U User 2\n"
        "  UX ADMX Entries 11\n"
        "    UF-A1 alpha.admx 18\n"
        "    UF-A2 base.admx 18\n"
        "      UC1-A2 Base Root 14\n"
        "        UC2-A2 Zeta Shared 14\n"
        "    UF-A3 dep.admx 5\n"
        "      UC1-A3 Base Root 3\n"
        "        UC2-A3 Zeta Shared 3\n"
        "        UC3-A3 Dep Category 3\n";
    EXPECT_EQ(DumpTree(tree.host, tree.host.FindNode("U")), expectedUser);
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        EXPECT_EQ(TemplateFiles[f].LoadMark, 2);
        EXPECT_EQ(TemplateFiles[f].ExplicitMark, 2);
    }

    // A second load of nothing new leaves the model and the tree alone.
    ui.Clear();
    LoadMarkedADMXFiles(tree.host, QString(), false);
    EXPECT_EQ(PolicyCount, 6);
    EXPECT_EQ(DumpTree(tree.host, tree.host.FindNode("U")), expectedUser);
}

// A load sets the images of its new branches as it builds them and walks
// only the rest of the tree: what it shows is what a walk of every node
// from the plain images gives, also when a second load adds a branch that
// shares categories with the branches already shown.
TEST(Catalogue, ALoadShowsTheImagesAWalkOfTheWholeTreeGives) {
    FreshCatalogue();
    PlaceAll(StoreCatalogueLoadTest);
    Loaded tree;
    ResetTemplateTree(tree.host);
    ScriptedUi& ui = testworld::Ui();
    ui.SetLenientMsgBoxes(true);
    // The first load's three reports; the second load reads only alpha, and
    // the rows of dep, left by a window that was not closed, are not its to show.
    for (int i = 0; i < 3; ++i) ui.AnswerModal([](QDialog*) { return 1; });
    LoadADMXCatalogue(&tree.host, 2);
    auto dump = [&] {
        return DumpTree(tree.host, tree.host.FindNode("M")) + DumpTree(tree.host, tree.host.FindNode("U"));
    };
    auto walked = [&] {
        // Back to the plain images, then every node walked.
        for (const char* root : {"M", "U"})
            for (const TreeNodeId n : tree.host.SubtreeNodes(tree.host.FindNode(root))) {
                const int image = tree.host.NodeImage(n);
                if (image == ImageCategoryHolding) tree.host.SetNodeImage(n, ImageCategory, 15);
                if (image == ImageFileHolding) tree.host.SetNodeImage(n, ImageFile, 5);
            }
        SetAllImages(tree.host);
        return dump();
    };
    ASSERT_TRUE(MarkADMXFileNeeded(Row("dep"), true));
    LoadMarkedADMXFiles(tree.host, QString(), false);
    const QString first = dump();
    EXPECT_TRUE(first.contains("MC3-A3 Dep Category 14\n")) << first.toStdString();
    EXPECT_TRUE(first.contains("UC3-A3 Dep Category 3\n")) << first.toStdString();
    EXPECT_EQ(first, walked());

    ASSERT_TRUE(MarkADMXFileNeeded(Row("alpha"), true));
    LoadMarkedADMXFiles(tree.host, QString(), false);
    const QString second = dump();
    EXPECT_TRUE(second.contains("MF-A1 alpha.admx 5\n")) << second.toStdString();
    EXPECT_TRUE(second.contains("UF-A1 alpha.admx 18\n")) << second.toStdString();
    EXPECT_EQ(second, walked());
}

TEST(Catalogue, SortsSiblingsWhileEditingAndEndsAParentLoop) {
    FreshCatalogue();
    ADMXEditing = true;
    PlaceAll(StoreCatalogueLoadTest);
    // loop: A's parent is B, B's is A; C's parent is A.
    Place(StoreCatalogueLoadTest + "\\loop.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"l\" namespace=\"Test.Loop\"/></policyNamespaces>"
          "<resources/><categories>"
          "<category name=\"A\" displayName=\"$(string.A)\"><parentCategory ref=\"B\"/></category>"
          "<category name=\"B\" displayName=\"$(string.B)\"><parentCategory ref=\"A\"/></category>"
          "<category name=\"C\" displayName=\"$(string.C)\"><parentCategory ref=\"A\"/></category>"
          "</categories></policyDefinitions>");
    Place(StoreCatalogueLoadTest + "\\en-US\\loop.adml",
          "<policyDefinitionResources><resources><stringTable><string id=\"A\">Loop A</string>"
          "<string id=\"B\">Loop B</string><string id=\"C\">Loop C</string></stringTable></resources>"
          "</policyDefinitionResources>");
    testworld::Ui().SetLenientMsgBoxes(true);
    testworld::Ui().AnswerModal([](QDialog*) { return 1; });
    testworld::Ui().AnswerModal([](QDialog*) { return 1; });
    testworld::Ui().AnswerModal([](QDialog*) { return 1; });
    Loaded tree;
    ResetTemplateTree(tree.host);
    LoadADMXCatalogue(&tree.host, 2);
    ASSERT_TRUE(MarkADMXFileNeeded(Row("dep"), true));
    ASSERT_TRUE(MarkADMXFileNeeded(Row("loop"), true));
    LoadMarkedADMXFiles(tree.host, "-P7", false);
    const QString dep = DumpTree(tree.host, tree.host.FindNode("MF-A3-P7"));
    EXPECT_EQ(dep,
              "MF-A3-P7 dep.admx 5\n"
              "  MC1-A3-P7 Base Root 3\n"
              "    MC3-A3-P7 Dep Category 14\n"
              "    MC2-A3-P7 Zeta Shared 3\n");
    EXPECT_EQ(DumpTree(tree.host, tree.host.FindNode("MF-A4-P7")),
              "MF-A4-P7 loop.admx 18\n"
              "  MC5-A4-P7 Loop B 14\n"
              "    MC4-A4-P7 Loop A 14\n"
              "      MC6-A4-P7 Loop C 14\n");
    EXPECT_EQ(PolicySetFromNode(tree.host, tree.host.FindNode("MC2-A3-P7")), 7);
}

TEST(Catalogue, FilesThatCannotBeReadAreMarkedAndTheOthersLoad) {
    FreshCatalogue();
    PlaceAll(StoreCatalogueLoadTest);
    Place(StoreCatalogueLoadTest + "\\broken.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"x\" namespace=\"Test.Broken\"/>"
          "</policyNamespaces><resources/><categories><category name=\"Oops\"></policyDefinitions>");
    Place(StoreCatalogueLoadTest + "\\en-US\\broken.adml", "<policyDefinitionResources/>");
    Place(StoreCatalogueLoadTest + "\\nolang.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"n\" namespace=\"Test.NoLang\"/>"
          "</policyNamespaces><resources/></policyDefinitions>");
    Loaded tree;
    ResetTemplateTree(tree.host);
    ScriptedUi& ui = testworld::Ui();
    LoadADMXCatalogue(&tree.host, 2);
    for (const char* f : {"broken", "nolang", "base"}) MarkADMXFileNeeded(Row(f), true);
    ui.AnswerMsgBox(vbOK, "nolang.adml");
    // The files that do not parse are named once the others are read: one
    // file in its own box.
    ui.AnswerMsgBox(vbOK, "Input File \"C:\\Store\\broken.admx\" Doesn't Parse");
    LoadMarkedADMXFiles(tree.host, QString(), false);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(TemplateFiles[size_t(Row("broken"))].ReadFailed);
    EXPECT_TRUE(TemplateFiles[size_t(Row("nolang"))].ReadFailed);
    EXPECT_FALSE(TemplateFiles[size_t(Row("base"))].ReadFailed);
    EXPECT_EQ(tree.host.FindNode("MF-A" + QString::number(Row("broken"))), 0);
    EXPECT_EQ(tree.host.FindNode("MF-A" + QString::number(Row("nolang"))), 0);
    EXPECT_NE(tree.host.FindNode("MF-A" + QString::number(Row("base"))), 0);
    EXPECT_EQ(PolicyCount, 1);
}

}  // namespace

namespace {

// The last policy names neither class nor category, so the reader's class
// and parent lists end short of it: the User half of the Both policy still
// gets entries of its own, and the policy after it keeps its own.
TEST(Catalogue, ABothPolicyBeforeAPolicyWithoutClassSplitsIntoItsOwnEntries) {
    FreshCatalogue();
    Place(StoreCatalogueLoadTest + "\\short.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"s\" namespace=\"Test.Short\"/></policyNamespaces>"
          "<resources/><categories><category name=\"C\" displayName=\"$(string.C)\"/></categories><policies>"
          "<policy name=\"Two\" class=\"Both\" displayName=\"$(string.C)\" key=\"Software\\Short\" valueName=\"T\">"
          "<parentCategory ref=\"C\"/></policy>"
          "<policy name=\"Bare\" displayName=\"$(string.C)\" key=\"Software\\Short\" valueName=\"B\"/>"
          "</policies></policyDefinitions>");
    Place(StoreCatalogueLoadTest + "\\en-US\\short.adml",
          "<policyDefinitionResources><resources><stringTable><string id=\"C\">Short</string></stringTable>"
          "</resources></policyDefinitionResources>");
    Loaded tree;
    ResetTemplateTree(tree.host);
    LoadADMXCatalogue(&tree.host, 2);
    ASSERT_TRUE(MarkADMXFileNeeded(1, true));
    LoadMarkedADMXFiles(tree.host, QString(), false);
    ASSERT_EQ(PolicyCount, 3);
    EXPECT_EQ(PolicyArray[3].Name, "Two");
    EXPECT_EQ(PolicyClasses.value(1), "Machine");
    EXPECT_EQ(PolicyClasses.value(2), "");
    EXPECT_EQ(PolicyClasses.value(3), "User");
    EXPECT_EQ(PolicyParentRefs.value(2), "");
    EXPECT_EQ(PolicyParentRefs.value(3), "C");
    EXPECT_EQ(Categories[1].FirstPolicy[0], 1);
    EXPECT_EQ(Categories[1].FirstPolicy[1], 3);
    EXPECT_EQ(PolicyArray[1].NextPolicy, 0);  // Bare is chained under record 0, not here
    EXPECT_EQ(Categories[0].FirstPolicy[0], 2);
}

}  // namespace

namespace {

// The header read stops at the resources: a damaged body is not its to
// report. The load names it once, and reads the other files.
TEST(Catalogue, ADamagedBodyIsNamedOnceByTheLoad) {
    FreshCatalogue();
    PlaceAll(StoreCatalogueLoadTest);
    Place(StoreCatalogueLoadTest + "\\broken.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"x\" namespace=\"Test.Broken\"/>"
          "<using prefix=\"b\" namespace=\"Test.Policies.Base\"/></policyNamespaces><resources "
          "fallbackCulture=\"de-DE\"/>"
          "<categories><category name=\"Oops\"></policyDefinitions>");
    Place(StoreCatalogueLoadTest + "\\en-US\\broken.adml", "<policyDefinitionResources/>");
    Loaded tree;
    ResetTemplateTree(tree.host);
    ScriptedUi& ui = testworld::Ui();
    LoadADMXCatalogue(&tree.host, 2);
    EXPECT_TRUE(ui.Prompts().empty());
    const TemplateFileEntry& header = TemplateFiles[size_t(Row("broken"))];
    EXPECT_EQ(header.Target.Namespace, "Test.Broken");
    ASSERT_EQ(header.Using.size(), 2u);
    EXPECT_EQ(header.Using[1].Prefix, "b");
    EXPECT_EQ(header.FallbackCulture, "de-DE");
    for (const char* f : {"broken", "base"}) MarkADMXFileNeeded(Row(f), true);
    ui.AnswerMsgBox(vbOK, "Input File \"C:\\Store\\broken.admx\" Doesn't Parse");
    LoadMarkedADMXFiles(tree.host, QString(), false);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(TemplateFiles[size_t(Row("broken"))].ReadFailed);
    EXPECT_FALSE(TemplateFiles[size_t(Row("base"))].ReadFailed);
    EXPECT_EQ(PolicyCount, 1);
    // Loaded again, the file that has not changed is not named again.
    ui.Clear();
    MarkADMXFileNeeded(Row("broken"), true);
    LoadMarkedADMXFiles(tree.host, QString(), false);
    EXPECT_TRUE(ui.Prompts().empty());
}

}  // namespace

namespace {

QByteArray Utf16LECatalogueLoadTest(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QString GoodAdmx(int n) {
    const QString id = QString::number(n);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitions><policyNamespaces><target prefix=\"p" +
           id + "\" namespace=\"Test.Many" + id +
           "\"/></policyNamespaces><resources minRequiredRevision=\"1.0\"/><policies><policy name=\"P" + id +
           "\" class=\"Machine\" displayName=\"$(string.T)\" explainText=\"$(string.T)\" key=\"Software\\Many\" "
           "valueName=\"V" +
           id + "\"/></policies></policyDefinitions>";
}

QString GoodAdml(int n) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitionResources><resources><stringTable>"
           "<string id=\"T\">Text " +
           QString::number(n) + "</string></stringTable></resources></policyDefinitionResources>";
}

// More files than the workers read ahead, some of them damaged, missing,
// empty or in UTF-16: every box comes in the order and with the text of a
// load that reads one file after another (the templates' first), and each
// file's texts land on its own policies.
TEST(Catalogue, FilesReadAheadAreShownAndLoadedInFileOrder) {
    FreshCatalogue();
    // BrokenBoth: a damaged template without its language file, which is
    // therefore never loaded and still named.
    enum Defect { None, BrokenAdmx, BrokenAdml, NoAdml, EmptyAdml, Utf16, BrokenBoth };
    std::map<int, Defect> defects = {{3, BrokenAdmx},  {5, Utf16},      {8, BrokenAdml},  {9, NoAdml},     {14, Utf16},
                                     {17, BrokenAdmx}, {21, EmptyAdml}, {25, BrokenBoth}, {30, BrokenAdml}};
    const int files = 40;
    auto name = [](int n) { return QStringLiteral("f%1").arg(n, 2, 10, QLatin1Char('0')); };
    for (int n = 1; n <= files; ++n) {
        const Defect d = defects.count(n) ? defects[n] : None;
        const QString admx = StoreCatalogueLoadTest + "\\" + name(n) + ".admx",
                      adml = StoreCatalogueLoadTest + "\\en-US\\" + name(n) + ".adml";
        if (d == BrokenAdmx || d == BrokenBoth)
            // The header reads well; the body breaks on line 4.
            Place(admx,
                  (GoodAdmx(n).replace("<policies>", "\r\n<categories>\r\n<category name=\"C\"></policies>")).toUtf8());
        else if (d == Utf16)
            Place(admx, Utf16LECatalogueLoadTest(GoodAdmx(n)));
        else
            Place(admx, GoodAdmx(n).toUtf8());
        if (d == BrokenAdml)
            Place(adml, (GoodAdml(n) + "\r\n</policyDefinitionResources>").toUtf8());
        else if (d == EmptyAdml)
            Place(adml, QByteArray());
        else if (d == Utf16)
            Place(adml, Utf16LECatalogueLoadTest(GoodAdml(n)));
        else if (d != NoAdml && d != BrokenBoth)
            Place(adml, GoodAdml(n).toUtf8());
    }
    Loaded tree;
    ResetTemplateTree(tree.host);
    ScriptedUi& ui = testworld::Ui();
    LoadADMXCatalogue(&tree.host, 2);
    ASSERT_TRUE(ui.Prompts().empty());
    for (int n = 1; n <= files; ++n) ASSERT_TRUE(MarkADMXFileNeeded(Row(name(n)), true)) << n;
    // The files that do not parse in one message after the others, the
    // templates first.
    QStringList expected, notParsed;
    for (int n : {3, 17, 25}) notParsed << "C:\\Store\\" + name(n) + ".admx - Start-end tags mismatch, line 4";
    for (int n = 1; n <= files; ++n) {
        const QString adml = "C:\\Store\\en-US\\" + name(n) + ".adml";
        if (defects[n] == BrokenAdml)
            notParsed << adml + " - Start-end tags mismatch, line 3";
        else if (defects[n] == NoAdml || defects[n] == BrokenBoth)
            expected << "Unable to locate file " + adml;
        else if (defects[n] == EmptyAdml)
            expected << "Input File \"" + adml + "\" is empty";
    }
    expected << "5 template files do not parse, so nothing was read from them; the other files were loaded:\r" +
                    notParsed.join("\r");
    ui.SetLenientMsgBoxes(true);
    LoadMarkedADMXFiles(tree.host, QString(), false);
    EXPECT_EQ(ui.MsgBoxTexts(), expected);
    qint32 good = 0;
    for (int n = 1; n <= files; ++n) {
        const Defect d = defects[n];
        const bool fails = d == BrokenAdmx || d == BrokenAdml || d == NoAdml || d == EmptyAdml || d == BrokenBoth;
        EXPECT_EQ(TemplateFiles[size_t(Row(name(n)))].ReadFailed, fails) << n;
        if (!fails) ++good;
    }
    ASSERT_EQ(PolicyCount, good);
    for (qint32 p = 1; p <= PolicyCount; ++p) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        EXPECT_EQ(TemplateText(policy.DisplayName), "Text " + policy.Name.mid(1)) << policy.Name.toStdString();
        EXPECT_EQ(TemplateFiles[size_t(policy.OwnerFile)].Name, name(policy.Name.mid(1).toInt()));
    }
}

// Each file's presentations lend their parts to that file's policies and
// then let them go: files whose presentations share one ID, loaded in one
// go, each get the parts of their own file (also the file whose template
// is read after the others' parts were let go), and a file loaded again
// reads its parts afresh. The presentations stay, with their IDs.
TEST(Catalogue, EachFileTakesItsOwnPresentationsPartsAndTheLoadLetsThemGo) {
    FreshCatalogue();
    struct Case {
        const char* name;
        QString controls;
        QString elements;
        QString parts;
    };
    const std::vector<Case> cases = {
        {"s1", "<text>first</text><textBox refId=\"E\"><label>Name</label></textBox>",
         "<text id=\"E\" valueName=\"N\"/>",
         "    TEXT [first]\n"
         "    EDITTEXT [Name] ref=E key=[] name=[N] expandable=0 maxlen=0 required=0 default=[] multi=0\n"},
        {"s2", "<checkBox refId=\"B\">Tick</checkBox>", "<boolean id=\"B\" valueName=\"T\"/>",
         "    CHECKBOX [Tick] ref=B defchecked=0\n"
         "    value key=[Software\\Shared] name=[T] on=Numeric:[1] off=Numeric:[0]\n"},
        {"s3", "<decimalTextBox refId=\"D\">Count</decimalTextBox>", "<decimal id=\"D\" valueName=\"C\"/>",
         "    NUMERIC [Count] ref=D name=[C] spin=0 default=[] min= max= required=0 text=0 long=0\n"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        Place(StoreCatalogueLoadTest + "\\" + name + ".admx",
              ("<policyDefinitions><policyNamespaces><target prefix=\"p\" namespace=\"Test." + name +
               "\"/></policyNamespaces><resources minRequiredRevision=\"1.0\"/><policies><policy name=\"P" + name +
               "\" class=\"Machine\" displayName=\"$(string.T)\" explainText=\"$(string.T)\" "
               "key=\"Software\\Shared\" presentation=\"$(presentation.Shared)\"><elements>" +
               c.elements + "</elements></policy></policies></policyDefinitions>")
                  .toUtf8());
        Place(StoreCatalogueLoadTest + "\\en-US\\" + name + ".adml",
              ("<policyDefinitionResources><resources><stringTable><string id=\"T\">" + name +
               "</string></stringTable><presentationTable><presentation id=\"Shared\">" + c.controls +
               "</presentation></presentationTable></resources></policyDefinitionResources>")
                  .toUtf8());
    }
    Loaded tree;
    ResetTemplateTree(tree.host);
    LoadADMXCatalogue(&tree.host, 2);
    auto partsOf = [](const QString& policy) {
        for (qint32 p = 1; p <= PolicyCount; ++p)
            if (PolicyArray[size_t(p)].Name == policy && PolicyArray[size_t(p)].OwnerFile > 0) {
                QString out;
                const PolicyEntry& e = PolicyArray[size_t(p)];
                for (qint32 k = e.FirstPart; k > 0 && k < e.FirstPart + e.NumParts; ++k)
                    out += DumpPart(PartIndex[size_t(k)]);
                return out;
            }
        return QStringLiteral("no policy ") + policy;
    };
    auto noPartsHeld = [] {
        QStringList held;
        for (size_t p = 1; p < Presentations.size(); ++p) {
            const PresentationEntry& e = Presentations[p];
            if (!e.ElementOrder.empty() || !e.Texts.empty() || !e.EditTexts.empty() || !e.ListBoxes.empty() ||
                !e.DropDownLists.empty() || !e.Numerics.empty() || !e.CheckBoxes.empty() || !e.ComboBoxes.empty())
                held << QString::number(p);
        }
        return held;
    };
    for (const Case& c : cases) ASSERT_TRUE(MarkADMXFileNeeded(Row(QString::fromLatin1(c.name)), true));
    LoadMarkedADMXFiles(tree.host, QString(), false);
    ASSERT_TRUE(ErrorRows().isEmpty()) << ErrorRows().join('\n').toStdString();
    ASSERT_EQ(Presentations.size(), cases.size() + 1);
    for (size_t p = 1; p < Presentations.size(); ++p) EXPECT_EQ(Presentations[p].Id, "Shared");
    EXPECT_EQ(noPartsHeld(), QStringList());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(partsOf(QStringLiteral("P") + c.name), c.parts);
    }

    // The middle file loaded again: its new presentation lends its parts too.
    const qint32 again = Row("s2");
    UnloadTemplateFile(again);
    ASSERT_TRUE(MarkADMXFileNeeded(again, true));
    LoadMarkedADMXFiles(tree.host, QString(), false);
    EXPECT_EQ(Presentations.size(), cases.size() + 2);
    EXPECT_EQ(noPartsHeld(), QStringList());
    EXPECT_EQ(partsOf("Ps2"), cases[1].parts);
    EXPECT_EQ(partsOf("Ps3"), cases[2].parts);
}

}  // namespace
