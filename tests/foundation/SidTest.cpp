#include "TestWorld.h"
#include "foundation/sid.h"
#include "platform/Security.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace testworld;

namespace {
QByteArray Bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int v : b) out.append(static_cast<char>(v));
    return out;
}

class Sid : public testing::Test {
protected:
    void SetUp() override { SidNameCache.resize(1); }
    void TearDown() override { SidNameCache.resize(1); }
    // A directory that knows some domain accounts on one server, counting
    // every question it is asked.
    void InstallDirectory(const QString& server, QMap<QString, QString> accounts) {
        SetAccountLookup([this, server, accounts](const QString& system, const QByteArray& sid, AccountName* a) {
            QString text;
            ConvertSidToStringSid(sid, &text);
            ++questions;
            if (system.compare(server, Qt::CaseInsensitive) != 0 || !accounts.contains(text))
                return int(ERROR_NONE_MAPPED);
            *a = {accounts[text], "CONTOSO", SidTypeUser};
            return 0;
        });
    }
    int questions = 0;
};
}  // namespace

TEST_F(Sid, TextualSidOfBinaryForms) {
    struct Case {
        QByteArray sid;
        const char* text;
    } cases[] = {
        {Bytes({1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0}), "S-1-5-32-544"},
        {Bytes({1, 0, 0, 0, 0, 0, 0, 5}), "S-1-5"},
        {Bytes({1, 1, 0, 0, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF}), "S-1-5-4294967295"},
        // The authority is decimal while its first two bytes are 0, else hexadecimal.
        {Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), "S-1-4294967295"},
        {Bytes({1, 0, 0, 1, 0, 0, 0, 0}), "S-1-0x000100000000"},
        {Bytes({1, 1, 1, 0x0A, 0xB0, 0, 0, 0xFF, 7, 0, 0, 0}), "S-1-0x010AB00000FF-7"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetTextualSid(c.sid), QString(c.text)) << c.text;

    std::vector<std::uint32_t> subs;
    QString expected = "S-1-5";
    for (std::uint32_t i = 0; i < 15; ++i) {
        subs.push_back(i * 286331153u);
        expected += "-" + QString::number(i * 286331153u);
    }
    EXPECT_EQ(GetTextualSid(MakeSid(5, subs)), expected);

    EXPECT_EQ(HexByte(10, 2), "0A");
    EXPECT_EQ(HexByte(255, 2), "FF");
    EXPECT_EQ(HexByte(0, 2), "00");
    EXPECT_EQ(HexByte(0xABC, 2), "ABC");
}

TEST_F(Sid, TruncatedBinarySidsGiveAnEmptyText) {
    // Too short for the authority: only the (switched-off) program log hears of it.
    EXPECT_EQ(GetTextualSid(Bytes({1, 2, 0, 0, 0})), "");
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    // The count promises a sub-authority that is not there.
    testworld::Ui().AnswerMsgBox(vbOK, "Error in GetTextualSid:  1337\rThe security ID structure is invalid.");
    EXPECT_EQ(GetTextualSid(Bytes({1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20})), "");
    ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
    EXPECT_EQ(testworld::Ui().Prompts()[0].style & vbCritical, vbCritical);
}

TEST_F(Sid, AccountNamesOfWellKnownAndDomainSids) {
    EXPECT_EQ(StringSidToName("S-1-5-32-544"), "BUILTIN\\Administrators");
    EXPECT_EQ(StringSidToName("S-1-1-0"), "Everyone");  // no domain part
    EXPECT_EQ(StringSidToName("S-1-5-18"), "NT AUTHORITY\\SYSTEM");
    EXPECT_EQ(StringSidToName("Guests"), "");
    EXPECT_EQ(StringSidToName("S-1-5-32-544-"), "");

    // Unknown on this computer: the lookup server is asked next.
    InstallDirectory("DC1", {{"S-1-5-21-1-2-3-1104", "jdoe"}});
    EXPECT_EQ(StringSidToName("S-1-5-21-1-2-3-1104"), "S-1-5-21-1-2-3-1104");
    SidLookupServer = "dc1";
    EXPECT_EQ(StringSidToName("S-1-5-21-1-2-3-1104"), "CONTOSO\\jdoe");
    EXPECT_EQ(StringSidToName("S-1-5-21-1-2-3-9999"), "S-1-5-21-1-2-3-9999");
}

TEST_F(Sid, AFailedLookupIsReported) {
    // The server gives the lengths, then fails when asked for the names.
    int calls = 0;
    SetAccountLookup([&](const QString&, const QByteArray&, AccountName* a) {
        if (++calls < 3) {
            *a = {"jdoe", "CONTOSO", SidTypeUser};
            return calls == 1 ? int(ERROR_NONE_MAPPED) : 0;
        }
        return int(ERROR_RPC_S_SERVER_UNAVAILABLE);
    });
    SidLookupServer = "DC1";
    testworld::Ui().AnswerMsgBox(vbOK, "Error in LookupAccountSid:  1722\rThe RPC server is unavailable.");
    EXPECT_EQ(SidListToNames("*S-1-5-21-1-2-3-1104,Guests"), "*S-1-5-21-1-2-3-1104,Guests");
    EXPECT_EQ(SidNameCache.size(), 1u);
}

TEST_F(Sid, ListsAreTranslatedAndCached) {
    InstallDirectory("DC1", {{"S-1-5-21-1-2-3-500", "Administrator"}, {"S-1-5-21-1-2-3-513", "Domain Users"}});
    SidLookupServer = "DC1";
    EXPECT_EQ(SidListToNames("*S-1-5-32-544,*S-1-5-32-545"), "BUILTIN\\Administrators,BUILTIN\\Users");
    EXPECT_EQ(SidListToNames("*S-1-5-21-1-2-3-500,*S-1-5-21-1-2-3-513"),
              "CONTOSO\\Administrator,CONTOSO\\Domain Users");
    const int asked = questions;
    EXPECT_GT(asked, 0);
    // The second time the cache answers.
    EXPECT_EQ(SidListToNames("*S-1-5-21-1-2-3-513,*S-1-5-21-1-2-3-500"),
              "CONTOSO\\Domain Users,CONTOSO\\Administrator");
    EXPECT_EQ(questions, asked);
    ASSERT_EQ(SidNameCache.size(), 5u);
    EXPECT_EQ(SidNameCache[1].Sid, "*S-1-5-32-544");
    EXPECT_EQ(SidNameCache[1].Name, "BUILTIN\\Administrators");
    EXPECT_EQ(SidNameCache[4].Sid, "*S-1-5-21-1-2-3-513");

    // Entries that are not "*" and a SID stay as they stand, blanks and empty entries too.
    EXPECT_EQ(SidListToNames("Guests"), "Guests");
    EXPECT_EQ(SidListToNames("S-1-5-32-544,XS-1-5-32-544, *S-1-5-32-544"), "S-1-5-32-544,XS-1-5-32-544, *S-1-5-32-544");
    EXPECT_EQ(SidListToNames("*S-1-5-32-546,,Guests,"), "BUILTIN\\Guests,,Guests,");
    EXPECT_EQ(SidListToNames("*S-1-5-99x"), "*S-1-5-99x");
    EXPECT_EQ(SidListToNames(""), "");
}

TEST_F(Sid, OnlyListsShorterThan101CharactersAreTranslated) {
    const QString sid = "*S-1-5-32-544";  // 13 characters
    QString list = sid;
    while (list.size() + 1 + sid.size() <= 100) list += "," + sid;
    list += "," + QString(100 - list.size() - 1, QLatin1Char('x'));
    ASSERT_EQ(list.size(), 100);
    const QString translated = SidListToNames(list);
    EXPECT_TRUE(translated.startsWith("BUILTIN\\Administrators,BUILTIN\\Administrators,"));
    EXPECT_FALSE(translated.contains(sid));
    const QString longer = list + "x";
    EXPECT_EQ(SidListToNames(longer), longer);
}

TEST_F(Sid, AnUnresolvedSidKeepsOneRecordAndIsAskedAgain) {
    InstallDirectory("DC1", {});
    SidLookupServer = "DC1";
    const QString list = "*S-1-5-21-7-8-9-1001,*S-1-5-32-544";
    for (int i = 0; i < 5; ++i) {
        const int before = questions;
        EXPECT_EQ(SidListToNames(list), "S-1-5-21-7-8-9-1001,BUILTIN\\Administrators");
        EXPECT_GT(questions, before) << "use " << i;  // looked up again every time
    }
    // One record per SID, however often it is used.
    ASSERT_EQ(SidNameCache.size(), 3u);
    EXPECT_EQ(SidNameCache[1].Sid, "*S-1-5-21-7-8-9-1001");
    EXPECT_EQ(SidNameCache[1].Name, "S-1-5-21-7-8-9-1001");

    // Once the directory knows it, the same record takes the name.
    InstallDirectory("DC1", {{"S-1-5-21-7-8-9-1001", "newuser"}});
    EXPECT_EQ(SidListToNames(list), "CONTOSO\\newuser,BUILTIN\\Administrators");
    ASSERT_EQ(SidNameCache.size(), 3u);
    EXPECT_EQ(SidNameCache[1].Name, "CONTOSO\\newuser");
    const int before = questions;
    EXPECT_EQ(SidListToNames(list), "CONTOSO\\newuser,BUILTIN\\Administrators");
    EXPECT_EQ(questions, before);
}

// A list the table alone names gives the same names while the table stays
// as it is, and follows every change of it: a record renamed, the table
// emptied and filled again, another table put in its place.
TEST_F(Sid, RepeatedListsFollowTheTable) {
    InstallDirectory("DC1", {});
    SidLookupServer = "DC1";
    const QString list = "*S-1-5-21-1-2-3-700,Guests";
    SidNameCache.Add("*S-1-5-21-1-2-3-700", "CONTOSO\\first");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SidListToNames(list), "CONTOSO\\first,Guests") << i;
    EXPECT_EQ(questions, 0);
    SidNameCache.SetName(1, "CONTOSO\\second");
    EXPECT_EQ(SidListToNames(list), "CONTOSO\\second,Guests");
    SidNameCache.resize(1);
    SidNameCache.Add("*S-1-5-21-1-2-3-700", "CONTOSO\\third");
    EXPECT_EQ(SidListToNames(list), "CONTOSO\\third,Guests");
    SidNameTable other;
    other.Add("*S-1-5-21-1-2-3-700", "CONTOSO\\fourth");
    SidNameCache = other;
    EXPECT_EQ(SidListToNames(list), "CONTOSO\\fourth,Guests");
    // Emptied, the table no longer names it: the directory is asked, every time.
    SidNameCache.resize(1);
    EXPECT_EQ(SidListToNames(list), "S-1-5-21-1-2-3-700,Guests");
    const int asked = questions;
    EXPECT_GT(asked, 0);
    EXPECT_EQ(SidListToNames(list), "S-1-5-21-1-2-3-700,Guests");
    EXPECT_GT(questions, asked);
    // An entry that is no SID stays as it is; the empty list is a null text, read again too.
    EXPECT_EQ(SidListToNames("Guests"), "Guests");
    EXPECT_EQ(SidListToNames("Guests"), "Guests");
    EXPECT_TRUE(SidListToNames("").isNull());
    EXPECT_TRUE(SidListToNames("").isNull());
}

TEST_F(Sid, CacheRecordsKeepTheirOrderAndIndex) {
    // As a snapshot's stored pairs are added: one record per SID, in order.
    for (int i = 1; i <= 3000; ++i)
        EXPECT_EQ(SidNameCache.Add(QString("*S-1-5-21-1-2-3-%1").arg(i), QString("CONTOSO\\u%1").arg(i)), i);
    EXPECT_EQ(SidNameCache.Add("*S-1-5-21-1-2-3-17", "CONTOSO\\other"), 17);
    ASSERT_EQ(SidNameCache.size(), 3001u);
    EXPECT_EQ(SidNameCache[17].Name, "CONTOSO\\u17");
    EXPECT_EQ(SidNameCache[2999].Sid, "*S-1-5-21-1-2-3-2999");
    EXPECT_EQ(SidNameCache.Find("*S-1-5-21-1-2-3-2500"), 2500);
    EXPECT_EQ(SidNameCache.Find("*s-1-5-21-1-2-3-2500"), 0);  // exact comparison
    EXPECT_EQ(SidListToNames("*S-1-5-21-1-2-3-2500"), "CONTOSO\\u2500");

    SidNameCache.resize(10);
    EXPECT_EQ(SidNameCache.Find("*S-1-5-21-1-2-3-9"), 9);
    EXPECT_EQ(SidNameCache.Find("*S-1-5-21-1-2-3-10"), 0);
    EXPECT_EQ(SidNameCache.Add("*S-1-5-21-1-2-3-2500", "again"), 10);
    SidNameCache.resize(1);
    EXPECT_TRUE(SidNameCache.empty());
    EXPECT_EQ(SidNameCache.Find("*S-1-5-21-1-2-3-9"), 0);
}
