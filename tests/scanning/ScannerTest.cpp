// The scanner program, started for real on a slot of the test's own TEMP
// and world, driven through its work files as the scan master drives it;
// and its answers for workstation hives and for the test domain controller.
#include "scanning/Module1.h"
#include "scanning/ScannerAnswers.h"

#include "platform/Dates.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"

#include "SysvolCopy.h"
#include "TestDomain.h"
#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <map>

namespace {
// Every SlotMaster here uses this one slot, so the tests share its control and result file names.
// Tests tell their answers apart by giving each run its own stamp.
constexpr int kSlot = 7;
constexpr qint64 kPatienceMsScannerTest = 60000;  // a busy machine may be slow; a hang still fails

// Gives the test world a machine and copies its fixture hives into the machine's registry folder,
// which must already exist because QFile::copy creates no folders and refuses to overwrite. A
// missing or empty fixture folder copies nothing and raises no failure. ASSERT_TRUE leaves this
// helper only, so SetUp still goes on to its next machine.
void AddScannedMachine(const QString& name) {
    const QString dir = testworld::AddMachine(name) + QStringLiteral("/registry");
    for (const QFileInfo& f : QDir(testworld::Fixture(QStringLiteral("scanner/") + name)).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(f.filePath(), dir + QLatin1Char('/') + f.fileName()));
}

using Answers = std::vector<std::pair<QString, QString>>;  // naming text, result text

// The master's side of one slot: it holds the control file, writes runs and
// batches as the scan master does, and reads the result file back.
class SlotMaster {
public:
    // The work folder has to exist before the control file can be opened in it. The file then
    // stays open as long as the master lives or until Release, and this hold keeps a scanner
    // running.
    SlotMaster() {
        QDir().mkpath(ToLinuxPath(ScanWorkFolder()));
        EXPECT_TRUE(OpenScanControlFile(control_, ControlPath()));
    }
    // A scanner still running after a failed test is killed and waited for, up to five seconds, so
    // that it lets go of the slot before another test uses it. The control file closes after this
    // body, as members are destroyed last.
    ~SlotMaster() {
        if (process_.handle && WaitForSingleObject(process_.handle, 0) == WAIT_TIMEOUT) {
            ::kill(pid_t(process_.processId), SIGKILL);
            WaitForSingleObject(process_.handle, 5000);
        }
        if (process_.handle) CloseHandle(process_.handle);
    }
    static QString ControlPath() { return ToLinuxPath(ScanControlFile(kSlot)); }
    static QString ResultPath() { return ToLinuxPath(ScanResultFile(kSlot)); }

    // ScanRunStamp is set first because PutStatusRecord is handed no stamp itself. The waiting
    // status goes in before the texts, so a scanner watching the file does not take half-written
    // records for a batch; it stands until Hand replaces it.
    void StartRun(const QString& mode, double stamp) {
        ScanRunStamp = stamp;
        PutStatusRecord(control_, ScanStatusWaiting);
        // Record 0 is the status record, so texts begin at record 1. PutChainedString moves the
        // counter past what it wrote, which leaves it at the next free record.
        counter_ = 1;
        PutChainedString(control_, counter_, mode);
        PutChainedString(control_, counter_, QString());
    }
    // A batch of names; past > 0 makes Status claim records never written.
    void Hand(const QStringList& names, qint32 past = 0) {
        // The names go in before Status, since Status is what tells the scanner how far it may
        // read. The counter carries on between calls, so a second batch is appended behind the
        // first. StartRun must have been called before, or the counter would still be 0, the
        // status record.
        for (const QString& n : names) PutChainedString(control_, counter_, n);
        PutStatusRecord(control_, counter_ + past);
    }
    // Overwrites Status alone; the texts and the counter stay. The slot needs a StartRun before it
    // can serve another scanner.
    void Stop() { PutStatusRecord(control_, ScanStatusStop); }
    // Drops the hold on the control file without writing a stop, so the scanner has to notice by
    // itself. Hand and Stop cannot be used afterwards.
    void Release() { control_.close(); }
    // May be called again for the same slot, but only once Ended has returned true: the old handle
    // is closed here, and the destructor would no longer find an earlier process that was still
    // running.
    void Start() {
        if (process_.handle) CloseHandle(process_.handle);
        process_ = StartScanner(kSlot);
        ASSERT_NE(process_.handle, 0u);
    }
    // Also serves to show that the scanner is still alive: Ended(500) returning false means it ran
    // on through that half second.
    bool Ended(quint32 ms) { return WaitForSingleObject(process_.handle, ms) == WAIT_OBJECT_0; }

    // Waits until the result file of this run holds the answers of that
    // many machines and returns every text pair it holds.
    Answers Read(int machines, double stamp) {
        // Each poll reads the run again from record 1, so the count covers the batches together:
        // after four names and then two, ask for 6. More answers than asked for are returned as
        // well, and a timeout returns what there is, so callers check the exact size themselves.
        QElapsedTimer clock;
        clock.start();
        Answers got;
        while (clock.elapsed() < kPatienceMsScannerTest) {
            got = ReadOnce(stamp);
            if (int(got.size()) >= machines) return got;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "the scanner answered " << got.size() << " of " << machines << " machines";
        return got;
    }
    // A file that cannot be opened, for instance because the scanner has not created it yet, gives
    // a default record, which lets callers poll.
    ScanStatusRecord ResultStatus() {
        QFile f(ResultPath());
        if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
        return GetStatusRecord(f);
    }

private:
    Answers ReadOnce(double stamp) {
        QFile f(ResultPath());
        if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
        // Status is read before the texts and bounds the loop, so answers added in the meantime
        // are left to the next poll.
        const ScanStatusRecord s = GetStatusRecord(f);
        Answers out;
        // Another stamp means the file still belongs to an earlier run, so Read goes on waiting.
        // Exact comparison works because the stamps used, such as 46000.5 and 46001.25, have exact
        // binary forms.
        if (s.RunStamp != stamp) return out;
        qint32 counter = 1;
        while (counter < s.Status) {
            const QString naming = GetChainedString(f, counter);
            // Texts come in pairs, naming then result. Reaching Status after the first of a pair
            // means half an answer was announced.
            if (counter >= s.Status) {
                ADD_FAILURE() << "Status " << s.Status << " ends between a naming text and its result";
                break;
            }
            out.emplace_back(naming, GetChainedString(f, counter));
        }
        // The last text must end exactly at Status: with Status 5, a text reaching through record
        // 6 leaves the counter at 7 and fails. For a Status of 0 or below the loop does not run
        // and the counter stays at 1, hence the max.
        EXPECT_EQ(counter, std::max(s.Status, 1)) << "Status does not end on a text";
        return out;
    }

    QFile control_;
    // The next free record of the control file.
    qint32 counter_ = 0;
    StartedProcess process_;
};

// Tests the condition before the clock, so one that already holds returns at once. Running out of
// time gives false and records no failure; the caller has to assert the result.
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > kPatienceMsScannerTest) return false;
        QThread::msleep(20);
    }
    return true;
}

// Answer lines are separated by a bare CR, with none after the last line.
QString LinesScannerTest(const QStringList& lines) { return lines.join(QLatin1Char('\r')); }

// The first field of a GPO line is the key below Group Policy\History under which the entry was
// stored, which is why the same policy can appear under different GUIDs.
const QString kGpt = QStringLiteral("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");
const QString kSecurityScannerTest = QStringLiteral("{827D319E-6EAC-11D2-A4EA-00C04F79F83A}");
const QString kSalesScannerTest = QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}");
QString Sysvol(const QString& guid, const QString& side) {
    return QStringLiteral("\\\\oltrane.test\\SysVol\\oltrane.test\\Policies\\") + guid + QLatin1Char('\\') + side;
}
// The fields are the History key, display name, GPO name, link, side (0 machine, 1 user), entry
// number plus one, version and Sysvol path. Entry 12 of a hive thus shows 13.
QString GpoLine(const QStringList& fields) { return fields.join(QLatin1Char('\t')); }

// What the three workstations of the fixtures answer.
const QString kWs1 = LinesScannerTest({
    QStringLiteral("USERNAME=jsmith"),
    QStringLiteral("USERDOMAIN=OLTRANE"),
    QStringLiteral("VERSION=10.0.19045 Windows 10 Enterprise"),
    QStringLiteral("LOOPBACK=2"),
    GpoLine({kGpt, "Local Group Policy", "Local Group Policy", "Local", "0", "1", "0",
             "C:\\Windows\\System32\\GroupPolicy\\Machine"}),
    GpoLine({kGpt, "Sales Policy", kSalesScannerTest, "OU=Sales,DC=oltrane,DC=test", "0", "2", "5",
             Sysvol(kSalesScannerTest, "Machine")}),
    GpoLine({kSecurityScannerTest, "Default Domain Policy", "{6AC1786C-016F-11D2-945F-00C04FB984F8}",
             "DC=oltrane,DC=test", "0", "10", "2", Sysvol("{6AC1786C-016F-11D2-945F-00C04FB984F8}", "Machine")}),
    GpoLine({kSecurityScannerTest, "Tenth", "{6AC1786C-016F-11D2-945F-00C04FB984F9}", "DC=oltrane,DC=test", "0", "11",
             "7", Sysvol("{6AC1786C-016F-11D2-945F-00C04FB984F9}", "Machine")}),
    GpoLine({kGpt, "Sales Policy", kSalesScannerTest, "OU=Sales,DC=oltrane,DC=test", "1", "1", "3",
             Sysvol(kSalesScannerTest, "User")}),
});
// USERNAME and USERDOMAIN lines are missing altogether here, not present with empty values.
const QString kWs2 = LinesScannerTest({
    QStringLiteral("VERSION=10.0.22631 Windows 10 Pro"),
    QStringLiteral("LOOPBACK=0"),
    GpoLine({kGpt, "Team Policy", "{A1B2C3D4-0000-1111-2222-333344445555}",
             "OU=Team,OU=East,OU=Sales,DC=oltrane,DC=test", "0", "1", "1",
             Sysvol("{A1B2C3D4-0000-1111-2222-333344445555}", "Machine")}),
});
const QString kWs3 = LinesScannerTest({
    QStringLiteral("USERNAME=kiosk"),
    QStringLiteral("USERDOMAIN=OLTRANE"),
    QStringLiteral("VERSION=6.1.7601 Windows 7 Professional"),
    QStringLiteral("LOOPBACK=3"),
    GpoLine({kGpt, "Kiosk Loopback", "{B1B2C3D4-0000-1111-2222-333344445555}", "OU=Kiosks,DC=oltrane,DC=test", "1", "1",
             "4", Sysvol("{B1B2C3D4-0000-1111-2222-333344445555}", "User")}),
});

class ScannerProgram : public testing::Test {
protected:
    // WS4 gets a folder like the others but is expected to answer NO ACCESS. GONE, which one test
    // asks for, is deliberately not among them, so it is OFFLINE.
    void SetUp() override {
        for (const char* m : {"WS1", "WS2", "WS3", "WS4"}) AddScannedMachine(QString::fromLatin1(m));
    }
};
}  // namespace

// Two scanners run in turn on the slot. The first sees only a waiting run and is stopped; the
// second answers two batches and then, without a restart, a run with a new stamp.
TEST_F(ScannerProgram, AnswersEachNameInOrderAndStartsOverForANewRun) {
    SlotMaster master;
    master.StartRun(ScanModeFull, 46000.5);
    master.Start();
    // It creates its result file and holds it while it runs; while Status
    // is -1 it answers nothing.
    ASSERT_TRUE(WaitFor([] { return ScanFileHeld(SlotMaster::ResultPath()); }));
    EXPECT_EQ(DeleteScanResultFile(SlotMaster::ResultPath()), ERROR_SHARING_VIOLATION);
    ASSERT_TRUE(WaitFor([&] { return master.ResultStatus().RunStamp == 46000.5; }));
    // Stopped after it has seen the waiting run, it has nothing more to
    // write: what its result file says then is final.
    master.Stop();
    ASSERT_TRUE(master.Ended(kPatienceMsScannerTest));
    EXPECT_LE(master.ResultStatus().Status, 0);
    // Needed even though the stamp is the same: the control file still says stop, and a fresh
    // scanner would find that. It also takes the counter back to record 1.
    master.StartRun(ScanModeFull, 46000.5);
    master.Start();

    // Names come with and without the domain and in either case. The naming text repeats a name as
    // it was handed over, so ws2 stays lower-case although it finds WS2.
    master.Hand({QStringLiteral("WS1.oltrane.test"), QStringLiteral("ws2"), QStringLiteral("WS3.oltrane.test"),
                 QStringLiteral("GONE.oltrane.test")});
    master.Hand({QStringLiteral("WS4"), QStringLiteral("..\\..")});  // a second batch
    const Answers answers = master.Read(6, 46000.5);
    const Answers expected = {
        {"0=WS1.oltrane.test", "1=" + kWs1},  {"0=ws2", "1=" + kWs2},   {"0=WS3.oltrane.test", "1=" + kWs3},
        {"0=GONE.oltrane.test", "1=OFFLINE"}, {"0=WS4", "1=NO ACCESS"}, {"0=..\\..", "1=OFFLINE"},
    };
    // A wrong size ends the test here, before the loop could index past the shorter list.
    ASSERT_EQ(answers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(answers[i].first, expected[i].first) << i;
        EXPECT_EQ(answers[i].second, expected[i].second) << i;
    }

    // A new run stamp: the result file is written again from record 1.
    master.StartRun(ScanModeFull, 46001.25);
    master.Hand({QStringLiteral("WS3")});
    const Answers again = master.Read(1, 46001.25);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], (std::pair<QString, QString>("0=WS3", "1=" + kWs3)));
    // Records are 24 bytes and Status counts record 0 too, so a Status of 40 means 960 bytes.
    // Records left over from the longer first run would make the file larger than that.
    EXPECT_EQ(QFileInfo(SlotMaster::ResultPath()).size(), 24 * master.ResultStatus().Status);

    master.Stop();
    EXPECT_TRUE(master.Ended(kPatienceMsScannerTest));
    EXPECT_FALSE(ScanFileHeld(SlotMaster::ResultPath()));
}

// A Status that runs past the end of the control file gets the names that
// are there and no answers for records never written.
TEST_F(ScannerProgram, StopsByItselfOnceTheMasterNoLongerHoldsTheControlFile) {
    SlotMaster master;
    master.StartRun(ScanModeFull, 46002.0);
    // The batch is complete before the scanner starts, so its very first look finds a Status
    // 100000 records beyond the one name.
    master.Hand({QStringLiteral("WS3")}, 100000);
    master.Start();
    const Answers answers = master.Read(1, 46002.0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].second, "1=" + kWs3);
    // With its one name answered and the control file still held, the scanner must neither end
    // nor, as the second Read shows, add answers for the claimed records.
    EXPECT_FALSE(master.Ended(500));
    EXPECT_EQ(master.Read(1, 46002.0).size(), 1u);
    master.Release();
    EXPECT_TRUE(master.Ended(kPatienceMsScannerTest));
}

// Exit code 2 stands for unusable arguments and 3 for a slot already taken. The bad arguments are
// passed through QProcess directly, as StartScanner accepts just a slot number.
TEST_F(ScannerProgram, RefusesABadSlotAndASlotAnotherScannerHolds) {
    for (const QStringList& args : {QStringList{}, QStringList{"0"}, QStringList{"41"}, QStringList{"x"},
                                    QStringList{"7", "8"}, QStringList{"-7"}, QStringList{"007x"}}) {
        QProcess p;
        p.start((testpaths::BinDir() + QStringLiteral("/Scanner")), args);
        ASSERT_TRUE(p.waitForFinished(kPatienceMsScannerTest)) << args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    }
    SlotMaster master;
    master.StartRun(ScanModeFull, 46003.0);
    master.Start();
    // The second scanner may start only after the first holds the result file; otherwise it could
    // win the slot itself and the wrong process would be refused.
    ASSERT_TRUE(WaitFor([] { return ScanFileHeld(SlotMaster::ResultPath()); }));
    QProcess second;
    second.start((testpaths::BinDir() + QStringLiteral("/Scanner")), ScannerArguments(kSlot));
    ASSERT_TRUE(second.waitForFinished(kPatienceMsScannerTest));
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(ScanFileHeld(SlotMaster::ResultPath()));
}

// Names that are no host names never reach a path of the world.
TEST(ScannerAnswers, NamesThatAreNoHostNamesAreOfflineInBothModes) {
    // WS1 has to exist: a name like WS1/../WS1 would lead to its real folder if it were used as a
    // path, so OFFLINE shows that the name itself was turned down.
    testworld::AddMachine(QStringLiteral("WS1"));
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("..\\.."),
                                QStringLiteral("../../.."), QStringLiteral("WS1/../WS1"), QStringLiteral("WS1\\x"),
                                QStringLiteral(".WS1"), QStringLiteral("WS1..oltrane.test")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(IsScanHostName(name));
        EXPECT_EQ(MachineFolder(name), QString());
        EXPECT_EQ(FullScanAnswer(name), ScanOffline);
        EXPECT_EQ(VersionCheckAnswer(name), ScanOffline);
    }
    EXPECT_TRUE(IsScanHostName(QStringLiteral("WS1.oltrane.test")));
}

// Values from a hive are data: a TAB or line end in one cannot make a field
// or a line of the answer, entries are taken in number order whatever the
// stored order, and a name that is no number is no entry.
TEST(ScannerAnswers, HiveValuesCannotBreakTheLinesOfTheAnswer) {
    const QString dir = testworld::AddMachine(QStringLiteral("ODD")) + QStringLiteral("/registry");
    // %1 is the History key and %2 the entry number. The path says Software where the version key
    // below says SOFTWARE; both must be found, as registry key names ignore case.
    const QString h = QStringLiteral(
        "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Group "
        "Policy\\History\\%1\\%2]\r\n");
    const QString guid = QStringLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
    text += QStringLiteral(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n"
        "\"CurrentVersion\"=\"5.1\"\r\n\"ProductName\"=\"Windows\\tXP\"\r\n\r\n");
    // Entry 12 is stored ahead of entry 2, and sorting as text would keep it there; only numeric
    // order puts 2 first. Its Version of ffffffff is reported as 65535, so just 16 bits of the
    // dword count.
    text += h.arg(kGpt, QStringLiteral("12")) +
            QStringLiteral(
                "\"DisplayName\"=\"Tab\\there\"\r\n\"GPOName\"=\"%1\"\r\n\"Version\"=dword:ffffffff\r\n"
                "\"Link\"=hex(2):4c,00,44,00,41,00,50,00,3a,00,2f,00,2f,00,0d,00,41,00,00,00\r\n\r\n")
                .arg(guid);
    text += h.arg(kGpt, QStringLiteral("2")) +
            QStringLiteral("\"DisplayName\"=\"Two\"\r\n\"GPOName\"=\"%1\"\r\n\r\n").arg(guid);
    text += h.arg(kGpt, QStringLiteral("x")) +
            QStringLiteral("\"DisplayName\"=\"No number\"\r\n\"GPOName\"=\"%1\"\r\n\r\n").arg(guid);
    // The hive text so far holds a backslash and a t where a TAB is meant, and they are swapped
    // for real TABs just before writing. A key path with a lower-case t right after a backslash
    // would be damaged by this.
    testworld::WriteFile(dir + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"),
                         text.replace(QStringLiteral("\\t"), Tab).toUtf8());
    // Each TAB comes back as a space, the entry named x is gone, and values that entry 2 lacks
    // appear as an empty link and path and a version of 0.
    EXPECT_EQ(FullScanAnswer(QStringLiteral("odd")),
              LinesScannerTest({QStringLiteral("VERSION=5.1 Windows XP"), QStringLiteral("LOOPBACK=0"),
                                GpoLine({kGpt, "Two", guid, "", "0", "3", "0", ""}),
                                GpoLine({kGpt, "Tab here", guid, " A", "0", "13", "65535", ""})}));
}

namespace {
// A version-check answer by section: the upper-case GUID and its keys.
std::map<QString, std::map<QString, QString>> Sections(const QString& answer) {
    std::map<QString, std::map<QString, QString>> out;
    const QStringList lines = answer.split(QLatin1Char('\r'));
    // The answer closes with a lone bracket, which shows it was not cut short. An empty answer
    // still splits into one empty line, so last() is valid and the check fails instead of
    // crashing.
    EXPECT_EQ(lines.last(), QStringLiteral("["));
    QString current;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            current = line.mid(1);
            if (!current.isEmpty()) {
                EXPECT_FALSE(out.count(current)) << current.toStdString();
            }
            continue;
        }
        EXPECT_FALSE(current.isEmpty()) << line.toStdString();
        // The value is everything after the first equals sign, so DESCRIPTION=a=b gives a=b. A
        // section enters the map with its first key, so one without keys would not be counted.
        out[current][line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
    }
    return out;
}

}  // namespace

// The stages build on one another: the copied Sysvol is changed and read, then gains three folders
// and is read again, and the scanner program must finally find as many sections as that second
// reading.
TEST(LiveScannerVersionCheck, GivesEachGpoItsSysvolAndDirectoryVersionsAndDates) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    const QString policies = CopySysvol();
    const QString research = testdomain::Value(QStringLiteral("GPO_RESEARCH")).toUpper();
    const QString sales = testdomain::Value(QStringLiteral("GPO_SALES")).toUpper();
    ASSERT_FALSE(research.isEmpty());
    // The copy's GPT.INI of one GPO is one user version ahead of its object.
    QString gptPath;
    // Folder names are compared without regard to case, as the GUID was turned to upper case above
    // and the copy may spell it differently.
    for (const QFileInfo& d : QDir(policies).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d.fileName().compare(research, Qt::CaseInsensitive) == 0)
            gptPath = d.filePath() + QStringLiteral("/GPT.INI");
    ASSERT_FALSE(gptPath.isEmpty());
    // 131073 is 2 * 65536 + 1: user version 2 in the high half, machine version 1 in the low half.
    // The lower-case section and key names must be accepted too, and the changed display name must
    // not show up as DESCRIPTION.
    testworld::WriteFile(gptPath, "[general]\r\nversion=131073\r\ndisplayName=Changed\r\n");
    const QDateTime written(QDate(2026, 3, 4), QTime(5, 6, 7));
    {
        // The date is set after the content, since writing would move it again. setFileTime needs
        // an open file, and ReadWrite opens it without emptying it.
        QFile f(gptPath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }

    const QString answer = VersionCheckAnswer(testdomain::DcFqdn());
    const auto sections = Sections(answer);
    for (const char* key : {"GPO_SALES", "GPO_EAST", "GPO_TEAM", "GPO_RESEARCH", "GPO_COMMA", "GPO_SITE", "GPO_DENY",
                            "GPO_WMI", "GPO_UNLINKED", "GPO_TAMPERED"}) {
        const QString guid = testdomain::Value(QString::fromLatin1(key)).toUpper();
        ASSERT_TRUE(sections.count(guid)) << key;
        const auto& s = sections.at(guid);
        for (const char* field : {"DESCRIPTION", "SysvolVersion", "ADVersion", "SysvolDate", "ADDate"})
            EXPECT_TRUE(s.count(QString::fromLatin1(field))) << key << " " << field;
        EXPECT_GT(s.at("ADDate").toDouble(), 45000.0) << key;  // 2023 or later
        EXPECT_LT(s.at("ADDate").toDouble(), NowDateValue() + 1) << key;
        EXPECT_GT(s.at("SysvolDate").toDouble(), 45000.0) << key;
        if (guid != research) {
            EXPECT_EQ(s.at("SysvolVersion"), s.at("ADVersion")) << key;
        }
    }
    const auto& r = sections.at(research);
    EXPECT_EQ(r.at("DESCRIPTION"), QStringLiteral("Research Policy"));
    EXPECT_EQ(r.at("ADVersion"), QString::number(testdomain::IntValue(QStringLiteral("RESEARCH_GPO_VERSION"))));
    EXPECT_EQ(r.at("SysvolVersion"), QStringLiteral("131073"));
    // Date values count days, so the tolerance of 1e-5 is a little under one second. The time of
    // day goes in as seconds: 05:06:07 is 18367.
    EXPECT_NEAR(r.at("SysvolDate").toDouble(), DateValueOf(written.date(), 5 * 3600 + 6 * 60 + 7), 1e-5);
    EXPECT_EQ(sections.at(sales).at("DESCRIPTION"), QStringLiteral("Sales Policy"));

    // A GPO folder the directory does not know, and a folder that is no GUID.
    QDir().mkpath(policies + QStringLiteral("{00000000-1111-2222-3333-444444444444}"));
    // The file name is lower-case here and upper-case in the other folders; both must be found.
    // The folder names are appended directly, so policies has to end in a separator.
    testworld::WriteFile(policies + QStringLiteral("{00000000-1111-2222-3333-444444444444}/gpt.ini"),
                         "[General]\r\nVersion=7\r\n");
    QDir().mkpath(policies + QStringLiteral("PolicyDefinitions"));
    // A GPT.INI of megabytes is read only as far as its first megabyte.
    const QString huge = QStringLiteral("{00000000-1111-2222-3333-555555555555}");
    // 3 << 20 is 3145728 filler bytes, which puts Version=9 well past the first megabyte; the
    // version therefore reads as 0.
    testworld::WriteFile(policies + huge + QStringLiteral("/GPT.INI"),
                         "[General]\r\n" + QByteArray(3 << 20, ';') + "\r\nVersion=9\r\n");
    const auto more = Sections(VersionCheckAnswer(testdomain::DcFqdn()));
    // Two more, not three: PolicyDefinitions is no GUID and gets no section.
    EXPECT_EQ(more.size(), sections.size() + 2);
    EXPECT_EQ(more.at(huge).at("SysvolVersion"), QStringLiteral("0"));
    const auto& orphan = more.at(QStringLiteral("{00000000-1111-2222-3333-444444444444}"));
    EXPECT_EQ(orphan.at("SysvolVersion"), QStringLiteral("7"));
    // A folder without an object in the directory is told by version -1 and date 0, so it cannot
    // be mistaken for a GPO whose version is 0.
    EXPECT_EQ(orphan.at("ADVersion"), QStringLiteral("-1"));
    EXPECT_EQ(orphan.at("ADDate"), QStringLiteral("0.000000"));

    // A controller whose address answers no LDAP gives an empty result too.
    QFile hosts(testworld::World() + QStringLiteral("/hosts"));
    ASSERT_TRUE(hosts.open(QIODevice::Append));
    hosts.write("dc8." + testdomain::DnsDomain().toUtf8() + " 127.0.0.1 1\n");
    // Closing writes the buffered line to disk, which must happen before the lookup reads the
    // file.
    hosts.close();
    EXPECT_EQ(VersionCheckAnswer(QStringLiteral("dc8.") + testdomain::DnsDomain()), QString());

    // The same answers through the scanner program; a controller name
    // without a DC gives an empty result.
    SlotMaster master;
    master.StartRun(ScanModeVersions, 46010.0);
    master.Hand({testdomain::DcFqdn(), QStringLiteral("dc9.") + testdomain::DnsDomain()});
    master.Start();
    const Answers answers = master.Read(2, 46010.0);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].first, QStringLiteral("0=") + testdomain::DcFqdn());
    // mid(2) takes off the leading 1= of the result text, leaving what VersionCheckAnswer would
    // return.
    EXPECT_EQ(Sections(answers[0].second.mid(2)).size(), more.size());
    EXPECT_EQ(answers[1], (std::pair<QString, QString>(QStringLiteral("0=dc9.") + testdomain::DnsDomain(), "1=")));
    master.Stop();
    EXPECT_TRUE(master.Ended(kPatienceMsScannerTest));
}

// A controller that is reached but rejects the password gives NO ACCESS, unlike the empty result
// for one that cannot be reached.
TEST(LiveScannerVersionCheck, ARefusedBindAnswersNoAccess) {
    REQUIRE_TEST_DOMAIN();
    testdomain::Install();
    const QString wrong = testworld::Root() + QStringLiteral("/wrong.pass");
    testworld::WriteFile(wrong, "not the password\n");
    QFile::setPermissions(wrong, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    testworld::WriteFile(
        testworld::World() + QStringLiteral("/directory.conf"),
        QStringLiteral("mechanism=SIMPLE\nuser=%1\npassword-file=%2\n").arg(testdomain::AdminUpn(), wrong).toUtf8());
    // Connections bound under the earlier settings must go first; one that was reused would answer
    // without trying the wrong password.
    CloseDirectoryConnections();
    EXPECT_EQ(VersionCheckAnswer(testdomain::DcFqdn()), ScanNoAccess);
}
