// The recently used list: its registry slots rewritten whole, the order of
// recording, the captions, a vanished file, and an .admx entry's opening.
#include "DialogTestSupport.h"
#include "editor/MRUList.h"
#include "foundation/Regedit.h"
#include "writers/AdmSaveCalls.h"

using namespace dlgtest;

namespace {

// Adds a raw view of the stored registry values to the dialog fixture, so a test can compare what
// ReadMRUList() returns with what AddMRUPath() really wrote, leftovers and slot names included.
class MRU : public DialogTest {
protected:
    // The stored values as "name=path", in the registry's name order.
    static QStringList Stored() {
        // ListRegValues leaves its result in the global RegValueList, whose entries are read from
        // index 1. The sort compares whole strings: '0' comes before '=', so "List  10=..." stands
        // ahead of "List  1=...". An expected list has to be sorted the same way before comparing.
        ListRegValues(HKEY_CURRENT_USER, "Software\\Morvit\\Quintal\\MRU", MayExist);
        QStringList out;
        for (size_t i = 1; i < RegValueList.size(); ++i) out << RegValueList[i].Name + "=" + RegValueList[i].Value;
        out.sort();
        return out;
    }
};

TEST_F(MRU, ElevenFilesLeaveTheTenNewestInSlotsOneToTen) {
    EXPECT_TRUE(ReadMRUList().isEmpty());
    // Eleven paths go into ten slots. f11, added last, must be in slot 1 and f2 in slot 10, which
    // gives the path number 12 - slot below; f1 drops out.
    for (int n = 1; n <= 11; ++n) AddMRUPath(QString("C:\\T\\f%1.adm").arg(n));
    QStringList expected;
    for (int n = 11; n >= 2; --n) expected << QString("C:\\T\\f%1.adm").arg(n);
    EXPECT_EQ(ReadMRUList(), expected);
    QStringList stored;
    for (int slot = 1; slot <= 10; ++slot) stored << QString("List  %1=C:\\T\\f%2.adm").arg(slot).arg(12 - slot);
    stored.sort();
    EXPECT_EQ(Stored(), stored);
    EXPECT_EQ(MRUValueName(1), "List  1");
    EXPECT_EQ(MRUValueName(10), "List  10");
}

TEST_F(MRU, ARecordedPathMovesUpWithItsNewLetterCaseAndTheOthersKeepTheirPlaces) {
    // Each new path goes to the front, so adding 6 down to 1 leaves f1 at index 0 and f4 at index
    // 3.
    for (int n = 6; n >= 1; --n) AddMRUPath(QString("C:\\T\\f%1.adm").arg(n));  // f1 first ... f6 last
    ASSERT_EQ(ReadMRUList().at(3), "C:\\T\\f4.adm");
    // The path differs from the stored f4 in letter case alone, so it must replace that entry
    // instead of becoming a seventh. It moves from index 3 to 0 with the new spelling; f1 to f3
    // each move down one place and f5 and f6 stay put.
    AddMRUPath("c:\\t\\F4.ADM");
    EXPECT_EQ(ReadMRUList(), QStringList({"c:\\t\\F4.ADM", "C:\\T\\f1.adm", "C:\\T\\f2.adm", "C:\\T\\f3.adm",
                                          "C:\\T\\f5.adm", "C:\\T\\f6.adm"}));
    // Rewritten whole: no slot is left over from before.
    EXPECT_EQ(Stored().size(), 6);
}

TEST_F(MRU, StrayValuesAreDroppedAtTheNextRewrite) {
    // Slots 2 and 10 are filled with gaps around them. Reading skips the gaps and the value
    // "Other"; the next AddMRUPath then closes the gaps, moving j.adm from slot 10 to slot 3 and
    // removing "Other".
    SetRegString(HKEY_CURRENT_USER, MRUKey(), "List  2", "C:\\b.adm", MayExist);
    SetRegString(HKEY_CURRENT_USER, MRUKey(), "List  10", "C:\\j.adm", MayExist);
    SetRegString(HKEY_CURRENT_USER, MRUKey(), "Other", "C:\\x.adm", MayExist);
    EXPECT_EQ(ReadMRUList(), QStringList({"C:\\b.adm", "C:\\j.adm"}));
    AddMRUPath("C:\\a.adm");
    EXPECT_EQ(Stored(), QStringList({"List  1=C:\\a.adm", "List  2=C:\\b.adm", "List  3=C:\\j.adm"}));
}

TEST_F(MRU, CaptionsShortenLongPaths) {
    const struct {
        const char* path;
        const char* caption;
    } cases[] = {
        {"C:\\Windows\\PolicyDefinitions\\inetres.admx", "C:\\Windows\\..\\inetres.admx"},
        {"C:\\abcdefghijklmnopqrstu\\x.adm", "C:\\abcdefghijklmnopqrstu\\x.adm"},                  // 30: whole
        {"C:\\abcdefghijklmnopqrstuv\\x.adm", "C:\\..\\x.adm"},                                    // 31
        {"D:\\t\\WindowsUpdateSettings1.adm", "..\\WindowsUpdateSettings1.adm"},                   // name of 26
        {"D:\\tt\\WindowsUpdateSettings.adm", "D:\\..\\WindowsUpdateSettings.adm"},                // name of 25
        {"abcdefghijklmnopqrstuvwxyz0123456789.adm", "abcdefghijklmnopqrstuvwxyz0123456789.adm"},  // no backslash
        {"Cabcdefghijklmnopqrstuvwxyz\\short.adm", "..\\short.adm"},  // nothing before a backslash
    };
    // The table pins two limits: a path of 30 characters stays whole and one of 31 is shortened.
    // The two WindowsUpdateSettings paths are both 31 long, so what costs the first its drive is
    // its 26-character name.
    for (const auto& c : cases) EXPECT_EQ(MRUCaption(c.path), QString(c.caption)) << c.path;
}

TEST_F(MRU, AVanishedFileIsNamedAndStaysFirst) {
    Place("C:\\T\\here.adm", "CLASS MACHINE\r\n");
    AddMRUPath("C:\\T\\gone.adm");
    AddMRUPath("C:\\T\\here.adm");
    testworld::Ui().AnswerMsgBox(vbOK, "Cannot locate file 'C:\\T\\gone.adm'");
    // The result is false for the missing file, yet the path is still recorded: here.adm was added
    // last and led the list, and now gone.adm does.
    EXPECT_FALSE(RecordAndCheckMRUFile("C:\\T\\gone.adm"));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_EQ(ReadMRUList(), QStringList({"C:\\T\\gone.adm", "C:\\T\\here.adm"}));
    EXPECT_TRUE(RecordAndCheckMRUFile("C:\\T\\here.adm"));
    EXPECT_EQ(ReadMRUList().first(), "C:\\T\\here.adm");
}

TEST_F(MRU, OnlyAnAdmxEndingInAnyCaseOpensAsADMX) {
    EXPECT_TRUE(IsADMXPath("C:\\a\\b.Admx"));
    EXPECT_TRUE(IsADMXPath("C:\\a\\b.ADMX"));
    EXPECT_FALSE(IsADMXPath("C:\\a\\b.adm"));
    EXPECT_FALSE(IsADMXPath("C:\\a\\b.admx.bak"));
}

TEST_F(MRU, AnAdmxEntryLoadsWithItsPrerequisitesOrSaysWhyNot) {
    PlaceFolder("catalogue", Store);
    std::vector<bool> pointer;
    auto busy = [&](bool on) { pointer.push_back(on); };
    bool opened = false;
    // The request spells folder and file in other letter case than the store, and must still find
    // the row of dep.
    Quietly([&] { opened = OpenMRUADMXFile(*host, "c:\\store\\DEP.admx", busy); });
    ASSERT_TRUE(opened);
    testworld::Ui().Clear();
    EXPECT_TRUE(ADMXEditing);
    // The requested file carries the explicit mark, while base is loaded because dep needs it. The
    // busy callback must have run exactly twice, on and then off.
    EXPECT_EQ(TemplateFiles[size_t(Row("dep"))].ExplicitMark, 2);
    EXPECT_EQ(TemplateFiles[size_t(Row("base"))].LoadMark, 2);
    EXPECT_EQ(host->Caption, "Quintal");
    EXPECT_EQ(pointer, std::vector<bool>({true, false}));

    testworld::Ui().AnswerMsgBox(vbOK, "'C:\\Store\\dep.admx' is already loaded");
    EXPECT_FALSE(OpenMRUADMXFile(*host, "C:\\Store\\dep.admx"));
    testworld::Ui().AnswerMsgBox(vbOK, "Cannot locate file 'C:\\Elsewhere\\dep.admx'");
    EXPECT_FALSE(OpenMRUADMXFile(*host, "C:\\Elsewhere\\dep.admx"));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(MRU, AnAdmxEntryWithAMissingPrerequisiteLoadsNothing) {
    Place(Store + "\\orphan.admx",
          "<policyDefinitions><policyNamespaces><target prefix=\"o\" namespace=\"Test.Orphan\"/>"
          "<using prefix=\"x\" namespace=\"Test.Nowhere\"/></policyNamespaces><resources/></policyDefinitions>");
    // The file uses a namespace that no template in the store declares. Two messages are expected
    // in this order: first the namespace, then the template that cannot be loaded.
    testworld::Ui().AnswerMsgBox(vbOK, "Test.Nowhere");
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate all prerequisite ADMX Templates for orphan");
    EXPECT_FALSE(OpenMRUADMXFile(*host, "C:\\Store\\orphan.admx"));
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // LoadMark is 1 here, not the 2 that a loaded file has in the test above, and FindNode gives 0
    // because no ADMX group was added to the tree.
    EXPECT_EQ(TemplateFiles[size_t(Row("orphan"))].LoadMark, 1);
    EXPECT_EQ(host->FindNode("MX"), 0);
}

}  // namespace
