// A whole store loaded with the parse workers gives the model, the report
// rows, the boxes and the tree that the load gives when no thread can be
// had and the loader reads every file itself.
#include "AdmxTestSupport.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "app/Wiring.h"
#include "platform/Env.h"
#include "platform/Workers.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <QDir>
#include <QTreeWidget>

using namespace admxtest;

namespace {

const QString StoreWorkerLoadTest = QStringLiteral("C:\\Store");

QString WorkerAdmx(const QString& name, const QString& policies) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<policyDefinitions revision=\"1.0\" schemaVersion=\"1.0\">"
           "<policyNamespaces><target prefix=\"" +
           name + "\" namespace=\"Test.Worker." + name +
           "\"/></policyNamespaces><resources minRequiredRevision=\"1.0\"/><categories><category name=\"C\" "
           "displayName=\"$(string.C)\"/></categories><policies>" +
           policies + "</policies></policyDefinitions>";
}

QString WorkerPolicy(const QString& name, const QString& extra = QString(), const QString& body = QString()) {
    return "<policy name=\"" + name + "\" class=\"Machine\" displayName=\"$(string." + name +
           ")\" explainText=\"$(string." + name + "_Help)\" key=\"Software\\Worker\" valueName=\"" + name + "\" " +
           extra + "><parentCategory ref=\"C\"/>" + body + "</policy>";
}

QString WorkerAdml(const QString& resources, const QString& root = QStringLiteral("policyDefinitionResources")) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<" + root +
           " revision=\"1.0\" schemaVersion=\"1.0\"><displayName>Worker</displayName><description>Test</description>" +
           resources + "</" + root.section(' ', 0, 0) + ">";
}

QString WorkerStrings(const QString& name, int n) {
    QString out = "<string id=\"C\">Category of " + name + "</string>";
    for (int i = 1; i <= n; ++i) {
        const QString p = name + "_" + QString::number(i);
        out += "<string id=\"" + p + "\">Policy " + p + "</string><string id=\"" + p + "_Help\">Help of " + p +
               "\r\nsecond line</string>";
    }
    return out;
}

// The language files differ in how their string tables are read: plainly
// (one pass over the nodes) or string by string, and in what they report.
struct WorkerStoreFile {
    const char* name;
    QString admx;  // empty: the template is the name's fixture
    QString adml;  // empty: none
};

std::vector<WorkerStoreFile> WorkerStoreFiles() {
    const QString list = "<elements><text id=\"T\" valueName=\"Txt\"/></elements>";
    const QString presentation =
        "<presentationTable><presentation id=\"P\"><textBox refId=\"T\"><label>Name</label></textBox>"
        "</presentation></presentationTable>";
    std::vector<WorkerStoreFile> files;
    // Plain tables, small and past the pool's window.
    for (const char* n : {"a01", "a02", "a03", "a04", "a05", "a06", "a07", "a08", "a09", "a10", "a11", "a12"}) {
        const QString name = QString::fromLatin1(n);
        files.push_back(
            {n, WorkerAdmx(name, WorkerPolicy(name + "_1") + WorkerPolicy(name + "_2")),
             WorkerAdml("<resources><stringTable>" + WorkerStrings(name, 2) + "</stringTable></resources>")});
    }
    files.push_back(
        {"texts",
         WorkerAdmx("texts",
                    WorkerPolicy("texts_1") + WorkerPolicy("texts_2", "presentation=\"$(presentation.P)\"", list)),
         WorkerAdml("<resources><stringTable>" + WorkerStrings("texts", 1) +
                    // Text split by CDATA sections, an empty and a missing text,
                    // characters beyond ASCII, an ID that ends in a number.
                    "<string id=\"texts_2\">One <![CDATA[<two>]]> three</string><string id=\"texts_2_Help\"></string>"
                    "<string id=\"Bare\"/><string id=\"Wide\">Gr\xC3\xBC\xC3\x9F"
                    "e \xE6\xBC\xA2 \xF0\x9F\x98\x80</string>"
                    "<string id=\"Counted_41\">Counted</string></stringTable>" +
                    presentation + "</resources>")});
    // A table of several tens of thousands of characters.
    QString many = WorkerStrings("big", 3);
    for (int i = 1; i <= 400; ++i)
        many += "<string id=\"Long_" + QString::number(i) + "\">" + QString(100, QChar('a' + i % 26)) + "</string>";
    files.push_back({"big", WorkerAdmx("big", WorkerPolicy("big_1") + WorkerPolicy("big_2") + WorkerPolicy("big_3")),
                     WorkerAdml("<resources><stringTable>" + many + "</stringTable></resources>")});
    // Two tables in one file, the second read string by string (a comment
    // in it), and a string with an attribute the schema does not define.
    files.push_back({"two", WorkerAdmx("two", WorkerPolicy("two_1") + WorkerPolicy("two_2")),
                     WorkerAdml("<resources><stringTable>" + WorkerStrings("two", 1) +
                                "</stringTable><stringTable><!-- c --><string id=\"two_2\" lang=\"x\">Two</string>"
                                "<string id=\"two_2_Help\">Help</string></stringTable></resources>")});
    // A root with a prefix: its prefixed strings are read one by one, the
    // unprefixed ones of the table after it in one pass.
    files.push_back(
        {"prefixed", WorkerAdmx("prefixed", WorkerPolicy("prefixed_1")),
         WorkerAdml("<pd:resources><pd:stringTable><pd:string id=\"C\">Prefixed</pd:string></pd:stringTable>"
                    "<pd:stringTable><string id=\"prefixed_1\">One</string><string id=\"prefixed_1_Help\">Help</string>"
                    "</pd:stringTable></pd:resources>",
                    "pd:policyDefinitionResources xmlns:pd=\"http://schemas.microsoft.com/GroupPolicy/2006/07/"
                    "PolicyDefinitions\"")});
    // Report rows from both files: an attribute on the presentation, a
    // string reference that does not resolve, an unknown attribute.
    files.push_back(
        {"rows",
         WorkerAdmx("rows", WorkerPolicy("rows_1", "color=\"red\"") + WorkerPolicy("rows_2", "", "<bogus/>") +
                                "<policy name=\"rows_3\" class=\"User\" displayName=\"$(string.Nowhere)\" "
                                "key=\"Software\\Worker\" valueName=\"R3\"><parentCategory ref=\"C\"/></policy>"),
         WorkerAdml("<resources><stringTable>" + WorkerStrings("rows", 2) +
                    "</stringTable><presentationTable><presentation id=\"P\" size=\"2\"/>"
                    "</presentationTable></resources>")});
    // A language file that does not parse, and one that is missing.
    files.push_back(
        {"broken", WorkerAdmx("broken", WorkerPolicy("broken_1")),
         WorkerAdml("<resources><stringTable>" + WorkerStrings("broken", 1) + "</stringTable></resources>") +
             "</policyDefinitionResources>"});
    files.push_back({"nolang", WorkerAdmx("nolang", WorkerPolicy("nolang_1")), QString()});
    // A template that does not parse, its language file fine.
    files.push_back(
        {"badadmx", WorkerAdmx("badadmx", WorkerPolicy("badadmx_1")).replace("</policies>", "</policy>"),
         WorkerAdml("<resources><stringTable>" + WorkerStrings("badadmx", 1) + "</stringTable></resources>")});
    files.push_back({"contoso", QString(), QString::fromUtf8(FixtureBytes("en-US/contoso.adml"))});
    return files;
}

void PlaceWorkerStore() {
    for (const WorkerStoreFile& f : WorkerStoreFiles()) {
        const QString name = QString::fromLatin1(f.name);
        Place(StoreWorkerLoadTest + "\\" + name + ".admx",
              f.admx.isEmpty() ? FixtureBytes(name + ".admx") : f.admx.toUtf8());
        if (!f.adml.isEmpty()) Place(StoreWorkerLoadTest + "\\en-US\\" + name + ".adml", f.adml.toUtf8());
    }
}

QString WorkerStringsDump() {
    QString out;
    for (size_t s = 1; s < StringTable.size(); ++s) {
        const StringEntry& e = StringTable[s];
        out += QStringLiteral("string %1 %2 %3 %4\n")
                   .arg(QString::number(e.OwnerFile), Q(e.ID), e.Text.isNull() ? QStringLiteral("null") : Q(e.Text),
                        QString::number(e.LanguageTexts.size()));
    }
    return out;
}

// One whole load of the store from a fresh model: what it gives, as text.
QString LoadedWorkerStore() {
    FreshModel();
    LoadErrorsReported.clear();
    UnreadableReported.clear();
    ADMXDirectory = StoreWorkerLoadTest;
    DefaultLanguage = "en-US";
    QwordMultiLineSupport = true;
    InstallADMXWiring();
    QDir().mkpath(ToLinuxPath(Environ("temp") + "\\Varnek"));
    QFile::remove(ToLinuxPath(ADMXCacheFile()));
    QTreeWidget widget;
    TemplateTreeWidget tree(&widget);
    ResetTemplateTree(tree);
    ScriptedUi& ui = testworld::Ui();
    ui.Clear();
    ui.SetLenientMsgBoxes(true);
    LoadADMXCatalogue(&tree, 2);
    for (size_t f = 1; f < TemplateFiles.size(); ++f) MarkADMXFileNeeded(qint32(f), true);
    ++HeldADMXReports.Holders;
    LoadMarkedADMXFiles(tree, QString(), false);
    --HeldADMXReports.Holders;
    QString out = ui.MsgBoxTexts().join("\n") + "\n";
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        const TemplateFileEntry& e = TemplateFiles[f];
        out +=
            Dump(qint32(f)) + QStringLiteral("read failed %1, strings %2-%3, counter %4, unheld %5\n")
                                  .arg(B(e.ReadFailed), QString::number(e.FirstString), QString::number(e.LastString),
                                       QString::number(e.IDCounter), e.UnheldReferences.join(", "));
    }
    out += WorkerStringsDump() + ErrorRows().join("\n") + "\n" + ResolveRows().join("\n") + "\n" +
           DumpTree(tree, tree.FindNode("M")) + DumpTree(tree, tree.FindNode("U"));
    return out;
}

TEST(WorkerLoad, AStoreLoadsWithTheWorkersAsTheLoaderAloneLoadsIt) {
    PlaceWorkerStore();
    WorkerThreadsRefused = true;
    const QString alone = LoadedWorkerStore();
    WorkerThreadsRefused = false;
    // What the comparison covers: rows from both kinds of file, the boxes
    // of the files that cannot be read, texts read both ways.
    for (const char* has : {"rows.adml | Unexpected Attribute", "rows.admx | Unexpected Attribute",
                            "Unable to locate file C:\\Store\\en-US\\nolang.adml", "broken.adml - ", "badadmx.admx - ",
                            "[One <two> three]", "\xE6\xBC\xA2", "[Two]", "[Prefixed]", "counter 41", "Nowhere"})
        EXPECT_TRUE(alone.contains(QString::fromUtf8(has))) << has << "\n" << alone.toStdString();
    for (int run = 0; run < 3; ++run) EXPECT_EQ(LoadedWorkerStore(), alone) << run;
}

}  // namespace
