// The .adm parser: values and action lists, part clauses, the recovery of
// damaged statements and the "Load Error" dialog.
#include "AdmTestSupport.h"

#include "platform/HelpWindow.h"

#include <QCoreApplication>
#include <QTextBrowser>

using namespace admtest;

namespace {

// Policy wraps a body in a category with key K, so a K in the expected dumps marks a value or part
// that took its key from the category.
class ADMParserTest : public AdmTest {
protected:
    // The dump of the one policy of a category keyed K.
    QString Policy(const QString& body) {
        Load("p.adm", Ansi("CLASS MACHINE\r\nCATEGORY c KEYNAME K\r\nPOLICY p\r\n" + body +
                           "\r\nEND POLICY\r\nEND CATEGORY\r\n"));
        // The bodies passed in must parse without an error, even where a number or keyword looks
        // odd.
        EXPECT_EQ(ADMErrorCount, 0) << body.toStdString();
        // The dump's first line is cut off, leaving values and parts. Policy 1 is the first one in
        // the model, so callers reset the model before the next body. With no policy read, the
        // result is empty and the caller's comparison fails.
        return PolicyCount ? DumpPolicy(1).section('\n', 1) : QString();
    }
    QString Text(const QStringList& lines) { return lines.join("\r\n") + "\r\n"; }
};

TEST_F(ADMParserTest, ValuesAndActionListsFormOneRunPerOwner) {
    // On and off entries with the same key and name meet in one value, whatever the case of the
    // name: a and A share value 1. An entry found in only one list leaves the other side
    // Undefined. A VALUENAME alone means 1 for on and delete for off, while a check box has 0 for
    // off. STRING makes the next word text, even NUMERIC. An action list entry that names the
    // box's own value replaces its on setting, so DELETE becomes 5.
    const std::pair<QString, QString> cases[] = {
        {"VALUENAME Enabled", "      value 1 key=[K] name=[Enabled] on=Numeric:[1] off=Delete:[]\n"},
        {"VALUENAME v VALUEON NUMERIC 5 VALUEOFF NUMERIC 0",
         "      value 1 key=[K] name=[v] on=Numeric:[5] off=Numeric:[0]\n"},
        // The policy's KEYNAME is its key wherever it stands in the block.
        {"VALUEON \"on text\" VALUENAME v VALUEOFF STRING NUMERIC KEYNAME K2",
         "      value 1 key=[K2] name=[v] on=String:[on text] off=String:[NUMERIC]\n"},
        {"ACTIONLISTON KEYNAME k VALUENAME a VALUE 1 VALUENAME b VALUE NUMERIC 2 END ACTIONLISTOFF "
         "ACTIONLISTOFF VALUE 9 KEYNAME k VALUENAME A VALUE 0 VALUENAME b DELETE END ACTIONLISTOFF",
         "      value 1 key=[k] name=[a] on=String:[1] off=String:[0]\n"
         "      value 2 key=[k] name=[b] on=Numeric:[2] off=Delete:[]\n"},
        // A value clause after an action list, and check-box entries between:
        // the policy's own value still leads its run, the box keeps its own.
        {"ACTIONLISTON VALUENAME a VALUE 1 END ACTIONLISTON\r\n"
         "PART box CHECKBOX VALUENAME cb ACTIONLISTON VALUENAME a VALUE 7 END ACTIONLISTON END PART\r\n"
         "VALUENAME own VALUEON 3\r\nACTIONLISTOFF VALUENAME a VALUE 0 END ACTIONLISTOFF",
         "      value 1 key=[K] name=[own] on=String:[3] off=Delete:[]\n"
         "      value 2 key=[K] name=[a] on=String:[1] off=String:[0]\n"
         "    CHECKBOX [box] defchecked=0 clientext=[]\n"
         "      value 3 key=[K] name=[cb] on=Numeric:[1] off=Numeric:[0]\n"
         "      value 4 key=[K] name=[a] on=String:[7] off=Undefined:[]\n"},
        {"PART box CHECKBOX KEYNAME B VALUENAME x VALUEON DELETE ACTIONLISTON KEYNAME B VALUENAME X VALUE 5 "
         "END ACTIONLISTON END PART",
         "    CHECKBOX [box] defchecked=0 clientext=[]\n"
         "      value 1 key=[B] name=[x] on=String:[5] off=Numeric:[0]\n"},
    };
    for (const auto& [body, values] : cases) {
        // The cases share one file name and expect numbering from 1, so the earlier load must be
        // forgotten first.
        ResetTemplateModel();
        ResetTemplateTree(*host);
        EXPECT_EQ(Policy(body), values) << body.toStdString();
    }
}

TEST_F(ADMParserTest, PartClauses) {
    // A part takes the key known when it is read: a KEYNAME later in the policy doesn't reach back
    // to it, though it does for the policy's own value. Numbers are read leniently: "1 2abc" gives
    // 12, &H1F gives 31, &O17 gives 15, a spin of 2.5 becomes 2 and one of 1e12 is held at
    // 2147483647. The default of a number stays as written. A second SUGGESTIONS block adds to the
    // first, but a second ITEMLIST replaces it, so one, two and three are gone.
    const std::pair<QString, QString> cases[] = {
        {"PART t TEXT END PART", "    TEXT [t]\n"},
        {"PART b CHECKBOX END PART",
         "    CHECKBOX [b] defchecked=0 clientext=[]\n      value 1 key=[K] name=[] on=Numeric:[1] off=Numeric:[0]\n"},
        {"PART e EDITTEXT MAXLEN 99999 END PART KEYNAME later",
         "    EDITTEXT [e] key=[K] name=[] required=0 expandable=0 maxlen=99999 default=[] clientext=[]\n"},
        {"PART e EDITTEXT maxlen x1 end part",
         "    EDITTEXT [e] key=[K] name=[] required=0 expandable=0 maxlen=0 default=[] clientext=[]\n"},
        {"PART n NUMERIC SPIN 1e12 MIN -5.5 MAX &H1F DEFAULT 0x10 END PART",
         "    NUMERIC [n] key=[K] name=[] min=[-5.5] max=[31] spin=2147483647 default=[0x10] required=0 txt=0\n"},
        {"PART n NUMERIC SPIN 2.5 MIN \"1 2abc\" MAX &O17 END PART",
         "    NUMERIC [n] key=[K] name=[] min=[12] max=[15] spin=2 default=[] required=0 txt=0\n"},
        {"PART c COMBOBOX SUGGESTIONS DEFAULT a END SUGGESTIONS SUGGESTIONS b DEFAULT END SUGGESTIONS MAXLEN -40000 "
         "END PART",
         "    COMBOBOX [c] key=[K] name=[] required=0 nosort=0 oem=0 expandable=0 maxlen=-40000 default=[b] "
         "suggestions=[a|b]\n"},
        {"PART d DROPDOWNLIST ITEMLIST NAME one VALUE 1 NAME two VALUE 2 NAME three VALUE 3 END ITEMLIST "
         "ITEMLIST DEFAULT NAME uno VALUE DELETE name dos value numeric 4 END ITEMLIST END PART",
         "    DROPDOWNLIST [d] required=0 nosort=0 default=0\n"
         "      row 1 key=[K] name=[]: Delete:[] Numeric:[4]\n"
         "      item 1 [uno]\n      item 2 [dos]\n"},
        {"PART l LISTBOX END PART", "    LISTBOX [l] key=[K] prefix=[] additive=0 nosort=0 explicit=0\n"},
        // An item's KEYNAME stays in force for its later values; a row
        // another item made is no value of this one.
        {"PART d DROPDOWNLIST VALUENAME L ITEMLIST NAME one VALUE 1 ACTIONLIST KEYNAME k1 VALUENAME a VALUE 1 "
         "VALUENAME b VALUE 2 END ACTIONLIST NAME two VALUE 2 ACTIONLIST KEYNAME k2 VALUENAME b VALUE 3 VALUENAME c "
         "END ACTIONLIST END ITEMLIST END PART",
         "    DROPDOWNLIST [d] required=0 nosort=0 default=0\n"
         "      row 1 key=[K] name=[L]: String:[1] String:[2]\n"
         "      row 2 key=[k1] name=[a]: String:[1] Undefined:[]\n"
         "      row 3 key=[k1] name=[b]: String:[2] Undefined:[]\n"
         "      row 4 key=[k2] name=[b]: Undefined:[] String:[3]\n"
         "      row 5 key=[k2] name=[c]: Undefined:[] String:[]\n"
         "      item 1 [one]\n      item 2 [two]\n"},
    };
    for (const auto& [body, parts] : cases) {
        ResetTemplateModel();
        ResetTemplateTree(*host);
        EXPECT_EQ(Policy(body), parts) << body.toStdString();
    }
    // Eleven key rows of one item's action list: the rows grow past 10, every cell kept.
    QString list;
    // Row 1 belongs to the item's own value, so the action list starts at row 2 and k12 lands in
    // row 12.
    for (int r = 2; r <= 12; ++r) list += QString(" KEYNAME k%1 VALUENAME v%1 VALUE %1").arg(r);
    ResetTemplateModel();
    Policy("PART d DROPDOWNLIST ITEMLIST NAME a VALUE 1 ACTIONLIST" + list + " END ACTIONLIST END ITEMLIST END PART");
    ASSERT_EQ(DropDownListParts.size(), 2u);
    // The table is larger than the 12 rows in use; the checks below look at the last filled row,
    // in the column of item 1.
    EXPECT_EQ(DropDownListParts[1].Items.size(), 22u);
    EXPECT_EQ(DropDownListParts[1].Items[12][1].Value, "12");
    EXPECT_EQ(DropDownListParts[1].KeyList[12].Key, "k12");
}

// A number outside its field's range is the parser's error for a bad
// number, never a wrapped or emptied one.
TEST_F(ADMParserTest, NumbersOutsideTheirFieldAreBadNumbers) {
    // An empty min or max, or a spin of 0, is what a refused clause leaves behind.
    struct Case {
        QString clauses;
        qint32 errors;
        QString min, max;
        qint32 spin;
    };
    // MIN and MAX accept -2147483648 to 4294967295, and the cases stand on both limits and one
    // step outside. &HFFFFFFFF counts as 4294967295, not as -1. A number too small to hold,
    // 1e-400, becomes 0 without an error, while 1e400 is refused.
    const Case cases[] = {
        {"MAX &HFFFFFFFFFFFFFFFF", 1, "", "", 0},
        {"MAX &H7FFFFFFFFFFFFFFF", 1, "", "", 0},
        {"MIN 1e400", 1, "", "", 0},
        {"MIN -1e400", 1, "", "", 0},
        {"MAX 4294967296", 1, "", "", 0},
        {"MIN -2147483649", 1, "", "", 0},
        {"SPIN 1e400", 1, "", "", 0},
        {"MIN 1e-400 MAX &HFFFFFFFF", 0, "0", "4294967295", 0},
        {"MIN -2147483648 MAX 4294967295 SPIN &H7FFFFFFF", 0, "-2147483648", "4294967295", 2147483647},
    };
    for (const Case& c : cases) {
        ResetTemplateModel();
        ResetTemplateTree(*host);
        // Errors are still counted while suppressed, but no dialog opens that would wait for an
        // answer.
        ADMSuppressErrors = true;
        // The count runs on from load to load, so the case is judged by its increase.
        const qint32 before = ADMErrorCount;
        Load("n.adm", Ansi("CLASS MACHINE\r\nCATEGORY c\r\nPOLICY p\r\nPART n NUMERIC VALUENAME v " + c.clauses +
                           " END PART\r\nEND POLICY\r\nEND CATEGORY\r\n"));
        EXPECT_EQ(ADMErrorCount - before, c.errors) << c.clauses.toStdString();
        // A bad number costs only its clause: the part and its policy are kept.
        ASSERT_EQ(NumericParts.size(), 2u) << c.clauses.toStdString();
        EXPECT_EQ(NumericParts[1].Min, c.min) << c.clauses.toStdString();
        EXPECT_EQ(NumericParts[1].Max, c.max) << c.clauses.toStdString();
        EXPECT_EQ(NumericParts[1].Spin, c.spin) << c.clauses.toStdString();
        EXPECT_EQ(TemplateText(PolicyArray[1].DisplayName), "p") << c.clauses.toStdString();
    }
    // The switch is global, so it is put back once the cases are done.
    ADMSuppressErrors = false;
}

TEST_F(ADMParserTest, SupportedTextsReuseTheirDefinition) {
    Load("s.adm",
         Ansi("CLASS USER CATEGORY c POLICY a SUPPORTED \"Win 7\" END POLICY POLICY b SUPPORTED \"win 7\" "
              "END POLICY POLICY c SUPPORTED \"Win 7\" END POLICY POLICY d SUPPORTED \"\" END POLICY END CATEGORY"));
    EXPECT_EQ(SupportedArray.size(), 3u);
    std::vector<qint32> used;
    for (qint32 p = 1; p <= 4; ++p) used.push_back(PolicyArray[size_t(p)].SupportedOn.SupportedOnIndex);
    // Supported texts are compared with case, unlike value names: "win 7" gets its own definition
    // 2, while the third policy shares 1 with the first. An empty text makes no definition and
    // gives 0.
    EXPECT_EQ(used, (std::vector<qint32>{1, 2, 1, 0}));
}

TEST_F(ADMParserTest, CategoriesInheritOnlyTheEnclosingKeyAndNestWithoutLimit) {
    // Categories are numbered in the order they open: a is 1, inner is 2 and b is 3. The key KA
    // passes down to inner, but ends with its category, so b and its policy have none.
    Load("k.adm", Ansi(Text({"CLASS MACHINE", "CATEGORY a KEYNAME KA CATEGORY inner POLICY i END POLICY END CATEGORY",
                             "END CATEGORY", "CATEGORY b POLICY nokey END POLICY END CATEGORY"})));
    EXPECT_EQ(Categories[2].Key, "KA");
    EXPECT_EQ(Categories[3].Key, "");
    EXPECT_EQ(PolicyArray[2].Key, "");

    // Ten thousand levels, closed and cut off.
    for (bool closed : {true, false}) {
        ResetTemplateModel();
        ResetTemplateTree(*host);
        ADMSuppressErrors = true;
        QString text = "CLASS USER\r\n";
        // Parsing with one nested call per level could use up the call stack at this depth.
        for (int i = 0; i < 10000; ++i) text += "CATEGORY c\r\n";
        text += "POLICY deep END POLICY\r\n";
        if (closed) {
            for (int i = 0; i < 10000; ++i) text += "END CATEGORY\r\n";
            text += "CLASS MACHINE CATEGORY after END CATEGORY\r\n";
        }
        const qint32 errors = ADMErrorCount;
        Load("deep.adm", Ansi(text));
        // The placeholder and the 10000 levels make 10001; the closed text adds the category
        // "after".
        EXPECT_EQ(Categories.size(), closed ? 10002u : 10001u);
        // Cut off, the file gives one report for each category still open. The policy was closed,
        // so it adds none.
        EXPECT_EQ(ADMErrorCount - errors, closed ? 0 : 10000);
        EXPECT_EQ(PolicyNames(), QStringList{"deep"});
        // The policy hangs on the innermost category, the last one opened.
        EXPECT_EQ(Categories[10000].FirstPolicy[1], 1);
    }
}

// Damaged files: what each keeps, how many reports it makes.
struct Broken {
    // The name appears only in failure messages. The kept list holds policy names in file order,
    // damaged ones included, and reports is how far the error count rises.
    const char* name;
    QStringList lines;
    QStringList kept;
    int reports;
};

TEST_F(ADMParserTest, DamagedStatementsAreReportedAndTheParseResumes) {
    // Most cases expect a single report: once the parser has recovered, the rest of the damaged
    // block must not be reported again, and the statements after it must load. A damaged policy
    // stays in the model under its name. Policies outside a class or a category, such as "early"
    // content or "lost", leave no record. A CLASS line ends whatever is still open, so a forgotten
    // END CATEGORY costs one report and the next class loads whole.
    const Broken cases[] = {
        {"a part cut off before END POLICY",
         {"CLASS MACHINE", "CATEGORY c", "POLICY p1 PART x EDITTEXT VALUENAME v BOGUS", "END POLICY",
          "POLICY p2 END POLICY", "END CATEGORY"},
         {"p1", "p2"},
         1},
        {"a part cut off before the next POLICY",
         {"CLASS MACHINE", "CATEGORY c", "POLICY p1 PART x NUMERIC BOGUS", "POLICY p2 END POLICY", "END CATEGORY"},
         {"p1", "p2"},
         1},
        {"a check box whose action list fails",
         {"CLASS MACHINE", "CATEGORY c", "POLICY p1 PART b CHECKBOX ACTIONLISTON VALUENAME a BOGUS END PART",
          "END POLICY", "POLICY p2 END POLICY", "END CATEGORY"},
         {"p1", "p2"},
         1},
        {"a part error that reaches CLASS",
         {"CLASS MACHINE", "CATEGORY c", "POLICY p1 PART x LISTBOX BOGUS", "CLASS USER", "CATEGORY u",
          "POLICY p2 END POLICY", "END CATEGORY"},
         {"p1", "p2"},
         1},
        {"a part error before END CLASS, which closes no block",
         {"CLASS MACHINE", "CATEGORY c", "POLICY p1 PART x LISTBOX BOGUS", "END CLASS", "USER", "CATEGORY u",
          "POLICY p2 END POLICY", "END CATEGORY"},
         {"p1", "p2"},
         1},
        {"a category before any CLASS",
         {"CATEGORY early POLICY e END POLICY END CATEGORY", "CLASS USER",
          "CATEGORY c POLICY p END POLICY END CATEGORY"},
         {"p"},
         1},
        {"an unknown keyword in a policy",
         {"CLASS USER", "CATEGORY c", "POLICY p1 BOGUS", "END POLICY", "POLICY p2 END POLICY", "END CATEGORY"},
         {"p1", "p2"},
         1},
        {"an earlier recovery's code ends no later block",
         {"CLASS MACHINE", "CATEGORY a", "CATEGORY b BOGUS", "CATEGORY c",
          "POLICY p1 PART d DROPDOWNLIST ITEMLIST NAME n VALUE 1 END ITEMLIST END PART", "PART t TEXT END PART",
          "END POLICY", "POLICY p2 END POLICY", "END CATEGORY", "END CATEGORY"},
         {"p1", "p2"},
         1},
        {"suggestions open at the end of the file",
         {"CLASS MACHINE", "CATEGORY c POLICY p PART s COMBOBOX SUGGESTIONS a b"},
         {"p"},
         3},
        {"a policy statement at file level",
         {"POLICY lost END POLICY", "CLASS USER CATEGORY c POLICY p END POLICY END CATEGORY"},
         {"p"},
         1},
        {"a category left open before CLASS",
         {"CLASS MACHINE", "CATEGORY a POLICY p1 END POLICY", "CLASS USER",
          "CATEGORY b POLICY p2 END POLICY END CATEGORY"},
         {"p1", "p2"},
         1},
    };
    for (const Broken& b : cases) {
        ResetTemplateModel();
        ResetTemplateTree(*host);
        ADMSuppressErrors = true;
        const qint32 before = ADMErrorCount;
        Load("broken.adm", Ansi(Text(b.lines)));
        EXPECT_EQ(PolicyNames(), b.kept) << b.name;
        EXPECT_EQ(ADMErrorCount - before, b.reports) << b.name;
    }
    // Earlier cases did create drop-down and numeric parts; only the placeholders are left, so the
    // reset empties the part tables too.
    ASSERT_EQ(DropDownListParts.size(), 1u);  // the last case's model
    EXPECT_EQ(NumericParts.size(), 1u);
}

TEST_F(ADMParserTest, TheLoadErrorDialogShowsTheErrorAndItsLines) {
    // An error on line 3 of 10: lines 1 to 8, the third selected.
    QStringList lines = {"CLASS MACHINE", "CATEGORY c", "  POLICY p BOGUS", "  END POLICY"};
    for (int i = 5; i <= 9; ++i) lines << QString("; line %1").arg(i);
    lines << "END CATEGORY";
    AnswerLoadError();
    Load("dialog.adm", Ansi(Text(lines)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].processing, "Policy");
    EXPECT_EQ(shown[0].token, "BOGUS");
    EXPECT_EQ(shown[0].expected,
              "VALUEON, VALUEOFF, ACTIONLISTON, ACTIONLISTOFF, PART, KEYNAME, VALUENAME, CLIENTTEXT or END");
    EXPECT_EQ(shown[0].lines, lines.mid(0, 8));
    EXPECT_EQ(shown[0].selected, "  POLICY p BOGUS");

    // At the end of a 100-line file: lines 90 to 100, the last selected.
    lines = QStringList{"CLASS USER", "CATEGORY c"};
    for (int i = 3; i <= 99; ++i) lines << QString("POLICY p%1 END POLICY").arg(i);
    lines << "POLICY last";
    // Drops the first dialog's record, so that entry 0 belongs to the second load.
    shown.clear();
    AnswerLoadError([](ZShowError& e) { e.Abort->click(); });
    Load("cut.adm", Ansi(Text(lines)));
    ASSERT_EQ(shown.size(), 1u);
    // No token is left to show at the end of the file, so a fixed text stands in its place.
    EXPECT_EQ(shown[0].token, "***  End of File ****");
    EXPECT_EQ(shown[0].expected, "END POLICY");
    // Ten lines before the error are shown: 100 - 10 = 90, which is index 89 in the list.
    EXPECT_EQ(shown[0].lines, lines.mid(89));
    EXPECT_EQ(shown[0].selected, "POLICY last");
    // Abort Load: no further report, what was read stays, the tree is shown.
    EXPECT_TRUE(ADMAbortLoad);
    // Nothing was reset between the loads: p from the first file, then 97 complete policies and
    // the cut one.
    EXPECT_EQ(PolicyCount, 1 + 98);
    EXPECT_EQ(clicked.last(), "M");
    EXPECT_TRUE(host->Item(host->FindNode("U"))->isExpanded());
}

TEST_F(ADMParserTest, CloseGoesOnAndTheTickedBoxSilencesLaterErrors) {
    // Three policies with one unknown keyword in each, so an unsilenced load would show three
    // dialogs.
    const QByteArray bytes = Ansi(Text({"CLASS MACHINE", "CATEGORY c", "POLICY a X END POLICY", "POLICY b Y END POLICY",
                                        "POLICY c Z END POLICY", "END CATEGORY"}));
    // The first answer closes the dialog and the load goes on to the next error; the second answer
    // also ticks the box, so the third error needs none.
    AnswerLoadError();
    AnswerLoadError([](ZShowError& e) {
        e.ShowNoMoreBox->setChecked(true);
        e.OK->click();
    });
    Load("close.adm", bytes);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(PolicyNames(), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(ADMSuppressErrors);
    // Later loads show none either, and recover the same way.
    Load("close2.adm", bytes);
    EXPECT_EQ(PolicyNames().size(), 6);
    // Silenced errors still count: three from each file.
    EXPECT_EQ(ADMErrorCount, 6);
}

TEST_F(ADMParserTest, AnEndClauseOutOfPlaceShowsOneBoxPerFile) {
    DebugLogFile = "C:\\trace.log";
    // One answer is prepared for three misplaced END clauses. The first shows the box, and the
    // other two go to the trace only.
    testworld::Ui().AnswerMsgBox(vbOK, "Unexpected END clause in Category:- END POLICIES\rExpecting END CATEGORY");
    Load("end.adm", Ansi(Text({"CLASS MACHINE", "CATEGORY c", "END POLICIES", "END POLICIES", "END SOMETHING",
                               "POLICY p END POLICY", "END CATEGORY"})));
    // None of the misplaced clauses closes the category, so the policy after them is still read
    // into it.
    EXPECT_EQ(PolicyNames(), QStringList{"p"});
    EXPECT_EQ(DecodeSystemText(testworld::ReadFile(ToLinuxPath(DebugLogFile))).count("Unexpected END clause"), 2);
    DebugLogFile.clear();
}

TEST_F(ADMParserTest, TheDialogsButtonFrameFollowsTheWindowsGrowth) {
    ZShowError dialog;
    dialog.show();
    // The positions are taken after show, as the starting point for the comparison.
    const QRect list = dialog.List1->geometry();
    const QRect frame = dialog.Frame1->geometry();
    // The frame moves by half of the added width, 66 / 2 = 33, and by the full added height, 26.
    // That keeps it centred and at the same distance from the bottom edge, while the list stays
    // where it was.
    dialog.resize(dialog.width() + 66, dialog.height() + 26);
    // Lets pending resize events run before the geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.Frame1->geometry().topLeft(), frame.topLeft() + QPoint(33, 26));
    EXPECT_EQ(dialog.List1->geometry(), list);
    EXPECT_EQ(dialog.windowTitle(), "Load Error");
    EXPECT_EQ(dialog.ShowNoMoreBox->text(), "Don't Show Future Errors");
    EXPECT_EQ((QStringList{dialog.OK->text(), dialog.Abort->text(), dialog.Helper->text()}),
              (QStringList{"Close", "Abort Load", "Help"}));
    EXPECT_EQ((QStringList{dialog.Label5->text(), dialog.Label2->text(), dialog.Label3->text()}),
              (QStringList{"Processing:", "String In Error:", "Expected Strings:"}));
    // Help opens the dialog's own page.
    dialog.Helper->click();
    // The checks below use the help window through a pointer, so the test stops here if it didn't
    // open.
    ASSERT_TRUE(HelpWindowVisible());
    EXPECT_EQ(ExistingHelpWindow()->Topic(), LoadErrorHelpTopic);
    EXPECT_TRUE(ExistingHelpWindow()->PageFound());
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().startsWith("Load Error"));
    dialog.close();
}

}  // namespace
