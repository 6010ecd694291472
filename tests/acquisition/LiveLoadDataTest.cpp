// A live load of the test domain as the program runs it: the load-status
// window's timer runs the whole load, the GPOs' files are read through the
// readers' entry, the snapshot is written, and the next load offers it.
#include "LoadTestSupport.h"
#include "TestDomain.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/ReaderHooks.h"
#include "acquisition/Snapshot.h"
#include "foundation/sid.h"
#include "platform/Directory.h"
#include "platform/Security.h"
#include "runstate/ExtensionTable.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>

using namespace loadtest;

namespace {

class LiveLoadData : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        testdomain::Install();
        SetAccountLookup(LookupAccountSidInDirectory);
        for (int i = 1; i <= 10; ++i)
            ExtDescriptor.push_back(
                {QStringLiteral("{00000000-0000-0000-0000-0000000000%1}").arg(i, 2, 10, QLatin1Char('0')),
                 QStringLiteral("Ext %1").arg(i)});
        ExtDescriptor[8] = {QStringLiteral("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}"), QStringLiteral("Admin Template")};
        AdminTemplateExt = 8;
        model::NewModel(int(ExtDescriptor.size()) - 1);
        UseWorkFolder();
        // The readers' entry: GPT.INI's version, and one row for East.
        ReaderCalls.FetchFiles = [this](const QString& folder, qint32 index, const QString&, const QString& machine) {
            fetched << folder;
            // QSettings files the keys of a [General] section at the top level.
            QSettings gpt(ToLinuxPath(folder + "\\GPT.INI"), QSettings::IniFormat);
            GPOs[size_t(index)].RevisionNumber = gpt.value("Version", -1).toInt();
            if (folder.endsWith(testdomain::Value("GPO_EAST"), Qt::CaseInsensitive)) {
                EXPECT_TRUE(machine.contains("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}"));
                NewSettings.push_back(model::Row(0, 8, "Software\\Policies\\East", "Level", "1"));
            }
        };
        ReadDomainList();
    }
    // Records the labels the load shows in the window registered now.
    void RecordLabels() {
        recorder.reset();
        recorder.emplace();
        recorder->OnStatus = [this](const QString& text) { labels << text; };
    }
    QStringList labels, fetched;
    std::optional<LoadWindowRecorder> recorder;
};

TEST_F(LiveLoadData, TheWindowRunsTheLoadWritesTheSnapshotAndTheNextLoadOffersIt) {
    const QString dns = testdomain::Realm();
    const QString domain = dns.section('.', 0, 0);
    const QString root = "\\\\" + testdomain::DcName() + "\\Sysvol\\" + dns + "\\Policies\\";
    {
        LoadingData w;
        RecordLabels();
        QString offered;
        recorder->OnOffer = [&](const QString& caption) { offered = caption; };
        RunWindow(w);
        EXPECT_TRUE(offered.isEmpty());  // no snapshot yet
        EXPECT_EQ(labels, (QStringList{"Loading Data....", "Loading Policies..", "Loading Policy Info..",
                                       "Loading Links..", ""}));
        ASSERT_TRUE(w.isVisible());
        EXPECT_EQ(w.Label1->text(), "Loading Complete");
        const QStringList rows = ErrorRows(w);
        // The load error of the GPO whose path is no GUID, then the analysis.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const QString& r) {
            return r.startsWith(domain + "|Tampered Policy|The file system path \"");
        })) << rows.join("\n").toStdString();
        for (const QString& want : {domain + "|Unlinked Policy|Not linked to any OU", domain + "|Sales Policy|Empty "})
            EXPECT_TRUE(rows.contains(want)) << want.toStdString() << "\n" << rows.join("\n").toStdString();
        EXPECT_FALSE(rows.contains(domain + "|East Policy|Empty "));
        // East's GPT.INI holds its directory version.
        EXPECT_FALSE(rows.contains(domain + "|East Policy|Version Mismatch")) << rows.join("\n").toStdString();
        w.ErrorOK_Click();
    }
    // Every GPO was read from its SYSVOL folder and got its cache file, the
    // one with the odd file path too, by the GUID of its object's name.
    EXPECT_EQ(NumGPO[0], 12);
    EXPECT_EQ(fetched.size(), 12);
    const auto east =
        std::find_if(GPOs.begin() + 1, GPOs.end(), [](const GPOEntry& g) { return g.name == "East Policy"; });
    ASSERT_NE(east, GPOs.end());
    EXPECT_EQ(east->RevisionNumber, testdomain::IntValue("EAST_GPO_VERSION"));
    for (const QString& f : fetched) {
        EXPECT_TRUE(f.startsWith(root)) << f.toStdString();
        EXPECT_TRUE(QFile::exists(ToLinuxPath(WorkFolder + domain + "-" + f.mid(root.size()) + ".TXT")))
            << f.toStdString();
    }
    // The snapshot of the complete live load, StoredDate.txt last.
    const QStringList stored = Lines(WorkFolder + StoredDateFile);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1], "V3");
    EXPECT_EQ(Lines(WorkFolder + GpoInfoFile).size(), 13);

    // The next start: the load offers the snapshot by its date and keeps the
    // work folder's files until the user decides.
    model::NewModel(int(ExtDescriptor.size()) - 1);
    labels.clear();
    LoadingData next;
    RecordLabels();
    QString offered;
    bool kept = false;
    recorder->OnOffer = [&](const QString& caption) {
        offered = next.RestoreButton->isVisible() ? next.RestoreButton->text() : QString();
        kept = QFile::exists(ToLinuxPath(WorkFolder + GpoInfoFile));
    };
    RunWindow(next);
    EXPECT_EQ(offered, "Restore data from " + stored[0]);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(next.RestoreButton->isVisible());  // hidden when the load is over
    EXPECT_EQ(NumGPO[0], 12);
    if (next.isVisible()) next.ErrorOK_Click();
}

}  // namespace
