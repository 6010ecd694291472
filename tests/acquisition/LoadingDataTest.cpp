// The load-status window, shown for real with its timer running a scripted
// load, and what it leaves in the registry for the next load.
#include "acquisition/LoadingData.h"

#include "TestWorld.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/PolicyInfo.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"
#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>

namespace {

// One reported row. The members run domain, policy, comment, the same order as the list's columns
// and as the parts of a stored value name; AddLoadError takes them in the reverse order.
struct LoadRow {
    QString domain, policy, comment;
    bool red = false;
};

// Each value name under this key is one row's domain, policy and comment joined without a
// separator, with "1" as its data. For example "a.example", "Alpha" and "Empty " give
// "a.exampleAlphaEmpty ", with the trailing space kept.
QString StoredKey() { return GetProgramRegRoot() + "\\Stored Errors"; }
QString LoadingKey() { return GetProgramRegRoot() + "\\LoadingData"; }

QStringList StoredNames() {
    // The listing arrives in the global RegValueList, so it has to be read before anything else
    // lists values.
    ListRegValues(HKEY_CURRENT_USER, StoredKey(), MayExist);
    QStringList names;
    // Entry 0 of the list is not a value; the names start at index 1.
    for (size_t i = 1; i < RegValueList.size(); ++i) names << RegValueList[i].Name;
    // Sorting makes the comparisons independent of the order in which the registry lists its
    // values.
    names.sort();
    return names;
}

// Plays the part of an earlier load. It only adds names; whatever the key already holds stays, so
// a test that needs an exact set has to delete the key first.
void StoreErrors(const QStringList& names) {
    for (const QString& n : names) SetRegString(HKEY_CURRENT_USER, StoredKey(), n, "1", MayExist);
}

// Rows the load reports, the way the load steps and the analysis report them.
void AddRows(const std::vector<LoadRow>& rows) {
    for (const LoadRow& r : rows) {
        LoadWindow().AddLoadError(r.comment, r.policy, r.domain);
        // The colour goes to the row added last, so this call has to follow its own AddLoadError
        // before the next row is added.
        if (r.red) LoadWindow().MarkLastErrorRed();
    }
}

// Each test drives a real window: RunLoad puts a scripted load in place of the window's own work
// and returns once it has run. By then the window has either closed itself or is waiting for the
// user, and the checks start from there.
class LoadingDataTest : public ::testing::Test {
protected:
    // Shows the window and waits until its timer's load has run.
    void RunLoad(LoadingData& w, std::function<void()> load) {
        bool ran = false;
        w.Work = [&] {
            // An empty function is allowed and stands for a load that reports nothing; tests pass
            // {} for it.
            if (load) load();
            // Set last, so that the wait below cannot end while the scripted load is still
            // reporting rows.
            ran = true;
        };
        w.show();
        // A failed ASSERT leaves only this helper, not the test that called it, so the tests check
        // the window's state again themselves.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 30000));
        // Delivers events still queued when the load ended, such as those for layout and painting,
        // before a test looks at the window.
        QCoreApplication::processEvents();
    }

    static bool IsGrey(const QTreeWidgetItem* item, int column) {
        // Colour is held per column, so a row can be red in one cell and grey in another; callers
        // have to name the column they mean.
        return item->foreground(column).color() == QColor(0x80, 0x80, 0x80);
    }
};

TEST_F(LoadingDataTest, RowsOfALoadKeepTheWindowOpenAndAreStoredAtClose) {
    LoadingData w;
    EXPECT_EQ(w.windowTitle(), "Load Data Status");
    EXPECT_EQ(w.Label1->text(), "Loading Data......");
    QStringList labelsDuringLoad;
    int heightBeforeRows = 0, heightAfterRows = 0;
    RunLoad(w, [&] {
        LoadWindow().ShowStatus("Loading Policy Info..");
        // Taken while the load runs, because the end of the load replaces the text with "Loading
        // Complete".
        labelsDuringLoad << w.Label1->text();
        // Sizes are compared in twips, the unit of Storeheight and of the stored Form values,
        // while the widget reports pixels.
        heightBeforeRows = w.height() * TwipsPerPixel;
        EXPECT_FALSE(w.Errors->isVisible());
        // Reported in descending domain order, so that the sorted list checked below differs from
        // the order of arrival.
        AddRows({{"b.example", "Zeta", "Empty "}, {"a.example", "Alpha", "Not linked to any OU"}});
        heightAfterRows = w.height() * TwipsPerPixel;
        // The rows are already on show here, but the button that closes the window appears only
        // when the load is over.
        EXPECT_FALSE(w.ErrorOK->isVisible());
    });
    EXPECT_EQ(labelsDuringLoad, QStringList{"Loading Policy Info.."});
    EXPECT_LE(heightBeforeRows, 1300);
    EXPECT_GE(heightAfterRows, 4000);
    // The window is a whole number of pixels high, so Storeheight is expected rounded up to a
    // multiple of TwipsPerPixel. With 15 twips to the pixel, 4000 leaves 10, and 5 are added to
    // make 4005. The outer remainder covers an exact multiple: 4005 leaves 0, and 15 - 0 would add
    // a whole pixel without it.
    EXPECT_EQ(heightAfterRows, w.Storeheight + (TwipsPerPixel - w.Storeheight % TwipsPerPixel) % TwipsPerPixel);

    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.Label1->text(), "Loading Complete");
    EXPECT_TRUE(w.Errors->isVisible());
    EXPECT_TRUE(w.ErrorOK->isVisible());
    EXPECT_TRUE(w.ErrorPrint->isVisible());
    EXPECT_TRUE(w.HelpCmd->isVisible());
    ASSERT_EQ(w.Errors->topLevelItemCount(), 2);
    // Sorted by domain.
    EXPECT_EQ(w.Errors->topLevelItem(0)->text(0), "a.example");
    EXPECT_EQ(w.Errors->topLevelItem(0)->text(1), "Alpha");
    EXPECT_EQ(w.Errors->topLevelItem(0)->text(2), "Not linked to any OU");
    EXPECT_FALSE(IsGrey(w.Errors->topLevelItem(0), 0));

    // A stale row of an earlier load goes when the key is rewritten.
    StoreErrors({"old.exampleOldEmpty "});
    QTest::mouseClick(w.ErrorOK, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(StoredNames(), (QStringList{"a.exampleAlphaNot linked to any OU", "b.exampleZetaEmpty "}));
    // The state of the tick box is written at close even though nobody touched it.
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, LoadingKey(), "OnlyNew", MayExist, IgnoreAccessDenied, true), "0");
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, StoredKey(), "b.exampleZetaEmpty ", MayExist, IgnoreAccessDenied, true),
              "1");
}

// Rows carry texts from the directory and from loaded files; only plain text
// becomes a value name of the Stored Errors key, without a box for the rest.
TEST_F(LoadingDataTest, OnlyPlainTextRowsBecomeStoredErrors) {
    LoadingData w;
    // Characters 0x01 and 0x1F are the two ends of the control range without NUL.
    const QString control = QStringLiteral("bad") + QChar(0x01) + QChar(0x1F) + QStringLiteral("name");
    // 0xD800 is the first half of a surrogate pair. Followed by "y" instead of a second half, it
    // is not valid UTF-16.
    const QString lone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    RunLoad(w, [&] {
        // The first row is plain and has to survive. The last has a policy name of 20000
        // characters, more than the 16383 the Windows registry allows for a value name.
        AddRows({{"a.example", "Alpha", "Empty "},
                 {"b.example", control, "Empty "},
                 {"c.example", lone, "Empty "},
                 {"d.example", QString(20000, QLatin1Char('z')), "Empty "}});
    });
    ASSERT_TRUE(w.isVisible());
    // The filter concerns storing only: all four rows are still listed for the user.
    EXPECT_EQ(w.Errors->topLevelItemCount(), 4);
    QTest::mouseClick(w.ErrorOK, Qt::LeftButton);
    EXPECT_EQ(StoredNames(), QStringList{"a.exampleAlphaEmpty "});
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

// A load whose domain controller stopped answering is incomplete: the label
// says so, and the window stays open even when only known rows came.
TEST_F(LoadingDataTest, AnIncompleteLoadSaysSoAndStops) {
    // The row below has an empty policy, so its stored name is just "CORP" followed by the
    // comment. This makes the row a known one, and with OnlyNew set an ordinary known row would
    // let the window close.
    StoreErrors({"CORPThe load is incomplete: the domain controller DC1 stopped answering"});
    SetRegString(HKEY_CURRENT_USER, LoadingKey(), "OnlyNew", "1", MayExist);
    LoadingData w;
    RunLoad(w, [&] {
        // Set from inside the load, so the window starts as for any other load and meets the loss
        // only when the load ends.
        DirectoryLost = true;
        LoadWindow().AddLoadError("The load is incomplete: the domain controller DC1 stopped answering", QString(),
                                  "CORP");
        LoadWindow().MarkLastErrorRed();
    });
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.Label1->text(), "Loading Incomplete");
    // The flag is a global that outlives this window, so it is put back before the window is
    // closed.
    DirectoryLost = false;
    w.ErrorOK_Click();
}

TEST_F(LoadingDataTest, ALoadWithoutRowsClosesItselfAndEmptiesStoredErrors) {
    // A name is stored first, so that the empty key at the end shows it was cleared and not merely
    // never filled.
    StoreErrors({"a.exampleAlphaEmpty "});
    LoadingData w;
    RunLoad(w, {});
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(StoredNames().isEmpty());
    // The window keeps its full size for the next load, not the compact one.
    EXPECT_GE(GetRegString(HKEY_CURRENT_USER, LoadingKey(), "FormHeight", MayExist, IgnoreAccessDenied, true)
                  .trimmed()
                  .toDouble(),
              4000.0);
}

TEST_F(LoadingDataTest, RowsOfThePreviousLoadAreGreyAndOnlyNewClosesWhenNothingIsNew) {
    // One load against the same two stored rows. The label is compared only if the window stays
    // open.
    struct Case {
        const char* name;
        bool onlyNew;
        std::vector<LoadRow> rows;
        bool staysOpen;
        const char* label;  // when it stays open
    };
    // These are the rows whose joined names are stored before each case: Alpha with "Empty " and
    // Beta with "Version Mismatch".
    const std::vector<LoadRow> known = {{"a.example", "Alpha", "Empty "}, {"a.example", "Beta", "Version Mismatch"}};
    // With OnlyNew set the label counts the rows missing from the key. Alpha and Gamma give one,
    // with "error" in the singular; Gamma and Delta give two, with "errors"; Alpha and the red
    // Beta give none, yet red keeps the window open. Without OnlyNew the label carries no count.
    const std::vector<Case> cases = {
        {"all known, only new", true, {known[0]}, false, ""},
        {"all known, not only new", false, {known[0]}, true, "Loading Complete"},
        {"one new row, only new",
         true,
         {known[0], {"a.example", "Gamma", "Empty "}},
         true,
         "Loading Complete: 1 new error"},
        {"two new rows, only new",
         true,
         {{"a.example", "Gamma", "Empty "}, {"a.example", "Delta", "Empty "}},
         true,
         "Loading Complete: 2 new errors"},
        // Red overrides grey: a mismatch always stops the user, though it is
        // not new.
        {"known mismatch, only new",
         true,
         {known[0], {"a.example", "Beta", "Version Mismatch", true}},
         true,
         "Loading Complete: no new errors"},
        {"new mismatch, only new",
         true,
         {known[0], {"a.example", "Gamma", "Version Mismatch", true}},
         true,
         "Loading Complete: 1 new error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing the window of the previous case stored that case's rows. Without the deletion
        // Gamma would already be known when the next case reports it as new, since StoreErrors
        // only adds.
        DeleteRegKey(HKEY_CURRENT_USER, StoredKey(), MayExist, true);
        StoreErrors({"a.exampleAlphaEmpty ", "a.exampleBetaVersion Mismatch"});
        SetRegString(HKEY_CURRENT_USER, LoadingKey(), "OnlyNew", c.onlyNew ? "1" : "0", MayExist);
        LoadingData w;
        RunLoad(w, [&] { AddRows(c.rows); });
        // The box takes its state from the registry value written just before the window was made.
        EXPECT_EQ(w.OnlyNewErrors->isChecked(), c.onlyNew);
        EXPECT_EQ(w.isVisible(), c.staysOpen);
        if (c.staysOpen) {
            EXPECT_EQ(w.Label1->text(), QString::fromUtf8(c.label));
        }
        for (int r = 0; r < w.Errors->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* row = w.Errors->topLevelItem(r);
            // Only Alpha and Beta are stored, so the policy name alone tells whether a row of
            // these cases is known.
            const bool known = row->text(1) == "Alpha" || row->text(1) == "Beta";
            const bool red = row->text(2) == "Version Mismatch";
            for (int col = 0; col < 3; ++col) {
                SCOPED_TRACE(row->text(1).toStdString() + " column " + std::to_string(col));
                // Red covers the domain and policy cells only. The comment cell still tells old
                // from new: the known mismatch is red, red, grey, and the new one is red, red, not
                // grey.
                if (red && col < 2)
                    EXPECT_EQ(row->foreground(col).color(), QColor(255, 0, 0));
                else
                    EXPECT_EQ(IsGrey(row, col), known);
            }
        }
        // A window that stayed open is closed here, so that its values are written before the
        // check below and before the next case sets its own.
        if (w.isVisible()) w.ErrorOK_Click();
        EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, LoadingKey(), "OnlyNew", MayExist, IgnoreAccessDenied, true),
                  c.onlyNew ? "1" : "0");
    }
}

TEST_F(LoadingDataTest, TickingOnlyNewIsRemembered) {
    LoadingData w;
    RunLoad(w, [] { AddRows({{"d", "p", "c"}}); });
    ASSERT_TRUE(w.isVisible());
    // The box is ticked only after the load, so it cannot affect this window; its effect shows in
    // the next one.
    QTest::mouseClick(w.OnlyNewErrors, Qt::LeftButton);
    w.ErrorOK_Click();
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, LoadingKey(), "OnlyNew", MayExist, IgnoreAccessDenied, true), "1");

    // The next load reads the stored row back as known and closes by itself.
    LoadingData next;
    // Same domain, policy and comment as before, so the joined name "dpc" is found in the key and
    // the row counts as known.
    RunLoad(next, [] { AddRows({{"d", "p", "c"}}); });
    EXPECT_TRUE(next.OnlyNewErrors->isChecked());
    EXPECT_FALSE(next.isVisible());
}

TEST_F(LoadingDataTest, RestoreButtonAsksForTheSnapshotOnce) {
    LoadingData w;
    EXPECT_FALSE(w.RestoreButton->isVisible());
    // The button is offered and withdrawn while data is loading, so every step is played from
    // inside the load.
    RunLoad(w, [&] {
        LoadWindow().OfferRestore("Restore data from 01-Jan-26 10:00:00");
        EXPECT_TRUE(w.RestoreButton->isVisible());
        EXPECT_EQ(w.RestoreButton->text(), "Restore data from 01-Jan-26 10:00:00");
        // A close attempt while loading is ignored.
        w.ErrorOK_Click();
        EXPECT_TRUE(w.isVisible());
        QTest::mouseClick(w.RestoreButton, Qt::LeftButton);
        // The click asks for two things at once: that the running load be cancelled, and that the
        // snapshot be put in its place.
        EXPECT_EQ(CancelFlag, VbTrue);
        EXPECT_TRUE(RestorePrevious);
        EXPECT_FALSE(w.RestoreButton->isEnabled());
        // Cleared by hand, so that a second click that still got through would show by setting it
        // again.
        RestorePrevious = false;
        QTest::mouseClick(w.RestoreButton, Qt::LeftButton);
        EXPECT_FALSE(RestorePrevious);
        LoadWindow().HideRestore();
        EXPECT_FALSE(w.RestoreButton->isVisible());
    });
    // The load reported no rows, so the window closes by itself once the load is over; the refused
    // close above did not change that.
    EXPECT_FALSE(w.isVisible());
}

TEST_F(LoadingDataTest, ExtendedCharacterWarningOncePerRunAndOnlyWhenStayingOpen) {
    // Stays set for all three windows below, so only the window's own state and
    // ExtendedCharsWarned decide whether the box comes.
    ExtendedCharsFound = true;
    {
        LoadingData w;
        RunLoad(w, {});  // closes at once: no warning
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(ExtendedCharsWarned);
    }
    // The answer is scripted only after the first window has gone, so the box is expected from the
    // second window and not before.
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "Some policies use the Extended Character set and so will not display correctly.");
    {
        LoadingData w;
        RunLoad(w, [] { AddRows({{"d", "p", "c"}}); });
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(ExtendedCharsWarned);
        w.ErrorOK_Click();
    }
    {
        LoadingData w;  // no second box (the scripted Ui fails on one)
        // A different comment makes the joined name "dpother", which is not the "dpc" stored by
        // the second window, so this row is new.
        RunLoad(w, [] { AddRows({{"d", "p", "other"}}); });
        EXPECT_TRUE(w.isVisible());
        w.ErrorOK_Click();
    }
}

// Each turn switches on exactly one of the three flags, which shows that each alone is enough to
// close the window.
TEST_F(LoadingDataTest, CollectModeAndWizardCloseTheWindowDespiteRows) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        CollectMode = which == 0;
        ShowWizardAtStart = which == 1;
        TaskWizardRunning = which == 2;
        LoadingData w;
        RunLoad(w, [] { AddRows({{"d", "p", "c"}}); });
        EXPECT_FALSE(w.isVisible());
        // The row is stored although the user had no chance to read it. From the second turn on it
        // is also a known row, but OnlyNew is not ticked, so it is still the flag that closes the
        // window.
        EXPECT_EQ(StoredNames(), QStringList{"dpc"});
    }
}

TEST_F(LoadingDataTest, ContainerLevelsFollowTheirParents) {
    // Makes indexes 0 to 5. Parent 0 means no parent, so entry 0 is never a container of its own.
    OU.assign(6, OUEntry{});
    OU[2].Parent = 1;
    OU[3].Parent = 2;
    OU[4].Parent = 0;
    OU[4].Level = 7;    // stale
    OU[5].Parent = 99;  // outside the array
    LoadingData w;
    // The load itself does nothing, so the levels checked below come from the window. Entry 3 has
    // parent 2, which has parent 1, which has none: level 2. The old 7 of entry 4 is replaced by
    // 0, and a parent outside the array counts as none.
    RunLoad(w, {});
    EXPECT_EQ(OU[1].Level, 0);
    EXPECT_EQ(OU[2].Level, 1);
    EXPECT_EQ(OU[3].Level, 2);
    EXPECT_EQ(OU[4].Level, 0);
    EXPECT_EQ(OU[5].Level, 0);
}

TEST_F(LoadingDataTest, ColumnClickSortsAndReverses) {
    LoadingData w;
    // Sorted by domain the policies read p2, p1, p3, so neither end of the policy order is on top
    // before the first click.
    RunLoad(w, [] { AddRows({{"a", "p2", "c"}, {"b", "p1", "c"}, {"c", "p3", "c"}}); });
    ASSERT_TRUE(w.isVisible());
    // Columns are counted from 1 here and from 0 in text(): column 2 is the policy, text(1).
    w.Errors_ColumnClick(2);
    EXPECT_EQ(w.Errors->topLevelItem(0)->text(1), "p1");
    w.Errors_ColumnClick(2);
    EXPECT_EQ(w.Errors->topLevelItem(0)->text(1), "p3");
    w.ErrorOK_Click();
}

TEST_F(LoadingDataTest, PrintHandsTheRowsToThePrintDialog) {
    LoadingData w;
    RunLoad(w, [] { AddRows({{"b.example", "Beta", "Empty "}, {"a.example", "Alpha", "Link Disabled"}}); });
    ASSERT_TRUE(w.isVisible());
    QStringList lines;
    // Scripted before the click, because the modal dialog opens during the click and has to find
    // its answer waiting.
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            EXPECT_NE(qobject_cast<PrintMsgBox*>(d), nullptr);
            // The lines start at index 1 of LineBuffer. They are copied while the dialog is up,
            // since the buffer is a global that others can refill afterwards.
            lines = LineBuffer.mid(1, LineCount);
            return 0;
        },
        "PrintMsgBox");
    QTest::mouseClick(w.ErrorPrint, Qt::LeftButton);
    // A heading comes first, then the rows with tabs between the columns, in the order the list
    // shows them and not in the order they were reported.
    EXPECT_EQ(lines,
              (QStringList{"Domain\tPolicy\tComment", "a.example\tAlpha\tLink Disabled", "b.example\tBeta\tEmpty "}));
    w.ErrorOK_Click();
}

TEST_F(LoadingDataTest, HelpButtonShowsTheWindowsTopic) {
    LoadingData w;
    RunLoad(w, [] { AddRows({{"d", "p", "c"}}); });
    ASSERT_TRUE(w.isVisible());
    HelpOwnerForm = &w;
    QTest::mouseClick(w.HelpCmd, Qt::LeftButton);
    // An ASSERT, because the next line uses the pointer to the help window.
    ASSERT_TRUE(HelpWindowVisible());
    EXPECT_TRUE(ExistingHelpWindow()->Browser()->toPlainText().contains("Only Stop for New Errors"));
    w.ErrorOK_Click();
}

}  // namespace

namespace {

// Counts the paints of the window the load-status window is shown over.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false passes the event on, so the watched window still paints itself and the
        // filter does no more than count.
        return false;
    }
};

TEST_F(LoadingDataTest, TheWindowThatAskedForTheDataIsRepaintedWhenTheLoadEnds) {
    QWidget viewer;
    viewer.resize(400, 300);
    viewer.show();
    // The window's first appearance causes paints of its own; waiting for it before the filter is
    // installed keeps them out of the count.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    PaintCounter counter;
    viewer.installEventFilter(&counter);
    // Stays -1 if the load leaves at its ASSERT, and the check for at least one paint then fails.
    int duringLoad = -1;
    {
        LoadingData w(&viewer);
        RunLoad(w, [&] {
            ASSERT_EQ(LoadWindow.Current(), &w);
            LoadWindow().RepaintViewer();
            // Read straight after RepaintViewer, with no event processing in between, so the paint
            // has to happen within that call.
            duringLoad = counter.paints;
            AddRows({{"d", "p", "c"}});
            // Cleared as the last step of the load, so what is counted from here on belongs to the
            // end of the load.
            counter.paints = 0;
        });
        ASSERT_TRUE(w.isVisible());
        EXPECT_GE(duringLoad, 1);
        EXPECT_GE(counter.paints, 1);  // at "Loading Complete"
        w.ErrorOK_Click();
    }
    EXPECT_EQ(LoadWindow.Current(), nullptr);  // no call into a closed window
    viewer.removeEventFilter(&counter);
}

}  // namespace

namespace {

TEST_F(LoadingDataTest, RowsShowTheStoredSizeAndWholeComments) {
    const QString key = GetProgramRegRoot() + "\\LoadingData";
    // Form values are text in twips. Both sizes are multiples of 15, so at 15 twips to the pixel
    // they are exactly 600 by 400 pixels, and the checks below need no rounding.
    SetRegString(HKEY_CURRENT_USER, key, "FormWidth", " 9000", MayExist);
    SetRegString(HKEY_CURRENT_USER, key, "FormHeight", " 6000", MayExist);
    SetRegString(HKEY_CURRENT_USER, key, "FormTop", " 600", MayExist);
    SetRegString(HKEY_CURRENT_USER, key, "FormLeft", " 600", MayExist);
    LoadingData w;
    const QString comment = "The Machine component has settings but has been disabled";
    RunLoad(w, [&] {
        AddRows({{"morvitdom", "Legacy Remote Install", comment}});
        // The window manager reports the compact size once more after the
        // window grew, as X11 may: the window keeps its full height.
        w.windowHandle()->resize(w.width(), 1300 / TwipsPerPixel);
    });
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.height() * TwipsPerPixel, 6000);
    EXPECT_EQ(w.width() * TwipsPerPixel, 9000);
    // Strictly wider than the text, since a cell also needs some margin before the comment shows
    // uncut.
    EXPECT_GT(w.Errors->columnWidth(2), w.Errors->fontMetrics().horizontalAdvance(comment));
    w.ErrorOK_Click();
}

// A long policy name takes the width the list has to spare, at the opening
// size and maximised; where the column still cuts it, its tooltip shows it.
TEST_F(LoadingDataTest, PolicyColumnTakesTheFreeWidthAndCutNamesShowWhole) {
    LoadingData w;
    const QString policy = "Workstation Baseline for the Berlin and Hamburg Sales Offices (Windows 11, 2025 review)";
    RunLoad(w, [&] { AddRows({{"morvitdom", policy, "Policy contains no settings"}}); });
    ASSERT_TRUE(w.isVisible());
    QTreeWidget* list = w.Errors;
    // Above 200 pixels the policy column has to absorb exactly what the others leave: in a
    // viewport of 600 with 120 and 180 taken, it gets 300. At 200 or less the columns may together
    // be wider than the viewport, but may not leave a gap.
    const auto columnsFill = [&] {
        QCoreApplication::processEvents();
        const int total = list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2);
        return list->columnWidth(1) > 200 ? total == list->viewport()->width() : total >= list->viewport()->width();
    };
    EXPECT_TRUE(columnsFill()) << list->columnWidth(1) << " of " << list->viewport()->width();
    const int opening = list->columnWidth(1);
    w.showMaximized();
    // Maximising is carried out by the window system some time after the call, so the test waits
    // for the new width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->viewport()->width() > 600; }, 5000));
    EXPECT_TRUE(columnsFill());
    EXPECT_GT(list->columnWidth(1), opening);
    // The domain column keeps its width; the gain goes to the policy column.
    EXPECT_EQ(list->columnWidth(0), 120);

    // Narrowed until the name is cut: the cell's tooltip holds it whole.
    w.showNormal();
    list->setColumnWidth(1, 60);
    QCoreApplication::processEvents();
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    // Hovering is replaced by a tooltip event sent to the viewport. It carries the cell's centre
    // twice: in viewport coordinates, to find the cell, and in screen coordinates, to place the
    // tip.
    QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_TRUE(QToolTip::text().contains(policy)) << QToolTip::text().toStdString();
    w.ErrorOK_Click();
}

}  // namespace

namespace {

// The shipped sample loaded twice with "Only Stop for New Errors" ticked, as
// a user reloads it: the second load knows every row of the first. Its
// version mismatch is red all the same and keeps the window open, and the
// label says that nothing is new.
TEST_F(LoadingDataTest, SampleLoadedTwiceKnowsEveryRowOfTheFirst) {
    // The names come first, because the size of the model arrays is taken from ExtDescriptor.
    AddExtensionNames();
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    DomainInfo.push_back(DomainEntry());
    // Entry 0 is already there, so the entry just added is number 1.
    DomainInfo[1].Domain = "morvitdom";
    SetRegString(HKEY_CURRENT_USER, LoadingKey(), "OnlyNew", "1", MayExist);
    // What a test wants to know of a window, copied out because the window is gone when the load
    // function returns.
    struct Seen {
        int rows = 0, grey = 0;
        QString label;
        bool open = false;
    };
    auto load = [&] {
        // Both loads start from the same data set number and folder, so they differ only in what
        // the registry holds.
        LoadSet = 0;
        SourceFolder = ProgramFolder() + "\\Sample";
        Seen s;
        LoadingData w;
        RunLoad(w, [] { LoadDataSet(); });
        s.rows = w.Errors->topLevelItemCount();
        // Counts by the comment column, which red leaves alone; in the first two columns the
        // version mismatch would be missed.
        for (int r = 0; r < s.rows; ++r) s.grey += IsGrey(w.Errors->topLevelItem(r), 2) ? 1 : 0;
        s.label = w.Label1->text();
        s.open = w.isVisible();
        // Closing stores the rows, which is what makes them known to the second load.
        if (s.open) QTest::mouseClick(w.ErrorOK, Qt::LeftButton);
        return s;
    };
    // Nine rows of the analysis and one for the sample's link to a GPO it does not hold.
    const Seen first = load();
    EXPECT_EQ(first.rows, 10);
    EXPECT_EQ(first.grey, 0);
    EXPECT_TRUE(first.open);
    EXPECT_EQ(first.label, "Loading Complete: 10 new errors");
    // All ten rows are now in the key, so all are grey and none is new; the red mismatch alone
    // keeps the window open.
    const Seen second = load();
    EXPECT_EQ(second.rows, 10);
    EXPECT_EQ(second.grey, 10);
    EXPECT_TRUE(second.open);
    EXPECT_EQ(second.label, "Loading Complete: no new errors");
}

}  // namespace
