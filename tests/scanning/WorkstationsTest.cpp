// The workstation records and their files: the rules, one results file's
// lines, the settings file's sections, the round trip of a save and a load,
// the older single-file layout, failed saves, the online list from net view
// and its merge, the directory's computers and the judging of scanned GPOs.
#include "WorkstationsFixture.h"

#include "acquisition/Archive.h"
#include "foundation/OKGeneral.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QDir>

namespace {

// The domain index defaults to 1, which is OLTRANE; 2 is SECOND, because SetUp keeps element 0 of
// DomainInfo as an empty entry. The other fields keep their defaults, so a test sets just what it
// judges.
Workstation Named(const QString& name, short domain = 1) {
    Workstation w;
    w.Name = name;
    w.DomainIndex = domain;
    return w;
}

}  // namespace

// Each case loads one workstation and one pair of mask lists into the globals that IsIncluded
// reads, then asks about element 1.
TEST_F(WorkstationsTest, IsIncludedComparesOnlyTheTextBeforeTheFirstStar) {
    struct Case {
        QStringList include, exclude;
        QString name;
        bool machinesExcluded;
        bool expected;
    };
    // "PC*X" takes PC1 because what follows the star is ignored, and it turns down "P" because
    // that is shorter than "PC". A mask without a star must equal the whole name, apart from case
    // and outer spaces: "PC1" takes " pc1 " but not "PC10". An exclude mask beats an include mask,
    // so PC9 is out, while PC99 stays in because "PC9" has no star.
    const Case cases[] = {
        {{"*"}, {"TEST*"}, "TEST01", false, false},
        {{"*"}, {"TEST*"}, "PC01", false, true},
        {{"PC*"}, {}, "pc7", false, true},
        {{"PC*"}, {}, "LAPTOP1", false, false},
        {{"PC*X"}, {}, "PC1", false, true},
        {{"PC*X"}, {}, "P", false, false},
        {{"PC1"}, {}, " pc1 ", false, true},
        {{"PC1"}, {}, "PC10", false, false},
        {{"*"}, {}, "PC1", true, false},
        {{"WS*", "PC*"}, {"PC9", "X*"}, "PC9", false, false},
        {{"WS*", "PC*"}, {"PC9", "X*"}, "PC99", false, true},
    };
    // One flag record for each element of DomainInfo: the reserved element 0, OLTRANE and SECOND.
    DomainScanFlags.assign(3, DomainScanFlag());
    for (const Case& c : cases) {
        // The mask lists count from 1. The empty string fills element 0, and LoadPCDATA builds its
        // lists in the same way.
        PCIncludeMasks = QStringList{QString()} + c.include;
        PCExcludeMasks = QStringList{QString()} + c.exclude;
        // An excluded domain overrules the masks: with this flag set, even "*" does not let PC1
        // in.
        DomainScanFlags[1].ExcludeMachines = c.machinesExcluded;
        Workstations = {Workstation(), Named(c.name)};
        EXPECT_EQ(IsIncluded(1), c.expected) << c.name.toStdString() << " " << c.include.join(',').toStdString();
    }
}

// The files and Net.exe must be in place before LoadPCDATA, which reads the settings, the domains'
// results and the online list in one call.
TEST_F(WorkstationsTest, TheSettingsSectionsAndAResultsFileWithOddLinesRead) {
    UseFixture("sections.txt", "Varnek.TXT");
    UseFixture("oltrane.test");
    InstallNetExe();
    LoadPCDATA();
    EXPECT_EQ(PCIncludeMasks, (QStringList{"", "PC*", "WS1"}));
    EXPECT_EQ(PCExcludeMasks, (QStringList{"", "PC9*"}));
    // The load sizes the flags to DomainInfo with its reserved element, so a domain's index can be
    // used in both.
    ASSERT_EQ(DomainScanFlags.size(), 3u);
    EXPECT_TRUE(DomainScanFlags[2].ExcludeUsers);
    EXPECT_FALSE(DomainScanFlags[2].ExcludeMachines);
    // A domain that is not configured: element 0; the too short line nowhere.
    EXPECT_TRUE(DomainScanFlags[0].ExcludeMachines);
    EXPECT_FALSE(DomainScanFlags[0].ExcludeUsers);
    EXPECT_FALSE(DomainScanFlags[1].ExcludeUsers || DomainScanFlags[1].ExcludeMachines);

    // IndexOf answers 0 for a name it does not find, and element 0 is a placeholder. The three
    // assertions below stop the test before a missing name is read as a real record.
    const qint32 pc1 = IndexOf("PC1"), pc10 = IndexOf("PC10"), pc7 = IndexOf("PC7");
    ASSERT_GT(pc1, 0);
    ASSERT_GT(pc10, 0);
    ASSERT_GT(pc7, 0);
    const Workstation& a = Workstations[size_t(pc1)];
    EXPECT_DOUBLE_EQ(a.ScanTime, 46000.5);
    EXPECT_EQ(a.UserName, "alice");
    EXPECT_EQ(a.UserDomainIndex, 1);
    EXPECT_EQ(a.Loopback, 2);
    // The GPO named "[x]" is a row of PC1, not a workstation of its own.
    ASSERT_EQ(a.LastApplied - a.FirstApplied, 1);
    // FirstApplied and LastApplied are both inclusive, so a difference of 1 means two rows, and
    // this is the second of them.
    const AppliedGPO& x = ScannedGPOs[size_t(a.LastApplied)];
    EXPECT_EQ(x.GPOName, "[x]");
    EXPECT_EQ(x.ExtIndex, 1);
    EXPECT_EQ(x.Class, 1);
    EXPECT_EQ(x.Version, 2);
    EXPECT_EQ(x.LinkPath, "OU=Sales,DC=oltrane,DC=test");
    EXPECT_EQ(x.Order, 2);
    EXPECT_EQ(x.Domain, "OLTRANE");
    EXPECT_EQ(x.GPOGuid, "{AAAAAAAA-0000-0000-0000-000000000001}");
    EXPECT_EQ(IndexOf("[x]"), 0);
    // No "UserDomain =": not reported; numbers beyond their field read as 0.
    const Workstation& b = Workstations[size_t(pc10)];
    EXPECT_EQ(b.UserDomainIndex, -1);
    // State 1 means that a user name is known but its domain was not reported, which the index -1
    // stands for.
    EXPECT_EQ(GetWorkstationUserState(pc10), 1);
    EXPECT_EQ(b.Loopback, 0);
    EXPECT_EQ(ScannedGPOs[size_t(b.FirstApplied)].ExtIndex, 0);
    EXPECT_EQ(ScannedGPOs[size_t(b.FirstApplied)].Order, 3);
    // A short line is a row of empty fields and zeros.
    const Workstation& c = Workstations[size_t(pc7)];
    // Equal first and last indexes mean exactly one row; even a line cut short after its name is
    // kept as a row.
    ASSERT_EQ(c.LastApplied, c.FirstApplied);
    EXPECT_EQ(ScannedGPOs[size_t(c.FirstApplied)].GPOName, "Short line");
    EXPECT_EQ(ScannedGPOs[size_t(c.FirstApplied)].Version, 0);
    EXPECT_TRUE(ScannedGPOs[size_t(c.FirstApplied)].GPOGuid.isEmpty());
}

TEST_F(WorkstationsTest, UserStatesFollowTheUsersDomainFlags) {
    DomainScanFlags.assign(3, DomainScanFlag());
    // Element 0 holds the flags for users whose domain is not configured, so it is set here to
    // show that such users are excluded through it.
    DomainScanFlags[0].ExcludeUsers = true;
    DomainScanFlags[2].ExcludeUsers = true;
    struct Case {
        QString user;
        short domain;
        short expected;
    };
    // The checks go from the weakest knowledge upwards: no user name gives 0 whatever the domain
    // is, index -1 gives 1, a domain whose users are excluded gives 2 (SECOND, or element 0 for
    // one not configured), and what remains gives 3.
    const Case cases[] = {{"", 1, 0}, {"u", -1, 1}, {"u", 2, 2}, {"u", 0, 2}, {"u", 1, 3}};
    for (const Case& c : cases) {
        Workstation w = Named("PC");
        w.UserName = c.user;
        w.UserDomainIndex = c.domain;
        Workstations = {Workstation(), w};
        EXPECT_EQ(GetWorkstationUserState(1), c.expected) << c.domain;
    }
}

TEST_F(WorkstationsTest, ASavedDomainReadsBackEqualAndTheSettingsFileKeepsItsThreeSections) {
    UseFixture("sections.txt", "Varnek.TXT");
    UseFixture("oltrane.test");
    InstallNetExe();
    LoadPCDATA();
    // Included is filled in before the copies are taken and before the save, as the screen does
    // it.
    for (size_t i = 1; i < Workstations.size(); ++i) Workstations[i].Included = IsIncluded(qint32(i));
    // These are copies and not references, because the second LoadPCDATA fills the same globals
    // again.
    const std::vector<Workstation> before = Workstations;
    const std::vector<AppliedGPO> rows = ScannedGPOs;
    // Changed marks a domain whose results are waiting to be written. A save that succeeds clears
    // it, which the check after the save confirms.
    DomainScanFlags[1].Changed = true;
    ASSERT_TRUE(SavePCFile());
    EXPECT_FALSE(DomainScanFlags[1].Changed);
    const QStringList settings = SplitTextLines(DecodeSystemText(testworld::ReadFile(Folder + "/Varnek.TXT")));
    // The headings have no closing bracket, and the empty element 0 of each mask list is not
    // written. A domain flag becomes "User" or "Mach" followed by the short name. The flag held in
    // element 0 belongs to no configured domain and gets no line.
    EXPECT_EQ(settings,
              (QStringList{"[PC INCLUDE", "PC*", "WS1", "[PC Exclude", "PC9*", "[DOMAIN EXCLUDES", "UserSECOND"}));
    const QString written = ResultsFile("oltrane.test");
    // Numbers are written with a space on each side and text without, and each line ends in CR LF.
    EXPECT_TRUE(written.contains("\r\nScan Time = 46000.5 \r\nDomain =OLTRANE\r\nUserName =alice\r\n"));
    // The fields of a row are the GPO's name, ExtIndex, Class, Version, LinkPath, Order, Domain
    // and GUID, separated by tabs.
    EXPECT_TRUE(written.contains("[x]\t 1 \t 1 \t 2 \tOU=Sales,DC=oltrane,DC=test\t 2 \tOLTRANE\t{AAAA"));

    LoadPCDATA();
    // This must stop the test when the sizes differ, since the loop indexes both lists with the
    // same number.
    ASSERT_EQ(Workstations.size(), before.size());
    for (size_t i = 1; i < before.size(); ++i) {
        const Workstation &w = Workstations[i], &v = before[i];
        EXPECT_EQ(w.Name, v.Name);
        EXPECT_EQ(w.ScanTime, v.ScanTime);
        EXPECT_EQ(w.UserName, v.UserName);
        EXPECT_EQ(w.UserDomainIndex, v.UserDomainIndex);
        EXPECT_EQ(w.WinVersion, v.WinVersion);
        EXPECT_EQ(w.Loopback, v.Loopback);
        EXPECT_EQ(w.Online, v.Online);
        // Where a record's rows start in ScannedGPOs may change with a reload, so the number of
        // rows is compared here and each row is then found by its offset from its own record's
        // FirstApplied.
        ASSERT_EQ(w.LastApplied - w.FirstApplied, v.LastApplied - v.FirstApplied) << w.Name.toStdString();
        for (qint32 k = 0; k <= w.LastApplied - w.FirstApplied; ++k) {
            const AppliedGPO &g = ScannedGPOs[size_t(w.FirstApplied + k)], &h = rows[size_t(v.FirstApplied + k)];
            EXPECT_EQ(QStringList({g.GPOName, g.LinkPath, g.Domain, g.GPOGuid}),
                      QStringList({h.GPOName, h.LinkPath, h.Domain, h.GPOGuid}));
            EXPECT_EQ(std::tuple(g.ExtIndex, g.Class, g.Version, g.Order),
                      std::tuple(h.ExtIndex, h.Class, h.Version, h.Order));
        }
    }
}

// The load itself does the conversion: it takes the workstation records out of the settings file,
// writes them to a file for each domain, and then shows them merged with the online list.
TEST_F(WorkstationsTest, TheOlderSingleFileLayoutMovesIntoTheDomainsFilesOnce) {
    UseFixture("older.txt", "Varnek.TXT");
    InstallNetExe();
    LoadPCDATA();
    // What is left of the settings file is its three sections; the workstation records are gone
    // from it.
    EXPECT_EQ(SplitTextLines(DecodeSystemText(testworld::ReadFile(Folder + "/Varnek.TXT"))),
              (QStringList{"[PC INCLUDE", "*", "[PC Exclude", "[DOMAIN EXCLUDES"}));
    EXPECT_TRUE(ResultsFile("oltrane.test").startsWith("[OLDPC\r\n"));
    EXPECT_TRUE(ResultsFile("second.test").startsWith("[SECPC\r\n"));
    // Loaded once, from the domains' files; SECPC is online in SECOND.
    EXPECT_EQ(Listed(),
              (QStringList{"OLTRANE:NEWPC*", "OLTRANE:OLDPC", "OLTRANE:PC1*", "OLTRANE:PC10*", "SECOND:SECPC*"}));
    const Workstation& old = Workstations[size_t(IndexOf("OLDPC"))];
    ASSERT_EQ(old.LastApplied, old.FirstApplied);
    EXPECT_EQ(ScannedGPOs[size_t(old.FirstApplied)].GPOName, "Old GPO");
    // Nothing waits to be saved, because the load has already written both domains' files. For an
    // archive the flag stays set instead.
    EXPECT_FALSE(DomainScanFlags[1].Changed || DomainScanFlags[2].Changed);
}

// An archive's results in the older single-file layout: opening them shows
// every workstation and writes nothing into the archive; a later save keeps
// every record, now in the current layout.
TEST_F(WorkstationsTest, AnArchiveInTheOlderLayoutIsConvertedInMemoryAndLeftAsItWas) {
    const QString archive = testworld::Root() + "/archive";
    QDir().mkpath(archive + "/OLTRANE");
    const QByteArray older = testworld::ReadFile(testworld::Fixture("workstations/older.txt"));
    testworld::WriteFile(archive + "/PCDATA.TXT", older);
    // The archive folder has to be set before ChooseResultsFile, which then picks PCDATA.TXT
    // inside it even though no file name is given.
    LoadedArchiveFolder = archive;
    ChooseResultsFile(QString());
    LoadPCDATA();
    // This test installs no Net.exe, and no name carries the star of an online machine. Both
    // records are listed under OLTRANE.
    EXPECT_EQ(Listed(), (QStringList{"OLTRANE:OLDPC", "OLTRANE:SECPC"}));
    const Workstation& old = Workstations[size_t(IndexOf("OLDPC"))];
    ASSERT_EQ(old.LastApplied, old.FirstApplied);
    EXPECT_EQ(ScannedGPOs[size_t(old.FirstApplied)].GPOName, "Old GPO");
    EXPECT_EQ(testworld::ReadFile(archive + "/PCDATA.TXT"), older);
    // QDir::Files leaves out the OLTRANE folder, so this shows that the load made no new file
    // beside PCDATA.TXT.
    EXPECT_EQ(QDir(archive).entryList(QDir::Files), QStringList{"PCDATA.TXT"});
    // The converted records exist in memory alone, and this flag is what tells the later save to
    // write them.
    EXPECT_TRUE(DomainScanFlags[1].Changed);

    // The screen marks what is included, then a save writes every record.
    for (size_t i = 1; i < Workstations.size(); ++i) Workstations[i].Included = IsIncluded(qint32(i));
    ASSERT_TRUE(SavePCFile());
    EXPECT_EQ(SplitTextLines(DecodeSystemText(testworld::ReadFile(archive + "/PCDATA.TXT"))),
              (QStringList{"[PC INCLUDE", "*", "[PC Exclude", "[DOMAIN EXCLUDES"}));
    // Loading once more proves that the records were really written in the current layout and were
    // not just left over in memory.
    LoadPCDATA();
    EXPECT_EQ(Listed(), (QStringList{"OLTRANE:OLDPC", "OLTRANE:SECPC"}));
    const Workstation& again = Workstations[size_t(IndexOf("OLDPC"))];
    ASSERT_EQ(again.LastApplied, again.FirstApplied);
    EXPECT_EQ(ScannedGPOs[size_t(again.FirstApplied)].GPOName, "Old GPO");
    EXPECT_FALSE(DomainScanFlags[1].Changed);
    LoadedArchiveFolder.clear();
}

TEST_F(WorkstationsTest, NetViewOfEachDomainMergesWithTheResultsFiles) {
    UseFixture("oltrane.test");
    InstallNetExe();
    LoadPCDATA();
    // Own domain with "View" alone, the other one with its short name.
    EXPECT_EQ(NetArguments(), (QStringList{"View", "View /Domain:SECOND"}));
    // Online and in the file: one row with results; only in the file: not
    // online; only online: upper case, no results.
    EXPECT_EQ(Listed(),
              (QStringList{"OLTRANE:NEWPC*", "OLTRANE:PC1*", "OLTRANE:PC10*", "OLTRANE:PC7", "SECOND:SECPC*"}));
    // A ScanTime above 0 tells a record with results from one known through net view alone, which
    // has 0.
    EXPECT_GT(Workstations[size_t(IndexOf("PC10"))].ScanTime, 0);
    EXPECT_EQ(Workstations[size_t(IndexOf("NEWPC"))].ScanTime, 0);
    // The online range is inclusive too: equal ends mean one machine, here SECPC.
    EXPECT_EQ(DomainScanFlags[2].FirstOnline, DomainScanFlags[2].LastOnline);
    // Online.TXT lies in the private TEMP, each domain's output after its line.
    const QStringList online = SplitTextLines(DecodeSystemText(testworld::ReadFile(testworld::Temp() + "/Online.TXT")));
    // The heading ends in a space and has no closing bracket, so the whole line is compared with
    // that space.
    EXPECT_EQ(online.first(), "[OLTRANE ");
    EXPECT_TRUE(online.contains("[SECOND "));
    EXPECT_TRUE(online.contains("The command completed successfully."));
    // No batch file: Net.exe itself ran, once per domain.
    EXPECT_FALSE(QFile::exists(testworld::Temp() + "/Online.Bat"));
}

TEST_F(WorkstationsTest, WithoutDomainsToScanOrOnlineMachinesTheUserIsTold) {
    // No Net.exe and no directory: the fallback finds nobody.
    testworld::WriteFile(Folder + "/Varnek.TXT", "[DOMAIN EXCLUDES\r\nMachOLTRANE\r\nMachSECOND\r\n");
    // The answer has to be prepared before the load that shows the box.
    testworld::Ui().AnswerMsgBox(vbOK, "There are no domains selected for Scanning.");
    LoadPCDATA();
    // Only the reserved element 0 is left, which is how an empty list looks.
    EXPECT_EQ(Workstations.size(), 1u);
    // Forgets the first load's box, so that the texts read below come from the second load alone.
    testworld::Ui().Clear();
    // OLTRANE is no longer excluded, so there is a domain to scan and the load gets as far as
    // looking for its machines.
    testworld::WriteFile(Folder + "/Varnek.TXT", "[DOMAIN EXCLUDES\r\nMachSECOND\r\n");
    // This load shows more than one box. They are all let through, and the first and the last are
    // then checked by their text.
    testworld::Ui().SetLenientMsgBoxes(true);
    LoadPCDATA();
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.first().startsWith("Unable to count the number of workstations on domain DC=oltrane,DC=test"));
    EXPECT_EQ(boxes.last(),
              "No Workstations detected.\rThis may be because the Short Domain Name for oltrane.test "
              "is not OLTRANE\r\rThe Short Domain Name can be modified in the Setup screen");
}

TEST_F(WorkstationsTest, AFailedSaveKeepsTheOldFilesAndTheChangedFlags) {
    UseFixture("oltrane.test");
    InstallNetExe();
    LoadPCDATA();
    for (size_t i = 1; i < Workstations.size(); ++i) Workstations[i].Included = true;
    // The second domain's file cannot be created: a folder holds its name.
    QDir().mkpath(Folder + "/second.test/x");
    // SECPC came from net view without results; a scan time gives its domain something to save.
    Workstations[size_t(IndexOf("SECPC"))].ScanTime = 1;
    DomainScanFlags[1].Changed = DomainScanFlags[2].Changed = true;
    testworld::Ui().AnswerMsgBox(vbOK, "Error");
    EXPECT_FALSE(SavePCFile());
    ASSERT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts()[0].contains("second.test'\r"))
        << testworld::Ui().MsgBoxTexts()[0].toStdString();
    // The flags are cleared domain by domain. OLTRANE's file was written and its flag is cleared,
    // while SECOND keeps its own and so is still marked as unsaved.
    EXPECT_FALSE(DomainScanFlags[1].Changed);
    EXPECT_TRUE(DomainScanFlags[2].Changed);
    EXPECT_TRUE(QFileInfo(Folder + "/second.test").isDir());

    // The settings file that cannot be written stays as it was, every flag kept.
    testworld::Ui().Clear();
    PCFilePath = Folder + "/missing/deeper/Varnek.TXT";
    // A plain file stands where the path needs a folder, so the settings file cannot be created,
    // not even by making its parent folders first.
    testworld::WriteFile(Folder + "/missing", "a file where a folder should be");
    // The first save cleared this flag. It is set again to show that a failure of the settings
    // file keeps the flag even of a domain whose own file could be written.
    DomainScanFlags[1].Changed = true;
    testworld::Ui().SetLenientMsgBoxes(true);
    EXPECT_FALSE(SavePCFile());
    EXPECT_TRUE(DomainScanFlags[1].Changed && DomainScanFlags[2].Changed);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().last().startsWith("Error Opening file '" + PCFilePath + "'\r"));
    EXPECT_EQ(testworld::ReadFile(Folder + "/missing"), "a file where a folder should be");
}

TEST_F(WorkstationsTest, DirectoryComputersGoInAtTheirPlaceWithinTheirDomainOnce) {
    // The list must be grouped by domain and sorted by name within each group, as the insertion
    // looks for its place in that order.
    Workstations = {Workstation(), Named("ALPHA"), Named("pc5"), Named("ZED"), Named("BRANCH1", 2)};
    ADComputers = {ADComputer(), {"PC5", true}, {"zulu", true}, {"ALPHA2", false}, {"AAA", true}, {"zulu", true}};
    // With false, just the entries marked true go in, so ALPHA2 is left out. PC5 is already there
    // as "pc5" and keeps that spelling; AAA goes before ALPHA; zulu goes after ZED because case is
    // ignored, and its second entry is dropped.
    InsertDirectoryComputers(1, false);
    EXPECT_EQ(Listed(), (QStringList{"OLTRANE:AAA", "OLTRANE:ALPHA", "OLTRANE:pc5", "OLTRANE:ZED", "OLTRANE:zulu",
                                     "SECOND:BRANCH1"}));
    // With true, the entries marked false go in as well: ALPHA2 lands at index 2 of the listing,
    // after AAA and ALPHA. The names added by the first call are not added again.
    InsertDirectoryComputers(1, true);
    EXPECT_EQ(Listed()[2], "OLTRANE:ALPHA2");
    // A domain with no block yet goes after the domains before it.
    Workstations = {Workstation(), Named("A"), Named("C", 3)};
    // Workstation C has domain index 3, so DomainInfo needs a fourth element; a copy of SECOND
    // will do.
    DomainInfo.push_back(DomainInfo[2]);
    // The part up to the backslash is cut off, and the record is stored as "B".
    ADComputers = {ADComputer(), {"CN\\B", true}};
    InsertDirectoryComputers(2, true);
    EXPECT_EQ(Workstations[2].Name, "B");
    EXPECT_EQ(Workstations[2].DomainIndex, 2);
    EXPECT_EQ(Workstations[3].Name, "C");
}

TEST_F(WorkstationsTest, ScannedGposAreJudgedOnSixteenBitVersionsAgainstDataSetZero) {
    CreateGpoModelArrays(3);
    // The number packs two versions: 7 in the high 16 bits for users and 4099 in the low 16 bits
    // for computers. Class 1 is judged against the first and class 0 against the second.
    AddModelGpo("OLTRANE", "{31B2F340-016D-11D2-945F-00C04FB984F9}", (7 << 16) | 4099);
    struct Case {
        QString domain, guid;
        short cls;
        qint32 version;
        short status;
    };
    // Status 3 is the same version, 2 a different one, 1 a GUID the model does not have in that
    // domain, and 0 a domain without GPOs in the model. Case is ignored in domain and GUID. As
    // 4099 is 0x1003, comparing just the low 12 bits would wrongly accept version 3. Version 8
    // against 7 also gives 2, so a higher number is no better than a lower one.
    const Case cases[] = {
        {"oltrane", "{31b2f340-016d-11d2-945f-00c04fb984f9}", 0, 4099, 3},
        {"OLTRANE", "{31B2F340-016D-11D2-945F-00C04FB984F9}", 0, 3, 2},
        {"OLTRANE", "{31B2F340-016D-11D2-945F-00C04FB984F9}", 1, 7, 3},
        {"OLTRANE", "{31B2F340-016D-11D2-945F-00C04FB984F9}", 1, 8, 2},
        {"OLTRANE", "{00000000-0000-0000-0000-000000000000}", 0, 1, 1},
        {"ELSEWHERE", "{31B2F340-016D-11D2-945F-00C04FB984F9}", 0, 4099, 0},
    };
    for (const Case& c : cases) {
        // CheckItsCurrent takes no argument and reads this global, so it is emptied for each case
        // to keep the previous one from showing through.
        CurrentScannedGPO = AppliedGPO();
        CurrentScannedGPO.Domain = c.domain;
        CurrentScannedGPO.GPOGuid = c.guid;
        CurrentScannedGPO.Class = c.cls;
        CurrentScannedGPO.Version = c.version;
        EXPECT_EQ(CheckItsCurrent(), c.status) << c.guid.toStdString() << " " << c.version;
    }
    // A workstation is current unless one row is old or unknown; an old
    // Windows is never judged.
    ScannedGPOs = {AppliedGPO(), AppliedGPO(), AppliedGPO()};
    ScannedGPOs[1].Domain = ScannedGPOs[2].Domain = "OLTRANE";
    ScannedGPOs[1].GPOGuid = ScannedGPOs[2].GPOGuid = "{31B2F340-016D-11D2-945F-00C04FB984F9}";
    ScannedGPOs[1].Version = 4099;
    ScannedGPOs[2].Class = 1;
    ScannedGPOs[2].Version = 7;
    Workstation w = Named("PC");
    w.FirstApplied = 1;
    w.LastApplied = 2;
    w.ScanTime = 1;
    Workstations = {Workstation(), w};
    EXPECT_TRUE(CheckItOut2(1));
    // Row 1 still matches, but row 2 now has 6 against the model's 7, and one such row is enough.
    ScannedGPOs[2].Version = 6;
    EXPECT_FALSE(CheckItOut2(1));
    // Row 2 is still old here, so the answer true comes from the Windows version alone.
    for (const char* version : {"4.0", "Windows"}) {
        Workstations[1].WinVersion = version;
        EXPECT_TRUE(CheckItOut2(1)) << version;
    }
    // Data set 0 loaded again in place, the same size: judged afresh.
    Workstations[1].WinVersion = "10.0";
    ScannedGPOs[2].Version = 7;
    EXPECT_TRUE(CheckItOut2(1));
    GPOs[1].GUID = "{11111111-0000-0000-0000-000000000000}";
    // Changing the GUID in place leaves the number of GPOs as it was, so the size cannot reveal
    // the change. This call has to follow a reload before anything is judged again.
    JudgeAgainstCurrentModel();
    EXPECT_FALSE(CheckItOut2(1)) << "the old GUID is gone";
    // The order is padded on the left to three characters, and a longer number keeps its last
    // three digits: 1234 becomes "234".
    EXPECT_EQ(OrderText(5), "  5");
    QString line = "a\t b \t";
    // TruncFast returns the text before the first tab and removes it, with the tab, from the line
    // it was given. Spaces are kept, and a line without a tab is returned whole and left empty.
    EXPECT_EQ(TruncFast(line), "a");
    EXPECT_EQ(TruncFast(line), " b ");
    EXPECT_EQ(line, "");
    line = "last";
    EXPECT_EQ(TruncFast(line), "last");
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(OrderText(1234), "234");
}

TEST_F(WorkstationsTest, WithoutAWorkFileTheResultsStayInTempAfterOneNotice) {
    testworld::Ui().AnswerMsgBox(vbOK,
                                 "Scan results will be held in your Temp directory.\r\rUse File/Set Working "
                                 "Directory to save elsewhere.");
    ChooseResultsFile(QString());
    // PCFilePath may be in Windows form, so it is converted before it is compared with the test's
    // own folder.
    EXPECT_EQ(ToLinuxPath(PCFilePath), testworld::Temp() + "/Varnek.TXT");
    EXPECT_EQ(ToLinuxPath(PCFileFolder), testworld::Temp());
    ChooseResultsFile(QString());  // no second notice in this run
    // Holds only if the prepared notice was really shown, which the paths alone would not prove.
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    // An open archive keeps its own settings file.
    LoadedArchiveFolder = "C:\\Archive\\May";
    ChooseResultsFile(QString());
    EXPECT_EQ(PCFilePath, "C:\\Archive\\May\\PCDATA.TXT");
    EXPECT_EQ(PCFileFolder, "C:\\Archive\\May");
}
