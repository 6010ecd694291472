// The History tab on a machine's processing state: the account rows, their
// times in local time, the sorts, the merged details and their cache.
#include "TestDomain.h"
#include "TestWorld.h"
#include "foundation/OptionCodes.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/EnvLogHistory.h"
#include "logviewer/LogTree.h"
#include "platform/Env.h"
#include "runstate/StartupState.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
using testworld::World;
using testworld::WriteFile;

// The opening bracket is part of the text and the closing one is not: each builder below appends
// its subkey and then "]".
const QString kState = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\State\\";

// Gives the 100-nanosecond ticks since 1601 in which Windows keeps file times. The added constant
// is the span from 1601 to 1970 in those ticks. The texts passed in end in Z, so Qt reads them as
// UTC whatever zone the test runs in.
quint64 FileTime(const QString& isoUtc) {
    const QDateTime t = QDateTime::fromString(isoUtc, Qt::ISODate);
    return quint64(t.toMSecsSinceEpoch()) * 10000ull + 116444736000000000ull;
}
QString Dword(const QString& name, quint32 v) {
    // A .reg dword is eight hexadecimal digits without a prefix, so 5 is written as
    // dword:00000005.
    return QString("\"%1\"=dword:%2\r\n").arg(name).arg(v, 8, 16, QChar('0'));
}
// Nothing is escaped here, so a value must hold no quote or backslash.
QString Sz(const QString& name, const QString& v) { return "\"" + name + "\"=\"" + v + "\"\r\n"; }

// Writes two keys: the account's own, with its name, site and link speed, and the all-zero
// extension below it, which carries the times. An empty dn, or a start or end of 0, leaves the
// values out altogether, which is how the tests make an incomplete account.
QString Account(const QString& sid, const QString& dn, const QString& site, quint32 slow, quint64 start, quint64 end) {
    QString out = kState + sid + "]\r\n" + (dn.isEmpty() ? QString() : Sz("Distinguished-Name", dn)) +
                  Sz("Site-Name", site) + Dword("SlowLink", slow) + "\r\n";
    out += kState + sid + "\\Extension-List\\{00000000-0000-0000-0000-000000000000}]\r\n";
    // The 64-bit time is stored as two dwords, so a reader has to join the halves before it
    // subtracts.
    if (start) out += Dword("StartTimeHi", quint32(start >> 32)) + Dword("StartTimeLo", quint32(start));
    if (end) out += Dword("EndTimeHi", quint32(end >> 32)) + Dword("EndTimeLo", quint32(end));
    return out + "\r\n";
}
// One numbered entry of a link list: where a policy is linked (SOM) and how. It holds no display
// name or version; those come from the Gpo entry with the same GUID, if there is one.
QString Link(const QString& sid, const QString& list, int n, const QString& path, quint32 enabled, quint32 noOverride,
             const QString& som) {
    return kState + sid + "\\" + list + "\\" + QString::number(n) + "]\r\n" + Sz("Dspath", path) +
           Dword("Enabled", enabled) + Dword("NoOverride", noOverride) + Sz("SOM", som) + "\r\n";
}
// One numbered entry of a GPO list. The GUID stands bare in GPOID, while a link wraps it in a
// Dspath, so the merge has to take it out of the path to pair the two.
QString Gpo(const QString& sid, const QString& list, int n, const QString& id, const QString& som, const QString& name,
            quint32 version, quint32 disabled, quint32 denied, quint32 wmi) {
    return kState + sid + "\\" + list + "\\" + QString::number(n) + "]\r\n" + Sz("GPOID", id) + Sz("SOM", som) +
           Sz("DisplayName", name) + Dword("Version", version) + Dword("GPO-Disabled", disabled) +
           Dword("AccessDenied", denied) + Dword("WQLFilterPAss", wmi) + "\r\n";
}

// The body is written as Latin-1, where any character beyond that set would turn into a question
// mark, so the fixtures keep to ASCII.
void WriteHive(const QString& body) {
    WriteFile(World() + "/machines/TESTPC/registry/HKEY_LOCAL_MACHINE.reg",
              ("Windows Registry Editor Version 5.00\r\n\r\n" + body).toLatin1());
}

// Fixes the zone in the hive, so the expected local times do not depend on the machine that runs
// the tests. Local time is UTC minus the bias: 08:02:43 UTC shows as 09:02:43.
const QString kBias =
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation]\r\n"
    "\"ActiveTimeBias\"=hex:c4,ff,ff,ff\r\n\r\n";
const QString kUser1 = "S-1-5-21-1-2-3-1001";
const QString kUser2 = "S-1-5-21-1-2-3-1002";

QString StateHive() {
    // Only the high word of this time survives. Putting 0x7FFFFFF0 in the low word moves the start
    // to 08:02:43 UTC, and the 25,000,000 ticks (2.5 seconds) added for the end carry the low word
    // past 2^31, where a signed 32-bit reading would turn negative.
    const quint64 t0 = FileTime("2026-01-10T08:00:00Z");
    // Low words either side of 2^31: the span still comes out whole.
    const quint64 lowStart = (t0 & ~0xFFFFFFFFull) | 0x7FFFFFF0ull;
    QString s = kBias;
    s += Account("Machine", "CN=PC1,OU=Computers,DC=corp", "HQ", 0, lowStart, lowStart + 25000000ull);
    // 12,345,000,000 ticks are 1,234.5 seconds, or 20 minutes 34.5 seconds, and do not fit in 32
    // bits.
    s += Account(kUser1, "CN=Reception,OU=Staff,DC=corp", "Branch", 1, FileTime("2026-01-02T09:30:00Z"),
                 FileTime("2026-01-02T09:30:00Z") + 12345000000ull);
    // Shares its account name with kUser1, has no container after the name, and has no end time.
    s += Account(kUser2, "CN=Reception", "", 0, FileTime("2026-01-03T07:00:00Z"), 0);
    s += Account("S-1-5-21-1-2-3-1003", "", "HQ", 0, 0, 0);  // no DN: no row
    const QString staff = "OU=Staff,DC=corp";
    // Enabled, and its GUID is entry 0 of the GPO list: the merged row takes the name and version
    // from there and shows No Override.
    s += Link(kUser1, "GPLink-List", 0, "cn={AAAAAAAA-0000-0000-0000-000000000001},cn=policies,cn=system,DC=corp", 1, 1,
              staff);
    // Not in the GPO list and not enabled, so it shows as Policy Disabled. Its NoOverride of 1 is
    // not shown.
    s += Link(kUser1, "GPLink-List", 1, "cn={AAAAAAAA-0000-0000-0000-000000000002},cn=policies,cn=system,DC=corp", 0, 1,
              staff);
    // Enabled but absent from the GPO list, which is what makes a link show as Blocked.
    s += Link(kUser1, "GPLink-List", 2, "cn={AAAAAAAA-0000-0000-0000-000000000003},cn=policies,cn=system,DC=corp", 1, 0,
              staff);
    // The local policy has no GUID and no entry in the loopback GPO list, yet it must not show as
    // Blocked.
    s += Link(kUser1, "LoopBack-GPLink-List", 0, "LocalGPO", 1, 0, "Local");
    s += Link(kUser1, "LoopBack-GPLink-List", 1,
              "cn={AAAAAAAA-0000-0000-0000-000000000004},cn=policies,cn=system,DC=corp", 1, 1, staff);
    // The version shown is the low 16 bits: 0x00051005 gives 0x1005, which is 4101.
    s += Gpo(kUser1, "GPO-List", 0, "{AAAAAAAA-0000-0000-0000-000000000001}", "LDAP://" + staff, "Staff Policy",
             0x00051005, 0, 0, 1);
    // This entry and the three after it have no link, so their location column stays empty
    // although they carry a SOM. Each has one reason not to apply: disabled, denied, a version of
    // zero, a failed filter.
    s += Gpo(kUser1, "GPO-List", 1, "{AAAAAAAA-0000-0000-0000-000000000009}", "LDAP://DC=corp", "Disabled One", 5, 1, 0,
             1);
    s += Gpo(kUser1, "GPO-List", 2, "{AAAAAAAA-0000-0000-0000-00000000000A}", "LDAP://DC=corp", "Denied One", 5, 0, 1,
             1);
    // The whole number is not zero, only its low word, so the zero test has to look at the same
    // half that is displayed.
    s += Gpo(kUser1, "GPO-List", 3, "{AAAAAAAA-0000-0000-0000-00000000000B}", "LDAP://DC=corp", "Zero One", 0x00050000,
             0, 0, 1);
    s += Gpo(kUser1, "GPO-List", 4, "{AAAAAAAA-0000-0000-0000-00000000000C}", "LDAP://DC=corp", "Wmi One", 7, 0, 0, 0);
    s += Gpo(kUser1, "LoopBack-GPO-List", 0, "{AAAAAAAA-0000-0000-0000-000000000004}", "LDAP://" + staff, "Loop Policy",
             0x00050005, 0, 0, 1);
    return s;
}

QStringList Row(QTreeWidgetItem* item, int columns) {
    QStringList out;
    for (int c = 0; c < columns; ++c) out << item->text(c);
    return out;
}
// Reads the rows in their present order, hidden columns included, so the sort keys of ListView2
// are in the result.
QList<QStringList> Rows(QTreeWidget* list) {
    QList<QStringList> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << Row(list->topLevelItem(i), list->columnCount());
    return out;
}

// The window with its timer stopped, so that a load starts only where a test calls Timer1_Timer
// itself. MachineName is static and would otherwise carry over from an earlier window.
struct HistoryWindow {
    EnvLogFrm w;
    HistoryWindow() {
        w.Timer1->stop();
        EnvLogFrm::MachineName.clear();
        // The names the directory would give for GPOs that the GPO list lacks.
        PolicyNameCache.push_back({"AAAAAAAA-0000-0000-0000-000000000003", "Staff Extras",
                                   "CN={AAAAAAAA-0000-0000-0000-000000000003},CN=POLICIES,CN=SYSTEM,DC=CORP"});
        PolicyNameCache.push_back({"AAAAAAAA-0000-0000-0000-000000000002", "Old Staff",
                                   "CN={AAAAAAAA-0000-0000-0000-000000000002},CN=POLICIES,CN=SYSTEM,DC=CORP"});
    }
    // A QTabWidget reports a change only when the index differs, so a second visit needs a move to
    // another tab first.
    void Visit() { w.SSTab1->setCurrentIndex(EnvLogFrm::HistoryTab); }
};
}  // namespace

TEST(HistoryTab, AccountRowsShowWhereWhenAndHowLong) {
    WriteHive(StateHive());
    HistoryWindow h;
    h.Visit();
    EXPECT_FALSE(h.w.FindCmd[0]->isEnabled());
    // Sorted by Account; the bias of -60 shows every time an hour after UTC.
    const QList<QStringList> rows = Rows(h.w.ListView2);
    // Four accounts are in the hive. The assertion also guards the indexing below.
    ASSERT_EQ(rows.size(), 3);
    // The first two columns are the hidden sort keys: the local start and end as year, month, day,
    // hour, minute and second, so that comparing them as text puts them in time order.
    EXPECT_EQ(rows[0], QStringList({"260110090243", "260110090246", "PC1", "OU=Computers,DC=corp", "HQ", "Fast Link",
                                    "10 Jan 26 09:02:43", "10 Jan 26 09:02:46", "     2.500"}))
        << rows[0].join('|').toStdString();
    EXPECT_EQ(rows[1].mid(2), QStringList({"Reception", "OU=Staff,DC=corp", "Branch", "Slow Link", "02 Jan 26 10:30:00",
                                           "02 Jan 26 10:50:34", " 1,234.500"}));
    // A missing end reads as 1601: the whole negative span is shown, not its tail.
    EXPECT_EQ(rows[2].mid(2, 4), QStringList({"Reception", "Reception", "", "Fast Link"}));
    EXPECT_EQ(rows[2][7], "01 Jan 01 01:00:00");
    // The start, 3 January 2026 07:00 UTC, lies 13,411,897,200 seconds after 1601, and the end
    // counts as 0.
    EXPECT_EQ(rows[2][8], "-13,411,897,200.000");
    EXPECT_TRUE(h.w.ListView2->isColumnHidden(0));
    EXPECT_TRUE(h.w.ListView2->isColumnHidden(1));
    EXPECT_EQ(h.w.ListView2->headerItem()->text(8), "Time (Seconds)");

    // StartTime sorts by its hidden key: 02 Jan, 03 Jan, 10 Jan.
    h.w.ListView2_ColumnClick(7);
    QStringList starts;
    for (const QStringList& r : Rows(h.w.ListView2)) starts << r[6].left(6);
    EXPECT_EQ(starts, QStringList({"02 Jan", "03 Jan", "10 Jan"}));
    h.w.ListView2_ColumnClick(8);  // End Time: 1601 first
    EXPECT_EQ(h.w.ListView2->topLevelItem(0)->text(7), "01 Jan 01 01:00:00");
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(HistoryTab, DetailsMergeLinksWithTheGpoListAndAreReadOnce) {
    WriteHive(StateHive());
    HistoryWindow h;
    h.Visit();
    // Two rows are called Reception, so the row is picked by its site.
    QTreeWidgetItem* reception = nullptr;
    for (int i = 0; i < h.w.ListView2->topLevelItemCount(); ++i)
        if (h.w.ListView2->topLevelItem(i)->text(4) == "Branch") reception = h.w.ListView2->topLevelItem(i);
    ASSERT_TRUE(reception);
    h.w.ListView2->setCurrentItem(reception);
    h.w.ListView2_ItemClick(reception);
    EXPECT_EQ(h.w.Label2->text(), "Details for Reception");
    // Sorted by name. The five links give five rows; of the six GPO entries two pair with links,
    // and the other four add rows of their own, nine in all.
    const QList<QStringList> expected = {
        {"Denied One", "", "Access Denied", "", "     5", ""},
        {"Disabled One", "", "Disabled or No Active Extensions", "", "     5", ""},
        {"Local Group Policy", "Local", "", "", "", "Via LoopBack"},
        {"Loop Policy", "OU=Staff,DC=corp", "", "No Override", "     5", "Via LoopBack"},
        {"Old Staff", "OU=Staff,DC=corp", "Policy Disabled", "", "", ""},
        {"Staff Extras", "OU=Staff,DC=corp", "Blocked", "", "", ""},
        {"Staff Policy", "OU=Staff,DC=corp", "", "No Override", "  4101", ""},
        {"Wmi One", "", "Failed WMI filter", "", "     7", ""},
        {"Zero One", "", "Version Number is zero", "", "     0", ""},
    };
    EXPECT_EQ(Rows(h.w.ListView3), expected);

    // The second visit comes from the cache: the registry is gone and the rows stay.
    WriteHive(kBias);
    // Another row is clicked in between, so that the details have to be filled anew for the first
    // one.
    QTreeWidgetItem* other =
        h.w.ListView2->topLevelItem(0) == reception ? h.w.ListView2->topLevelItem(1) : h.w.ListView2->topLevelItem(0);
    h.w.ListView2_ItemClick(other);
    h.w.ListView2_ItemClick(reception);
    EXPECT_EQ(Rows(h.w.ListView3), expected);
    // Leaving and coming back reads nothing either.
    h.w.SSTab1->setCurrentIndex(0);
    EXPECT_TRUE(h.w.FindCmd[0]->isEnabled());
    h.Visit();
    // The hive holds no accounts by now, so three rows can only be the ones kept.
    EXPECT_EQ(h.w.ListView2->topLevelItemCount(), 3);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(HistoryTab, TurnedToWhileTheOtherTabsFillItWaitsForTheFill) {
    // The details look GPO names up into the names the fill of the other
    // tabs reads on threads of its own: the tab, and a row clicked, wait
    // until the fill lets go; the fill then goes on and ends whole.
    WriteHive(StateHive());
    QByteArray text;
    // One line a second. Each 400th line starts a run, 30 in all.
    for (int i = 0; i < 12000; ++i) {
        const QString message = i % 400 == 0 ? "Starting computer Group Policy (Background) processing..."
                                             : "Machine role is " + QString::number(i);
        text += QString("GPSVC(3a8.4f0) 08:%1:%2:000 ProcessGPOs(Machine): %3\r\n")
                    .arg(i / 60 % 60, 2, 10, QChar('0'))
                    .arg(i % 60, 2, 10, QChar('0'))
                    .arg(message)
                    .toLatin1();
    }
    const QString path = testworld::Root() + "/runs.log";
    WriteFile(path, text);
    HistoryWindow h;
    // At the start of a fill of All Entries once the window shows (its
    // models are reset then, empty; and again as a fill is cut short).
    bool turned = false, clicked = false;
    // Starts at -1 so that the check for 0 below also proves that the handler ran.
    int rowsWhileFilling = -1;
    size_t namesWhileFilling = 0;
    QString detailsWhileFilling;
    QObject::connect(h.w.ListModels[4], &QAbstractItemModel::modelReset, &h.w, [&] {
        // Passes only a reset that belongs to a running fill, with the model still empty and no
        // loading dialog open.
        if (!h.w.FillPending(4) || h.w.ListModels[4]->rowCount() != 0 || QApplication::activeModalWidget()) return;
        if (!turned) {
            turned = true;
            // The fixture has already put two names in the cache, so only the growth is measured.
            const size_t names = PolicyNameCache.size();
            h.Visit();
            rowsWhileFilling = h.w.ListView2->topLevelItemCount();
            namesWhileFilling = PolicyNameCache.size() - names;
        } else if (!clicked && h.w.ListView2->topLevelItemCount() > 0) {
            // The history came between two fills: a row clicked in the next waits too.
            clicked = true;
            for (int i = 0; i < h.w.ListView2->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = h.w.ListView2->topLevelItem(i);
                if (row->text(4) == "Branch")
                    QTest::mouseClick(h.w.ListView2->viewport(), Qt::LeftButton, {},
                                      h.w.ListView2->visualItemRect(row).center());
            }
            // Read straight after the click: the label still names the first row, as the clicked
            // row's details are waiting.
            detailsWhileFilling = h.w.Label2->text();
        }
    });
    // The upper-cased command loses the case of the path; MyCommandTyped keeps it.
    MyCommand = ("FILE=" + path).toUpper();
    MyCommandTyped = "FILE=" + path;
    h.w.show();
    // Queued before the timer call because the dialog is modal. The answer runs the dialog's own
    // exec, so the file is really loaded.
    testworld::Ui().AnswerModal([](QDialog* d) { return d->exec(); }, "EnvLoadBackwards");
    h.w.Timer1_Timer();
    EXPECT_EQ(rowsWhileFilling, 0);
    EXPECT_EQ(namesWhileFilling, 0u);
    // Runs the event loop until the fill ends; the waiting click is carried out by the checks
    // below.
    EXPECT_TRUE(QTest::qWaitFor([&h] { return !h.w.FillPending(4); }));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(detailsWhileFilling, "Details for PC1");
    EXPECT_EQ(h.w.ListView2->topLevelItemCount(), 3);
    EXPECT_EQ(h.w.Label2->text(), "Details for Reception");
    EXPECT_EQ(Rows(h.w.ListView3).size(), 9);
    EXPECT_EQ(h.w.ListModels[4]->rowCount(), 12000);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(HistoryTab, NoStateKeySaysSoAndTriesAgainNextVisit) {
    WriteHive(kBias);
    HistoryWindow h;
    // The box names the machine and the key it read.
    testworld::Ui().AnswerMsgBox(
        vbOK, "No Group Policy performance data found.\rRead: " + ComputerName() +
                  " HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Group "
                  "Policy\\State\r\rNote: Performance data is not generated on Windows 2000 prior to  XP");
    h.Visit();
    EXPECT_EQ(h.w.ListView2->topLevelItemCount(), 0);
    // Staying false is what makes the next visit read the registry again.
    EXPECT_FALSE(h.w.HistoryLoaded);
    WriteHive(StateHive());
    h.w.SSTab1->setCurrentIndex(0);
    // No second answer is queued, as this visit finds the key and has no box to show.
    h.Visit();
    EXPECT_EQ(h.w.ListView2->topLevelItemCount(), 3);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST(HistoryTab, TextForms) {
    // The bias bytes are a little-endian signed number; unreadable bytes take the zone now.
    EXPECT_EQ(TimeBiasMinutes(QByteArray::fromHex("c4ffffff"), true), -60);
    EXPECT_EQ(TimeBiasMinutes(QByteArray::fromHex("2c010000"), true), 300);
    // Qt gives seconds east of UTC, while the bias is minutes with the opposite sign: an offset of
    // 3600 is a bias of -60.
    EXPECT_EQ(TimeBiasMinutes(QByteArray(), false), -QDateTime::currentDateTime().offsetFromUtc() / 60);
    const struct {
        quint64 ticks;
        const char* shown;
    } spans[] = {{25000000ull, "     2.500"},
                 {12345000000ull, " 1,234.500"},
                 {0, "     0.000"},
                 {123456780000000ull, "12,345,678.000"}};
    // Starting from 1000 rather than 0 shows that only the difference counts.
    for (const auto& c : spans) EXPECT_EQ(HistorySeconds(1000, 1000 + c.ticks), c.shown) << c.shown;
    QString account, location;
    SplitAccountName("CN=Reception,OU=Staff,DC=corp", account, location);
    EXPECT_EQ(account + "|" + location, "Reception|OU=Staff,DC=corp");
}

TEST(LiveHistoryTab, ALinkOutsideTheGpoListIsNamedFromTheDirectory) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    const QString guid = testdomain::Value("GPO_SALES");
    ASSERT_FALSE(guid.isEmpty());
    const QString dn = "cn=" + guid + ",cn=policies,cn=system," + testdomain::BaseDn();
    // The times 1 and 2 only need to be other than 0 so that they are written. The hive has no GPO
    // list, so the link cannot find its name there.
    WriteHive(kBias + Account(kUser1, "CN=Reception,OU=Staff,DC=corp", "HQ", 0, 1, 2) +
              Link(kUser1, "GPLink-List", 0, dn, 1, 1, "OU=Sales," + testdomain::BaseDn()));
    // A plain window instead of HistoryWindow, which would put names in the cache.
    EnvLogFrm w;
    w.Timer1->stop();
    EnvLogFrm::MachineName.clear();
    // The visit alone shows the details of the only account, without a click.
    w.SSTab1->setCurrentIndex(EnvLogFrm::HistoryTab);
    ASSERT_EQ(w.ListView3->topLevelItemCount(), 1);
    EXPECT_EQ(w.ListView3->topLevelItem(0)->text(0), "Sales Policy");
    EXPECT_EQ(w.ListView3->topLevelItem(0)->text(2), "Blocked");
    // The link is written with NoOverride 1, but a blocked link does not show it.
    EXPECT_EQ(w.ListView3->topLevelItem(0)->text(3), "");
}
