/*
 * Turns a fixed table of literals into the TaskTopics vector that the task wizard works from.
 * BuildTaskTopics writes the root row first and then appends one row per table entry: AddTaskTopic
 * creates the row, and SetTopicPage and SetTopicAction complete it. Those two work on the last
 * row, so they have to follow the AddTaskTopic call they belong to. Texts, pages and actions may
 * repeat between rows; a row is identified by its index, not by its text.
 */
#include "startup/TaskTopics.h"

#include "platform/PlatformState.h"

namespace {
// Holds bare pointers to UTF-16 literals; BuildTaskTopics makes the QStrings, so the table itself
// owns nothing.
struct Row {
    const char16_t* text;
    // Stored in TaskTopic as -1 or 0, not as a bool.
    bool heading;
    qint32 help;
    // The page name is separate from the text: the row "Launch Bar" shows the page "ToolBar".
    const char16_t* page;
    // Several rows can share one action: "Add Domains" and "Change DC to query" both run "Add
    // Domains".
    const char16_t* action;  // nullptr: none
};

// Rows 1 to 55 in the order of the wizard's tree.
const Row kRows[] = {
    {u"General", true, 0, u"General", nullptr},
    {u"Launch Bar", false, 0, u"ToolBar", nullptr},
    {u"Export to File or EXCEL", false, 30, u"Export", u"Show Print"},
    {u"Sorting & Resizing Columns", false, 0, u"Sorting", nullptr},
    {u"Auto Help", false, 40, u"Auto Help", u"Auto Help"},
    {u"Technical Terms", true, 0, u"Technical Background", nullptr},
    {u"What is a Policy (GPO)", false, 5, u"What GPO", nullptr},
    {u"What is an Organisational Unit (OU)", false, 4, u"What OU", nullptr},
    {u"What is a Site", false, 7, u"What Site", nullptr},
    {u"What is a Link", false, 6, u"What Link", nullptr},
    {u"What is LoopBack", false, 1, u"What LoopBack", nullptr},
    {u"What is Blocking", false, 2, u"What Blocking", nullptr},
    {u"What is No Override", false, 3, u"What Override", nullptr},
    {u"Setup", true, 20, u"Setup", nullptr},
    {u"Add Domains", false, 20, u"Add Domains", u"Add Domains"},
    {u"Change DC to query", false, 20, u"Change DC", u"Add Domains"},
    {u"Replication", true, 400, u"Replication", nullptr},
    {u"Replication check of all Domain Controllers", false, 400, u"Replication Check", u"Repl Check"},
    {u"Check that a change has reached all Domain Controllers", false, 400, u"Single repl Check", u"Single Repl Check"},
    {u"Check Policy Replication Time", false, 400, u"Repl Timing", u"Single Repl Check"},
    {u"Check Workstations", true, 500, u"Check Workstations", nullptr},
    {u"Check policies on a particular machine", false, 500, u"Scan single Workstation", u"Scan single workstation"},
    {u"Check policies on all machines", false, 500, u"Scan All", u"Scan all"},
    {u"Identify all workstations with wrong versions of the policies", false, 500, u"Show wrong", u"Show wrong"},
    {u"How many machines or users have a particular policy", false, 530, u"Policy Summary", u"Policy Summary"},
    {u"OU-Policy Links", true, 300, u"Links", nullptr},
    {u"Overview of all Links", false, 300, u"Link Overview", u"Link Overview"},
    {u"Tabular listing of all links", false, 365, u"All Links", u"All Links"},
    {u"Review Security Groups", false, 360, u"Security Links", u"Security Links"},
    {u"View all of the policies linked to an OU", false, 320, u"Ou Properties", u"OU Properties"},
    {u"View all of the OU's linked to a Policy", false, 310, u"GPO Properties", u"GPO Properties"},
    {u"Check Blocking", false, 300, u"Blocking", u"Link Overview"},
    {u"Policy display", true, 100, u"Policy General", nullptr},
    {u"All Policy Elements for all Policies", false, 100, u"Policy", u"Policy"},
    {u"Search for a key", false, 100, u"Policy Search", u"Policy Search"},
    {u"Select a subset of policies", false, 200, u"Policy Subset", u"Policy Subset"},
    {u"Save Policies", false, 100, u"Save Policies", u"Save Policies"},
    {u"View Via ADM", false, 100, u"View Via ADM", u"View Via ADM"},
    {u"Compare against old Polices", false, 105, u"Compare Policies", u"Compare Policies"},
    {u"Compare two existing Policies", false, 105, u"Compare 2 Policies", u"Compare 2 Policies"},
    {u"Policy Simulation", true, 110, u"RPS", nullptr},
    {u"Check Resultant Settings", false, 110, u"Resultant Settings", u"Resultant Settings"},
    {u"Set Machine/User settings", false, 250, u"RPS Selections", u"RPS Selections"},
    {u"Check order of Policy Processing", false, 290, u"Policy Order", u"Policy Order"},
    {u"Quintal", true, 600, u"ADM Templates", nullptr},
    {u"View an ADM template", false, 600, u"View Template", u"View Template"},
    {u"View an ADMX template", false, 600, u"View ADMX Template", u"View ADMX Template"},
    {u"View all Templates for a GPO", false, 600, u"View Active Template", u"View Active Template"},
    {u"Audit a template", false, 740, u"Audit Template", u"Audit Template"},
    {u"Template Wizard", false, 800, u"Template Wizard", u"Template Wizard"},
    {u"Audit Functions", true, 0, u"Audit", nullptr},
    {u"Replication check of all Domain Controllers", false, 400, u"Replication Check", u"Repl Check"},
    {u"Identify all workstations with wrong versions of the policies", false, 500, u"Show wrong", u"Show wrong"},
    {u"Review Security Groups", false, 360, u"Security Links", u"Security Links"},
    {u"Tabular listing of all links", false, 365, u"All Links", u"All Links"},
};

// The comma expression registers the hook while static variables are initialised, and then yields
// true as the constant's value. The hook empties the vector, root row included, so BuildTaskTopics
// has to run again before the topics are used.
const bool kRegisteredTaskTopics = (AddPlatformResetHook([] { TaskTopics.clear(); }), true);
}  // namespace

// Appends a row with empty page and action; a row that gets no SetTopicAction call keeps the empty
// ActionKey.
void AddTaskTopic(const QString& text, qint32 helpContext, bool heading) {
    TaskTopic row;
    row.TopicText = text;
    row.HelpContext = helpContext;
    row.IsHeading = heading ? -1 : 0;
    TaskTopics.push_back(row);
}

// Needs at least one row, since back() on an empty vector is undefined.
void SetTopicPage(const QString& pageName) { TaskTopics.back().PageName = pageName; }

// Same precondition as SetTopicPage: it changes the row appended last.
void SetTopicAction(const QString& actionKey) { TaskTopics.back().ActionKey = actionKey; }

void BuildTaskTopics() {
    // Replaces whatever rows are there, so a second call gives the same 56 rows and not a doubled
    // list. The root takes index 0, which puts the first table entry, "General", at index 1 and
    // "Auto Help" at index 5.
    TaskTopics.assign(1, TaskTopic{});
    TaskTopics[0].PageName = QStringLiteral("Overview");
    for (const Row& r : kRows) {
        // The order of the table is the order of the indexes, so a row inserted in the middle
        // moves the index of each row behind it.
        AddTaskTopic(QString::fromUtf16(r.text), r.help, r.heading);
        SetTopicPage(QString::fromUtf16(r.page));
        if (r.action) SetTopicAction(QString::fromUtf16(r.action));
    }
}

// What matters is the reference to the constant, which pulls this object file and its hook into
// the link. The header calls it during static initialisation, possibly before the constant is set,
// so the result should not be used as a test.
bool TaskTopicsResetLinked() { return kRegisteredTaskTopics; }
