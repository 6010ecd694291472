// Loading .adm files: the all-kinds template in both encodings against its
// golden dump, refusals, missing files, string lookups and archive copies.
#include "AdmTestSupport.h"

using namespace admtest;

namespace {

QString Golden() { return QString::fromUtf8(FixtureBytes(QStringLiteral("allkinds.golden"))); }

class ADMLoadTest : public AdmTest {};

TEST_F(ADMLoadTest, TheAllKindsTemplateLoadsAsItsGoldenDumpInEitherEncoding) {
    const QByteArray ansi = FixtureBytes(QStringLiteral("allkinds.adm"));
    const QString path = Load(QStringLiteral("allkinds.adm"), ansi);
    const QString dump = DumpModel() + DumpTree(*host);
    if (qEnvironmentVariableIsSet("OLTRANE_WRITE_GOLDEN")) {
        QFile f(QStringLiteral(ADM_FIXTURES "/allkinds.golden"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dump.toUtf8());
    }
    EXPECT_EQ(dump, Golden());
    EXPECT_EQ(TemplateFiles[1].FileEncoding, TemplateEncoding::Ansi);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    EXPECT_EQ(clicked, QStringList{"M"});
    EXPECT_EQ(treeWidget->currentItem()->text(0), "Machine");
    EXPECT_TRUE(host->Item(host->FindNode("M"))->isExpanded());

    // The same template as UTF-16LE with its byte-order mark.
    ResetTemplateModel();
    ResetTemplateTree(*host);
    const QString wide = Place(path, Utf16LE(FromCodePage(ansi)));
    LoadADMFile(wide, *host);
    EXPECT_EQ(DumpModel() + DumpTree(*host), Golden());
    EXPECT_EQ(TemplateFiles[1].FileEncoding, TemplateEncoding::Utf16LE);
}

}  // namespace
