// Live loads of a domain that misbehaves, each on a test DC of its own
// (PrivateTestDc.h): its controller stopped during the load or hung (its
// connections open, no answer), a GPO whose file
// system path names another GPO's folder, one without a SYSVOL folder, one
// on a server that is no controller of the domain. Each says so once (one
// box or one load-error row), loads no wrong data, and keeps the snapshot
// of the last complete load.
#include "LoadTestSupport.h"
#include "PrivateTestDc.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/ReaderHooks.h"
#include "acquisition/Snapshot.h"
#include "app/Wiring.h"
#include "foundation/OptionCodes.h"
#include "foundation/sid.h"
#include "platform/Directory.h"
#include "platform/Security.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"
#include "startup/StartupHooks.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace loadtest;

namespace {

class LiveFaultyDomain : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        QString why;
        ASSERT_TRUE(dc.Start(faults, &why)) << why.toStdString();
        dc.Install();
        SetAccountLookup(LookupAccountSidInDirectory);
        AddExtensionNames();
        model::NewModel(int(ExtDescriptor.size()) - 1);
        InstallReaderWiring();
        StartupCalls.LoadSecurityVocabulary();
        StartupCalls.LoadPropertyFormat();
        UseWorkFolder();
        ReadDomainList();
        ASSERT_EQ(DomainInfo.size(), 2u);
        ASSERT_TRUE(DomainInfo[1].Valid);
    }

    // One load through the load-status window, its rows and label kept.
    void Load() {
        LoadingData w;
        RunWindow(w);
        rows = ErrorRows(w);
        label = w.Label1->text();
        for (int r = 0; r < w.Errors->topLevelItemCount(); ++r)
            if (w.Errors->topLevelItem(r)->foreground(0).color() == QColor(255, 0, 0))
                redRows << w.Errors->topLevelItem(r)->text(2);
        if (w.isVisible()) w.ErrorOK_Click();
    }
    static qint32 GpoIndex(const QString& guid) {
        for (qint32 i = FirstGPO[0] + 1; i <= FirstGPO[0] + NumGPO[0]; ++i)
            if (GPOs[size_t(i)].GUID.compare(guid, Qt::CaseInsensitive) == 0) return i;
        return 0;
    }
    static qint32 GpoByName(const QString& name) {
        for (qint32 i = FirstGPO[0] + 1; i <= FirstGPO[0] + NumGPO[0]; ++i)
            if (GPOs[size_t(i)].name == name) return i;
        return 0;
    }
    static int SettingRows(qint32 g) {
        int n = 0;
        for (size_t i = 1; i < Settings.size(); ++i) n += Settings[i].GPOSource == g ? 1 : 0;
        return n;
    }
    // The rows of a GPO's paths (the analysis adds its findings besides).
    QStringList RowsOf(const QString& policy) const {
        QStringList out;
        for (const QString& r : rows) {
            const QString comment = r.section('|', 2);
            if (r.section('|', 1, 1) == policy &&
                (comment.startsWith("The file system path") || comment.startsWith("SYSVOL folder")))
                out << comment;
        }
        return out;
    }

    bool faults = true;
    privatedc::TestDc dc;
    QStringList rows, redRows;
    QString label;
};

TEST_F(LiveFaultyDomain, PathsThatNameAnotherGpoNoFolderOrAForeignServer) {
    const QString research = dc.Value("GPO_RESEARCH"), other = dc.Value("GPO_OTHER_FOLDER"),
                  missing = dc.Value("GPO_NO_FOLDER"), foreign = dc.Value("GPO_FOREIGN");
    ASSERT_FALSE(other.isEmpty());
    Load();
    // Nothing asked: every fault is a row of the list.
    EXPECT_TRUE(testworld::Ui().Prompts().empty()) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    EXPECT_EQ(label, "Loading Complete");
    ASSERT_EQ(NumGPO[0], 15);

    // Every GPO has the GUID of its own object name: no two share one.
    QStringList guids;
    for (qint32 g = FirstGPO[0] + 1; g <= FirstGPO[0] + NumGPO[0]; ++g) guids << GPOs[size_t(g)].GUID.toUpper();
    guids.removeDuplicates();
    EXPECT_EQ(guids.size(), 15);

    // The path naming Research Policy's folder: the GPO keeps its identity,
    // and none of Research's settings or its revision come along.
    const qint32 g = GpoByName("Other Folder Policy");
    ASSERT_GT(g, 0);
    EXPECT_EQ(GPOs[size_t(g)].GUID.toUpper(), other.toUpper());
    EXPECT_EQ(SettingRows(g), 0);
    EXPECT_NE(GPOs[size_t(g)].RevisionNumber, quint32(dc.Value("RESEARCH_GPO_VERSION").toInt()));
    const QString path = "\\\\" + dc.Value("DNS_DOMAIN") + "\\SysVol\\" + dc.Value("DNS_DOMAIN") + "\\Policies\\";
    EXPECT_EQ(RowsOf("Other Folder Policy"),
              QStringList{"The file system path \"" + path + research + "\" names the folder of another GPO, " +
                          research + "; the GUID " + other + " of the object's name is used and its own folder read"});
    // Research Policy itself is whole.
    const qint32 r = GpoIndex(research);
    ASSERT_GT(r, 0);
    EXPECT_EQ(SettingRows(r), 8);

    // The GPO without its folder: one row, looked for once.
    EXPECT_EQ(RowsOf("No Folder Policy"),
              QStringList{"SYSVOL folder not found: " + DomainInfo[1].RootDirectory + missing});
    EXPECT_EQ(SettingRows(GpoIndex(missing)), 0);
    // Its contents are unknown, not empty.
    for (const QString& r : rows) {
        if (r.section('|', 1, 1) == "No Folder Policy") {
            EXPECT_TRUE(r.section('|', 2) != "Empty " && r.section('|', 2) != "Version Mismatch") << r.toStdString();
        }
    }

    // The path on another server: one row naming it; the files are read from
    // the domain's SYSVOL as for every GPO.
    const QString host = dc.Value("FOREIGN_HOST");
    EXPECT_EQ(
        RowsOf("Foreign Host Policy"),
        QStringList{"The file system path \"\\\\" + host + "\\SysVol\\" + dc.Value("DNS_DOMAIN") + "\\Policies\\" +
                    foreign + "\" names the server " + host + ", which is not a domain controller of the domain"});
    EXPECT_EQ(GPOs[size_t(GpoIndex(foreign))].RootDirectory, DomainInfo[1].RootDirectory);

    // Paths on the domain's own names are no finding.
    EXPECT_TRUE(RowsOf("Research Policy").isEmpty());
    EXPECT_TRUE(RowsOf("Sales Policy").isEmpty());

    // The snapshot of this load reads back with every GPO once.
    ASSERT_EQ(Lines(WorkFolder + StoredDateFile).size(), 2);
    model::NewModel(int(ExtDescriptor.size()) - 1);
    LoadSnapshotFolder(0, WorkFolder);
    ASSERT_EQ(NumGPO[0], 15);
    EXPECT_EQ(GPOs[size_t(GpoByName("Other Folder Policy"))].GUID.toUpper(), other.toUpper());
}

TEST_F(LiveFaultyDomain, ASitesDnOutlivesTheSnapshot) {
    Load();
    auto site = [] {
        for (qint32 i = FirstOU[0] + 1; i <= FirstOU[0] + NumOU[0]; ++i)
            if (OU[size_t(i)].Special) return i;
        return qint32(0);
    };
    const qint32 live = site();
    ASSERT_GT(live, 0);
    const QString name = OU[size_t(live)].name, dn = OU[size_t(live)].ADsPath;
    EXPECT_TRUE(dn.contains("CN=Berlin,CN=Sites", Qt::CaseInsensitive)) << dn.toStdString();
    model::NewModel(int(ExtDescriptor.size()) - 1);
    LoadSnapshotFolder(0, WorkFolder);
    const qint32 read = site();
    ASSERT_GT(read, 0);
    EXPECT_EQ(OU[size_t(read)].name, name);
    EXPECT_EQ(OU[size_t(read)].ADsPath, dn);
}

// The controller stopped during a load, once the load reads the directory's
// GPO objects: the first GPO's files are being read when it goes.
class LiveLostController : public LiveFaultyDomain {
protected:
    LiveLostController() { faults = false; }
};

TEST_F(LiveLostController, TheLoadSaysSoOnceAndTheLastSnapshotStaysOffered) {
    // A complete load first: its snapshot and restore stamp.
    Load();
    ASSERT_EQ(label, "Loading Complete");
    const qint32 gpos = NumGPO[0];
    ASSERT_EQ(gpos, 12);
    const QByteArray stamp = Bytes(WorkFolder + StoredDateFile);
    const QByteArray settings = Bytes(WorkFolder + SettingsFile);
    const QByteArray gpoInfo = Bytes(WorkFolder + GpoInfoFile);
    const QByteArray linkInfo = Bytes(WorkFolder + LinkInfoFile);
    ASSERT_FALSE(stamp.isEmpty());

    // The second load: restore offered (not taken), the controller stopped
    // while the first GPO's files are read. The cache of the first load
    // would skip the readers: it goes, the snapshot stays.
    const QStringList kept{StoredDateFile, SettingsFile, GpoInfoFile, LinkInfoFile, SidInfoFile};
    for (const QString& f : QDir(ToLinuxPath(WorkFolder)).entryList(QDir::Files))
        if (!kept.contains(f, Qt::CaseInsensitive)) QFile::remove(ToLinuxPath(WorkFolder) + "/" + f);
    bool stopped = false;
    ReaderCalls.FetchFiles = [&](const QString& folder, qint32 index, const QString& user, const QString& machine) {
        if (!stopped) {
            stopped = true;
            EXPECT_TRUE(dc.Stop());
        }
        FetchFiles(folder, index, user, machine);  // the readers' own
    };
    testworld::Ui().AnswerMsgBox(vbOK, "The domain controller " + dc.Value("DC_NAME") + " of domain " +
                                           dc.Value("NETBIOS_DOMAIN") + " stopped answering");
    DataSetDescription[0] = CurrentPolicyDescription;
    Load();
    InstallReaderWiring();
    ASSERT_TRUE(stopped);

    // One box, naming domain and controller, and no query text in it.
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n---\n").toStdString();
    EXPECT_FALSE(boxes.front().contains("SELECT", Qt::CaseInsensitive));
    EXPECT_FALSE(boxes.front().contains("LDAP://", Qt::CaseInsensitive));
    EXPECT_FALSE(boxes.front().contains("(objectC", Qt::CaseInsensitive));

    // The window and the data set say the load is incomplete.
    EXPECT_EQ(label, "Loading Incomplete");
    EXPECT_EQ(redRows, QStringList{"The load is incomplete: the domain controller " + dc.Value("DC_NAME") +
                                   " stopped answering"});
    EXPECT_EQ(DataSetDescription[0], CurrentPolicyDescription + LostControllerSuffix);
    EXPECT_TRUE(IsLiveLoadDescription(DataSetDescription[0]));
    // No GPO without its security filtering, no finding of the partial set.
    EXPECT_LT(NumGPO[0], gpos);
    for (qint32 g = FirstGPO[0] + 1; g <= FirstGPO[0] + NumGPO[0]; ++g)
        EXPECT_FALSE(GPOs[size_t(g)].Allowlist.isEmpty()) << GPOs[size_t(g)].name.toStdString();
    for (const QString& r : rows) EXPECT_FALSE(r.endsWith("Not linked to any OU")) << r.toStdString();

    // The last complete snapshot and its stamp are as they were: the next
    // start offers them.
    EXPECT_EQ(Bytes(WorkFolder + StoredDateFile), stamp);
    EXPECT_EQ(Bytes(WorkFolder + SettingsFile), settings);
    EXPECT_EQ(Bytes(WorkFolder + GpoInfoFile), gpoInfo);
    EXPECT_EQ(Bytes(WorkFolder + LinkInfoFile), linkInfo);
    model::NewModel(int(ExtDescriptor.size()) - 1);
    LoadSnapshotFolder(0, WorkFolder);
    EXPECT_EQ(NumGPO[0], gpos);
}

// A controller that hangs: its processes stopped, the system still takes
// connections and nothing answers. The load says what it waits for, and
// ends as for a controller that stopped, when Cancel is pressed or when
// the time limit of directory.conf's "timeout" has passed.
class LiveHungController : public LiveFaultyDomain {
protected:
    LiveHungController() { faults = false; }
    void TearDown() override { dc.Freeze(false); }

    // Runs a load in w while the user watches its label: whenever it says
    // what the load waits for, its text is noted and act runs.
    QStringList RunWatched(LoadingData& w, const std::function<void()>& act) {
        QStringList waits;
        QTimer user;
        user.setInterval(20);
        QObject::connect(&user, &QTimer::timeout, [&] {
            const QString text = w.Label1->text();
            if (!text.startsWith("Waiting for ") || !w.CancelButton->isVisible()) return;
            if (!waits.contains(text)) waits << text;
            act();
        });
        user.start();
        bool ran = false;
        w.Work = [&] {
            LoadDataSet();
            ran = true;
        };
        w.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 100000));
        user.stop();
        QCoreApplication::processEvents();
        return waits;
    }
};

TEST_F(LiveHungController, TheWaitIsShownAndEndsAsAStoppedControllerOnCancelOrAtTheLimit) {
    Load();
    ASSERT_EQ(label, "Loading Complete");
    const QByteArray stamp = Bytes(WorkFolder + StoredDateFile);
    const QByteArray settings = Bytes(WorkFolder + SettingsFile);
    ASSERT_FALSE(stamp.isEmpty());
    ASSERT_TRUE(dc.Freeze());
    const QString dcName = dc.Value("DC_NAME");
    struct Case {
        const char* name;
        const char* setting;  // a line for directory.conf, or none
        bool cancel;
        QString limit, reason;
    };
    const Case cases[] = {
        {"Cancel pressed", nullptr, true, " of 120 s)...", " was cancelled after "},
        {"the time limit of the setting", "timeout=4", false, " of 4 s)...", " gave no answer within 4 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting) {
            testdomain::AppendFile(testworld::World() + "/directory.conf", QByteArray(c.setting) + "\n");
            CloseDirectoryConnections();  // the setting counts from the next connection on
        }
        testworld::Ui().Clear();
        testworld::Ui().AnswerMsgBox(vbOK, "The domain controller " + dcName + " of domain " +
                                               dc.Value("NETBIOS_DOMAIN") + " stopped answering: ");
        DataSetDescription[0] = CurrentPolicyDescription;
        LoadingData w;
        int cancelled = 0;
        // The user presses Cancel once the label says what the load waits for.
        const QStringList waits = RunWatched(w, [&] {
            if (c.cancel && w.CancelButton->isEnabled()) {
                ++cancelled;
                QTest::mouseClick(w.CancelButton, Qt::LeftButton);
            }
        });

        // The label named the controller and the limit while it waited.
        ASSERT_FALSE(waits.isEmpty());
        for (const QString& text : waits) {
            EXPECT_TRUE(text.startsWith("Waiting for " + dcName + " (")) << text.toStdString();
            EXPECT_TRUE(text.endsWith(c.limit)) << text.toStdString();
        }
        EXPECT_EQ(cancelled, c.cancel ? 1 : 0);
        EXPECT_FALSE(w.CancelButton->isVisible());
        // One box, saying why; the load is incomplete and the snapshot kept.
        const QStringList boxes = testworld::Ui().MsgBoxTexts();
        ASSERT_EQ(boxes.size(), 1) << boxes.join("\n---\n").toStdString();
        EXPECT_TRUE(boxes.front().contains(c.reason)) << boxes.front().toStdString();
        EXPECT_EQ(w.Label1->text(), "Loading Incomplete");
        EXPECT_NE(
            ErrorRow(w, QString(), "The load is incomplete: the domain controller " + dcName + " stopped answering"),
            nullptr);
        EXPECT_EQ(DataSetDescription[0], CurrentPolicyDescription + LostControllerSuffix);
        EXPECT_EQ(Bytes(WorkFolder + StoredDateFile), stamp);
        EXPECT_EQ(Bytes(WorkFolder + SettingsFile), settings);
        w.ErrorOK_Click();
    }
}

// Restore pressed while the controller keeps its answer: the wait ends,
// the last snapshot is read instead, and that needs no box.
TEST_F(LiveHungController, RestoreDuringTheWaitReadsTheSnapshotWithoutABox) {
    Load();
    ASSERT_EQ(label, "Loading Complete");
    const qint32 gpos = NumGPO[0];
    const QByteArray stamp = Bytes(WorkFolder + StoredDateFile);
    ASSERT_TRUE(dc.Freeze());
    testworld::Ui().Clear();
    LoadingData w;
    int pressed = 0;
    const QStringList waits = RunWatched(w, [&] {
        if (w.RestoreButton->isVisible() && w.RestoreButton->isEnabled()) {
            ++pressed;
            QTest::mouseClick(w.RestoreButton, Qt::LeftButton);
        }
    });
    EXPECT_FALSE(waits.isEmpty());
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(testworld::Ui().Prompts().empty()) << testworld::Ui().MsgBoxTexts().join("\n").toStdString();
    EXPECT_FALSE(DirectoryLost);
    EXPECT_EQ(NumGPO[0], gpos);
    EXPECT_EQ(w.Label1->text(), "Loading Complete");
    EXPECT_EQ(Bytes(WorkFolder + StoredDateFile), stamp);
    if (w.isVisible()) w.ErrorOK_Click();
}

}  // namespace
