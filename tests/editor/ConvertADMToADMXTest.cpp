// Convert ADM to ADMX from end to end in the template editor window: a
// loaded .adm file's Machine and User branches copied into a new ADMX file
// through the category clipboard (same-named top-level categories merged
// without a question), the .adm file left as it was, the new file saved by
// the ADMX writer and read back by the loader with the same categories and
// policies; the sample GPO's baseline.adm and the writer fixture with every
// part kind; an .adm file loaded for a policy set; a second conversion of
// the same file.
#include "ZMainScreenTestSupport.h"

#include "../admx/AdmxTestSupport.h"
#include "RegistryWrites.h"
#include "TestPaths.h"
#include "admx/ADMXCatalogue.h"
#include "editor/ZADMXProperties.h"
#include "templatemodel/PolicySetLoader.h"
#include "writers/SaveADMX.h"
#include "writers/ZConvertADMForm.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace editortest;

namespace {

QByteArray MergingAdm() {
    return ToCodePage(
        "CLASS MACHINE\r\n"
        "CATEGORY \"Alpha\"\r\n"
        "  KEYNAME \"Software\\Policies\\Contoso\"\r\n"
        "  POLICY \"One\"\r\n    EXPLAIN \"The first.\"\r\n    VALUENAME One\r\n  END POLICY\r\n"
        "  CATEGORY \"Inner\"\r\n"
        "    KEYNAME \"Software\\Policies\\Contoso\\Inner\"\r\n"
        "    POLICY \"Deep\"\r\n      VALUENAME Deep\r\n"
        "      PART \"Count\" NUMERIC\r\n        VALUENAME Count\r\n        MIN 1 MAX 9 DEFAULT 3\r\n      END PART\r\n"
        "    END POLICY\r\n"
        "  END CATEGORY\r\n"
        "END CATEGORY\r\n"
        "CATEGORY \"Alpha\"\r\n"
        "  KEYNAME \"Software\\Policies\\Contoso\\More\"\r\n"
        "  POLICY \"Three\"\r\n    VALUENAME Three\r\n  END POLICY\r\n"
        "END CATEGORY\r\n"
        "CLASS USER\r\n"
        "CATEGORY \"Beta\"\r\n"
        "  KEYNAME \"Software\\Policies\\Contoso\\User\"\r\n"
        "  POLICY \"Two\"\r\n    VALUENAME Two\r\n    VALUEON NUMERIC 5 VALUEOFF DELETE\r\n  END POLICY\r\n"
        "END CATEGORY\r\n");
}

// A file's branches as lines: each category that holds policies of a class
// by its path under the class, then each of those policies with what a user
// sees of it and what it writes. Part reference IDs are left out (the writer
// makes them), and so is the text of a value that is deleted.
QStringList Shape(const TemplateTreeHost& host, qint32 file, const QString& suffix = QString()) {
    QStringList out;
    const QRegularExpression refs(QStringLiteral(" ref=\\S*"));
    const QRegularExpression deleted(QStringLiteral("Delete:\\[[^\\]]*\\]"));
    for (short c = 0; c <= 1; ++c) {
        const QString side = c == 0 ? "M" : "U";
        const std::function<void(TreeNodeId, const QString&)> walk = [&](TreeNodeId node, const QString& path) {
            for (TreeNodeId n = host.FirstChild(node); IsNodeValid(host, n); n = host.NextSibling(n)) {
                const QString here = path + "/" + host.NodeText(n);
                const qint32 cat = GetNodeCategoryIndex(host.NodeKey(n));
                const qint32 first = Categories[size_t(cat)].FirstPolicy[size_t(c)];
                if (first > 0) out << here;
                for (qint32 p = first; p > 0; p = PolicyArray[size_t(p)].NextPolicy) {
                    const PolicyEntry& e = PolicyArray[size_t(p)];
                    QString text = QStringLiteral("  policy %1 explain=%2 supported=%3 key=%4\n")
                                       .arg(TemplateText(e.DisplayName), admxtest::Q(TemplateText(e.Explain)),
                                            GetSupportedOnText(p), e.Key);
                    for (qint32 a = e.FirstValue; a > 0 && a < e.FirstValue + e.NumValues; ++a)
                        text += admxtest::Action(a);
                    for (qint32 k = e.FirstPart; k > 0 && k < e.FirstPart + e.NumParts; ++k)
                        text += admxtest::DumpPart(PartIndex[size_t(k)]);
                    text.replace(refs, QString());
                    text.replace(deleted, QStringLiteral("Delete"));
                    text.chop(1);
                    out << text.split('\n');
                    if (e.OwnerFile != file) out << "  (owned by another file)";
                }
                walk(n, here);
            }
        };
        walk(host.FindNode(side + "F-A" + QString::number(file) + suffix), side);
    }
    return out;
}

// MergingAdm's branches in an ADMX file: the two "Alpha" categories as one.
QStringList MergedShape() {
    return {
        "M/Alpha",
        "  policy One explain=[The first.] supported= key=Software\\Policies\\Contoso",
        "    value key=[Software\\Policies\\Contoso] name=[One] on=Numeric:[1] off=Delete",
        "  policy Three explain=[] supported= key=Software\\Policies\\Contoso\\More",
        "    value key=[Software\\Policies\\Contoso\\More] name=[Three] on=Numeric:[1] off=Delete",
        "M/Alpha/Inner",
        "  policy Deep explain=[] supported= key=Software\\Policies\\Contoso\\Inner",
        "    value key=[Software\\Policies\\Contoso\\Inner] name=[Deep] on=Numeric:[1] off=Delete",
        "    NUMERIC [Count] name=[Count] spin=0 default=[3] min=1 max=9 required=0 text=0 long=0",
        "U/Beta",
        "  policy Two explain=[] supported= key=Software\\Policies\\Contoso\\User",
        "    value key=[Software\\Policies\\Contoso\\User] name=[Two] on=Numeric:[5] off=Delete",
    };
}

class ConvertTest : public EditorTest {
protected:
    // Convert in the window for the row of fileName; the prompts of the name
    // (queued by `name`), then the properties window answered OK. True when
    // the window closed accepted.
    // `after`: the answers to what the paste asks, queued after the properties window.
    static bool Convert(ZMainScreen& w, const QString& fileName, const std::function<void()>& name = {},
                        const std::function<void()>& after = {}) {
        bool accepted = false;
        testworld::Ui().AnswerModal(
            [&](QDialog* d) {
                auto* f = qobject_cast<ZConvertADMForm*>(d);
                EXPECT_NE(f, nullptr);
                if (!f) return 0;
                f->show();
                for (int r = 0; r < f->ListView1->topLevelItemCount(); ++r)
                    if (f->ListView1->topLevelItem(r)->text(1) == fileName)
                        f->ListView1->topLevelItem(r)->setSelected(true);
                QTest::mouseClick(f->ConvertIt, Qt::LeftButton);
                accepted = f->result() == QDialog::Accepted && !f->isVisible();
                return f->result();
            },
            "ZConvertADMForm");
        if (name) name();
        testworld::Ui().AnswerModal(
            [](QDialog* d) {
                auto* p = qobject_cast<ZADMXProperties*>(d);
                EXPECT_NE(p, nullptr);
                if (!p) return 0;
                QTest::mouseClick(p->Command1[0], Qt::LeftButton);
                return p->result();
            },
            "ZADMXProperties");
        if (after) after();
        w.ConvertADMToADMX->trigger();
        EXPECT_TRUE(testworld::Ui().AllAnswered());
        return accepted;
    }
    // The file saved by the writer (saved: its shape then, with what the
    // writer gives a policy made here), then the model emptied and the file
    // read back from the local folder as Add Existing ADMX File(s) reads it.
    static qint32 SaveAndReload(ZMainScreen& w, qint32 file, QStringList& saved) {
        const QString name = TemplateFiles[size_t(file)].Name;
        SaveFileIndex = file;
        ADMLMode = 1;
        SaveLanguageIndex = 0;
        ResetWrittenFlags();
        EXPECT_TRUE(SaveADMX(*w.TreeHost)) << testworld::Ui().MsgBoxTexts().join('\n').toStdString();
        saved = Shape(*w.TreeHost, file);
        ResetTemplateModel();
        ResetTemplateTree(*w.TreeHost);
        LoadADMXCatalogue(w.TreeHost.get(), 2);
        const qint32 again = FileRow(name);
        EXPECT_NE(again, 0);
        if (again == 0) return 0;
        EXPECT_TRUE(MarkADMXFileNeeded(again, true));
        LoadMarkedADMXFiles(*w.TreeHost, QString(), false);
        EXPECT_FALSE(TemplateFiles[size_t(again)].ReadFailed);
        return again;
    }
    static qint32 NewFileRow() {
        const qint32 n = qint32(TemplateFiles.size()) - 1;
        return n > 0 && TemplateFiles[size_t(n)].NewFile ? n : 0;
    }
    static QStringList Sorted(QStringList lines) {
        lines.sort();
        return lines;
    }
};

TEST_F(ConvertTest, BothClassesAreCopiedWithSameNamedCategoriesMergedAndTheFileSavesAndReloads) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "conv.adm", MergingAdm());
    const qint32 adm = FileRow(path);
    const QStringList admShape = Shape(*w.TreeHost, adm);
    const size_t admCategories = Categories.size();
    ASSERT_TRUE(Convert(w, "conv.adm"));

    const qint32 n = NewFileRow();
    ASSERT_NE(n, 0);
    const TemplateFileEntry& f = TemplateFiles[size_t(n)];
    EXPECT_EQ(f.Name, "conv");
    EXPECT_EQ(f.SupersededAdm, "conv.adm");
    EXPECT_TRUE(f.Changed);
    EXPECT_TRUE(ADMXEditing);
    const QStringList converted = Shape(*w.TreeHost, n);
    EXPECT_EQ(converted, MergedShape());
    // One node per category: the second "Alpha" went into the first. An
    // ADMX category shows in both class branches.
    const QString m = "MF-A" + QString::number(n), u = "UF-A" + QString::number(n);
    QStringList nodes;
    for (const QString& line : Tree(w))
        if (line.contains("-A" + QString::number(n))) nodes << line.trimmed().section(' ', 1);
    EXPECT_EQ(nodes, QStringList({"conv.admx", "Alpha", "Inner", "Beta", "conv.admx", "Alpha", "Inner", "Beta"}));
    // The copies are the new file's own; the .adm file is as it was.
    for (size_t c = admCategories; c < Categories.size(); ++c) EXPECT_EQ(Categories[c].OwnerFile, n) << c;
    EXPECT_EQ(Shape(*w.TreeHost, adm), admShape);
    EXPECT_FALSE(TemplateFiles[size_t(adm)].Changed);
    // Nothing is on disk until the save.
    EXPECT_FALSE(QFile::exists(ToLinuxPath(Store + "\\conv.admx")));

    QStringList saved;
    const qint32 again = SaveAndReload(w, n, saved);
    ASSERT_NE(again, 0);
    // A policy made here is written with the definition "Undefined".
    QStringList undefined = converted;
    undefined.replaceInStrings(" supported= ", " supported=Undefined ");
    EXPECT_EQ(saved, undefined);
    EXPECT_EQ(Shape(*w.TreeHost, again), saved);
    EXPECT_EQ(TemplateFiles[size_t(again)].SupersededAdm, "conv.adm");
}

TEST_F(ConvertTest, TheConvertedFilesFallbackCultureIsTheFolderItsLanguageFileGoesTo) {
    // The store spells its culture folder in lower case; the setting does not.
    QDir().mkpath(ToLinuxPath(Store + "\\en-us"));
    ZMainScreen& w = Window();
    OpenAdm(w, "conv.adm", MergingAdm());
    ASSERT_TRUE(Convert(w, "conv.adm"));
    const qint32 n = NewFileRow();
    ASSERT_NE(n, 0);
    SaveFileIndex = n;
    ADMLMode = 1;
    ResetWrittenFlags();
    ASSERT_TRUE(SaveADMX(*w.TreeHost)) << testworld::Ui().MsgBoxTexts().join('\n').toStdString();
    const QString folder = ToLinuxPath(Store);
    EXPECT_TRUE(QFile::exists(folder + "/en-us/conv.adml"));
    EXPECT_FALSE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).contains("en-US"));
    const QByteArray admx = testworld::ReadFile(folder + "/conv.admx");
    EXPECT_TRUE(admx.contains("fallbackCulture=\"en-us\"")) << admx.toStdString();
}

TEST_F(ConvertTest, TheConversionProposesTheFallbackCultureAsWindowsSpellsIt) {
    ZMainScreen& w = Window();
    OpenAdm(w, "conv.adm", MergingAdm());
    QString proposed;
    QStringList offered;
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* f = qobject_cast<ZConvertADMForm*>(d);
            EXPECT_NE(f, nullptr);
            if (!f) return 0;
            f->show();
            f->ListView1->topLevelItem(0)->setSelected(true);
            QTest::mouseClick(f->ConvertIt, Qt::LeftButton);
            return f->result();
        },
        "ZConvertADMForm");
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* p = qobject_cast<ZADMXProperties*>(d);
            EXPECT_NE(p, nullptr);
            if (!p) return 0;
            proposed = p->FallBackCultures->currentText();
            for (int i = 0; i < p->FallBackCultures->count(); ++i) offered << p->FallBackCultures->itemText(i);
            QTest::mouseClick(p->Command1[0], Qt::LeftButton);
            return p->result();
        },
        "ZADMXProperties");
    w.ConvertADMToADMX->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(proposed, "en-US");
    EXPECT_TRUE(offered.contains("de-DE"));
    EXPECT_TRUE(offered.contains("lv-LV"));
    EXPECT_FALSE(offered.contains("en-us"));
    EXPECT_FALSE(offered.contains("de-de"));
    const qint32 n = NewFileRow();
    ASSERT_NE(n, 0);
    EXPECT_EQ(TemplateFiles[size_t(n)].FallbackCulture, "en-US");
}

TEST_F(ConvertTest, EveryPasteRunsUnderTheWaitCursor) {
    ZMainScreen& w = Window();
    OpenAdm(w, "conv.adm", MergingAdm());
    // The paste as installed, watched: the cursor each paste ran under.
    std::vector<Qt::CursorShape> shapes;
    ConversionCalls.AddACatNode = [&w, &shapes](TemplateTreeHost&, short placement, bool check, bool merge) {
        const QCursor* cursor = QApplication::overrideCursor();
        shapes.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
        w.AddACatNode(placement, check, merge);
    };
    ASSERT_TRUE(Convert(w, "conv.adm"));
    // Two Machine categories and one User category of the file.
    EXPECT_EQ(shapes, std::vector<Qt::CursorShape>(3, Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ConvertTest, RealTemplatesConvertWholeAndComeBackFromTheWriter) {
    const struct {
        const char* name;
        QString source;
    } cases[] = {
        {"baseline.adm",
         testpaths::BinDir() + "/Sample/morvitdom/{3B9F2C1E-7A4D-4E8B-9C61-0D2E4F6A8B10}/Adm/baseline.adm"},
        {"allparts.adm", testworld::Fixture("writers/adm/allparts.adm")},
    };
    ZMainScreen& w = Window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTemplateModel();
        ResetTemplateTree(*w.TreeHost);
        w.ADMNodesAdded = false;
        QFile source(c.source);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QString path = OpenAdm(w, c.name, source.readAll());
        const QStringList admShape = Shape(*w.TreeHost, FileRow(path));
        ASSERT_TRUE(Convert(w, c.name));
        const qint32 n = NewFileRow();
        ASSERT_NE(n, 0);
        const QStringList converted = Shape(*w.TreeHost, n);
        // The ADMX branch lists sibling categories by name, the .adm file
        // in its own order: the same lines either way.
        EXPECT_EQ(Sorted(converted), Sorted(admShape));
        EXPECT_FALSE(converted.isEmpty());
        QStringList saved;
        const qint32 again = SaveAndReload(w, n, saved);
        ASSERT_NE(again, 0);
        EXPECT_EQ(Shape(*w.TreeHost, again), saved);
    }
}

// What a client writes for each policy: the same from the .adm file, from its
// conversion, and from the converted file saved and read back.
TEST_F(ConvertTest, TheConvertedFileWritesWhatTheAdmFileWritesForEveryPolicy) {
    ZMainScreen& w = Window();
    const QString path = OpenAdm(w, "zonelists.adm", FixtureBytes("writers/adm/zonelists.adm"));
    const qint32 adm = FileRow(path);
    ASSERT_NE(adm, 0);
    const QString admWrites = registrywrites::Lines(adm).join('\n');
    ASSERT_TRUE(admWrites.contains("Zones\\3|1004|REG_DWORD|3")) << admWrites.toStdString();
    ASSERT_TRUE(Convert(w, "zonelists.adm"));
    const qint32 n = NewFileRow();
    ASSERT_NE(n, 0);
    EXPECT_EQ(registrywrites::Lines(n).join('\n'), admWrites);
    QStringList saved;
    const qint32 again = SaveAndReload(w, n, saved);
    ASSERT_NE(again, 0);
    EXPECT_EQ(registrywrites::Lines(again).join('\n'), admWrites);
    // An ADMX category has no key: its policies carry it.
    const QString admx = QString::fromUtf8(Disk(Store + "\\zonelists.admx"));
    EXPECT_FALSE(admx.contains(QRegularExpression("<category [^>]*key="))) << admx.toStdString();
    EXPECT_TRUE(admx.contains("maxLength=\"1000000\"")) << admx.toStdString();
}

// A policy whose registry names or values hold a character XML cannot hold
// is left out of the conversion, named in one message; the rest converts.
TEST_F(ConvertTest, APolicyWritingAControlCharacterIsLeftOutAndNamedInOneMessage) {
    const QString adm = QString::fromUtf8(
        "CLASS MACHINE\r\n"
        "CATEGORY \"Alpha\"\r\n"
        "  KEYNAME \"Software\\Policies\\Contoso\"\r\n"
        "  POLICY \"Good\"\r\n    VALUENAME Fine\r\n  END POLICY\r\n"
        "  POLICY \"Named\"\r\n    VALUENAME Va\x01lue\r\n  END POLICY\r\n"
        "  POLICY \"Keyed\"\r\n    KEYNAME \"Software\\Con\x1ftoso\"\r\n    VALUENAME Fine\r\n  END POLICY\r\n"
        "  POLICY \"Valued\"\r\n    PART \"Pick\" DROPDOWNLIST VALUENAME Pick\r\n"
        "      ITEMLIST NAME One VALUE \"a\x02"
        "b\" END ITEMLIST\r\n    END PART\r\n  END POLICY\r\n"
        "  POLICY \"Explained\"\r\n    EXPLAIN \"Shift\x0eout\"\r\n    VALUENAME Fine\r\n  END POLICY\r\n"
        "  POLICY \"Quoted\"\r\n    VALUENAME Fine\r\n    PART \"it\x19s\" TEXT END PART\r\n  END POLICY\r\n"
        "END CATEGORY\r\n");
    ZMainScreen& w = Window();
    OpenAdm(w, "ctl.adm", ToCodePage(adm));
    ASSERT_TRUE(Convert(w, "ctl.adm", {}, [] {
        testworld::Ui().AnswerMsgBox(
            vbOK,
            "These policies were not copied: an ADMX file cannot hold the control characters they write.\r\n"
            "'Named': value name \"Va[U+0001]lue\"\r\n"
            "'Keyed': key \"Software\\Con[U+001F]toso\"\r\n"
            "'Valued': value \"a[U+0002]b\"\r\n"
            "'Explained': explain text \"Shift[U+000E]out\"\r\n"
            "'Quoted': text \"it[U+0019]s\"");
    }));
    const qint32 n = NewFileRow();
    ASSERT_NE(n, 0);
    const QStringList shape = Shape(*w.TreeHost, n);
    EXPECT_EQ(shape.filter("  policy ").join('|').toStdString(),
              "  policy Good explain=[] supported= key=Software\\Policies\\Contoso");
}

// A category under both classes with an EXPLAIN on one side only (a real
// browser template's "Browser menus" and "Toolbars"): the one ADMX category
// keeps the explain that exists; texts keep their trailing blanks.
TEST_F(ConvertTest, ACategoryExplainedOnOneSideOnlyKeepsItsExplainAndTextsTheirBlanks) {
    ZMainScreen& w = Window();
    QFile fixture(testworld::Fixture("writers/adm/asread.adm"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    OpenAdm(w, "asread.adm", fixture.readAll());
    ASSERT_TRUE(Convert(w, "asread.adm"));
    const qint32 n = NewFileRow();
    ASSERT_NE(n, 0);
    // The file's categories with their explains, in name order.
    auto explained = [](qint32 file) {
        QStringList out;
        for (qint32 c = TemplateFiles[size_t(file)].FirstCategory; c > 0; c = Categories[size_t(c)].NextOfFile)
            out << TemplateText(Categories[size_t(c)].DisplayName) + ": " + TemplateText(Categories[size_t(c)].Explain);
        out.sort();
        return out;
    };
    const QStringList categories{"Browser menus: The browser's menus",
                                 "Toolbars: The toolbars, explained on one side only"};
    EXPECT_EQ(explained(n), categories);
    EXPECT_TRUE(Shape(*w.TreeHost, n).join('\n').contains("policy Security Zones: Use only machine settings  "));
    QStringList saved;
    const qint32 again = SaveAndReload(w, n, saved);
    ASSERT_NE(again, 0);
    EXPECT_EQ(explained(again), categories);
}

TEST_F(ConvertTest, AnAdmFileOfAPolicySetConvertsFromItsOwnNodes) {
    ZMainScreen& w = Window();
    const QString folder = "C:\\Sysvol\\corp\\Policies\\{11111111-2222-3333-4444-555555555555}\\Adm";
    Place(folder + "\\set.adm", MergingAdm());
    GPOs.resize(8);
    GPOs[7].name = "Seventh";
    w.TreeHost->AddNode(w.TreeHost->FindNode("M"), "MP-P7", "Seventh", 9, 9);
    w.TreeHost->AddNode(w.TreeHost->FindNode("U"), "UP-P7", "Seventh", 9, 9);
    EditorGPOIndex = 7;
    ADMLoadFolder = folder;
    IgnoreADMX = true;
    LoadADMSforPolicy(*w.TreeHost);
    IgnoreADMX = false;
    const qint32 adm = FileRow(folder + "\\set.adm");
    ASSERT_NE(adm, 0);
    const QString machineKey = "MF-A" + QString::number(adm) + "-P7";
    ASSERT_NE(w.TreeHost->FindNode(machineKey), 0);
    const QStringList admShape = Shape(*w.TreeHost, adm, "-P7");
    ASSERT_FALSE(admShape.isEmpty());

    ASSERT_TRUE(Convert(w, "set.adm"));
    const qint32 n = NewFileRow();
    ASSERT_NE(n, 0);
    const QStringList converted = Shape(*w.TreeHost, n);
    EXPECT_EQ(converted, MergedShape());
}

TEST_F(ConvertTest, ASecondConversionOfTheSameFileIsAskedForAnotherName) {
    ZMainScreen& w = Window();
    OpenAdm(w, "conv.adm", MergingAdm());
    ASSERT_TRUE(Convert(w, "conv.adm"));
    const qint32 first = NewFileRow();
    ASSERT_NE(first, 0);
    // The first is not saved yet: the name is a new file's, asked again.
    ASSERT_TRUE(Convert(w, "conv.adm", [] {
        testworld::Ui().AnswerMsgBox(vbOK, "A new ADMX file already exists with this name.");
        testworld::Ui().AnswerInput("conv2");
    }));
    const qint32 second = NewFileRow();
    ASSERT_GT(second, first);
    EXPECT_EQ(TemplateFiles[size_t(second)].Name, "conv2");
    EXPECT_NE(TemplateFiles[size_t(second)].Target.Prefix, TemplateFiles[size_t(first)].Target.Prefix);
    EXPECT_EQ(Shape(*w.TreeHost, second), Shape(*w.TreeHost, first));
    // Discarding the changes drops both new files' names, as for any new file.
    testworld::Ui().AnswerMsgBox(vbNo, "Save Changes");
    EXPECT_TRUE(w.CommitChanges());
    EXPECT_EQ(TemplateFiles[size_t(first)].Name, "");
    EXPECT_EQ(TemplateFiles[size_t(second)].Name, "");
}

}  // namespace
