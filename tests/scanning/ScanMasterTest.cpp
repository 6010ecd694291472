// The scan master and the processing of its answers: the slot and batch
// sizes, full-scan and version-check answers stored into the records and
// grids, the window with a stand-in scanner whose side the test plays with
// the record routines, and a full scan from the results screen through real
// Scanner processes.
#include "MenuKeys.h"
#include "WorkstationsFixture.h"

#include "app/Wiring.h"
#include "foundation/MyFileHandler.h"
#include "foundation/OKGeneral.h"
#include "foundation/Regedit.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"
#include "scanning/CheckSynch.h"
#include "scanning/GrpPol.h"
#include "scanning/MonitorScans.h"
#include "scanning/ScanResults.h"
#include "scanning/SynchErrorList.h"
#include "scanning/SynchGrid.h"
#include "startup/Navigation.h"

#include "SysvolCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <limits>

#include <sys/file.h>

namespace {
// Upper bound for every wait on real processes. The loops poll in short sleeps and leave as soon
// as their condition holds, so a large value costs time only when something never arrives.
constexpr qint64 kPatienceMs = 60000;
// The full-scan answer sends this in lower case and still expects extension index 1, so the lookup
// must ignore case.
const QString kAdminScanMasterTest = "{35378EAC-683F-11D2-A89A-00C04FBBCFA2}";
// Two model GPOs carry this same GUID, one in OLTRANE and one in SECOND, so a match by GUID alone
// would be ambiguous and the domain has to decide.
const QString kSales = "{31B2F340-016D-11D2-945F-00C04FB984F9}";

// The results screen's lists without the screen: rows of Workstations indexes.
class FakeLists : public ScanListAccess {
public:
    short index = 0;
    // List 0 holds the workstations already scanned, list 1 those not yet scanned. Each value
    // indexes Workstations.
    std::vector<qint32> rows[2];
    // Runs parallel to rows but may be shorter: a row without an entry here counts as not
    // selected.
    std::vector<bool> selected[2];
    bool mustSave = false;
    short ScanIndex() const override { return index; }
    int RowCount(short l) const override { return int(rows[l].size()); }
    qint32 RowData(short l, int r) const override { return rows[l][size_t(r)]; }
    bool RowSelected(short l, int r) const override { return size_t(r) < selected[l].size() && selected[l][size_t(r)]; }
    // Moves the first match from list 1 to the end of list 0 and drops its selection entry, so the
    // selections behind it stay aligned with their rows. It returns right after erasing because
    // the vector has changed under the loop. An index that is not in list 1 changes nothing.
    void MoveToScanned(qint32 w) override {
        for (size_t r = 0; r < rows[1].size(); ++r)
            if (rows[1][r] == w) {
                rows[0].push_back(w);
                rows[1].erase(rows[1].begin() + qsizetype(r));
                if (r < selected[1].size()) selected[1].erase(selected[1].begin() + qsizetype(r));
                return;
            }
    }
    void SetMustSave() override { mustSave = true; }
};

class ScanMaster : public WorkstationsTest {
protected:
    void SetUp() override {
        WorkstationsTest::SetUp();
        InstallScanningWiring();
        CreateGpoModelArrays(3);
        salesGpo = AddModelGpo("OLTRANE", kSales, 65537);
        AddModelGpo("SECOND", kSales, 3);
        // Entry 0 is a placeholder, so the first workstation added gets index 1 and an index of 0
        // can mean that nothing was found.
        Workstations.assign(1, Workstation());
        ScannedGPOs.assign(1, AppliedGPO());
        DomainScanFlags.assign(3, DomainScanFlag());
        // Kept so that TearDown can put it back, since several tests point the program folder
        // elsewhere.
        programFolder = LinuxProgramFolder();
    }
    void TearDown() override {
        // The lists are a member of this fixture and die with it, so a registration left behind
        // would point at a destroyed object.
        ScanLists.Withdraw(&lists);
        SetProgramFolder(programFolder);
        ScanFullData = false;
    }
    // Returns the index of the new record. Domain 0 means a workstation without a domain, which
    // scan requests name without a DNS suffix.
    qint32 AddWorkstation(const QString& name, short domain, bool online = true) {
        Workstation w;
        w.Name = name;
        w.DomainIndex = domain;
        w.Online = online;
        Workstations.push_back(w);
        return qint32(Workstations.size()) - 1;
    }
    // The scanner program replaced by one that notes its slot and ends.
    QString UseStandInScanner() {
        const QString dir = testworld::Root() + "/program";
        const QString script = QString("#!/bin/sh\necho \"$1\" >> '%1/started.txt'\n").arg(dir);
        testworld::WriteFile(dir + "/Scanner", script.toUtf8());
        // The script must be executable, or starting it would fail like a missing program.
        QFile::setPermissions(dir + "/Scanner", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetProgramFolder(dir);
        return dir + "/started.txt";
    }
    static QStringList Started(const QString& file) {
        // Every line ends in a newline, so skipping empty parts drops the empty piece after the
        // last one.
        return QString::fromLatin1(testworld::ReadFile(file)).split('\n', Qt::SkipEmptyParts);
    }
    // The names a slot's control file holds after its mode and empty text,
    // as far as its Status covers them.
    static QStringList ControlNames(int slot, qint32* status = nullptr) {
        QFile f(ToLinuxPath(ScanControlFile(slot)));
        // Without a file the names are empty and *status is left as it was, which is why the
        // callers set it beforehand.
        if (!f.open(QIODevice::ReadOnly)) return {};
        const ScanStatusRecord s = GetStatusRecord(f);
        if (status) *status = s.Status;
        QStringList names;
        // Records 1 and 2 hold the mode and the empty text, so names start at 3. GetChainedString
        // moves c past each name it reads, and that is what ends the loop; a Status of 3 or less
        // gives no names.
        qint32 c = 3;
        while (c < s.Status) names << GetChainedString(f, c);
        return names;
    }
    // Plays a scanner: answers written into the slot's result file for the
    // given run, Status raised past them last.
    static void WriteAnswers(QFile& result, double run, const QStringList& texts) {
        // Answers start at record 1. PutChainedString moves c on, so after the loop c is the first
        // record not written, and that is the value stored as Status.
        qint32 c = 1;
        for (const QString& t : texts) PutChainedString(result, c, t);
        // PutStatusRecord has no argument for the stamp, so the global is swapped for the one call
        // and put back. This lets a test write answers that seem to come from another run.
        const double mine = ScanRunStamp;
        ScanRunStamp = run;
        PutStatusRecord(result, c);
        ScanRunStamp = mine;
    }
    static QStringList Column(QTreeWidget* list, int column) {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r) out << list->topLevelItem(r)->text(column);
        return out;
    }

    FakeLists lists;
    qint32 salesGpo = 0;
    QString programFolder;
};

// Joins with the carriage return that SplitIntoLineBuffer cuts at, leaving none at the end.
QString Lines(const QStringList& lines) { return lines.join('\r'); }
}  // namespace

// ---- Sizes of a run ----

TEST(ScanSizes, SlotCountsAndBatchSizesFollowTheSizeOfTheWorkList) {
    // The count climbs with the list, reaching 36 for 590 and 599 requests, and falls back to 30
    // at 600. The pairs 19/20, 589/590 and 599/600 sit on both sides of a step.
    const struct {
        qint32 requests;
        short slots;
    } slots[] = {{0, 0},  {1, 1},   {2, 2},    {3, 3},    {19, 6},   {20, 7},
                 {50, 8}, {70, 10}, {589, 35}, {590, 36}, {599, 36}, {600, 30}};
    for (const auto& c : slots) EXPECT_EQ(SlaveCountFor(c.requests), c.slots) << c.requests;
    // A batch exceeds neither seven nor what remains. With 9 left and one scanner active it is 6,
    // with 40 left it is cut to 7, and with 3 left it is 3 however many are active.
    const struct {
        qint32 remaining;
        short active;
        qint32 batch;
    } batches[] = {{12, 0, 7}, {9, 1, 6}, {5, 0, 5}, {2, 0, 2}, {0, 3, 0}, {3, 5, 3}, {40, 1, 7}, {4, 1, 4}};
    for (const auto& c : batches) EXPECT_EQ(BatchSize(c.remaining, c.active), c.batch) << c.remaining;
}

// ---- Full-scan answers ----

TEST_F(ScanMaster, AFullScanAnswerFillsTheRecordAndItsAppliedGpos) {
    ScanLists.Register(&lists);
    const qint32 pc1 = AddWorkstation("PC1", 1);
    const qint32 pc10 = AddWorkstation("PC10", 1);
    const qint32 lone = AddWorkstation("LONE", 0);
    // The scan counts as started from the list of unscanned workstations, so a successful answer
    // has to move its row to list 0.
    lists.index = 1;
    // PC1 is a prefix of PC10 and stands before it, so a lookup that compared only the beginning
    // of a name would pick the wrong row.
    lists.rows[1] = {pc1, pc10, lone};
    ScannedGPOs.push_back(AppliedGPO());  // an earlier scan's entry stays
    BuildScanRequests();

    // The fields are separated by tabs: extension, GPO name, GUID, link path, class, order,
    // version and SYSVOL path. The ninth one is surplus and must be ignored.
    const QString gpo = QStringList{kAdminScanMasterTest.toLower(),
                                    "Sales Policy",
                                    kSales,
                                    "OU=Sales,DC=oltrane,DC=test",
                                    "1",
                                    "2",
                                    "65537",
                                    "\\\\oltrane.test\\SysVol\\oltrane.test\\Policies\\x",
                                    "extra"}
                            .join('\t');
    // The blank line and the three GPO lines each become a record, while the lines of the form
    // KEY=value do not. With one entry already present the new ones land at 2 to 5. Keys may be in
    // lower case and have blanks around them, as " username = jsmith " does.
    SplitIntoLineBuffer(Lines({" username = jsmith ", "", gpo, "LOOPBACK=2.5", "USERDOMAIN=second", "VERSION= 10.0 ",
                               "{NOT-A-CSE}\tShort", "x\ty\t" + kSales + "\t\t0\t1\t7\t\\\\DC1\\sysvol"}));
    // The answer comes back under the full DNS name in upper case and has to find the record named
    // PC10 in domain 1.
    ProcessNew("PC10.OLTRANE.TEST");
    const Workstation& w = Workstations[size_t(pc10)];
    EXPECT_EQ(w.UserName, "jsmith");
    EXPECT_EQ(w.WinVersion, "10.0");
    // LOOPBACK=2.5 rounds to the even neighbour 2; the 3.5 further down becomes 4.
    EXPECT_EQ(w.Loopback, 2);
    EXPECT_EQ(w.UserDomainIndex, 2);
    EXPECT_GT(w.ScanTime, 45000);
    // Fatal on purpose, because the lines below index ScannedGPOs up to 5.
    ASSERT_EQ(w.FirstApplied, 2);
    ASSERT_EQ(w.LastApplied, 5);
    // The blank answer line is kept as an empty record and not skipped, so it takes up index 2.
    const AppliedGPO& empty = ScannedGPOs[2];
    EXPECT_EQ(empty.GPOName + empty.GPOGuid + empty.Domain, "");
    EXPECT_EQ(empty.ExtIndex, 0);
    const AppliedGPO& sales = ScannedGPOs[3];
    EXPECT_EQ(sales.ExtIndex, 1);
    EXPECT_EQ(sales.GPOName, "Sales Policy");
    EXPECT_EQ(sales.LinkPath, "OU=Sales,DC=oltrane,DC=test");
    EXPECT_EQ(sales.Class, 1);
    EXPECT_EQ(sales.Order, 2);
    EXPECT_EQ(sales.Version, 65537);
    // The domain is the server part of the SYSVOL path up to its first dot: \\oltrane.test\SysVol
    // gives oltrane.
    EXPECT_EQ(sales.Domain, "oltrane");
    // SECOND has a GPO with the same GUID; the domain taken from the path picks the one in
    // OLTRANE.
    EXPECT_EQ(sales.GPOIndex, salesGpo);
    EXPECT_EQ(ScannedGPOs[4].GPOName, "Short");  // missing fields are empty
    EXPECT_EQ(ScannedGPOs[4].Domain, "");
    EXPECT_EQ(ScannedGPOs[4].GPOIndex, 0);
    EXPECT_EQ(ScannedGPOs[5].Domain, "DC1");  // no dot: up to the backslash
    EXPECT_EQ(ScannedGPOs[5].GPOIndex, 0);    // no GPO of that domain
    EXPECT_TRUE(lists.mustSave);
    // Only the domain of the workstation itself is marked as changed. The user's domain, index 2
    // here, is not.
    EXPECT_TRUE(DomainScanFlags[1].Changed);
    EXPECT_FALSE(DomainScanFlags[2].Changed);
    EXPECT_EQ(lists.rows[0], (std::vector<qint32>{pc10}));
    EXPECT_EQ(lists.rows[1], (std::vector<qint32>{pc1, lone}));
    EXPECT_EQ(LastScannedIndex, pc10);

    // Rounding halves to even, a blank user domain, one not configured, a
    // result without GPO lines, a workstation without a domain; scanned
    // from the list of scanned workstations, where rows stay.
    lists.index = 0;
    lists.rows[0] = {pc1, pc10, lone};
    // User domain -1 stands for none given, whether the line is blank or absent, and 0 for a name
    // that is not configured. Loopback is 4 after the first case and 0 after the next, so an
    // answer replaces what an earlier one left in the same record.
    const struct {
        const char* line;
        qint32 loopback;
        short userDomain;
    } cases[] = {{"LOOPBACK=3.5", 4, -1}, {"USERDOMAIN=", 0, -1}, {"USERDOMAIN=ELSEWHERE", 0, 0}};
    for (const auto& c : cases) {
        SplitIntoLineBuffer(c.line);
        ProcessNew("LONE");
        const Workstation& l = Workstations[size_t(lone)];
        EXPECT_EQ(l.Loopback, c.loopback) << c.line;
        EXPECT_EQ(l.UserDomainIndex, c.userDomain) << c.line;
        // A range whose last index is one below its first is how a record says that it has no
        // applied GPOs.
        EXPECT_EQ(l.LastApplied, l.FirstApplied - 1) << c.line;
    }
    EXPECT_EQ(LastScannedIndex, lone);

    // An empty answer: offline, nothing else; an unknown name: one box.
    SplitIntoLineBuffer(QString());
    // No lines at all is what ProcessNew takes for an offline machine, unlike one empty line,
    // which would count as an answer.
    EXPECT_EQ(LineCount, 0);
    ProcessNew("PC1.OLTRANE.TEST");
    EXPECT_FALSE(Workstations[size_t(pc1)].Online);
    EXPECT_EQ(Workstations[size_t(pc1)].ScanTime, 0);
    // PC1 belongs to domain 1 and is known only under its DNS name, so the bare name matches
    // nothing. LONE, without a domain, was found by its bare name above. The box has to be queued
    // before the call that opens it.
    testworld::Ui().AnswerMsgBox(vbOK, "Unexpected Workstation name:PC1");
    SplitIntoLineBuffer("VERSION=1");
    ProcessNew("PC1");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

// Only a carriage return ends a line. One at the very end adds no further line, so "a\r" is one
// line, but "\r" alone is one empty line and "a\r\rb" keeps the empty one in the middle. A line
// feed stays part of the text.
TEST(ScanAnswerLines, CarriageReturnsCutTheAnswerIntoLines) {
    const struct {
        QString value;
        QStringList lines;
    } cases[] = {
        {"", {}}, {"a", {"a"}}, {"a\r", {"a"}}, {"a\r\rb", {"a", "", "b"}}, {"\r", {""}}, {"a\nb\r\r", {"a\nb", ""}}};
    for (const auto& c : cases) {
        SplitIntoLineBuffer(c.value);
        EXPECT_EQ(LineCount, c.lines.size()) << c.value.toStdString();
        // LineBuffer is filled from index 1, and only the LineCount entries from there belong to
        // the current answer.
        EXPECT_EQ(LineBuffer.mid(1, LineCount), c.lines) << c.value.toStdString();
    }
}

// ---- Version-check answers ----

TEST(VersionPairs, UserPartDashLowSixteenBits) {
    // 65537 is 1 * 65536 + 1 and so reads "1-1". The low half is unsigned: 0xF005 gives 61445, not
    // a negative number. -1 marks a version that was not found.
    const struct {
        qint32 version;
        const char* text;
    } cases[] = {{-1, "?-?"}, {0, "0-0"}, {65537, "1-1"}, {65536 + 4101, "1-4101"}, {(2 << 16) + 0xF005, "2-61445"}};
    for (const auto& c : cases) EXPECT_EQ(BuildAnswer(c.version), c.text) << c.version;
}

// Plays one controller's answer into the grid of its domain and checks cells, columns and error
// rows together. Each section is stored when the next header arrives, so the order of the sections
// fixes the order of both the new columns and the errors.
TEST_F(ScanMaster, AVersionAnswerFillsTheControllersRowAndReportsItsErrors) {
    SizeSynchGrids();
    SynchGrid& grid = SynchGrids[2];
    grid.Reset();
    for (const char* dc : {"DC1", "DC2"}) {
        SynchRow row;
        row.Cells = {dc};
        grid.Rows.push_back(row);
    }
    // A column's tag is the GPO key, a tab and the newest date known. After Reset the grid has the
    // controller and state columns, so this one gets index 2.
    grid.Columns.push_back({"Old", "{G0}\t 46000", 600});
    // Put in DC1's row to show first that DC2's answer leaves it alone and later that an offline
    // answer clears it.
    grid.Rows[0].SetCell(2, "stale");
    SynchErrorRows.clear();
    // A fixed clock makes the age in the error rows predictable.
    SynchClock = [] { return 46010.0; };

    // Builds one section of an answer. An empty argument leaves its line out altogether, which is
    // how a version missing from the answer is played. The header has an opening bracket and no
    // closing one.
    auto section = [](const QString& key, const QString& description, const QString& sysvol, const QString& ad) {
        QStringList l{"[" + key};
        if (!description.isEmpty()) l << "DESCRIPTION=" + description;
        if (!sysvol.isEmpty()) l << "SysvolVersion=" + sysvol;
        if (!ad.isEmpty()) l << "ADVersion=" + ad;
        return l;
    };
    QStringList answer;
    // The {g0} section must find the existing column {G0} despite its case and must not rename it
    // to "Ignored". "SysvolVersion =9" has a blank before the equals sign and is not taken, so the
    // 3 stays, while ADVersion=4101.5 replaces the other 3 with 4102. {G6} has no header after it.
    answer << section("{G1}", "Agree", "65537", "65537") << "SysvolDate=46005.5"
           << "ADDate=46001" << section("{G2}", "", "65537", "-1") << section("{G3}", "Neither", "", "")
           << section("{G4}", "Differ", "65537", "131073") << section("{G5}", "NoSysvol", "", "65537")
           << section("{g0}", "Ignored", "3", "3") << "SysvolVersion =9"
           << "ADVersion=4101.5" << section("{G6}", "Unfinished", "1", "1");
    SplitIntoLineBuffer(Lines(answer));
    ProcessVersionScan("dc2.SECOND.test");

    const SynchRow& dc2 = grid.Rows[1];
    EXPECT_EQ(dc2.Tag, SynchScannedTag);
    EXPECT_EQ(dc2.Cell(1), "Online");
    QStringList titles;
    for (size_t c = 2; c < grid.Columns.size(); ++c) titles << grid.Columns[c].Title;
    // The description becomes the title of a new column; {G2} came without one and shows its key
    // instead.
    EXPECT_EQ(titles, (QStringList{"Old", "Agree", "{G2}", "Neither", "Differ", "NoSysvol"}));
    // Equal versions show one pair without colour. Otherwise the cell reads SYSVOL, backslash,
    // directory in red, so 65537 against 131073 is "1-1\2-1". Two missing versions are equal, and
    // still red.
    const struct {
        int column;
        const char* text;
        qint32 color;
    } cells[] = {{2, "0-3\\0-4102", SynchRed}, {3, "1-1", 0},
                 {4, "1-1\\?-?", SynchRed},    {5, "?-?", SynchRed},
                 {6, "1-1\\2-1", SynchRed},    {7, "?-?\\1-1", SynchRed}};
    for (const auto& c : cells) {
        EXPECT_EQ(dc2.Cell(c.column), c.text) << c.column;
        EXPECT_EQ(dc2.CellColor(c.column), c.color) << c.column;
    }
    EXPECT_EQ(grid.Columns.size(), 8u);  // the unfinished section made no column
    // The dates of a section stay for the next ones: the tag keeps the newest.
    EXPECT_EQ(grid.Columns[3].Tag, "{G1}\t 46005.5");
    // The tag began at 46000, and the {g0} section has no date of its own. 46005.5 is carried over
    // from {G1}.
    EXPECT_EQ(grid.Columns[2].Tag, "{G0}\t 46005.5");
    std::vector<std::pair<QString, QString>> errors;
    for (const SynchErrorRow& e : SynchErrorRows) errors.emplace_back(e.Policy, e.Description);
    const std::vector<std::pair<QString, QString>> expected = {
        {"{G2}", "No Active Directory entry found"},
        {"Neither", "Missing Machine and/or user Component Version"},
        {"Differ", "Sysvol and Active directory entries differ (1-1 versus 2-1)"},
        {"NoSysvol", "No Sysvol entry found"},
        {"Old", "Sysvol and Active directory entries differ (0-3 versus 0-4102)"},
    };
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(SynchErrorRows[0].Server, "[SECOND] DC2");
    // The clock stands at 46010 and the date carried over from {G1} is 46005.5, so the 4.5 days
    // between them are shown as 4.
    EXPECT_EQ(SynchErrorRows[0].Age, " 4 Days");
    // The other controller and the other domain are untouched.
    EXPECT_EQ(grid.Rows[0].Cell(2), "stale");

    // An empty answer: offline, its GPO cells cleared, the state column widened.
    grid.Columns[1].Width = 100;
    SplitIntoLineBuffer(QString());
    ProcessVersionScan("DC1.second.test");
    EXPECT_EQ(grid.Rows[0].Cell(1), "Offline");
    EXPECT_EQ(grid.Rows[0].Cell(2), "");
    // The width was set to 100 just before, so 800 can only come from the offline answer.
    EXPECT_EQ(grid.Columns[1].Width, 800);
    // A controller that no grid has changes nothing.
    SplitIntoLineBuffer(Lines(section("{G9}", "x", "1", "1")));
    ProcessVersionScan("DC1.oltrane.test");
    ProcessVersionScan("DC9.second.test");
    EXPECT_EQ(grid.Columns.size(), 8u);
    // The clock is global and would stay at 46010 for the tests that run later in this process.
    SynchClock = nullptr;
}

// ---- The window with a scanner played by the test ----

// The answers are read from the slot's result file in the order they were
// written; one with an old run stamp is never read, and a result file that
// a scanner still holds makes its slot busy, so no scanner is started there.
TEST_F(ScanMaster, ALockedResultFileMakesItsSlotBusyAndOldAnswersAreNeverRead) {
    const QString started = UseStandInScanner();
    ScanLists.Register(&lists);
    const qint32 pc1 = AddWorkstation("PC1", 1);
    lists.index = 0;
    lists.rows[0] = {pc1};
    lists.selected[0] = {true};
    ScanFullData = true;

    // The result file is opened before the window exists, so the test has to make the folder
    // itself.
    QDir().mkpath(ToLinuxPath(ScanWorkFolder()));
    QFile held(ToLinuxPath(ScanResultFile(1)));
    // Unbuffered, because the file stays open while the window reads it through a handle of its
    // own; buffered answers might not have reached the file yet.
    ASSERT_TRUE(held.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    // A flock lock belongs to the open file, not to the process, so the window finds the file held
    // even though the test runs in the same process. LOCK_NB fails at once where a blocking call
    // would hang.
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    // The stamp 12.5 is not the one of the coming run, so this complete answer must stay unread.
    WriteAnswers(held, 12.5, {"0=PC1.oltrane.test", "1=USERNAME=old"});

    bool checked = false;
    // The function takes the place of the dialog's own modal loop and runs inside ShowScanMaster,
    // which is why it can use the test's locals by reference.
    testworld::Ui().AnswerModal([&](QDialog* d) {
        auto* m = qobject_cast<MonitorScans*>(d);
        EXPECT_TRUE(m);
        if (!m) return 0;
        // From here a tick happens only where the test calls Timer1_Timer, so the state between
        // two ticks can be checked.
        m->Timer1->stop();
        EXPECT_TRUE(ScanSlots[1].Busy);
        m->Timer1_Timer();
        // Handed the machine, its old answer unread, no scanner started.
        EXPECT_EQ(ControlNames(1), QStringList{"PC1.oltrane.test"});
        EXPECT_EQ(ScanCounters.ProcessedTotal, 0);
        EXPECT_EQ(Workstations[size_t(pc1)].UserName, "");
        EXPECT_EQ(m->Label1->text(), "Processed  0 out of 1");
        EXPECT_EQ(Column(m->ListView1, 2).first(), "PC1");
        EXPECT_EQ(Column(m->ListView1, 5).first(), "1");
        // A further tick still finds only the old stamp, so the machine stays outstanding and the
        // window stays open.
        m->Timer1_Timer();
        EXPECT_FALSE(m->Unloaded());
        // The old scanner takes up the new run.
        held.resize(0);
        // The name goes in one record and its whole answer in the next, with a carriage return
        // between the answer's lines. The current stamp is what makes them readable.
        WriteAnswers(held, ScanRunStamp, {"0=PC1.oltrane.test", "1=USERNAME=new\rVERSION=10.0"});
        m->Timer1_Timer();
        EXPECT_TRUE(m->Unloaded());
        checked = true;
        return 0;
    });
    ShowScanMaster();
    // Proves that the function ran to its end and did not leave early because the window was of
    // another type.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(QFile::exists(started));
    EXPECT_EQ(Workstations[size_t(pc1)].UserName, "new");
    EXPECT_EQ(LastScannedName, "PC1.OLTRANE.TEST");
    qint32 status = 0;
    ControlNames(1, &status);
    // Slot 1 is told to stop when the run ends, although its scanner was one that this run had not
    // started.
    EXPECT_EQ(status, ScanStatusStop);
}

// A scanner that never answers keeps the window open, its machine's time
// counting, until Cancel; then every busy slot is told to stop.
TEST_F(ScanMaster, ASilentScannerKeepsTheWindowOpenUntilCancel) {
    const QString started = UseStandInScanner();
    ScanLists.Register(&lists);
    for (int i = 1; i <= 12; ++i) {
        lists.rows[1].push_back(AddWorkstation("PC" + QString::number(i), 1));
        lists.selected[1].push_back(true);
    }
    // DOWN is selected but offline, and NOTCHOSEN is online but not selected, having no entry in
    // selected. Neither becomes a request, so 12 are left.
    lists.rows[1].push_back(AddWorkstation("DOWN", 1, false));
    lists.selected[1].push_back(true);
    lists.rows[1].push_back(AddWorkstation("NOTCHOSEN", 1));
    lists.index = 1;
    ScanFullData = true;

    testworld::Ui().AnswerModal([&](QDialog* d) {
        auto* m = qobject_cast<MonitorScans*>(d);
        if (!m) return 0;
        m->Timer1->stop();
        EXPECT_EQ(ScanCounters.TotalRequests, 12);
        EXPECT_EQ(SlaveCount, 4);
        // Collects the time shown for slot 1 after each tick. The first three ticks each start a
        // scanner and refresh the list twice, so the value goes up by 2 there and by 1 afterwards.
        QStringList times;
        for (int tick = 1; tick <= 5; ++tick) {
            m->Timer1_Timer();
            EXPECT_FALSE(m->Unloaded());
            times << m->ListView1->topLevelItem(0)->text(3);
        }
        // Last row first: 7, then 4, then the last one, in three ticks.
        EXPECT_EQ(ControlNames(1),
                  (QStringList{"PC12.oltrane.test", "PC11.oltrane.test", "PC10.oltrane.test", "PC9.oltrane.test",
                               "PC8.oltrane.test", "PC7.oltrane.test", "PC6.oltrane.test"}));
        EXPECT_EQ(ControlNames(2),
                  (QStringList{"PC5.oltrane.test", "PC4.oltrane.test", "PC3.oltrane.test", "PC2.oltrane.test"}));
        EXPECT_EQ(ControlNames(3), (QStringList{"PC1.oltrane.test"}));
        // 7 + 4 + 1 uses up the twelve machines, so the fourth slot is set up for the run but
        // never gets a name.
        EXPECT_EQ(ControlNames(4), QStringList());
        EXPECT_EQ(Column(m->ListView1, 1).mid(0, 5), (QStringList{"True", "True", "True", "False", "False"}));
        EXPECT_EQ(Column(m->ListView1, 2).mid(0, 4), (QStringList{"PC12", "PC5", "PC1", ""}));
        EXPECT_EQ(Column(m->ListView1, 0).mid(0, 2), (QStringList{" 1", " 2"}));
        // A tick that starts a scanner refreshes the list twice.
        EXPECT_EQ(times, (QStringList{"0", "2", "4", "5", "6"}));
        EXPECT_EQ(m->Label2->text(), " 3 slaves active");
        // Compares only the beginning, since a rate in brackets may follow once enough time has
        // passed.
        EXPECT_TRUE(m->Label1->text().startsWith("Processed  0 out of 12")) << m->Label1->text().toStdString();
        // The click only asks for the end. The next tick carries it out, so the window is still
        // loaded in between.
        QTest::mouseClick(m->CanIt, Qt::LeftButton);
        EXPECT_FALSE(m->Unloaded());
        m->Timer1_Timer();
        EXPECT_TRUE(m->Unloaded());
        return 0;
    });
    ShowScanMaster();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    QElapsedTimer clock;
    clock.start();
    while (Started(started).size() < 3 && clock.elapsed() < kPatienceMs) QThread::msleep(20);
    // The stand-in scanners run side by side, so their lines may land in any order.
    QStringList startedSlots = Started(started);
    startedSlots.sort();
    EXPECT_EQ(startedSlots, (QStringList{"1", "2", "3"}));
    // A started slot ends with the stop order, while slot 4 still holds the waiting status its
    // control file was given at the start.
    for (int slot = 1; slot <= 4; ++slot) {
        qint32 status = 0;
        ControlNames(slot, &status);
        EXPECT_EQ(status, slot <= 3 ? ScanStatusStop : ScanStatusWaiting) << slot;
    }
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(ScanSlots[size_t(i)].Busy);
}

// A box of the answers opens inside a tick with the timer stopped: no tick
// runs under it, and each answer gives its own box.
TEST_F(ScanMaster, BoxesInsideATickStopTheTimerWhileTheyAreOpen) {
    UseStandInScanner();
    ScanLists.Register(&lists);
    lists.rows[0] = {AddWorkstation("PC1", 1), AddWorkstation("PC10", 1)};
    lists.selected[0] = {true, true};
    ScanFullData = true;

    // Counts real timer ticks; unlike in most of the tests here, the window runs its own event
    // loop.
    int ticks = 0;
    MonitorScans* master = nullptr;
    // Runs while a message box is open. It processes events for five timer intervals, so a Timer1
    // that was still active would raise ticks.
    auto box = [&] {
        ASSERT_TRUE(master);
        EXPECT_FALSE(master->Timer1->isActive());
        // A running Timer1 would tick before a timer of five times its
        // interval, started now, comes due.
        const int before = ticks;
        bool due = false;
        QTimer::singleShot(5 * master->Timer1->interval(), [&due] { due = true; });
        // qWaitFor keeps the event loop turning, which is needed both for the single shot to come
        // due and for an unwanted tick to show.
        EXPECT_TRUE(QTest::qWaitFor([&due] { return due; }, 30000));
        EXPECT_EQ(ticks, before);
    };
    testworld::Ui()
        .AnswerModal([&](QDialog* d) {
            // Stored before exec, because the box callback runs later, inside a tick of this
            // window.
            master = qobject_cast<MonitorScans*>(d);
            if (!master) return 0;
            QObject::connect(master->Timer1, &QTimer::timeout, [&] { ++ticks; });
            master->Timer1->setInterval(20);
            QFile result(ToLinuxPath(ScanResultFile(1)));
            EXPECT_TRUE(result.open(QIODevice::ReadWrite));
            // "0=" opens a machine and "1=" brings its answer, while "2=" and "3=" report an
            // offline and an inaccessible one. Two names for two requests complete the run, and
            // the two reports make up the closing message.
            WriteAnswers(result, ScanRunStamp,
                         {"0=GHOST1", "1=USERNAME=a", "2=offline", "3=No Access", "0=GHOST4", "1=USERNAME=b"});
            // Runs the real loop, since the point is how the live timer behaves around the boxes.
            return d->exec();
        })
        .AnswerMsgBoxAfter(box, vbOK, "Unexpected Workstation name:GHOST1")
        .AnswerMsgBoxAfter(box, vbOK, "Unexpected Workstation name:GHOST4")
        .AnswerMsgBox(vbOK, "1 workstation could not be accessed and 1 workstation was offline.");
    ShowScanMaster();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(ScanCounters.ProcessedTotal, 2);
    EXPECT_GE(ticks, 2);
}

// A scanner that names more machines than it was given: the hand-out finds
// nothing left to give, says so once, and the run ends all the same.
TEST_F(ScanMaster, MoreAnswersThanMachinesEndTheHandOutWithOneBox) {
    UseStandInScanner();
    ScanLists.Register(&lists);
    lists.rows[0] = {AddWorkstation("PC1", 1)};
    lists.selected[0] = {true};
    ScanFullData = true;
    testworld::Ui()
        .AnswerModal([&](QDialog* d) {
            auto* m = static_cast<MonitorScans*>(d);
            m->Timer1->stop();
            // The first tick hands PC1 to slot 1 and uses up the list, so nothing is left when the
            // three names come in.
            m->Timer1_Timer();
            QFile result(ToLinuxPath(ScanResultFile(1)));
            EXPECT_TRUE(result.open(QIODevice::ReadWrite));
            WriteAnswers(result, ScanRunStamp, {"0=A", "0=B", "0=C"});
            m->Timer1_Timer();
            EXPECT_TRUE(m->Unloaded());
            return 0;
        })
        .AnswerMsgBox(vbOK, "Houston, we have a problem");
    ShowScanMaster();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // Every name read counts as processed, so the total passes the single request. The run has to
    // end on that too and not only on an exact match.
    EXPECT_EQ(ScanCounters.ProcessedTotal, 3);
}

// A result file whose Status names records it does not hold (49 bytes that
// claim a thousand, or the largest Status): the records it holds are read,
// one box names the file, and the slot reads nothing more of it.
TEST_F(ScanMaster, AStatusPastTheRecordsWrittenGivesOneBoxAndEndsAtOnce) {
    QDir().mkpath(QFileInfo(ToLinuxPath(ScanResultFile(1))).path());
    QFile result(ToLinuxPath(ScanResultFile(1)));
    ASSERT_TRUE(result.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    WriteAnswers(result, ScanRunStamp, {"0=PC1"});
    // Goes to the end first, because the status record was written last and left the position
    // elsewhere.
    result.seek(result.size());
    result.write("x", 1);  // a record begun, not whole
    // Pins the layout the expected text depends on: 48 bytes of whole records and one stray byte.
    // If the record size changes, the test stops here.
    ASSERT_EQ(result.size(), 49);
    const auto box = [](qint64 status) {
        return "The scan results file '" + ScanResultFile(1) + "' names " + QString::number(status) +
               " records but holds 2: the records it lacks are not read.";
    };
    for (const qint32 status : {1000, std::numeric_limits<qint32>::max()}) {
        SCOPED_TRACE(status);
        // Forgets the boxes of the previous round, so that the count of exactly one below holds
        // for each status.
        testworld::Ui().Clear();
        // ProcessData is called without a window, so the test sets up the slot itself. The cursor
        // starts at 1, the first answer record.
        ScanSlots[1] = ScanSlot();
        ScanSlots[1].ResultCursor = 1;
        ScanCounters = ScanRunCounters();
        // Rewrites only the status record; the answer and the stray byte stay as they are.
        PutStatusRecord(result, status);
        testworld::Ui().AnswerMsgBox(vbOK, box(status));
        ProcessData(1, GetStatusRecord(result), result);
        EXPECT_EQ(ScanCounters.ProcessedTotal, 1);
        EXPECT_EQ(ScanSlots[1].CurrentMachine, "PC1");
        // The cursor jumps to the claimed Status, not to the last record held. That makes cursor
        // and Status equal, so the next call has nothing to read and does not complain again.
        EXPECT_EQ(ScanSlots[1].ResultCursor, status);
        // The next tick finds nothing new: no box again.
        ProcessData(1, GetStatusRecord(result), result);
        EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList{box(status)});
        EXPECT_TRUE(testworld::Ui().AllAnswered());
    }
}

TEST_F(ScanMaster, ClosingMessagesCountOfflineAndInaccessibleMachines) {
    UseStandInScanner();
    ScanLists.Register(&lists);
    lists.rows[0] = {AddWorkstation("PC1", 1)};
    lists.selected[0] = {true};
    ScanFullData = true;
    const struct {
        int noAccess, offline;
        const char* text;
    } cases[] = {{0, 1, "1 workstation was offline."},
                 {0, 3, " 3 workstations were offline."},
                 {1, 0, "1 workstation could not be accessed."},
                 {1, 1, "1 workstation could not be accessed and 1 workstation was offline."},
                 {1, 2, "1 workstation could not be accessed and  2 workstations were offline."},
                 {2, 0, " 2 workstations could not be accessed."},
                 {2, 1, " 2 workstations could not be accessed and 1 workstation was offline."},
                 {4, 5, " 4 workstations could not be accessed and  5 workstations were offline."}};
    for (const auto& c : cases) {
        testworld::Ui()
            .AnswerModal([&](QDialog* d) {
                // Set once the window has loaded, so that the run starts with these counts. No
                // scanner has to answer for the closing text to be built.
                ScanCounters.NoAccessCount = short(c.noAccess);
                ScanCounters.OfflineCount = short(c.offline);
                auto* m = static_cast<MonitorScans*>(d);
                m->Timer1->setInterval(10);
                // Cancel is clicked before the loop starts, and the first ticks then close the
                // window.
                QTest::mouseClick(m->CanIt, Qt::LeftButton);
                return d->exec();
            })
            .AnswerMsgBox(vbOK, c.text);
        ShowScanMaster();
        EXPECT_TRUE(testworld::Ui().AllAnswered()) << c.text;
    }
}

TEST_F(ScanMaster, FiveRequestsAllGoToTheFirstScanner) {
    const QString started = UseStandInScanner();
    ScanLists.Register(&lists);
    for (int i = 1; i <= 5; ++i) {
        // PC5 gets no domain and so appears in the control file by its bare name, while the others
        // carry their DNS suffix.
        lists.rows[0].push_back(AddWorkstation("PC" + QString::number(i), i == 5 ? 0 : 1));
        lists.selected[0].push_back(true);
    }
    ScanFullData = true;
    testworld::Ui().AnswerModal([&](QDialog* d) {
        auto* m = static_cast<MonitorScans*>(d);
        m->Timer1->stop();
        // Three slots are planned, but a first batch out of 5 with none active takes all 5, so the
        // other two never start.
        EXPECT_EQ(SlaveCount, 3);
        for (int tick = 0; tick < 3; ++tick) m->Timer1_Timer();
        EXPECT_EQ(ControlNames(1),
                  (QStringList{"PC5", "PC4.oltrane.test", "PC3.oltrane.test", "PC2.oltrane.test", "PC1.oltrane.test"}));
        EXPECT_EQ(m->Label2->text(), " 1 slaves active");
        // A slot is marked busy as its scanner starts: no other one started.
        EXPECT_TRUE(ScanSlots[1].Busy);
        EXPECT_FALSE(ScanSlots[2].Busy);
        EXPECT_FALSE(ScanSlots[3].Busy);
        // Calls the handler directly; the tick after it closes the window with the five machines
        // still unanswered.
        m->CanIt_Click();
        m->Timer1_Timer();
        return 0;
    });
    ShowScanMaster();
    QElapsedTimer clock;
    clock.start();
    while (Started(started).isEmpty() && clock.elapsed() < kPatienceMs) QThread::msleep(20);
    EXPECT_EQ(Started(started), QStringList{"1"});
}

// Without its work files no scanner can be given a machine: one message
// naming the file, and the first tick closes the window.
TEST_F(ScanMaster, AWorkFolderThatCannotBeWrittenStopsTheRunWithOneMessage) {
    const QString started = UseStandInScanner();
    ScanLists.Register(&lists);
    lists.rows[0] = {AddWorkstation("PC1", 1)};
    lists.selected[0] = {true};
    ScanFullData = true;
    // A plain file where the folder should be makes every control file under it impossible to
    // create.
    testworld::WriteFile(ToLinuxPath(ScanWorkFolder()), "not a folder");
    // Told while the window loads, before it shows.
    testworld::Ui()
        .AnswerMsgBox(vbOK, "The scan cannot start: the control file " + ToLinuxPath(ScanControlFile(1)) + ": ")
        .AnswerModal([&](QDialog* d) {
            auto* m = static_cast<MonitorScans*>(d);
            m->Timer1->stop();
            m->Timer1_Timer();
            EXPECT_TRUE(m->Unloaded());
            return 0;
        });
    ShowScanMaster();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(QFile::exists(started));
}

TEST_F(ScanMaster, NoRequestClosesAtTheFirstTickWithoutAMessage) {
    const QString started = UseStandInScanner();
    ScanLists.Register(&lists);
    // One row is selected but offline, the other online but not selected, so the run has no
    // request at all.
    lists.rows[0] = {AddWorkstation("PC1", 1, false), AddWorkstation("PC2", 1)};
    lists.selected[0] = {true, false};
    ScanFullData = true;
    QDir().mkpath(ToLinuxPath(ScanWorkFolder()));
    // Removes what an earlier run may have left, so that the file's absence afterwards shows that
    // none was written.
    QFile::remove(ToLinuxPath(ScanControlFile(1)));
    testworld::Ui().AnswerModal([&](QDialog* d) {
        auto* m = static_cast<MonitorScans*>(d);
        EXPECT_EQ(SlaveCount, 0);
        m->Timer1->stop();
        m->Timer1_Timer();
        EXPECT_TRUE(m->Unloaded());
        return 0;
    });
    ShowScanMaster();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_FALSE(QFile::exists(ToLinuxPath(ScanControlFile(1))));
    EXPECT_FALSE(QFile::exists(started));
}

TEST_F(ScanMaster, AScannerThatCannotStartIsToldOnceAndItsMachinesWaitForCancel) {
    // No scanner program exists under this folder, so every attempt to start one fails.
    SetProgramFolder(testworld::Root() + "/nowhere");
    ScanLists.Register(&lists);
    for (int i = 1; i <= 12; ++i) {
        lists.rows[0].push_back(AddWorkstation("PC" + QString::number(i), 1));
        lists.selected[0].push_back(true);
    }
    ScanFullData = true;
    MonitorScans* master = nullptr;
    testworld::Ui()
        .AnswerModal([&](QDialog* d) {
            auto* m = static_cast<MonitorScans*>(d);
            master = m;
            m->Timer1->setInterval(20);
            // Leaves room for about twenty ticks of 20 ms before Cancel. A message repeated on
            // each tick would find no queued answer. Tying the shot to m drops it if the window
            // goes first.
            QTimer::singleShot(400, m, [m] { QTest::mouseClick(m->CanIt, Qt::LeftButton); });
            return d->exec();
        })
        .AnswerMsgBoxAfter([&] { EXPECT_FALSE(master && master->Timer1->isActive()); }, vbOK,
                           "The scanner program could not be started: " + testworld::Root() + "/nowhere/Scanner");
    ShowScanMaster();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(ScanCounters.ProcessedTotal, 0);
    // The first batch of 12 is 7, handed out before the start failed. The other 5 are not given to
    // a further slot, since that would fail the same way.
    EXPECT_EQ(ScanCounters.OutstandingTotal, 7);
}

TEST_F(ScanMaster, DetailsOpenAndCloseTheSlotList) {
    UseStandInScanner();
    ScanLists.Register(&lists);
    lists.rows[0] = {AddWorkstation("PC1", 1)};
    lists.selected[0] = {true};
    ScanFullData = true;
    // Built directly and not through ShowScanMaster, so no modal loop runs and the test can click
    // and measure step by step.
    MonitorScans m;
    m.Timer1->stop();
    m.show();
    EXPECT_EQ(m.windowTitle(), "Monitoring Scans...");
    EXPECT_EQ(m.Details->text(), "Details >>");
    const int compact = m.height();
    // Compact: the slot list lies below the window's bottom.
    EXPECT_GE(m.ListView1->y(), compact);
    EXPECT_TRUE(m.CanIt->geometry().bottom() < compact && m.Helper->geometry().bottom() < compact);
    QTest::mouseClick(m.Details, Qt::LeftButton);
    EXPECT_EQ(m.Details->text(), "<< Details");
    EXPECT_TRUE(m.DetailsShown);
    EXPECT_GT(m.height(), compact);
    EXPECT_LE(m.ListView1->geometry().bottom(), m.height());
    EXPECT_GE(m.ListView1->height(), 300);
    QTest::mouseClick(m.Details, Qt::LeftButton);
    EXPECT_EQ(m.Details->text(), "Details >>");
    EXPECT_FALSE(m.DetailsShown);
    // A few pixels of tolerance for the height after closing; that the slot list is hidden again
    // is checked exactly on the next line.
    EXPECT_NEAR(m.height(), compact, 10);
    EXPECT_GE(m.ListView1->y(), m.height());
    m.done(QDialog::Accepted);
}

// ---- A full scan through real scanners ----

namespace {
// Adds the results screen and real Scanner processes to the model. Machines are folders in the
// test world that the scanners read, so a workstation without such a folder is offline to them.
class ScanFromResults : public ScanMaster {
protected:
    void SetUp() override {
        ScanMaster::SetUp();
        ShowProcessMonitor.Clear();
        SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Directories", "Store PC File", PCFilePath, 2);
        UseFixture("oltrane.test");
        InstallNetExe();
    }
    void TearDown() override {
        // The results window goes first, while the program folder and the model it was opened with
        // are still in place.
        UnloadGrpPol();
        ScanMaster::TearDown();
    }
    // Creates the machine and copies the registry files of a prepared workstation into it.
    // QFile::copy refuses to overwrite, so a name can be set up only once per test.
    static void Machine(const QString& name, const QString& like) {
        const QString dir = testworld::AddMachine(name) + "/registry";
        for (const QFileInfo& f : QDir(testworld::Fixture("scanner/" + like)).entryInfoList(QDir::Files))
            ASSERT_TRUE(QFile::copy(f.filePath(), dir + "/" + f.fileName()));
    }
    static QStringList Rows(QListWidget* list) {
        QStringList out;
        for (int r = 0; r < list->count(); ++r) out << list->item(r)->text();
        return out;
    }
    // True once no scanner holds its result file: each has read its stop order.
    static bool ScannersEnded() {
        // One clock covers all slots, so the patience is the limit for the whole wait. Call this
        // before a second scan: a result file still held would make its slot busy.
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= ScanSlotCount; ++i)
            while (ScanFileHeld(ToLinuxPath(ScanResultFile(i))))
                if (clock.elapsed() > kPatienceMs)
                    return false;
                else
                    QThread::msleep(20);
        return true;
    }
};
}  // namespace

TEST_F(ScanFromResults, TwelveWorkstationsAreScannedByRealScannersIntoTheRecords) {
    // Repeats three prepared workstations over nine machines, so PC2 matches WS2 and PC9 matches
    // WS3, which the checks on the records rely on.
    const char* like[] = {"WS1", "WS2", "WS3", "WS1", "WS2", "WS3", "WS1", "WS2", "WS3"};
    for (int i = 0; i < 9; ++i) Machine("PC" + QString::number(i + 1), like[i]);
    Machine("PC12", "WS4");  // its hive is denied
    // PC10 and PC11 have no world folder: offline.
    ShowScreen(5);
    auto* w = qobject_cast<GrpPol*>(GrpPolWindow(false));
    ASSERT_TRUE(w);
    // Replaces the records after the screen has opened; RefreshScreen below then builds the lists
    // from them.
    Workstations.assign(1, Workstation());
    for (int i = 1; i <= 12; ++i) AddWorkstation("PC" + QString::number(i), 1);
    AddWorkstation("PCDOWN", 1, false);
    w->RefreshScreen();
    ASSERT_EQ(w->List1[1]->count(), 13);
    w->List1[1]->selectAll();

    int ticks = 0, maxBusy = 0;
    QStringList progress;
    bool oneStartPerTick = true, slotNamesShort = true;
    // Answers are used in the order of opening: the question about PCDOWN, the scan window, then
    // the closing message.
    testworld::Ui()
        // PCDOWN was offline when the list was made: named, no refresh, the rest scanned.
        .AnswerMsgBox(vbNo, "PCDOWN did not answer when the list of online workstations was made")
        .AnswerModal([&](QDialog* d) {
            auto* m = qobject_cast<MonitorScans*>(d);
            if (!m) return 0;
            m->Timer1->stop();
            QThread::msleep(1100);  // so the rate shows from the first tick on
            QElapsedTimer clock;
            clock.start();
            while (!m->Unloaded() && clock.elapsed() < kPatienceMs) {
                m->Timer1_Timer();
                ++ticks;
                int busy = 0;
                for (int i = 1; i <= ScanSlotCount; ++i) busy += ScanSlots[size_t(i)].Busy ? 1 : 0;
                if (!m->Unloaded()) {
                    // A tick may raise the highest number of busy slots by one at most, so a jump
                    // by two means that two scanners started in it.
                    if (busy > maxBusy + 1) oneStartPerTick = false;
                    maxBusy = std::max(maxBusy, busy);
                    for (const QString& name : Column(m->ListView1, 2))
                        if (name.contains('.')) slotNamesShort = false;
                }
                progress << m->Label1->text();
                QThread::msleep(100);
            }
            return 0;
        })
        .AnswerMsgBox(vbOK, "1 workstation could not be accessed and  2 workstations were offline.");
    // Nine machines answer, PC12 is denied, and PC10 and PC11 are offline, which makes up the 12
    // requests. PCDOWN was never requested and so is missing from the closing counts.
    QTest::mouseClick(w->Scan[1], Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(oneStartPerTick);
    EXPECT_TRUE(slotNamesShort);
    // How far the first scanners get between ticks decides how many more start.
    EXPECT_GE(maxBusy, 2);
    // Twelve requests are given four slots, the same number as in the test with the silent
    // scanner.
    EXPECT_LE(maxBusy, 4);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(
        QRegularExpression(R"(^Processed  12 out of 12 \(\d+\.\d\d per sec\)$)").match(progress.last()).hasMatch())
        << progress.last().toStdString();
    EXPECT_TRUE(w->MustSaveFlg);

    EXPECT_EQ(Rows(w->List1[1]), (QStringList{"PC10", "PC11", "PC12", "PCDOWN"}));
    EXPECT_EQ(w->List1[0]->count(), 9);
    // Returns a reference into Workstations, valid only as long as the vector does not grow, and
    // the placeholder at 0 for an unknown name.
    auto record = [](const QString& name) -> const Workstation& {
        for (size_t i = 1; i < Workstations.size(); ++i)
            if (Workstations[i].Name == name) return Workstations[i];
        return Workstations[0];
    };
    const Workstation& pc1 = record("PC1");
    EXPECT_EQ(pc1.UserName, "jsmith");
    EXPECT_EQ(pc1.Loopback, 2);
    EXPECT_EQ(pc1.UserDomainIndex, 1);
    // Both ends of the range are included, so a difference of 4 means five applied GPOs.
    ASSERT_EQ(pc1.LastApplied - pc1.FirstApplied, 4);
    const AppliedGPO& sales = ScannedGPOs[size_t(pc1.FirstApplied + 1)];
    EXPECT_EQ(sales.GPOName, "Sales Policy");
    EXPECT_EQ(sales.GPOIndex, salesGpo);
    EXPECT_EQ(record("PC2").WinVersion, "10.0.22631 Windows 10 Pro");
    EXPECT_EQ(record("PC2").UserDomainIndex, -1);
    EXPECT_EQ(record("PC9").Loopback, 3);
    EXPECT_EQ(record("PC10").ScanTime, 0);
    EXPECT_EQ(record("PCDOWN").ScanTime, 0);
    EXPECT_TRUE(ResultsFile("oltrane.test").contains("[PC9\r\n"));

    // PC10 scanned alone, PC1 listed before it: PC10 is the row chosen.
    EXPECT_TRUE(ScannersEnded());
    // PC10 was offline in the first scan for want of a world folder. Now it exists and can be
    // scanned.
    Machine("PC10", "WS2");
    w->List1[1]->clearSelection();
    // PC10 is the first row of the unscanned list, as checked above.
    w->List1[1]->item(0)->setSelected(true);
    testworld::Ui().AnswerModal([](QDialog* d) {
        static_cast<MonitorScans*>(d)->Timer1->setInterval(50);
        return d->exec();
    });
    QTest::mouseClick(w->Scan[1], Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    ASSERT_EQ(w->List1[0]->selectedItems().size(), 1);
    EXPECT_EQ(w->List1[0]->selectedItems()[0]->text(), "PC10");
    // The same text as PC2, because both machines are copies of WS2.
    EXPECT_EQ(record("PC10").WinVersion, "10.0.22631 Windows 10 Pro");
    EXPECT_TRUE(ScannersEnded());
}

// A machine whose registry the world does not hold (a domain controller
// reached through its SYSVOL share alone, or one whose hives are empty) is
// not a scanned machine with nothing: it stays unscanned, and the close says
// it could not be accessed.
TEST_F(ScanFromResults, AMachineWithoutARegistryToReadStaysUnscannedAndTheCloseSaysWhy) {
    Machine("PC1", "WS1");
    // DC1 has a share but no registry folder at all, which is the other way for a registry to be
    // missing.
    QDir().mkpath(testworld::World() + "/machines/DC1/shares/SYSVOL");
    testworld::AddMachine("DC2");  // an empty registry folder
    ShowScreen(5);
    auto* w = qobject_cast<GrpPol*>(GrpPolWindow(false));
    ASSERT_TRUE(w);
    Workstations.assign(1, Workstation());
    for (const char* name : {"DC1", "DC2", "PC1"}) AddWorkstation(name, 1);
    w->RefreshScreen();
    ASSERT_EQ(w->List1[1]->count(), 3);
    w->List1[1]->selectAll();
    testworld::Ui()
        .AnswerModal([](QDialog* d) {
            static_cast<MonitorScans*>(d)->Timer1->setInterval(50);
            return d->exec();
        })
        .AnswerMsgBox(vbOK, "2 workstations could not be accessed.");
    QTest::mouseClick(w->Scan[1], Qt::LeftButton);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(Rows(w->List1[0]), QStringList{"PC1"});
    EXPECT_EQ(Rows(w->List1[1]), (QStringList{"DC1", "DC2"}));
    for (size_t i = 1; i < Workstations.size(); ++i)
        if (Workstations[i].Name.startsWith("DC")) {
            // No scan time and no version: a failed read must not leave a record that looks like a
            // finished scan.
            EXPECT_EQ(Workstations[i].ScanTime, 0) << Workstations[i].Name.toStdString();
            EXPECT_TRUE(Workstations[i].WinVersion.isEmpty());
        }
    EXPECT_TRUE(ScannersEnded());
}

TEST_F(ScanFromResults, EveryAltKeyOfTheBarReachesItsMenu) {
    ShowScreen(5);
    auto* w = qobject_cast<GrpPol*>(GrpPolWindow(false));
    ASSERT_TRUE(w);
    // Compares the joined list of faults with an empty text, so that a failure prints which menu
    // keys are wrong.
    EXPECT_EQ(menukeys::Faults(w, w->menuBar()).join("\n").toStdString(), "");
}

// ---- A version check against the test domain controllers ----

TEST(LiveScanMaster, AVersionCheckFillsTheGridOfEachDomain) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    testdomain::InstallSecond();
    // Entry 0 is a placeholder again, so the number of each test controller is also its domain
    // index and its grid index.
    DomainInfo.assign(1, DomainEntry());
    for (int dc = 1; dc <= 2; ++dc) {
        DomainEntry e;
        e.Domain = testdomain::NetbiosDomain(dc);
        e.DNSName = testdomain::DnsDomain(dc);
        e.DomainStructure = testdomain::BaseDn(dc);
        e.Valid = true;
        DomainInfo.push_back(e);
    }
    // The test's own SYSVOL of DC1, where one GPO's GPT.INI is ahead.
    const QString policies = CopySysvol();
    const QString research = testdomain::Value("GPO_RESEARCH").toUpper();
    const QString sales = testdomain::Value("GPO_SALES").toUpper();
    const qint32 directoryVersion = testdomain::IntValue("RESEARCH_GPO_VERSION");
    // 131073 is 2 * 65536 + 1, shown as 2-1. If the directory held the same version, the planted
    // difference would not be one.
    ASSERT_NE(directoryVersion, 131073);
    bool written = false;
    for (const QFileInfo& d : QDir(policies).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d.fileName().compare(research, Qt::CaseInsensitive) == 0) {
            testworld::WriteFile(d.filePath() + "/GPT.INI", "[General]\r\nVersion=131073\r\n");
            written = true;
        }
    // Makes sure the GPO's folder was found; otherwise nothing would have been changed and the
    // checks below would fail for another reason.
    ASSERT_TRUE(written);
    InstallReplicationWiring();
    auto* w = static_cast<CheckSynch*>(CheckSynchWindow(true));
    ASSERT_TRUE(w);
    SynchRow ghost;  // a controller row without a running DC
    ghost.Cells = {"DC9"};
    SynchGrids[1].Rows.push_back(ghost);
    // Redraws the first grid so that the row added behind the window's back has an item in its
    // list.
    w->ShowGrid(1);
    SynchErrorRows.clear();

    testworld::Ui().AnswerModal([](QDialog* d) {
        auto* m = qobject_cast<MonitorScans*>(d);
        EXPECT_TRUE(m);
        if (!m) return 0;
        // The real controller and DC9 in the first grid and the one controller in the second.
        EXPECT_EQ(ScanCounters.TotalRequests, 3);
        m->Timer1->setInterval(100);
        return d->exec();
    });
    w->CheckSynchBut[1]->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());

    // Finds a column by its title, since the order in which a controller reports its GPOs is not
    // fixed here; -1 if there is none.
    auto column = [](QTreeWidget* list, const QString& title) {
        for (int c = 0; c < list->columnCount(); ++c)
            if (list->headerItem()->text(c) == title) return c;
        return -1;
    };
    QTreeWidget* first = w->ListView1[1];
    ASSERT_EQ(first->topLevelItemCount(), 2);
    QTreeWidgetItem* dc1 = first->topLevelItem(0);
    QTreeWidgetItem* dc9 = first->topLevelItem(1);
    EXPECT_EQ(dc1->text(0), testdomain::DcName(1));
    EXPECT_EQ(dc1->text(1), "Online");
    EXPECT_EQ(dc9->text(1), "Offline");
    const int r = column(first, "Research Policy");
    // Columns 0 and 1 hold the controller and its state, so a GPO column can start at 2 at the
    // earliest.
    ASSERT_GE(r, 2);
    // The SYSVOL side comes first, read from the GPT.INI written above, followed by what the
    // directory holds.
    EXPECT_EQ(dc1->text(r), "2-1\\" + BuildAnswer(directoryVersion));
    EXPECT_EQ(dc1->foreground(r).color(), QColor(255, 0, 0));
    EXPECT_EQ(dc9->text(r), "");
    const int s = column(first, "Sales Policy");
    ASSERT_GE(s, 2);
    // A backslash appears only where the two sides differ, so its absence shows that both hold the
    // same version.
    EXPECT_FALSE(dc1->text(s).contains('\\'));
    EXPECT_TRUE(QRegularExpression("^\\d+-\\d+$").match(dc1->text(s)).hasMatch()) << dc1->text(s).toStdString();
    EXPECT_NE(dc1->foreground(s).color(), QColor(255, 0, 0));
    // The columns carry the GPO's key and its newest change date.
    const SynchColumn& researchColumn = SynchGrids[1].Columns[size_t(r)];
    EXPECT_TRUE(researchColumn.Tag.startsWith(research, Qt::CaseInsensitive));
    EXPECT_GT(LeadingNumber(researchColumn.Tag.section('\t', 1)), 45000.0);
    EXPECT_TRUE(SynchGrids[1].Columns[size_t(s)].Tag.startsWith(sales, Qt::CaseInsensitive));
    // Looks for the row by policy and server, because other GPOs of the domain may have reported
    // errors of their own.
    bool reported = false;
    for (const SynchErrorRow& e : SynchErrorRows)
        if (e.Policy == "Research Policy" && e.Server == testdomain::DcName(1))
            reported = e.Description ==
                       "Sysvol and Active directory entries differ (2-1 versus " + BuildAnswer(directoryVersion) + ")";
    EXPECT_TRUE(reported);

    QTreeWidget* second = w->ListView1[2];
    ASSERT_EQ(second->topLevelItemCount(), 1);
    EXPECT_EQ(second->topLevelItem(0)->text(1), "Online");
    // More than the two fixed columns means that at least one GPO of the second domain was
    // reported.
    EXPECT_GT(second->columnCount(), 2);
    UnloadCheckSynch();
}
