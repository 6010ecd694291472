// The one-line .adm files of a collected archive: each names the copy it
// stands for, relative to the archive; only a copy inside the archive is read.
#include "../acquisition/LoadTestSupport.h"
#include "AdmTestSupport.h"
#include "acquisition/Archive.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/ViewerServices.h"
#include "runstate/ExtensionTable.h"

#include <QDateTime>

using namespace loadtest;

namespace {

const QString kSysvol = QStringLiteral("\\\\DC9\\SYSVOL\\corp.example\\Policies\\");

struct CollectViewer : ViewerServices {
    QString folder;
    ~CollectViewer() override { Viewer.Withdraw(this); }
    QString CollectFolder() override { return folder; }
};

class ADMArchiveTest : public admtest::AdmTest {
protected:
    void SetUp() override {
        AdmTest::SetUp();
        model::NewModel();
        UseWorkFolder();
        testworld::AddMachine("DC9");
        AdminTemplateExt = 8;
        Viewer.Register(&viewer);
        ShowLoadingData = [] {
            LoadingData w;
            RunWindow(w);
            if (w.isVisible()) w.ErrorOK_Click();
        };
        ArchiveCalls.ShowCheckSynch = [] {};
        BuildFindingsSet(0, kSysvol);
    }
    CollectViewer viewer;
};

TEST_F(ADMArchiveTest, ALoadedArchivesOneLineFilesReadTheCopyTheyName) {
    // Two GPOs hold the same template, written a second apart: the second
    // copy in the archive becomes a line naming the first.
    const QByteArray adm = admtest::Ansi("CLASS USER\r\nCATEGORY Shared POLICY kept END POLICY END CATEGORY\r\n");
    for (const QString& g : {G2, G3}) admtest::Place(kSysvol + g + "\\ADM\\system.adm", adm);
    const QDateTime t = QDateTime::currentDateTime().addDays(-2);
    for (const auto& [g, s] : {std::pair{G2, 0}, std::pair{G3, 1}}) {
        QFile f(ToLinuxPath(kSysvol + g + "\\ADM\\system.adm"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(t.addSecs(s), QFileDevice::FileModificationTime);
    }
    IgnoreADMX = true;
    CollectMode = true;
    viewer.folder = MakeFolder("C:\\Collect");
    SaveArchive();
    CollectMode = false;
    const QString archive = "C:\\Collect\\Data";
    const QString reference = archive + "\\CORP\\" + G3 + "\\ADM\\system.adm";
    ASSERT_EQ(Lines(reference), QStringList{"CORP\\" + G2 + "\\ADM\\system.adm"});

    ArchiveCalls.ChooseDirectory = [&](const QString&, QString& path, QString&) {
        path = archive;
        return true;
    };
    short k = 0;
    LoadHistory(k);
    ASSERT_EQ(LoadedArchiveFolder, archive);
    LoadADMFile(reference, *host);
    EXPECT_EQ(admtest::PolicyNames(), QStringList{"kept"});
    EXPECT_EQ(TemplateFiles[1].Name, reference);

    // A line that climbs out of the archive, or an absolute one, is read as it is.
    admtest::Place("C:\\Collect\\outside.adm", adm);
    ADMSuppressErrors = true;
    for (const QString& line : {QString("..\\outside.adm"), QString("CORP\\..\\..\\outside.adm"),
                                QString("C:\\Collect\\outside.adm"), QString("\\Collect\\outside.adm")}) {
        const QString path = admtest::Place(archive + "\\CORP\\climb.adm", admtest::Ansi(line + "\r\n"));
        const qint32 errors = ADMErrorCount;
        ResetTemplateModel();
        ResetTemplateTree(*host);
        LoadADMFile(path, *host);
        EXPECT_EQ(PolicyCount, 0) << line.toStdString();
        EXPECT_EQ(ADMErrorCount - errors, 1) << line.toStdString();
    }
    // A one-line file outside the archive is read as it is too.
    ResetTemplateModel();
    ResetTemplateTree(*host);
    LoadADMFile(admtest::Place("C:\\Elsewhere\\one.adm", admtest::Ansi("CORP\\" + G2 + "\\ADM\\system.adm")), *host);
    EXPECT_EQ(PolicyCount, 0);

    // A live load forgets the archive.
    LoadDataSet(0, QString());
    EXPECT_EQ(LoadedArchiveFolder, "");
}

}  // namespace
