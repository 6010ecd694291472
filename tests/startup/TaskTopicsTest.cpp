// The task wizard's topic table.
#include "startup/TaskTopics.h"

#include <gtest/gtest.h>

// Building twice shows that the table is replaced, not appended to: the size stays 56 where a
// second append would give 112.
TEST(TaskTopics, BuildsTheSameFiftySixRowsEveryTime) {
    BuildTaskTopics();
    BuildTaskTopics();
    ASSERT_EQ(TaskTopics.size(), 56u);
    EXPECT_EQ(TaskTopics[0].TopicText, "");
    EXPECT_EQ(TaskTopics[0].PageName, "Overview");
    EXPECT_EQ(TaskTopics[0].HelpContext, 0);

    const TaskTopic& exportRow = TaskTopics[3];
    EXPECT_EQ(exportRow.TopicText, "Export to File or EXCEL");
    EXPECT_EQ(exportRow.HelpContext, 30);
    EXPECT_EQ(exportRow.PageName, "Export");
    EXPECT_EQ(exportRow.ActionKey, "Show Print");
    EXPECT_EQ(TaskTopics[31].TopicText, "View all of the OU's linked to a Policy");
    EXPECT_EQ(TaskTopics[23].ActionKey, "Scan all");  // stored as listed, case included
    EXPECT_EQ(TaskTopics[55].TopicText, "Tabular listing of all links");

    // Rows 52 to 55 repeat rows 18, 24, 29 and 28 under "Audit Functions".
    const std::pair<int, int> repeats[] = {{52, 18}, {53, 24}, {54, 29}, {55, 28}};
    // Each pair is copy first, original second. All four stored fields checked here must agree, so
    // a change to row 18, for example, has to be made in row 52 as well.
    for (const auto& [copy, original] : repeats) {
        EXPECT_EQ(TaskTopics[size_t(copy)].TopicText, TaskTopics[size_t(original)].TopicText);
        EXPECT_EQ(TaskTopics[size_t(copy)].HelpContext, TaskTopics[size_t(original)].HelpContext);
        EXPECT_EQ(TaskTopics[size_t(copy)].PageName, TaskTopics[size_t(original)].PageName);
        EXPECT_EQ(TaskTopics[size_t(copy)].ActionKey, TaskTopics[size_t(original)].ActionKey);
    }
    EXPECT_EQ(TaskTopics[51].TopicText, "Audit Functions");

    for (int i : {0, 1, 2, 4, 6, 51}) EXPECT_EQ(TaskTopics[size_t(i)].HelpContext, 0) << i;
    // Positions of the ten heading rows. Inserting or removing a topic shifts those after it, so
    // this list, the repeats and the single-row checks must move with it.
    const std::vector<int> headings{1, 6, 14, 17, 21, 26, 33, 41, 45, 51};
    for (size_t i = 0; i < TaskTopics.size(); ++i) {
        const bool heading = std::find(headings.begin(), headings.end(), int(i)) != headings.end();
        // Headings are marked with -1, not 1, and the other rows with 0.
        EXPECT_EQ(TaskTopics[i].IsHeading, heading ? -1 : 0) << i;
        // Rows 7 to 13 are ordinary topics, yet they carry no action key either, so an empty key
        // does not identify a heading.
        if (heading || (i >= 7 && i <= 13)) {
            EXPECT_TRUE(TaskTopics[i].ActionKey.isEmpty()) << i;
        }
        EXPECT_FALSE(TaskTopics[i].PageName.isEmpty()) << i;
    }
    EXPECT_EQ(TaskTopics[15].ActionKey, TaskTopics[16].ActionKey);
    EXPECT_EQ(TaskTopics[19].ActionKey, "Single Repl Check");
    EXPECT_EQ(TaskTopics[20].ActionKey, "Single Repl Check");
    EXPECT_EQ(TaskTopics[27].ActionKey, TaskTopics[32].ActionKey);
    EXPECT_EQ(TaskTopics[50].HelpContext, 800);
}
