// The Preference Properties window, opened from the viewer's Preferences
// list on items the Preferences reader made of fixture files.
#include "PreferenceWorld.h"

#include "XlsxRead.h"
#include "readers/ViewPreference.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <algorithm>

using namespace prefworld;

namespace {

// Ends each column in a row's Name and Value. It is appended after every entry, the last included,
// so both strings finish with a separator.
const QChar SepViewPreferenceTest(0xFF);

// A Preferences row as a cache or snapshot hands it back: the columns as written.
SettingEntry PreferenceRow(const QString& key, std::initializer_list<std::pair<const char*, const char*>> columns) {
    // Name and Value are filled in step: the nth name belongs to the nth value, so an entry must
    // add to both. {"Task name", "Cleanup"} adds "Task name" plus the separator to Name and
    // "Cleanup" plus the separator to Value.
    SettingEntry r;
    // Places the row under the tree's User branch, where the test looks for it as
    // "User/Preferences/" followed by the key path.
    r.UserMach = 1;
    r.ExtInt = PreferencesExt;
    r.Class = 3;
    r.Type = QStringLiteral("Preference");
    r.KeyPath = key;
    for (const auto& [name, value] : columns) {
        r.Name += QString::fromUtf8(name) + SepViewPreferenceTest;
        r.Value += QString::fromUtf8(value) + SepViewPreferenceTest;
    }
    return r;
}

// Opens the properties window the way a user does and runs a test's checks while it is up. The
// checks are passed as a function because the window is modal: they have to run inside the answer
// to it, not after the double-click returns.
class PreferenceWindow : public PreferenceViewer {
protected:
    // Double-clicks the row and runs check on the window that opens.
    void OpenOn(VarnekFrm* w, QTreeWidgetItem* row, std::function<void(ViewPreference*)> check) {
        // A failed ASSERT leaves only this helper, not the test that called it. Code after OpenOn
        // in the test still runs, without a window having opened.
        ASSERT_NE(row, nullptr);
        bool opened = false;
        // The answer is registered before the double-click so that it is in place when the window
        // comes up. It captures opened and check by reference, which holds because both outlive
        // the double-click below.
        testworld::Ui().AnswerModal(
            [&](QDialog* d) {
                auto* window = qobject_cast<ViewPreference*>(d);
                EXPECT_NE(window, nullptr);
                // Another kind of dialog is answered with 0 as well, so the test goes on, and
                // opened stays false so that the check further down fails too.
                if (!window) return 0;
                opened = true;
                // The tests that close the window look for isVisible() turning false, which would
                // prove nothing if it had not been visible before.
                window->show();
                check(window);
                return 0;
            },
            "ViewPreference");
        QTreeWidget* list = row->treeWidget();
        // Item views take mouse events on their viewport, so the double-click goes there and not
        // to the list itself.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowPoint(list, row));
        // Without this a double-click that opened nothing would pass unnoticed, since none of the
        // expectations in check would have run.
        EXPECT_TRUE(opened);
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }
};

TEST_F(PreferenceWindow, ADriveMapShowsItsPropertiesOptionsAndTargeting) {
    VarnekFrm* w = OpenMain({{"Default Domain Policy", ReadPreferences("Drives", Fixture("Drives"))}});
    QTreeWidgetItem* row = SelectRow(w, "User/Preferences/Drive Maps", "H");
    EXPECT_TRUE(w->ViewPrefbutton->isEnabled());
    OpenOn(w, row, [](ViewPreference* v) {
        EXPECT_EQ(v->windowTitle(), "Preference Properties");
        EXPECT_EQ(v->SourcePolicy->text(), "Source Policy: Default Domain Policy");
        EXPECT_EQ(v->PrefType->text(), "Preference Type: User\\Drive Maps");
        EXPECT_EQ(v->DateChanged->text(), "Date Changed: 2019-05-01 10:00:00");
        // This flag tells the plain property list from the tabs: here the list is shown and SSTab1
        // is hidden, and for Internet Settings it is the other way round.
        EXPECT_FALSE(v->IsIE);
        // Bypass Errors and User Context are set, the other two options are not.
        EXPECT_EQ(v->Status[0]->text(), "Yes");
        EXPECT_EQ(v->Status[1]->text(), "Yes");
        EXPECT_EQ(v->Status[2]->text(), "No");
        EXPECT_EQ(v->Status[3]->text(), "No");
        EXPECT_EQ(v->Label2->text(), "Stop Processing items in this extension if an error occurs");
        EXPECT_EQ(Headers(v->ListView1), (QStringList{"Item", "Value"}));
        const QStringList rows = Rows(v->ListView1);
        // In the order of the viewer's columns (made by both items of the node).
        EXPECT_EQ(rows,
                  (QStringList{"Disabled | Yes", "Action | Update", "Location | \\\\fs1\\home", "Drive letter | H",
                               "Use drive letter | Use letter", "Disabled | Disabled by ancestor - Drive Maps",
                               "This drive | No change", "Connect as | CORP\\svc", "Password | (password set)",
                               "Label as | Home drive", "Reconnect | Yes"}));
        // Row 0 is the item's own Disabled row and row 5 the one inherited from Drive Maps. Both
        // stand out in bold, while an ordinary row such as Action does not.
        EXPECT_TRUE(v->ListView1->topLevelItem(0)->font(0).bold());
        EXPECT_TRUE(v->ListView1->topLevelItem(5)->font(1).bold());
        EXPECT_FALSE(v->ListView1->topLevelItem(1)->font(0).bold());
        // The password row carries only its "(password set)" marker. The rows are joined so that
        // one search covers both columns of the whole list.
        EXPECT_FALSE(rows.join("\n").contains("j1Uyj3Vx8TY9"));
        // Targeting: the first line without its word, the group indented.
        EXPECT_EQ(v->ItemLevelLabel->text(), "Item Level Targetting");
        // isHidden() asks whether the widget itself was hidden, whatever the state of its parents,
        // so it tells the window's choice of lists apart from its visibility on screen.
        EXPECT_FALSE(v->ListView2->isHidden());
        EXPECT_EQ(Rows(v->ListView2),
                  (QStringList{"No | [the NETBIOS computer name is PC7]", "No | OR [",
                               "No |       [the DNS computer name is not pc8.corp.example]", "No | ] IS FALSE"}));
        // No description: its box is gone and the lists took its room.
        EXPECT_TRUE(v->Description->isHidden());
        EXPECT_TRUE(v->ListView3->isHidden());
        EXPECT_TRUE(v->ArrayCaption->isHidden());
        EXPECT_TRUE(v->SSTab1->isHidden());
        // With the table hidden, the property list reaches as far right as the table would have.
        EXPECT_EQ(v->ListView1->x() + v->ListView1->width(), v->ListView3->x() + v->ListView3->width());
        // The division is in whole numbers: 89 / 2 gives 44, so this list must be 213 high and the
        // targeting list 149. Each gets the same 44 and the odd pixel is dropped.
        EXPECT_EQ(v->ListView1->height(), 169 + 89 / 2);
        EXPECT_EQ(v->ListView2->height(), 105 + 89 / 2);
        // The window grows with its layout table: the property list takes its height share.
        const int before = v->ListView1->height();
        v->resize(v->width(), v->height() + 100);
        // Of the 100 pixels added to the window's height, the property list takes 80. The height
        // is read before the resize, so the check does not depend on the sizes above.
        EXPECT_EQ(v->ListView1->height(), before + 80);
        // Closing comes last, as the checks above need the window open. The window can still be
        // asked afterwards because closing does not delete it.
        Click(v->Command1);
        EXPECT_FALSE(v->isVisible());
    });
}

// The item lies in the Office collection, which is a tree node of its own below Drive Maps. Both
// levels are disabled, and each gives a Disabled row naming the ancestor it comes from.
TEST_F(PreferenceWindow, AnItemInACollectionShowsTheInheritedTargetingAndTheDisabledAncestor) {
    VarnekFrm* w = OpenMain({{"Default Domain Policy", ReadPreferences("Drives", Fixture("Drives"))}});
    QTreeWidgetItem* row = SelectRow(w, "User/Preferences/Drive Maps/Office", "S");
    OpenOn(w, row, [](ViewPreference* v) {
        const QStringList rows = Rows(v->ListView1);
        EXPECT_TRUE(rows.contains("Disabled | Disabled by ancestor - \\Office")) << rows.join("\n").toStdString();
        EXPECT_TRUE(rows.contains("Disabled | Disabled by ancestor - Drive Maps"));
        EXPECT_TRUE(rows.contains("Collection name-\\Office | Office"));
        // Inherited targeting starts with a heading row whose first column is blank. The
        // collection's own conditions follow it in the usual two columns.
        EXPECT_EQ(Rows(v->ListView2), (QStringList{" | **** Inherited from \\Office ***",
                                                   "No | [the NETBIOS computer name is not KIOSK1]"}));
        // Bypass Errors belongs to the item: drive H of the same fixture shows Yes here.
        EXPECT_EQ(v->Status[0]->text(), "No");
    });
}

TEST_F(PreferenceWindow, AScheduledTaskListsItsTriggersInATable) {
    VarnekFrm* w = OpenMain({{"Default Domain Policy", ReadPreferences("ScheduledTasks", Fixture("ScheduledTasks"))}});
    QTreeWidgetItem* row = SelectRow(w, "User/Preferences/Scheduled Tasks", "Nightly backup");
    OpenOn(w, row, [](ViewPreference* v) {
        EXPECT_FALSE(v->ArrayCaption->isHidden());
        EXPECT_EQ(v->ArrayCaption->text(), "Triggers");
        EXPECT_FALSE(v->ListView3->isHidden());
        // The three trigger columns first, then the others as they are met.
        EXPECT_EQ(Headers(v->ListView3), (QStringList{"Trigger Task", "Start Date", "End Date", "Repeat Task"}));
        EXPECT_EQ(
            Rows(v->ListView3),
            (QStringList{"Daily  at 9:05(UTC) | 14 Mar 2023 | 31 Dec 2024 | ",
                         "Every 2 weeks on Mon/Wed/Fri at 22:30(UTC) | 2 Jan 2023 |  | Every 2 Hours for 600 Minutes",
                         "Jan/Mar on day 15 of the month at 1:00(UTC) | 1 Jan 2008 |  | ",
                         "Every Month on the First Monday of the month at 1:00(UTC) | 1 Jan 2008 |  | ",
                         "At User Logon |  |  | "}));
        // A display name with parentheses is a plain property; the password never shows.
        const QStringList rows = Rows(v->ListView1);
        // Parentheses alone do not make a table entry. A column of the table is named like
        // "Trigger(1)-Trigger task", with a number in the parentheses and a field after the dash;
        // "(minutes)" has neither.
        EXPECT_TRUE(rows.contains("Stop the task if it runs for (minutes) | 120")) << rows.join("\n").toStdString();
        EXPECT_TRUE(rows.contains("Password | (password set)"));
        EXPECT_FALSE(rows.join("\n").contains("c2VjcmV0"));
        // The table keeps its place beside the list, which keeps its width.
        EXPECT_EQ(v->ListView1->width(), 321);
        EXPECT_EQ(v->ListView3->height(), v->ListView1->height());
        // A width share of 0 keeps the list from widening with the window, so it does not run into
        // the table beside it.
        EXPECT_EQ(v->LayoutTable[0].WidthShare, 0);
        // No targeting: the description takes the freed room.
        EXPECT_EQ(v->ItemLevelLabel->text(), "(No filtering Applied)");
        EXPECT_TRUE(v->ListView2->isHidden());
        EXPECT_TRUE(v->Description->isHidden());
    });
}

TEST_F(PreferenceWindow, SubElementRowsFollowTheirNumbersNotTheirCount) {
    // Trigger 3 is met before trigger 2 and 10 before 9; a number past the
    // table's limit is an ordinary property.
    VarnekFrm* w = OpenMain({{"Tasks",
                              {PreferenceRow("Scheduled Tasks", {{"Task name", "Cleanup"},
                                                                 {"Description", "Empties the temp folder"},
                                                                 {"Trigger(1)-Trigger task", "Daily"},
                                                                 {"Trigger(3)-Trigger task", "At logon"},
                                                                 {"Trigger(2)-Start date", "1 Jan 2024"},
                                                                 {"Trigger(2)-Trigger task", "Weekly"},
                                                                 {"Trigger(10)-Trigger task", "Monthly"},
                                                                 {"Trigger(9)-Trigger task", "Yearly"},
                                                                 {"Trigger(1000000)-Start date", "2 Feb 2024"}})}}});
    QTreeWidgetItem* row = SelectRow(w, "User/Preferences/Scheduled Tasks", "Cleanup");
    OpenOn(w, row, [](ViewPreference* v) {
        // No trigger here has an end date, so that column is left out. The triggers are numbered
        // 1, 2, 3, 9 and 10 and give five rows: the gap from 4 to 8 leaves no blank ones.
        EXPECT_EQ(Headers(v->ListView3), (QStringList{"Trigger Task", "Start Date"}));
        // In number order, compared as numbers: 10 after 9.
        EXPECT_EQ(Rows(v->ListView3),
                  (QStringList{"Daily | ", "Weekly | 1 Jan 2024", "At logon | ", "Yearly | ", "Monthly | "}));
        // The number is not taken as a row, so the property keeps its full name, number included,
        // and its value is not lost.
        EXPECT_TRUE(Rows(v->ListView1).contains("Trigger(1000000)-Start date | 2 Feb 2024"));
        // The description is shown and cannot be edited.
        EXPECT_FALSE(v->Description->isHidden());
        EXPECT_EQ(v->Description->toPlainText(), "Empties the temp folder");
        // Text set by code and text typed by the user reach the box by different ways, so both are
        // tried. A box that was merely read-only would still accept setPlainText.
        v->Description->setPlainText("changed");
        EXPECT_EQ(v->Description->toPlainText(), "Empties the temp folder");
        QTest::keyClicks(v->Description, "xyz");
        EXPECT_EQ(v->Description->toPlainText(), "Empties the temp folder");
        EXPECT_EQ(v->ItemLevelLabel->text(), "(No filtering Applied)");
        EXPECT_TRUE(v->ListView2->isHidden());
    });
}

// A task definition item (TaskV2) with the given triggers and actions, each
// written as it stands below Triggers or Actions.
QString TaskDefinition(const QString& name, const QStringList& triggers, const QStringList& actions) {
    // The name and the fragments go into the XML as they are, without escaping, so a name must not
    // hold quotes, ampersands or angle brackets. The name is written twice, on the item and on its
    // Properties. The Priority setting is there to give the item a plain property, which the test
    // expects outside the table.
    return QStringLiteral("<TaskV2 clsid=\"{D8896631-B747-47a7-84A6-C155337F3BC8}\" name=\"") + name +
           QStringLiteral("\" changed=\"2024-02-03 04:05:06\"><Properties action=\"U\" name=\"") + name +
           QStringLiteral(
               "\" runAs=\"NT AUTHORITY\\System\" logonType=\"S4U\"><Task version=\"1.2\">"
               "<Settings><Priority>7</Priority></Settings><Triggers>") +
           triggers.join(QString()) + QStringLiteral("</Triggers><Actions Context=\"Author\">") +
           actions.join(QString()) + QStringLiteral("</Actions></Task></Properties></TaskV2>\n");
}

TEST_F(PreferenceWindow, EachTriggerAndEachActionOfATaskHasItsOwnRowInNumberOrder) {
    // Both items use the same two actions, so their rows differ only in the triggers. The actions
    // have no field in common besides their kind, which leaves blank cells in each row.
    const QStringList twoActions = {
        "<Exec><Command>C:\\Tools\\inventory.exe</Command><Arguments>/full</Arguments></Exec>",
        "<ShowMessage><Title>Inventory</Title><Body>Done</Body></ShowMessage>"};
    // Twelve triggers take the numbers past 9, where sorting as text would go wrong: 10, 11 and 12
    // would come before 2. Odd numbers are startup triggers with a delay of n minutes, even ones
    // daily triggers starting on day n of March, so each row shows which trigger it came from. The
    // day is padded to two digits, as the date format asks: trigger 2 starts on 2024-03-02.
    QStringList twelve;
    for (int n = 1; n <= 12; ++n)
        twelve << (n % 2 ? QStringLiteral("<BootTrigger><Delay>PT%1M</Delay></BootTrigger>").arg(n)
                         : QStringLiteral("<CalendarTrigger><StartBoundary>2024-03-%1T02:30:00</StartBoundary>"
                                          "<ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>"
                                          "</CalendarTrigger>")
                               .arg(n, 2, 10, QLatin1Char('0')));
    // Only these triggers carry an Enabled element, so the Enabled column appears for this item
    // and not for the one with twelve.
    const QStringList twoTriggers = {
        "<CalendarTrigger><StartBoundary>2024-03-01T02:30:00</StartBoundary><Enabled>true</Enabled>"
        "<ScheduleByWeek><WeeksInterval>2</WeeksInterval><DaysOfWeek><Monday/></DaysOfWeek></ScheduleByWeek>"
        "</CalendarTrigger>",
        "<BootTrigger><Enabled>false</Enabled><Delay>PT5M</Delay></BootTrigger>"};
    // Both items in one file: the viewer's columns are those of both.
    const QByteArray file =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<ScheduledTasks clsid=\"{CC63F200-7309-4ba0-B154-A71CD118DBCC}\">\n" +
        (TaskDefinition("Twelve triggers", twelve, twoActions) + TaskDefinition("Two of each", twoTriggers, twoActions))
            .toUtf8() +
        "</ScheduledTasks>\n";
    // Every trigger, then every action, each on a row of its own in number order.
    QStringList twelveRows;
    // Builds the expected rows by the same odd and even rule as the triggers. Trigger 1 reads "1
    // minute" and trigger 3 "3 minutes"; trigger 2 reads "2 Mar 2024", without the zero its XML
    // has. Each row has eight cells, one for each header of this item.
    for (int n = 1; n <= 12; ++n)
        twelveRows << (n % 2
                           ? QStringLiteral("At startup |  |  |  |  |  |  | %1 minute%2").arg(n).arg(n > 1 ? "s" : "")
                           : QStringLiteral("On a schedule, daily | %1 Mar 2024 at 02:30:00 |  |  |  |  |  | ").arg(n));
    // The actions follow trigger 12 and leave the trigger columns blank. Their numbering starts
    // again at 1, so sorting by number alone would mix them in with the triggers.
    twelveRows << " |  | Start a program | C:\\Tools\\inventory.exe | /full |  |  | "
               << " |  | Display a message |  |  | Inventory | Done | ";
    // The headers are listed for each item because both the set of columns and their order differ:
    // "Delay task for" stands before Action in the first case and last in the second.
    const struct {
        const char* name;
        QStringList headers;
        QStringList rows;
    } cases[] = {
        {"Two of each",
         {"Trigger Task", "Start Date", "Enabled", "Delay task for", "Action", "Program", "Arguments", "Title",
          "Message"},
         {"On a schedule, every 2 weeks on Mon | 1 Mar 2024 at 02:30:00 | Yes |  |  |  |  |  | ",
          "At startup |  | No | 5 minutes |  |  |  |  | ",
          " |  |  |  | Start a program | C:\\Tools\\inventory.exe | /full |  | ",
          " |  |  |  | Display a message |  |  | Inventory | Done"}},
        {"Twelve triggers",
         {"Trigger Task", "Start Date", "Action", "Program", "Arguments", "Title", "Message", "Delay task for"},
         twelveRows},
    };
    // One main window serves both cases. SelectRow runs anew for each, so the second window must
    // show nothing left over from the first.
    VarnekFrm* w = OpenMain({{"Tasks", ReadPreferences("ScheduledTasks", file)}});
    for (const auto& c : cases) {
        // Task definition items have a node of their own, apart from the "Scheduled Tasks" node
        // that the older kind of task uses.
        QTreeWidgetItem* row = SelectRow(w, "User/Preferences/Scheduled Tasks - Windows 7", c.name);
        OpenOn(w, row, [&](ViewPreference* v) {
            // The caption names what the table holds: a task with triggers alone shows just
            // "Triggers".
            EXPECT_EQ(v->ArrayCaption->text(), "Triggers and Actions") << c.name;
            EXPECT_EQ(Headers(v->ListView3), c.headers) << c.name;
            EXPECT_EQ(Rows(v->ListView3), c.rows) << c.name;
            // The plain properties stay in the property list.
            EXPECT_TRUE(Rows(v->ListView1).contains("Priority | 7")) << c.name;
        });
    }
}

TEST_F(PreferenceWindow, AnInternetSettingsItemShowsItsTabsAndZones) {
    VarnekFrm* w = OpenMain({{"Browser", ReadPreferences("InternetSettings", Fixture("InternetZones"))}});
    QTreeWidgetItem* row = SelectRow(w, "User/Preferences/Internet Settings - IE7", "http://intranet/");
    OpenOn(w, row, [](ViewPreference* v) {
        EXPECT_TRUE(v->IsIE);
        EXPECT_FALSE(v->SSTab1->isHidden());
        EXPECT_TRUE(v->ListView1->isHidden());
        EXPECT_TRUE(v->ListView3->isHidden());
        // The tabs take the exact place of the property list, which is why only one of the two may
        // be shown.
        EXPECT_EQ(v->SSTab1->geometry(), v->ListView1->geometry());
        // Only the tabs with rows: General, Security and Advanced.
        QStringList shown;
        // Tabs without rows stay in the widget and are only made invisible, so count() includes
        // them and each has to be asked. This keeps the positions fixed.
        for (int t = 0; t < v->SSTab1->count(); ++t)
            if (v->SSTab1->isTabVisible(t)) shown << v->SSTab1->tabText(t);
        EXPECT_EQ(shown, (QStringList{"General", "Security", "Advanced"}));
        EXPECT_EQ(Rows(v->ListIE[0]), (QStringList{"Home page | http://intranet/"}));
        // The lists are numbered by the fixed position of their tab, not by the tabs in sight:
        // Advanced is the third one shown but still has list 5.
        EXPECT_EQ(Rows(v->ListIE[5]), (QStringList{"Use smooth scrolling | Yes"}));
        // One row per setting, one column per zone; zone 5 adds its own column.
        EXPECT_EQ(Headers(v->ListIE[1]),
                  (QStringList{"Parameter", "Local ", "Trusted", "Internet", "Restricted", "Zone5"}));
        EXPECT_EQ(Rows(v->ListIE[1]),
                  (QStringList{"Run ActiveX controls and plug-ins | Enable | Prompt | Disable | Disable | ",
                               "Download signed ActiveX controls |  |  | Prompt |  | Disable"}));
        // The description stays below the tabs, as this item has one.
        EXPECT_EQ(v->Description->toPlainText(), "Kiosk browser");
        EXPECT_EQ(v->DateChanged->text(), "Date Changed: 2020-01-02 03:04:05");
    });
}

TEST_F(PreferenceWindow, AColumnClickSortsTheListAscendingEveryTime) {
    VarnekFrm* w = OpenMain({{"Default Domain Policy", ReadPreferences("ScheduledTasks", Fixture("ScheduledTasks"))}});
    QTreeWidgetItem* row = SelectRow(w, "User/Preferences/Scheduled Tasks", "Nightly backup");
    // Clicks the middle of a header section, away from the edges, where a press would start a
    // resize. sectionViewportPosition allows for a list scrolled sideways.
    auto clickHeader = [](QTreeWidget* list, int column) {
        QHeaderView* header = list->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    auto column = [](QTreeWidget* list, int c) {
        QStringList texts;
        for (int r = 0; r < list->topLevelItemCount(); ++r) texts << list->topLevelItem(r)->text(c);
        return texts;
    };
    OpenOn(w, row, [&](ViewPreference* v) {
        // Two rounds are needed: a header that sorts by Qt's own rule turns the order round at the
        // second click, and this list must not.
        for (int click = 0; click < 2; ++click) {
            clickHeader(v->ListView1, 1);
            QStringList values = column(v->ListView1, 1);
            // The expected order ignores case and is worked out from the values the list shows, so
            // this part does not depend on the fixture's texts.
            QStringList sorted = values;
            std::sort(sorted.begin(), sorted.end(),
                      [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
            EXPECT_EQ(values, sorted) << click;
            // The table sorts by the text of the column, not by trigger number: "At User Logon",
            // the last trigger before the click, comes first.
            clickHeader(v->ListView3, 0);
            EXPECT_EQ(column(v->ListView3, 0),
                      (QStringList{"At User Logon", "Daily  at 9:05(UTC)", "Every 2 weeks on Mon/Wed/Fri at 22:30(UTC)",
                                   "Every Month on the First Monday of the month at 1:00(UTC)",
                                   "Jan/Mar on day 15 of the month at 1:00(UTC)"}))
                << click;
        }
    });
}

// The close box ends the window as its OK does; the window stays for its
// opener, which holds it, to end.
TEST_F(PreferenceWindow, TheCloseBoxEndsTheWindowWithoutDeletingIt) {
    VarnekFrm* w = OpenMain({{"Default Domain Policy", ReadPreferences("Drives", Fixture("Drives"))}});
    QTreeWidgetItem* row = SelectRow(w, "User/Preferences/Drive Maps", "H");
    OpenOn(w, row, [](ViewPreference* v) {
        // A QPointer turns null when its object is deleted, so it can be asked about the window
        // even if closing did destroy it.
        const QPointer<ViewPreference> window = v;
        v->close();
        EXPECT_FALSE(v->isVisible());
        // Carries out waiting deleteLater() calls now. Without it a window marked for deletion on
        // close would still exist at the next line and the test would pass wrongly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window.isNull());
    });
}

TEST_F(PreferenceWindow, ViewPreferenceWithoutASelectedRowSaysSo) {
    VarnekFrm* w = OpenMain({{"Default Domain Policy", ReadPreferences("Drives", Fixture("Drives"))}});
    // A node without rows of its own: nothing is selected.
    w->RegTree_NodeClick(Node(w->RegTree, "User/Preferences"));
    EXPECT_EQ(w->PreferenceItem, nullptr);
    // The expected message is registered before the click, and AllAnswered() afterwards proves
    // that it was really shown.
    testworld::Ui().AnswerMsgBox(vbOK, "You must select an item to view");
    // The handler is called directly, so the message is reached whatever state the button itself
    // is in.
    w->ViewPrefbutton_Click();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // A double-click with no row does nothing at all.
    w->PreferenceView_DblClick(0);
}

TEST_F(PreferenceWindow, PrintReportsTheItemAsTextAndSpreadsheet) {
    VarnekFrm* w = OpenMain({{"Default Domain Policy", ReadPreferences("Drives", Fixture("Drives"))}});
    QTreeWidgetItem* row = SelectRow(w, "User/Preferences/Drive Maps", "H");
    const QString text = testworld::Root() + "/item.txt";
    // Prints twice from the same window, first as text and then as a spreadsheet. Each time the
    // answers are set up before the click on Command2, because the click brings up the dialogs
    // they are for.
    OpenOn(w, row, [&](ViewPreference* v) {
        SaveReportAs(text);
        Click(v->Command2);
        // The third button of the print dialog picks the spreadsheet, and the file name is asked
        // for after it.
        OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[2]); });
        testworld::Ui().AnswerFile(testworld::Root() + "/item.xlsx");
        Click(v->Command2);
    });
    // A leading tab marks a line that belongs to the heading above it. Attributes come under their
    // column names and in an order other than the window's: "Disabled-Drive Maps" is what the
    // window shows as disabled by ancestor. Targeting lines keep their indent but lose the
    // window's first column.
    const QStringList expected = {
        "",
        "Source Policy = Default Domain Policy",
        "Preference Type = User\\Drive Maps",
        "Common",
        "\tChange Date = 2019-05-01 10:00:00",
        "\tStop processing if an error occurs = Yes",
        "\tRun in Logged on User's security context = Yes",
        "\tRemove this item when it is no longer applied = No",
        "\tApply once and do not reapply = No",
        "",
        "Attributes",
        "\tDisabled-Drive Maps = Yes",
        "\tAction = Update",
        "\tThis drive = No change",
        "\tConnect as = CORP\\svc",
        "\tPassword = (password set)",
        "\tLocation = \\\\fs1\\home",
        "\tLabel as = Home drive",
        "\tReconnect = Yes",
        "\tUse drive letter = Use letter",
        "\tDrive letter = H",
        "",
        "Filters",
        "\t[the NETBIOS computer name is PC7]",
        "\tOR [",
        "\t      [the DNS computer name is not pc8.corp.example]",
        "\t] IS FALSE",
        "",
    };
    EXPECT_EQ(FileLines(text), expected);
    EXPECT_FALSE(testworld::ReadFile(text).contains("j1Uyj3Vx8TY9"));

    const xlsx::Book book = xlsx::Read(LastSpreadsheetFile());
    // This has to be an ASSERT: the next line takes the first sheet, which must exist.
    ASSERT_EQ(book.sheets.size(), 1u);
    const xlsx::Sheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, "Drive Maps");
    // Rows and columns count from 1 and follow the lines of the text report, blank ones included.
    // The source policy is the second line and so row 2; a leading tab moves the text to column 2,
    // so the sixth line, "Stop processing", is at (6, 2).
    EXPECT_EQ(sheet.Text(2, 1), "Source Policy = Default Domain Policy");
    EXPECT_EQ(sheet.Text(4, 1), "Common");
    EXPECT_TRUE(book.Bold(sheet.Style(4, 1)));
    EXPECT_EQ(sheet.Text(6, 2), "Stop processing if an error occurs = Yes");
    // An option that is set is bold like a heading, while one that reads No, as in row 9, is
    // plain.
    EXPECT_TRUE(book.Bold(sheet.Style(6, 2)));
    EXPECT_EQ(sheet.Text(9, 2), "Apply once and do not reapply = No");
    EXPECT_FALSE(book.Bold(sheet.Style(9, 2)));
    EXPECT_EQ(sheet.Text(16, 2), "Password = (password set)");
    EXPECT_EQ(sheet.Text(26, 2), "[the DNS computer name is not pc8.corp.example]");  // cells are trimmed
    // Looks through every cell of the sheet, not just the password's, so the text cannot turn up
    // under another attribute.
    for (const auto& [rc, cell] : sheet.cells) EXPECT_FALSE(cell.text.contains("j1Uyj3Vx8TY9"));
}

}  // namespace
