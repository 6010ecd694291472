/*
 * Checks conversion of SIDs between text and binary, access to the parts of a binary SID, and the
 * lookup of account names. Lookups mostly run as a pair of calls sharing the same length
 * variables: the first fails and fills in the needed sizes, the second takes them as capacities.
 * The function given to SetAccountLookup stays in force between calls, so the test that installs
 * one takes it out again.
 */
#include "TestWorld.h"
#include "platform/Security.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

namespace {
QByteArray Bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int v : b) out.append(static_cast<char>(v));
    return out;
}

// A failed conversion yields a marker that no SID text can equal, so it shows up in the comparison
// itself.
QString Text(const QByteArray& sid) {
    QString t;
    return ConvertSidToStringSid(sid, &t) ? t : QStringLiteral("<invalid>");
}
}  // namespace

TEST(Security, TextFormRoundTrips) {
    struct Case {
        const char* in;
        const char* out;  // the canonical text form
    } cases[] = {
        {"S-1-5-32-544", "S-1-5-32-544"},
        {"s-1-5-18", "S-1-5-18"},
        {"S-1-5", "S-1-5"},  // no sub-authority
        {"S-1-5-21-4294967295-0-4294967294", "S-1-5-21-4294967295-0-4294967294"},
        {"S-1-4294967295-7", "S-1-4294967295-7"},      // largest decimal authority
        {"S-1-4294967296-7", "S-1-0x000100000000-7"},  // 2^32 is written in hex
        {"S-1-0x000100000000-7", "S-1-0x000100000000-7"},
        {"S-1-0x5-1", "S-1-5-1"},  // a hex authority below 2^32 is decimal
        {"S-1-0xffffffffffff", "S-1-0xFFFFFFFFFFFF"},
        {"S-1-5-001", "S-1-5-1"},
        {"S-1-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", "S-1-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"},
    };
    for (const Case& c : cases) {
        QByteArray sid;
        ASSERT_TRUE(ConvertStringSidToSid(c.in, &sid)) << c.in;
        EXPECT_TRUE(IsValidSid(sid)) << c.in;
        EXPECT_EQ(Text(sid), QString(c.out)) << c.in;
    }
    QByteArray sid;
    ASSERT_TRUE(ConvertStringSidToSid("S-1-5-32-544", &sid));
    // Byte 0 is the revision, byte 1 the number of sub-authorities, then come six authority bytes,
    // highest first. Sub-authorities take four bytes each, lowest first: 544 is 0x0220, stored as
    // 20 02 00 00.
    EXPECT_EQ(sid, Bytes({1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0}));
}

TEST(Security, MalformedTextsAreRefused) {
    const char* bad[] = {
        "",
        "S",
        "S-",
        "S-1",
        "S-1-",
        "S-1-5-",
        "S-1-5--1",
        "S--1-5",
        "S-2-5-1",
        "S-01x-5",
        "X-1-5-18",
        "S-1-5-x",
        "S-1-5-4294967296",            // sub-authority past 32 bits
        "S-1-5-18446744073709551617",  // and past 64
        "S-1-281474976710656-1",       // authority past 48 bits
        "S-1-0x1000000000000-1",
        "S-1-0x-1",
        "S-1-0xG-1",
        "S-1-5-+1",
        "S-1-5--",
        "S-1-5- 1",
        "S-1-5-1 ",
        " S-1-5-1",
        "S-1-5-1.5",
        "S-1-5-0x10",
        "S-1-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16",  // 16 sub-authorities
        "Guests",
        "*S-1-5-18",
    };
    for (const char* t : bad) {
        // The output starts with a known value, so a parser that writes part of the SID before it
        // finds the error would be caught.
        QByteArray sid = "untouched";
        EXPECT_FALSE(ConvertStringSidToSid(QString::fromLatin1(t), &sid)) << t;
        EXPECT_EQ(sid, QByteArray("untouched")) << t;
    }
}

TEST(Security, BinaryFormsAndTheirParts) {
    const QByteArray none = Bytes({1, 0, 0, 0, 0, 0, 0, 5});
    EXPECT_TRUE(IsValidSid(none));
    EXPECT_EQ(GetLengthSid(none), 8);
    EXPECT_EQ(Text(none), "S-1-5");

    std::vector<std::uint32_t> fifteen;
    // Descending values make each slot distinct, so a wrong offset reads a wrong number: index 14
    // holds 4294967295 - 14 = 4294967281.
    for (std::uint32_t i = 0; i < 15; ++i) fifteen.push_back(4294967295u - i);
    const QByteArray full = MakeSid(0x010203040506ull, fifteen);
    EXPECT_EQ(full.size(), 8 + 60);
    EXPECT_TRUE(IsValidSid(full));
    SidIdentifierAuthority a;
    ASSERT_EQ(GetSidIdentifierAuthority(full, &a), 0);
    EXPECT_EQ(a.Value, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    std::uint8_t count = 0;
    ASSERT_EQ(GetSidSubAuthorityCount(full, &count), 0);
    EXPECT_EQ(count, 15);
    std::uint32_t v = 0;
    ASSERT_EQ(GetSidSubAuthority(full, 0, &v), 0);
    EXPECT_EQ(v, 4294967295u);
    ASSERT_EQ(GetSidSubAuthority(full, 14, &v), 0);
    EXPECT_EQ(v, 4294967281u);
    // Index 15 is past the count, which is a bad parameter; an index within the count whose bytes
    // are missing gives ERROR_INVALID_SID further down.
    EXPECT_EQ(GetSidSubAuthority(full, 15, &v), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Text(full).startsWith("S-1-0x010203040506-4294967295-4294967294-"));

    // Bytes after the SID (inside a security descriptor) are not part of it.
    EXPECT_TRUE(IsValidSid(none + "trailing"));
    // The length follows from the count byte, 8 + 4 * 0, and not from the size of the array.
    EXPECT_EQ(GetLengthSid(none + "trailing"), 8);

    // Sixteen sub-authorities, another revision and truncated forms are not SIDs.
    EXPECT_TRUE(MakeSid(5, std::vector<std::uint32_t>(16, 1)).isEmpty());
    EXPECT_TRUE(MakeSid(SID_MAX_AUTHORITY + 1, {}).isEmpty());
    // The bytes of a sixteenth sub-authority are really there, 72 in all, so the refusal comes
    // from the count and not from missing data.
    QByteArray sixteen = full + Bytes({1, 0, 0, 0});
    sixteen[1] = 16;
    EXPECT_FALSE(IsValidSid(sixteen));
    QByteArray revision2 = none;
    revision2[0] = 2;
    EXPECT_FALSE(IsValidSid(revision2));
    // The count still says 15 but only 67 of 68 bytes remain. Sub-authority 13 lies in bytes 60 to
    // 63 and is whole; 14 needs bytes 64 to 67 and lacks the last.
    const QByteArray cut = full.left(full.size() - 1);
    EXPECT_FALSE(IsValidSid(cut));
    EXPECT_EQ(GetLengthSid(cut), 0);
    EXPECT_EQ(Text(cut), "<invalid>");
    ASSERT_EQ(GetSidSubAuthority(cut, 13, &v), 0);  // the parts still present are readable
    EXPECT_EQ(GetSidSubAuthority(cut, 14, &v), ERROR_INVALID_SID);
    EXPECT_EQ(GetSidIdentifierAuthority(none.left(7), &a), ERROR_INVALID_SID);
    EXPECT_EQ(GetSidSubAuthorityCount(QByteArray(), &count), ERROR_INVALID_SID);
    EXPECT_FALSE(IsValidSid(QByteArray()));
}

TEST(Security, LookupFollowsTheBufferProtocol) {
    QByteArray sid;
    ASSERT_TRUE(ConvertStringSidToSid("S-1-5-32-544", &sid));
    std::uint32_t nameLength = 0, domainLength = 0;
    SidNameUse use = SidTypeUnknown;
    EXPECT_EQ(LookupAccountSid("", sid, nullptr, &nameLength, nullptr, &domainLength, &use), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(nameLength, 15u);   // "Administrators" and its NUL
    EXPECT_EQ(domainLength, 8u);  // "BUILTIN"
    QString name, domain;
    // On success the lengths change meaning: 15 and 8 go in as capacities with the NUL, 14 and 7
    // come out as lengths without it.
    ASSERT_EQ(LookupAccountSid("", sid, &name, &nameLength, &domain, &domainLength, &use), 0);
    EXPECT_EQ(name, "Administrators");
    EXPECT_EQ(domain, "BUILTIN");
    EXPECT_EQ(nameLength, 14u);
    EXPECT_EQ(domainLength, 7u);
    EXPECT_EQ(use, SidTypeAlias);

    // Everyone has no domain; a buffer one short is still too small.
    ASSERT_TRUE(ConvertStringSidToSid("S-1-1-0", &sid));
    // "Everyone" needs 8 characters and the NUL, so 8 fails and is raised to 9; the domain's 1 is
    // just enough for an empty string. The retry relies on the sizes left by the failed call.
    nameLength = 8;
    domainLength = 1;
    EXPECT_EQ(LookupAccountSid("", sid, &name, &nameLength, &domain, &domainLength, &use), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(nameLength, 9u);
    ASSERT_EQ(LookupAccountSid("", sid, &name, &nameLength, &domain, &domainLength, &use), 0);
    EXPECT_EQ(name, "Everyone");
    EXPECT_TRUE(domain.isEmpty());

    nameLength = domainLength = 0;
    EXPECT_EQ(LookupAccountSid("", QByteArray("\x01\x05", 2), nullptr, &nameLength, nullptr, &domainLength, &use),
              ERROR_INVALID_SID);
    EXPECT_EQ(nameLength, 0u);
}

TEST(Security, DomainAccountsGoThroughTheInstalledLookup) {
    QByteArray sid;
    ASSERT_TRUE(ConvertStringSidToSid("S-1-5-21-1-2-3-1104", &sid));
    std::uint32_t nameLength = 0, domainLength = 0;
    SidNameUse use = SidTypeUnknown;
    // Nothing is installed: no domain account is known.
    EXPECT_EQ(LookupAccountSid("", sid, nullptr, &nameLength, nullptr, &domainLength, &use), ERROR_NONE_MAPPED);
    EXPECT_EQ(nameLength, 0u);

    QStringList asked;
    // The callback notes each question before answering, so asked shows both the number and the
    // order of calls. It holds asked by reference and must not be called once this test has ended.
    SetAccountLookup([&](const QString& system, const QByteArray& s, AccountName* account) {
        QString text;
        ConvertSidToStringSid(s, &text);
        asked << system + "|" + text;
        // The cast gives both returns the type int, which the deduced return type of the lambda
        // needs.
        if (system != "DC1") return int(ERROR_NONE_MAPPED);
        *account = {"jdoe", "CONTOSO", SidTypeUser};
        return 0;
    });
    EXPECT_EQ(LookupAccountSid("", sid, nullptr, &nameLength, nullptr, &domainLength, &use), ERROR_NONE_MAPPED);
    // The size query and the fetch each ask the callback, hence two DC1 entries in asked.
    EXPECT_EQ(LookupAccountSid("DC1", sid, nullptr, &nameLength, nullptr, &domainLength, &use),
              ERROR_INSUFFICIENT_BUFFER);
    QString name, domain;
    ASSERT_EQ(LookupAccountSid("DC1", sid, &name, &nameLength, &domain, &domainLength, &use), 0);
    EXPECT_EQ(domain + "\\" + name, "CONTOSO\\jdoe");
    EXPECT_EQ(use, SidTypeUser);
    EXPECT_EQ(asked, QStringList({"|S-1-5-21-1-2-3-1104", "DC1|S-1-5-21-1-2-3-1104", "DC1|S-1-5-21-1-2-3-1104"}));

    // Well-known SIDs never reach the lookup.
    asked.clear();
    ASSERT_TRUE(ConvertStringSidToSid("S-1-5-18", &sid));
    nameLength = domainLength = 0;
    LookupAccountSid("DC1", sid, nullptr, &nameLength, nullptr, &domainLength, &use);
    EXPECT_TRUE(asked.isEmpty());

    // An empty function restores the starting state, where even DC1 knows no domain account.
    SetAccountLookup({});
    ASSERT_TRUE(ConvertStringSidToSid("S-1-5-21-1-2-3-1104", &sid));
    nameLength = domainLength = 0;
    EXPECT_EQ(LookupAccountSid("DC1", sid, nullptr, &nameLength, nullptr, &domainLength, &use), ERROR_NONE_MAPPED);
}
