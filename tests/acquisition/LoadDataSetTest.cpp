// The load of one data set run by the load-status window's timer: from a
// folder, live (here without configured domains, so only the work folder's
// part of a live load runs), cancelled, and replaced by the last snapshot.
#include "acquisition/LoadDataSet.h"

#include "LoadTestSupport.h"
#include "acquisition/CurrentPolicy.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/Snapshot.h"
#include "acquisition/ViewerServices.h"
#include "foundation/OKGeneral.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace loadtest;

namespace {

class LoadDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        model::NewModel();
        UseWorkFolder();
        Viewer.Register(&viewer);
    }
    // Records the labels the load shows in the window registered now.
    void RecordLabels() {
        recorder.reset();
        recorder.emplace();
        recorder->OnStatus = [this](const QString& text) { labels << text; };
    }
    // The settings viewer's side of the load.
    struct RecordingViewer : ViewerServices {
        LoadDataSetTest* test;
        explicit RecordingViewer(LoadDataSetTest* t) : test(t) {}
        ~RecordingViewer() override { Viewer.Withdraw(this); }
        void SetDescriptionText(short k, const QString& text) override {
            test->descriptions << QString::number(k) + ":" + text;
        }
        void EnableFileMenu(bool on) override { test->fileMenu << on; }
        void FormResize() override { ++test->resized; }
        void MoveFormArrayEntries(short k) override { test->moved << k; }
    };
    QStringList labels, descriptions;
    QList<bool> fileMenu;
    QList<short> moved;
    int resized = 0;
    RecordingViewer viewer{this};
    std::optional<LoadWindowRecorder> recorder;
};

TEST_F(LoadDataSetTest, AFolderLoadsIntoTheAlternateDataSetWithItsAnalysis) {
    BuildFindingsSet(0);
    const model::DataSetCopy saved = model::Copy(0);
    const QString folder = MakeFolder(QStringLiteral("C:\\Archives\\First"));
    ASSERT_TRUE(SaveSnapshot(folder + "\\", 0).AllSaved());
    // A snapshot of an earlier live load must stay as it is.
    WriteLines(WorkFolder + StoredDateFile, {"01-Jan-26 10:00:00", "V3"});
    const QByteArray storedBefore = Bytes(WorkFolder + StoredDateFile);

    LoadSet = 1;
    SourceFolder = folder;
    LoadingData w;
    RecordLabels();
    RunWindow(w);

    EXPECT_EQ(labels,
              (QStringList{"Loading Data....", "Loading Policies..", "Loading Policy Info..", "Loading Links..", ""}));
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.Label1->text(), "Loading Complete");
    EXPECT_EQ(ErrorRows(w), FindingRows());
    const QTreeWidgetItem* mismatch = ErrorRow(w, "Mismatched Policy", "Version Mismatch");
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->foreground(1).color(), QColor(255, 0, 0));
    EXPECT_NE(ErrorRow(w, "Empty Policy", "Empty ")->foreground(1).color(), QColor(255, 0, 0));
    EXPECT_FALSE(w.RestoreButton->isVisible());

    EXPECT_EQ(descriptions, QStringList{"1:Policies from C:\\Archives\\First"});
    EXPECT_EQ(moved, QList<short>{1});
    EXPECT_EQ(fileMenu, (QList<bool>{false, true}));
    EXPECT_EQ(resized, 1);
    // The alternate data set is the saved one, field by field; the base is kept.
    model::ExpectSame(saved, model::Copy(1));
    model::ExpectSame(saved, model::Copy(0));
    EXPECT_EQ(SourceFolder, folder);
    EXPECT_EQ(Bytes(WorkFolder + StoredDateFile), storedBefore);
    EXPECT_FALSE(QFile::exists(ToLinuxPath(WorkFolder + GpoInfoFile)));
    w.ErrorOK_Click();
}

TEST_F(LoadDataSetTest, ACompleteLiveLoadBecomesTheSnapshotAndACancelledOneDoesNot) {
    // Live, without domains: the snapshot is written with StoredDate.txt last.
    LoadDataSet(0, QString());
    const QStringList stored = Lines(WorkFolder + StoredDateFile);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\w{3,}-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(stored[0]).hasMatch())
        << stored[0].toStdString();
    EXPECT_EQ(stored[1], "V3");
    for (const QString& f : {SettingsFile, GpoInfoFile, LinkInfoFile, SidInfoFile})
        EXPECT_TRUE(QFile::exists(ToLinuxPath(WorkFolder + f))) << f.toStdString();

    // Cancelled in its first step: nothing of the snapshot changes, and the
    // counts are those of this load, not of the earlier one.
    WriteLines(WorkFolder + StoredDateFile, {"02-Feb-26 09:00:00", "V3"});
    WriteLines(WorkFolder + GpoInfoFile, {"earlier"});
    const QByteArray storedBefore = Bytes(WorkFolder + StoredDateFile);
    NumConnection[1] = 5;
    NumOU[1] = 3;
    LoadingData w;
    RecordLabels();
    recorder->OnStatus = [this](const QString& text) {
        labels << text;
        if (text == "Loading Policies..") CancelFlag = VbTrue;
    };
    LoadSet = 1;
    SourceFolder.clear();
    RunWindow(w);
    EXPECT_EQ(labels.mid(0, 2), (QStringList{"Loading Data....", "Loading Policies.."}));
    EXPECT_EQ(labels.last(), "Loading Cancelled.");
    EXPECT_EQ(CancelFlag, VbTrue);
    EXPECT_EQ(NumConnection[1], 0);
    EXPECT_EQ(NumOU[1], 0);
    EXPECT_EQ(Bytes(WorkFolder + StoredDateFile), storedBefore);
    EXPECT_EQ(Lines(WorkFolder + GpoInfoFile), QStringList{"earlier"});
    // No analysis of a cancelled load: the window closes by itself.
    EXPECT_FALSE(w.isVisible());
}

TEST_F(LoadDataSetTest, RestoreReplacesTheInterruptedLoadWithTheSnapshot) {
    // The last live load's snapshot, of data set 0.
    BuildFindingsSet(0);
    const model::DataSetCopy snapshot = model::Copy(0);
    ASSERT_TRUE(StoreSnapshot(WorkFolder, 0));
    WriteLines(WorkFolder + StoredDateFile, {"03-Mar-26 08:30:00", "V3"});
    const QByteArray storedBefore = Bytes(WorkFolder + StoredDateFile);

    // This run: the alternate data set holds a GPO of its own; the base is
    // loaded live and the user clicks Restore as soon as it is offered,
    // after the load appended a GPO and a container.
    model::NewModel();
    MoveOtherDataSetToFront(1);
    model::GpoSpec alt;
    alt.guid = G4;
    alt.name = QStringLiteral("Alternate Only");
    model::AddGpo(alt);
    SetDataSetCounts(1);
    const model::DataSetCopy alternate = model::Copy(1);

    LoadingData w;
    RecordLabels();
    QString offered;
    recorder->OnOffer = [&](const QString& caption) {
        offered = w.RestoreButton->text();
        AddGpoEntry();
        OU.emplace_back();
        QTimer::singleShot(0, w.RestoreButton, [&] { QTest::mouseClick(w.RestoreButton, Qt::LeftButton); });
    };
    LoadSet = 0;
    SourceFolder.clear();
    RunWindow(w);

    EXPECT_EQ(offered, "Restore data from 03-Mar-26 08:30:00");
    EXPECT_TRUE(labels.contains("Loading Previous Data...."));
    EXPECT_FALSE(labels.contains("Loading Policy Info..") &&
                 labels.indexOf("Loading Policy Info..") < labels.indexOf("Loading Previous Data...."));
    EXPECT_FALSE(RestorePrevious);
    EXPECT_EQ(CancelFlag, 0);
    EXPECT_TRUE(SourceFolder.isEmpty());
    model::ExpectSame(snapshot, model::Copy(0));
    model::ExpectSame(alternate, model::Copy(1));
    EXPECT_EQ(descriptions.last(), "0:Policies from " + WorkFolder.chopped(1));
    EXPECT_FALSE(w.RestoreButton->isVisible());
    // The snapshot's GPOs are analysed; a restored load writes no snapshot.
    EXPECT_EQ(ErrorRows(w), FindingRows());
    EXPECT_EQ(Bytes(WorkFolder + StoredDateFile), storedBefore);
    EXPECT_EQ(fileMenu, (QList<bool>{false, true}));
    w.ErrorOK_Click();
}

TEST_F(LoadDataSetTest, TheRestoreOfferAndTheEmptiedWorkFolder) {
    struct Case {
        const char* name;
        QStringList stored;  // empty: no StoredDate.txt
        bool domainsChanged;
        bool offered;
    };
    const Case cases[] = {
        {"no snapshot", {}, false, false},
        {"a whole snapshot", {"01-Jan-26 10:00:00", "V3"}, false, true},
        {"the domain list was changed", {"01-Jan-26 10:00:00", "V3"}, true, false},
        {"an older format", {"01-Jan-26 10:00:00", "V2"}, false, false},
        {"the mark in other letters", {"01-Jan-26 10:00:00", "v3"}, false, false},
        {"a third line", {"01-Jan-26 10:00:00", "V3", "more"}, false, false},
        {"one line", {"V3"}, false, false},
    };
    const QStringList txt = {"Settings.Txt", "GPOInfo.TXT", "CORP-" + G1 + ".TXT", "admx catalogue.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(ToLinuxPath(WorkFolder)).removeRecursively();
        MakeFolder(WorkFolder);
        for (const QString& f : txt) WriteLines(WorkFolder + f, {"x"});
        WriteLines(WorkFolder + "notes.dat", {"kept"});
        if (!c.stored.isEmpty()) WriteLines(WorkFolder + StoredDateFile, c.stored);
        DomainsChanged = c.domainsChanged;
        QString caption;
        LoadWindowRecorder window;
        window.OnOffer = [&](const QString& text) { caption = text; };
        descriptions.clear();
        LoadPolicies(0, QString());
        EXPECT_EQ(caption, c.offered ? "Restore data from 01-Jan-26 10:00:00" : QString());
        for (const QString& f : txt)
            EXPECT_EQ(QFile::exists(ToLinuxPath(WorkFolder + f)), c.offered) << f.toStdString();
        EXPECT_EQ(QFile::exists(ToLinuxPath(WorkFolder + StoredDateFile)), c.offered);
        EXPECT_TRUE(QFile::exists(ToLinuxPath(WorkFolder + "notes.dat")));
        EXPECT_EQ(descriptions, QStringList{"0:Current Policies"});
    }
    DomainsChanged = false;
}

TEST_F(LoadDataSetTest, ALogonByThisComputerWithoutSysvolIsRefused) {
    qputenv("LOGONSERVER", "\\\\TESTPC");
    bool normal = false;
    LoadWindowRecorder window;
    window.OnNormalPointer = [&] { normal = true; };
    testworld::Ui().AnswerMsgBox(vbOK, "You have not been correctly logged on to the domain.");
    LoadPolicies(0, QString());
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(),
              QStringList{"You have not been correctly logged on to the domain.\r\rPlease logon and try again"});
    EXPECT_TRUE(normal);
    EXPECT_TRUE(descriptions.isEmpty());

    // With a SYSVOL share on this computer it is a domain controller.
    // Only a folder at its top, as on a domain controller.
    QDir().mkpath(testworld::World() + "/machines/TESTPC/shares/SYSVOL/corp.example");
    LoadPolicies(0, QString());
    EXPECT_EQ(descriptions, QStringList{"0:Current Policies"});
    qunsetenv("LOGONSERVER");
}

TEST_F(LoadDataSetTest, AFolderWithoutSettingsBecomesTheSysvolRoot) {
    const QString folder = MakeFolder(QStringLiteral("C:\\Somewhere"));
    CurrentDomain = DomainEntry{};
    RestorePrevious = true;
    LoadPolicies(1, folder);
    EXPECT_FALSE(RestorePrevious);
    EXPECT_EQ(CurrentDomain.RootDirectory, folder + "\\");
    EXPECT_EQ(descriptions, QStringList{"1:Policies from C:\\Somewhere"});
    EXPECT_EQ(GPOs.size(), 1u);
}

}  // namespace
