/*
 * Checks how two data sets share one set of global arrays for GPOs, containers, settings and
 * links. Test data is appended set by set through a builder that first moves the other set to the
 * front. The tests then compare offsets, counts and cross-references before and after such a move,
 * and derive counts from the array ends alone. A last test tries the GUID form check on whole
 * texts and on single changed characters.
 */
#include "ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/GpoModel.h"

#include <gtest/gtest.h>

using namespace model;

namespace {
// Pads n with zeros to the twelve decimal digits of the last group, so 21 gives a group ending in
// 0021 and the text keeps the GUID form.
QString GuidGpoModelTest(int n) {
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// A data set of two GPOs with rows, a root, an OU below it and links.
void BuildDataSet(short k, int tag) {
    // Has to come first: it puts the other set in front, and all that follows is appended behind
    // it.
    MoveOtherDataSetToFront(k);
    for (int i = 1; i <= 2; ++i) {
        GpoSpec spec;
        spec.guid = GuidGpoModelTest(tag * 10 + i);
        spec.name = QStringLiteral("GPO %1.%2").arg(tag).arg(i);
        spec.listed = {{0, 8}, {1, 3}};
        // The two rows of extension 8 are given with a row of another extension between them, so
        // they don't arrive adjacent.
        spec.rows = {Row(0, 8, QStringLiteral("K%1").arg(i), QStringLiteral("N"), QStringLiteral("V")),
                     Row(1, 3, QStringLiteral("Logon"), QStringLiteral("0CmdLine"), QStringLiteral("x.cmd"), 2),
                     Row(0, 8, QStringLiteral("K%1b").arg(i), QStringLiteral("N"), QStringLiteral("W"))};
        AddGpo(spec);
    }
    const qint32 root = AddOu(QStringLiteral("CORP"), QStringLiteral("[Domain]"), QStringLiteral("[Domain]"),
                              Link(GuidGpoModelTest(tag * 10 + 1), 0), 0, 0);
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=A"), QStringLiteral("A"),
          Link(GuidGpoModelTest(tag * 10 + 2), 2), 0, root);
    // Blocked and without links, so InterpretLinks gives it a placeholder entry. Its parent, root
    // + 1, is the container added just before.
    AddOu(QStringLiteral("CORP"), QStringLiteral("x/OU=B,OU=A"), QStringLiteral("A\\B"), QString(), 1, root + 1);
    // Element 0 is no record, hence the - 1. With three containers of the other set in front, the
    // size is 7 and FirstOU 3, which leaves 3.
    NumOU[k] = qint32(OU.size()) - 1 - FirstOU[k];
    InterpretLinks(k);
    SetDataSetCounts(k);
}
}  // namespace

TEST(GpoModel, CreatedArraysHoldElementZeroSized) {
    CreateGpoModelArrays(44);
    EXPECT_EQ(LastExtIndex, 44);
    ASSERT_EQ(GPOs.size(), 1u);
    // The argument is the last extension index, not a count: 0 to 44 makes 45 elements.
    EXPECT_EQ(GPOs[0].ExtSettings[0].size(), 45u);
    EXPECT_EQ(GPOs[0].ExtSettings[1].size(), 45u);
    EXPECT_EQ(OU.size(), 1u);
    EXPECT_EQ(Settings.size(), 1u);
    EXPECT_EQ(Connection.size(), 1u);
    EXPECT_EQ(FirstGPO[1] + NumGPO[1] + FirstSettings[0] + NumConnection[1], 0);
    const qint32 g = AddGpoEntry();
    EXPECT_EQ(g, 1);
    EXPECT_EQ(GPOs[1].ExtSettings[1].size(), 45u);
}

// Loading data set 0 while data set 1 lies behind it moves data set 1 to
// the front, each of its cross-references still pointing at its own records.
TEST(GpoModel, TheOtherDataSetMovesToTheFrontIntact) {
    NewModel();
    BuildDataSet(0, 1);
    BuildDataSet(1, 2);
    // Without this the move would have nothing to shift and the checks below would prove little.
    ASSERT_GT(FirstGPO[1], 0);
    // Copy and counts are taken before the move, as it changes the offsets and drops data set 0.
    const DataSetCopy before = Copy(1);
    const qint32 n1 = NumGPO[1], o1 = NumOU[1], s1 = NumSettings[1], c1 = NumConnection[1];

    EXPECT_EQ(MoveOtherDataSetToFront(0), 0);
    EXPECT_EQ(FirstGPO[1], 0);
    EXPECT_EQ(FirstOU[1], 0);
    EXPECT_EQ(FirstSettings[1], 0);
    EXPECT_EQ(FirstConnection[1], 0);
    // Data set 0 now begins behind the moved records: with n1 = 2, its next GPO would be entry 3.
    EXPECT_EQ(FirstGPO[0], n1);
    EXPECT_EQ(FirstOU[0], o1);
    EXPECT_EQ(FirstSettings[0], s1);
    EXPECT_EQ(FirstConnection[0], c1);
    EXPECT_EQ(NumGPO[0] + NumOU[0] + NumSettings[0] + NumConnection[0], 0);
    EXPECT_EQ(GPOs.size(), size_t(n1) + 1);
    EXPECT_EQ(OU.size(), size_t(o1) + 1);
    EXPECT_EQ(Settings.size(), size_t(s1) + 1);
    EXPECT_EQ(Connection.size(), size_t(c1) + 1);
    ExpectSame(before, Copy(1));
    // Absolute indexes, as the views read them.
    EXPECT_EQ(GPOs[1].name, QStringLiteral("GPO 2.1"));
    // First is the index before the first row, so the row itself is at First + 1.
    EXPECT_EQ(Settings[size_t(GPOs[2].ExtSettings[0][8].First) + 1].KeyPath, QStringLiteral("K2"));
    // This GPO was entry 4 before the move; taking off the two GPOs that lay in front gives 2.
    EXPECT_EQ(Settings[size_t(GPOs[2].ExtSettings[0][8].First) + 1].GPOSource, 2);
    // Was entry 6 with parent 5; both drop by the three containers of data set 0.
    EXPECT_EQ(OU[3].Parent, 2);
    EXPECT_EQ(Connection[1].OUSource, 1);
    EXPECT_EQ(Connection[1].GPOSource, 1);

    // Loading data set 1 again moves data set 0 (empty now) and drops data set 1.
    EXPECT_EQ(MoveOtherDataSetToFront(1), 0);
    EXPECT_EQ(GPOs.size(), 1u);
    EXPECT_EQ(Settings.size(), 1u);
}

TEST(GpoModel, MovedRowsWithForeignSourcesAreCounted) {
    NewModel();
    BuildDataSet(0, 1);
    BuildDataSet(1, 2);
    // A row of data set 1 naming a GPO of data set 0 ends up below 1.
    Settings[size_t(FirstSettings[1]) + 1].GPOSource = 1;
    // The move takes 2 off each GPO index of data set 1, so the foreign 1 becomes -1 and is
    // counted in the return value.
    EXPECT_EQ(MoveOtherDataSetToFront(0), 1);
}

TEST(GpoModel, CountsComeFromTheArrayBounds) {
    NewModel();
    BuildDataSet(0, 1);
    // Keeps data set 0 in front and starts data set 1 at its ends, so only what is appended from
    // here on counts for data set 1.
    MoveOtherDataSetToFront(1);
    AddGpoEntry();
    Settings.emplace_back();
    SetDataSetCounts(1);
    EXPECT_EQ(NumGPO[1], 1);
    EXPECT_EQ(NumSettings[1], 1);
    EXPECT_EQ(NumOU[1], 0);
    EXPECT_EQ(NumConnection[1], 0);
}

TEST(GpoModel, GuidForm) {
    EXPECT_TRUE(IsGuidForm(QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}")));
    EXPECT_TRUE(IsGuidForm(QStringLiteral("{31b2f340-016d-11d2-945f-00c04fb984f9}")));
    for (const char* bad : {"", "{}", "31B2F340-016D-11D2-945F-00C04FB984F9", "{31B2F340-016D-11D2-945F-00C04FB984F}",
                            "{31B2F340-016D-11D2-945F-00C04FB984F9 }", "{31B2F340_016D-11D2-945F-00C04FB984F9}",
                            "{31B2F340-016D-11D2-945F-00C04FB984FZ}", "{../../../etc/passwd-000000000000000}"})
        EXPECT_FALSE(IsGuidForm(QString::fromLatin1(bad))) << bad;
    // Any place of the form with a character just outside what it takes, or
    // one that lower-cases (or whose low byte reads) as a digit or letter.
    const QString good = QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}");
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (const char16_t c :
             {u'/', u':', u'@', u'G', u'`', u'g', u'0', u'a', u'-', char16_t(0x10), char16_t(0x41 - 0x20),
              char16_t(0x130), char16_t(0x141), char16_t(0x8030), char16_t(0), char16_t(0xFFFF)}) {
            // Putting back the same character leaves a valid GUID, which the expectation below
            // would wrongly call bad at a brace or hyphen.
            if (good[at] == QChar(c)) continue;
            const bool hexPlace =
                good[at] != QLatin1Char('{') && good[at] != QLatin1Char('}') && good[at] != QLatin1Char('-');
            const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            QString changed = good;
            changed[at] = QChar(c);
            // Valid only if a hex digit replaces a hex digit: "a" at place 1 passes, while "a" at
            // place 9, a hyphen, or "-" at place 1 fails.
            EXPECT_EQ(IsGuidForm(changed), hexPlace && hex) << at << " " << int(c);
        }
    }
}
