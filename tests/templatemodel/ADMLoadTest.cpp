// Loading .adm files: the all-kinds template in both encodings against its
// golden dump, refusals, missing files, string lookups and archive copies.
#include "AdmTestSupport.h"

using namespace admtest;

namespace {

QString Golden() { return QString::fromUtf8(FixtureBytes(QStringLiteral("allkinds.golden"))); }

class ADMLoadTest : public AdmTest {};

TEST_F(ADMLoadTest, TheAllKindsTemplateLoadsAsItsGoldenDumpInEitherEncoding) {
    const QByteArray ansi = FixtureBytes(QStringLiteral("allkinds.adm"));
    const QString path = Load(QStringLiteral("allkinds.adm"), ansi);
    // Model and tree are compared as one text, so a change in either breaks the golden comparison.
    const QString dump = DumpModel() + DumpTree(*host);
    // With the variable set, the dump replaces the golden file before the comparison below, which
    // then reads what was just written. The UTF-16 load is still checked against it. The block's
    // end closes the file, so its contents are flushed before Golden reads them.
    if (qEnvironmentVariableIsSet("OLTRANE_WRITE_GOLDEN")) {
        QFile f(ADM_FIXTURES + QStringLiteral("/allkinds.golden"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dump.toUtf8());
    }
    EXPECT_EQ(dump, Golden());
    // Entry 0 of the template tables is a placeholder; the first loaded file is number 1.
    EXPECT_EQ(TemplateFiles[1].FileEncoding, TemplateEncoding::Ansi);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    EXPECT_EQ(clicked, QStringList{"M"});
    EXPECT_EQ(treeWidget->currentItem()->text(0), "Machine");
    EXPECT_TRUE(host->Item(host->FindNode("M"))->isExpanded());

    // The same template as UTF-16LE with its byte-order mark.
    ResetTemplateModel();
    // Model and tree are both emptied, or the same path would be refused as already loaded and old
    // branches would stay in the dump.
    ResetTemplateTree(*host);
    const QString wide = Place(path, Utf16LE(FromCodePage(ansi)));
    LoadADMFile(wide, *host);
    EXPECT_EQ(DumpModel() + DumpTree(*host), Golden());
    EXPECT_EQ(TemplateFiles[1].FileEncoding, TemplateEncoding::Utf16LE);
}

}  // namespace

namespace {

QStringList Texts() {
    QStringList t;
    for (size_t i = 1; i < ADMTokens.size(); ++i) t << ADMTokens[i].Text;
    return t;
}

TEST(ADMTokenizer, LinesBecomeTokens) {
    // The tokenizer resolves !!names through these global tables, so the test fills them by hand:
    // a placeholder at 0 and one string at 1. The index key is in capitals, and the cases reach it
    // as !!Cat1, !!cat1 and !!CAT1.
    ADMStrings.assign(1, ADMStringEntry{});
    ADMStringIndex.clear();
    ADMStrings.push_back({"CAT1", "System", "Cat1"});
    ADMStringIndex.insert("CAT1", 1);
    // A semicolon ends the line even without a blank before it, but not inside the text of
    // EXPLAIN, which loses its outer quotes and keeps the inner ones. An unclosed quote runs to
    // the end of the line, and four quotes in a row make two empty tokens.
    const std::pair<QString, QStringList> cases[] = {
        {"CATEGORY !!Cat1 ; comment", {"CATEGORY", "System"}},
        {"CATEGORY \"!!cat1\"", {"CATEGORY", "System"}},
        {"END PART;", {"END", "PART"}},
        {"END PART ;", {"END", "PART"}},
        {"POLICY;x y", {"POLICY"}},
        {"KEYNAME \"Software\\My Key\" VALUENAME  v", {"KEYNAME", "Software\\My Key", "VALUENAME", "v"}},
        {"NAME \"\"\"\" VALUE", {"NAME", "", "", "VALUE"}},
        {"DEFAULT \"open", {"DEFAULT", "open"}},
        {"EXPLAIN \"Text ; with \"quotes\" kept\"", {"EXPLAIN", "Text ; with \"quotes\" kept"}},
        {"explain !!CAT1", {"EXPLAIN", "System"}},
        {"; only a comment", {}},
        {"", {}},
    };
    for (const auto& [line, tokens] : cases) {
        // Back to the placeholder alone, so that tokens of the previous case don't mix with this
        // one's.
        ADMTokens.assign(1, ADMToken{});
        TokenizeADMLine(line, 7);
        EXPECT_EQ(Texts(), tokens) << line.toStdString();
        for (size_t i = 1; i < ADMTokens.size(); ++i) EXPECT_EQ(ADMTokens[i].LineNumber, 7);
    }
}

TEST_F(ADMLoadTest, StringsSectionAndConditionalBlocks) {
    Load("strings.adm", Ansi("CLASS MACHINE\r\n"
                             "#if version >= 4\r\nCATEGORY Four END CATEGORY\r\n#endif\r\n"
                             "#if version <= 2\r\nCATEGORY Two END CATEGORY\r\n#endif\r\n"
                             "#if version < 3\r\nCATEGORY Three END CATEGORY\r\n#endif\r\n"
                             "#if version 2\r\nCATEGORY Plain2 END CATEGORY\r\n#endif\r\n"
                             "#if version =< 2\r\nCATEGORY Reversed END CATEGORY\r\n#endif\r\n"
                             "#if version<=2\r\nCATEGORY Unlisted END CATEGORY\r\n#endif\r\n"
                             "CATEGORY !!last END CATEGORY\r\n"
                             "[Strings]\r\n"
                             "tabbed = \"a\tb\"\r\n"
                             "joined=first \\\r\nsecond\r\n"
                             "noequals\r\n"
                             "; x=comment\r\n"
                             "last=\"Last\"\r\n"
                             "LAST=never found\r\n"
                             "[later]\r\n"));
    QStringList names;
    for (TreeNodeId c = host->FirstChild(host->FindNode("MF-A1")); c; c = host->NextSibling(c))
        names << host->NodeText(c);
    // The conditions ">= 4" lets its block in; "<= 2", "< 3", "2" and "=< 2" leave theirs out.
    // "version<=2" without blanks doesn't exclude its block, so Unlisted stays. !!last finds the
    // first of the two strings with that name.
    EXPECT_EQ(names, (QStringList{"Four", "Unlisted", "Last"}));
    QStringList strings;
    for (size_t i = 1; i < ADMStrings.size(); ++i) strings << ADMStrings[i].Name + "=" + ADMStrings[i].Value;
    // Names are stored in capitals and outer quotes are dropped. A tab becomes eight blanks, and a
    // backslash at the end of a line joins the next one to it. A line without an equals sign and a
    // comment give no entry, while a repeated name keeps both.
    EXPECT_EQ(strings, (QStringList{"TABBED=a        b", "JOINED=first  second", "LAST=Last", "LAST=never found"}));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(ADMLoadTest, OnlyTheFilesFirstUnknownReferenceShowsABox) {
    DebugLogFile = "C:\\trace.log";
    testworld::Ui().AnswerMsgBox(vbOK, "No Match for literal !!One");
    // The misspelt header is read as statements: one "Load Error", then no more.
    AnswerLoadError([](ZShowError& e) {
        e.ShowNoMoreBox->setChecked(true);
        e.OK->click();
    });
    QString text = "CLASS USER\r\nCATEGORY !!One\r\n";
    // The misspelt header defines no strings, so these 300 names can't be resolved either. They
    // may reach the trace, but no box.
    for (int i = 0; i < 300; ++i) text += QString("POLICY !!P%1 END POLICY\r\n").arg(i);
    Load("misspelt.adm", Ansi(text + "END CATEGORY\r\n[strngs]\r\nOne=1\r\n"));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{"No Match for literal !!One"});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].token, "[strngs]");
    // An unresolved name doesn't cost the policy: its record is still made.
    EXPECT_EQ(PolicyCount, 300);
    const QString trace = DecodeSystemText(testworld::ReadFile(ToLinuxPath(DebugLogFile)));
    EXPECT_EQ(trace.count("No Match for literal !!P"), 300);
    // The next file has its own first box.
    testworld::Ui().AnswerMsgBox(vbOK, "No Match for literal !!Two");
    Load("other.adm", Ansi("CLASS USER\r\nCATEGORY !!Two END CATEGORY\r\n"));
    // The log file name is global and would carry over into later tests.
    DebugLogFile.clear();
}

TEST_F(ADMLoadTest, AFileIsLoadedOnceAndAReloadHoldsItsSpecialStringsOnce) {
    const QByteArray bytes = Ansi(
        "CLASS MACHINE\r\nCATEGORY c POLICY p SUPPORTED !!s END POLICY END CATEGORY\r\n"
        "[strings]\r\nADM_TITLE=Title\r\nUSER=Users\r\ns=Windows\r\n");
    const QString path = Load("twice.adm", bytes);
    testworld::Ui().AnswerMsgBox(vbOK, "This file is already loaded");
    // The path is compared without regard to case, so the capitals still mean the same file and no
    // second record is made.
    LoadADMFile(path.toUpper(), *host);
    EXPECT_EQ(TemplateFiles.size(), 2u);

    // The editor's unload: the records detached and the branches removed.
    UnloadTemplateFile(1);
    // A file has two branches, one under Machine and one under User, and both must go before the
    // reload.
    host->RemoveNode(host->FindNode("MF-A1"));
    host->RemoveNode(host->FindNode("UF-A1"));
    LoadADMFile(path, *host);
    // The unloaded file keeps its slot: placeholder, old record and new record make 3. The
    // reloaded policy is therefore number 2 below.
    EXPECT_EQ(TemplateFiles.size(), 3u);
    QStringList special;
    for (size_t i = 1; i < ADMSpecialStrings.size(); ++i)
        special << ADMSpecialStrings[i].Name + "=" + ADMSpecialStrings[i].Value;
    // The ordinary string s is not listed here, and the second load adds no duplicates.
    EXPECT_EQ(special, (QStringList{"ADM_TITLE=Title", "USER=Users"}));
    bool notAccurate = false;
    EXPECT_EQ(CountSupportedOnUsers(1, 0, notAccurate), 1);  // the old policy no longer counts
    // The reload finds the "Windows" definition of the first load and uses its number again.
    EXPECT_EQ(PolicyArray[2].SupportedOn.SupportedOnIndex, 1);
}

TEST_F(ADMLoadTest, MissingEmptyAndTruncatedFiles) {
    testworld::Ui().AnswerMsgBox(vbOK, "Cannot read the template file C:\\Templates\\none.adm");
    LoadADMFile("C:\\Templates\\none.adm", *host);
    // A file that can't be read leaves no record, only the placeholder.
    EXPECT_EQ(TemplateFiles.size(), 1u);
    EXPECT_EQ(DumpTree(*host), "M [Machine] image=1\nU [User] image=2\n");

    // Empty and one-line files load: a record and two empty branches, no report.
    Load("empty.adm", QByteArray());
    Load("bom.adm", QByteArray("\xFF\xFE", 2));
    Load("oneline.adm", Ansi("CLASS MACHINE"));
    EXPECT_EQ(TemplateFiles.size(), 4u);
    EXPECT_EQ(host->FirstChild(host->FindNode("MF-A3")), 0);
    // Cut inside a policy: one report for the policy, one per open category.
    ADMSuppressErrors = true;
    // The policy p and the open categories b and a make 3 reports. The count also shows that the
    // three short files before made none.
    Load("cut.adm", Ansi("CLASS USER\r\nCATEGORY a CATEGORY b POLICY p KEYNAME"));
    EXPECT_EQ(ADMErrorCount, 3);
    EXPECT_EQ(PolicyNames().last(), "p");
}

}  // namespace
