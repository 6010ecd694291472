// The directory stand-in: its text helpers and parsers on their own, and
// every directory call against the test domain controller (Live suites).
#include "platform/Directory.h"

#include "TestDomain.h"
#include "TestWorld.h"
#include "platform/Paths.h"
#include "platform/Security.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Little-endian helpers to build security descriptors byte by byte.
QByteArray U16DirectoryTest(int v) { return QByteArray(1, char(v & 0xff)) + QByteArray(1, char((v >> 8) & 0xff)); }
// The low half goes first: U32(0xF01FF) gives the bytes ff 01 0f 00.
QByteArray U32(quint32 v) { return U16DirectoryTest(int(v & 0xffff)) + U16DirectoryTest(int(v >> 16)); }

const QByteArray kAdminsSid = Hex("01020000000000052000000020020000");  // S-1-5-32-544
const QByteArray kAuthUsersSid = Hex("01010000000000050b000000");       // S-1-5-11
// The binary form of ApplyGroupPolicyRight, which the Guids test below confirms.
const QByteArray kApplyGuid = Hex("8ffdacedb3ffd111b41d00a0c968f939");
const QByteArray kOtherGuid = Hex("00112233445566778899aabbccddeeff");

// The size field counts the four header bytes too. A mask of 4 bytes and the 16-byte
// administrators SID make a body of 20, so the field holds 24.
QByteArray Ace(int type, int flags, const QByteArray& body) {
    return QByteArray(1, char(type)) + QByteArray(1, char(flags)) + U16DirectoryTest(4 + body.size()) + body;
}

// Lays out a header of 20 bytes, then the owner's SID, then the DACL. The ACL's size field
// includes its own header of 8 bytes, and its count field is the number of entries in the list.
QByteArray SelfRelativeSd(const QByteArray& owner, const QList<QByteArray>& aces) {
    QByteArray acl;
    for (const QByteArray& a : aces) acl += a;
    const QByteArray aclBytes = QByteArray(1, 2) + QByteArray(1, 0) + U16DirectoryTest(8 + acl.size()) +
                                U16DirectoryTest(aces.size()) + U16DirectoryTest(0) + acl;
    // Offsets count from the start of the descriptor: with a 16-byte owner the DACL begins at 36.
    const int ownerAt = 20, daclAt = 20 + owner.size();
    // 0x8004 marks the descriptor as self-relative with a DACL present. The two zero offsets stand
    // for the group and the SACL, which are absent; that is why the parsed group must come out
    // empty.
    return QByteArray(1, 1) + QByteArray(1, 0) + U16DirectoryTest(0x8004) + U32(ownerAt) + U32(0) + U32(0) +
           U32(daclAt) + owner + aclBytes;
}

// Gives a local port where a connection is refused at once, so the tests of an unreachable server
// need not wait for a timeout. The kernel picks the port, because the zeroed address asks for port
// 0, and getsockname() tells which one it was.
int ClosedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);  // nothing listens there now
    return ntohs(a.sin_port);
}

// The mode is set explicitly after writing, so the result does not depend on the umask of the test
// run.
void WriteSecret(const QString& path, const QByteArray& text, QFile::Permissions mode) {
    testworld::WriteFile(path, text);
    QFile::setPermissions(path, mode);
}

}  // namespace

TEST(DirectoryText, FilterValuesAreEscaped) {
    // Only the characters with a meaning in a filter are escaped, and anything outside ASCII byte
    // by byte in UTF-8: "ü" becomes \c3\bc. Commas, equals signs and semicolons stay as they are,
    // since they are special in a distinguished name but not in a filter value.
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("plain name"), QStringLiteral("plain name")},
        {QStringLiteral("a*b"), QStringLiteral("a\\2ab")},
        {QStringLiteral("(x)"), QStringLiteral("\\28x\\29")},
        {QStringLiteral("back\\slash"), QStringLiteral("back\\5cslash")},
        {QString(QChar(0)) + QStringLiteral("z"), QStringLiteral("\\00z")},
        {QStringLiteral("Odd *(x)\\ Name"), QStringLiteral("Odd \\2a\\28x\\29\\5c Name")},
        {QStringLiteral("Jürgen"), QStringLiteral("J\\c3\\bcrgen")},
        {QStringLiteral("O'Brien, = + ;"), QStringLiteral("O'Brien, = + ;")},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeLdapFilterValue(c.in), c.out) << c.in.toStdString();
    // The binary form escapes each byte it is given, while the text form leaves ordinary
    // characters alone.
    EXPECT_EQ(EscapeLdapFilterBinary(Hex("01ff2a")), QStringLiteral("\\01\\ff\\2a"));
}

TEST(DirectoryText, DnSplitsOnlyAtUnescapedCommas) {
    EXPECT_EQ(SplitDn(QStringLiteral("OU=Smith\\, Jones,OU=Research,DC=oltrane,DC=test")),
              (QStringList{QStringLiteral("OU=Smith\\, Jones"), QStringLiteral("OU=Research"),
                           QStringLiteral("DC=oltrane"), QStringLiteral("DC=test")}));
    // An escaped backslash does not escape the comma after it.
    EXPECT_EQ(SplitDn(QStringLiteral("CN=Odd *(x)\\\\ Name,CN=Users")),
              (QStringList{QStringLiteral("CN=Odd *(x)\\\\ Name"), QStringLiteral("CN=Users")}));
    // A hex-escaped comma is part of the value; blanks around separators go.
    EXPECT_EQ(SplitDn(QStringLiteral("CN=a\\2Cb , DC=x")),
              (QStringList{QStringLiteral("CN=a\\2Cb"), QStringLiteral("DC=x")}));
    // A plus sign joins two attributes of one name part, so it does not split the name.
    EXPECT_EQ(SplitDn(QStringLiteral("CN=a+SN=b,DC=x")),
              (QStringList{QStringLiteral("CN=a+SN=b"), QStringLiteral("DC=x")}));
    // An empty name has no parts; the result is an empty list, not a list with one empty string.
    EXPECT_TRUE(SplitDn(QString()).isEmpty());

    // RdnValue drops the attribute name and undoes both kinds of escape, the backslash before a
    // character and the two hex digits.
    EXPECT_EQ(RdnValue(QStringLiteral("OU=Smith\\, Jones")), QStringLiteral("Smith, Jones"));
    EXPECT_EQ(RdnValue(QStringLiteral("CN=Odd *(x)\\\\ Name")), QStringLiteral("Odd *(x)\\ Name"));
    EXPECT_EQ(RdnValue(QStringLiteral("CN=a\\2Cb")), QStringLiteral("a,b"));
    // Neighbouring hex pairs are bytes of one UTF-8 character, so they must be gathered before
    // decoding; taken one by one, C3 and BC would give two wrong characters.
    EXPECT_EQ(RdnValue(QStringLiteral("CN=J\\C3\\BCrgen")), QStringLiteral("Jürgen"));
    // A round trip through escaping, splitting and unescaping. The values put blanks and "#" at
    // the edges, where they need an escape that they would not need in the middle.
    for (const QString& v : {QStringLiteral("Smith, Jones"), QStringLiteral(" lead#"), QStringLiteral("#x"),
                             QStringLiteral("a\\b+c=d;<e>\""), QStringLiteral("trailing "), QStringLiteral(" both ")}) {
        const QString rdn = QStringLiteral("CN=") + EscapeRdnValue(v);
        // An escaped blank at the end is part of the value, not padding.
        EXPECT_EQ(SplitDn(rdn + QStringLiteral(" , DC=x")), (QStringList{rdn, QStringLiteral("DC=x")}))
            << rdn.toStdString();
        EXPECT_EQ(RdnValue(rdn), v) << rdn.toStdString();
    }
}

TEST(DirectoryText, GeneralizedTimeGivesUtcDayCounts) {
    double d = -1;
    ASSERT_TRUE(GeneralizedTimeToDate(QStringLiteral("20000101000000.0Z"), d));
    // Whole days are the integer part and the time of day is the fraction, so noon in the next
    // check adds 0.5.
    EXPECT_DOUBLE_EQ(d, 36526.0);
    ASSERT_TRUE(GeneralizedTimeToDate(QStringLiteral("20000101120000.0Z"), d));
    EXPECT_DOUBLE_EQ(d, 36526.5);
    ASSERT_TRUE(GeneralizedTimeToDate(QStringLiteral("20000101130000+0100"), d));  // the same instant
    EXPECT_DOUBLE_EQ(d, 36526.5);
    ASSERT_TRUE(GeneralizedTimeToDate(QStringLiteral("19000101060000Z"), d));
    // Days count from 30 December 1899, so the first of January 1900 is day 2, and six hours add a
    // quarter.
    EXPECT_DOUBLE_EQ(d, 2.25);
    ASSERT_TRUE(GeneralizedTimeToDate(QStringLiteral("20261215031500.0Z"), d));
    // 03:15 is 195 minutes of the day's 1440. That fraction has no exact binary form, hence the
    // tolerance.
    EXPECT_NEAR(d, 46371.0 + (3 * 60 + 15) / 1440.0, 1e-9);
    // Among the refused texts are one without minutes, one with month 13, one without a time zone
    // and one with hour 25.
    for (const char* bad : {"", "2026121503", "20261315031500.0Z", "20261215031500", "abc", "20261215251500Z"}) {
        EXPECT_FALSE(GeneralizedTimeToDate(QString::fromLatin1(bad), d)) << bad;
        // A failure must also reset the result: the last good call left a day above 46000 in d, so
        // a parser that only returned false would be caught here.
        EXPECT_EQ(d, 0);
    }
}

TEST(DirectoryText, PathsWithAndWithoutServer) {
    struct Case {
        const char* path;
        bool valid, rootDse;
        const char* server;
        const char* dn;
    } cases[] = {
        {"LDAP://DC1/OU=Sales,DC=oltrane,DC=test", true, false, "DC1", "OU=Sales,DC=oltrane,DC=test"},
        {"LDAP://OU=Sales,DC=oltrane,DC=test", true, false, "", "OU=Sales,DC=oltrane,DC=test"},
        {"LDAP://dc1.oltrane.test", true, false, "dc1.oltrane.test", ""},
        {"LDAP://dc1.oltrane.test:3890/DC=x", true, false, "dc1.oltrane.test:3890", "DC=x"},
        {"LDAP://RootDSE", true, true, "", ""},
        {"LDAP://DC1/RootDSE", true, true, "DC1", ""},
        {"LDAP://", true, false, "", ""},
        {"LDAP://CN=a\\/b,DC=x", true, false, "", "CN=a/b,DC=x"},
        {"GC://DC1/DC=x", false, false, "", ""},
        {"DC=x", false, false, "", ""},
    };
    for (const Case& c : cases) {
        const AdsPath p = ParseAdsPath(QString::fromLatin1(c.path));
        EXPECT_EQ(p.valid, c.valid) << c.path;
        EXPECT_EQ(p.rootDse, c.rootDse) << c.path;
        EXPECT_EQ(p.server, QString::fromLatin1(c.server)) << c.path;
        EXPECT_EQ(p.dn, QString::fromLatin1(c.dn)) << c.path;
    }
    // The reverse of parsing: a slash in the name gets its backslash back, and without a server
    // its separating slash is left out too.
    EXPECT_EQ(MakeAdsPath(QStringLiteral("DC1"), QStringLiteral("CN=a/b,DC=x")),
              QStringLiteral("LDAP://DC1/CN=a\\/b,DC=x"));
    EXPECT_EQ(MakeAdsPath(QString(), QStringLiteral("DC=x")), QStringLiteral("LDAP://DC=x"));
}

TEST(DirectoryText, Guids) {
    EXPECT_EQ(GuidBinaryToText(kApplyGuid), ApplyGroupPolicyRight);
    // One byte short of the 16 a GUID needs gives an empty text.
    EXPECT_TRUE(GuidBinaryToText(kApplyGuid.left(15)).isEmpty());
}

TEST(DirectoryText, SecurityDescriptorWithEveryAceKind) {
    // In the object entries the mask is followed by a flags word that tells which GUIDs come next:
    // 1 for the object type, 2 for the inherited object type, 3 for both in that order. The SID
    // starts only after them, so a flag read wrongly would shift the trustee as well.
    const QList<QByteArray> aces = {
        Ace(ACCESS_ALLOWED_ACE_TYPE, 0x02, U32(0xF01FF) + kAdminsSid),
        Ace(ACCESS_DENIED_ACE_TYPE, 0, U32(0x20094) + kAuthUsersSid),
        Ace(ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0, U32(0x100) + U32(1) + kApplyGuid + kAuthUsersSid),
        Ace(ACCESS_DENIED_OBJECT_ACE_TYPE, 0x10, U32(0x100) + U32(3) + kApplyGuid + kOtherGuid + kAdminsSid),
        Ace(ACCESS_DENIED_OBJECT_ACE_TYPE, 0, U32(0x10) + U32(2) + kOtherGuid + kAdminsSid),
    };
    SecurityDescriptor sd;
    ASSERT_TRUE(ParseSecurityDescriptor(SelfRelativeSd(kAdminsSid, aces), sd));
    EXPECT_EQ(sd.owner, QStringLiteral("S-1-5-32-544"));
    EXPECT_TRUE(sd.group.isEmpty());
    ASSERT_TRUE(sd.daclPresent);
    ASSERT_EQ(sd.dacl.size(), 5u);
    EXPECT_EQ(sd.dacl[0].aceType, 0);
    EXPECT_EQ(sd.dacl[0].aceFlags, 2);
    EXPECT_EQ(sd.dacl[0].accessMask, 0xF01FFu);
    EXPECT_EQ(sd.dacl[0].trustee, QStringLiteral("S-1-5-32-544"));
    EXPECT_EQ(sd.dacl[1].aceType, 1);
    EXPECT_EQ(sd.dacl[1].trustee, QStringLiteral("S-1-5-11"));
    EXPECT_EQ(sd.dacl[2].aceType, 5);
    EXPECT_EQ(sd.dacl[2].objectType, ApplyGroupPolicyRight);
    EXPECT_TRUE(sd.dacl[2].inheritedObjectType.isEmpty());
    EXPECT_EQ(sd.dacl[2].trustee, QStringLiteral("S-1-5-11"));
    EXPECT_EQ(sd.dacl[3].aceType, 6);
    EXPECT_EQ(sd.dacl[3].objectType, ApplyGroupPolicyRight);
    EXPECT_EQ(sd.dacl[3].inheritedObjectType, GuidBinaryToText(kOtherGuid));
    // The raw bytes of the SID are kept beside its text form.
    EXPECT_EQ(sd.dacl[3].trusteeSid, kAdminsSid);
    // Only the inherited-object GUID present: it is not taken for the object type.
    EXPECT_TRUE(sd.dacl[4].objectType.isEmpty());
    EXPECT_EQ(sd.dacl[4].inheritedObjectType, GuidBinaryToText(kOtherGuid));
    EXPECT_EQ(sd.dacl[4].trustee, QStringLiteral("S-1-5-32-544"));

    // Cut anywhere, or with a size that points past the end, it is refused.
    const QByteArray whole = SelfRelativeSd(kAdminsSid, aces);
    // The three cuts fall in different places: 10 inside the header, 30 inside the owner's SID,
    // which takes bytes 20 to 35, and the last one inside the SID of the final entry.
    for (int cut : {10, 30, int(whole.size()) - 1}) EXPECT_FALSE(ParseSecurityDescriptor(whole.left(cut), sd)) << cut;
    QByteArray oversized = whole;
    // The offset is 20 for the header, 16 for the owner, 8 for the ACL header and 3 within the
    // entry, so byte 47. It turns the size of 24 into 0x7f18, or 32536, far past the end of the
    // data.
    oversized[20 + kAdminsSid.size() + 8 + 3] = char(0x7f);  // first ACE's size, high byte
    EXPECT_FALSE(ParseSecurityDescriptor(oversized, sd));
}

TEST(DirectoryText, AdoCommandTextsInBothDialects) {
    DirectoryQuery q;
    ASSERT_EQ(ParseAdoCommandText(QStringLiteral("<LDAP://DC1/DC=oltrane,DC=test>;(anr=Odd \\2a);ADsPath, cn;onelevel"),
                                  ADS_SCOPE_SUBTREE, q),
              0);
    EXPECT_EQ(q.base, QStringLiteral("LDAP://DC1/DC=oltrane,DC=test"));
    EXPECT_EQ(q.filter, QStringLiteral("(anr=Odd \\2a)"));
    EXPECT_EQ(q.attributes, (QStringList{QStringLiteral("ADsPath"), QStringLiteral("cn")}));
    // The scope named in the text wins over the subtree scope passed as an argument.
    EXPECT_EQ(q.scope, ADS_SCOPE_ONELEVEL);
    ASSERT_EQ(ParseAdoCommandText(QStringLiteral("<LDAP://DC=x>;objectClass=user;cn"), ADS_SCOPE_BASE, q), 0);
    // A filter written without parentheses gets them added.
    EXPECT_EQ(q.filter, QStringLiteral("(objectClass=user)"));
    // The base scope passed in is not used: in this dialect a text that names no scope means the
    // subtree. In the SELECT dialect below, which has no place for a scope, the argument decides.
    EXPECT_EQ(q.scope, ADS_SCOPE_SUBTREE);
    // A ';' inside the filter's value and an escaped '>' in the base end
    // nothing.
    ASSERT_EQ(ParseAdoCommandText(QStringLiteral("<LDAP://OU=a\\>b,DC=x>;(anr=Smith;Jones \\28x\\29);ADsPath;subtree"),
                                  ADS_SCOPE_BASE, q),
              0);
    EXPECT_EQ(q.base, QStringLiteral("LDAP://OU=a\\>b,DC=x"));
    EXPECT_EQ(q.filter, QStringLiteral("(anr=Smith;Jones \\28x\\29)"));
    EXPECT_EQ(q.attributes, QStringList{QStringLiteral("ADsPath")});
    EXPECT_EQ(q.scope, ADS_SCOPE_SUBTREE);
    ASSERT_EQ(ParseAdoCommandText(QStringLiteral("<LDAP://DC=x>;(&(cn=a;b)(sn=c));cn;base"), ADS_SCOPE_SUBTREE, q), 0);
    EXPECT_EQ(q.filter, QStringLiteral("(&(cn=a;b)(sn=c))"));
    EXPECT_EQ(q.scope, ADS_SCOPE_BASE);

    // The OU search's own text: two blanks after FROM, a blank before the
    // closing quote, and a single quote of the path doubled.
    ASSERT_EQ(ParseAdoCommandText(QStringLiteral("SELECT ADsPath FROM  'LDAP://DC1/OU=O''Brien,DC=oltrane,DC=test ' "
                                                 "where objectcategory = 'organizationalunit'"),
                                  ADS_SCOPE_ONELEVEL, q),
              0);
    EXPECT_EQ(q.base, QStringLiteral("LDAP://DC1/OU=O'Brien,DC=oltrane,DC=test"));
    EXPECT_EQ(q.filter, QStringLiteral("(objectcategory=organizationalunit)"));
    EXPECT_EQ(q.attributes, QStringList{QStringLiteral("ADsPath")});
    // The scope argument comes through here, since SELECT has no way to name one.
    EXPECT_EQ(q.scope, ADS_SCOPE_ONELEVEL);

    ASSERT_EQ(ParseAdoCommandText(QStringLiteral("select name, cn from 'LDAP://DC=x' WHERE objectClass='user' AND "
                                                 "(name = 'a(b)*' OR NOT cn <> 'x') AND uSNChanged >= 5"),
                                  ADS_SCOPE_SUBTREE, q),
              0);
    // The AND terms end up side by side under one "&" instead of nested in pairs. "<>" becomes a
    // negated equality, so NOT before it gives two negations. Parentheses inside a quoted value
    // are escaped, but its "*" stays a wildcard.
    EXPECT_EQ(q.filter, QStringLiteral("(&(objectClass=user)(|(name=a\\28b\\29*)(!(!(cn=x))))(uSNChanged>=5))"));

    // The faults differ, from a missing column list, an open quote, an empty WHERE or an unclosed
    // base to an unknown scope, an unclosed filter, a missing attribute part and another
    // statement, yet the code is the same for all. The caller also gets a description.
    for (const char* bad :
         {"SELECT FROM", "SELECT a FROM 'LDAP://DC=x", "SELECT a FROM 'LDAP://DC=x' WHERE", "<LDAP://DC=x;(a=b);cn",
          "<LDAP://DC=x>;(a=b);cn;sideways", "<LDAP://DC=x>;(a=b;cn", "<LDAP://DC=x>;(a=b)", "DELETE everything"}) {
        EXPECT_EQ(ParseAdoCommandText(QString::fromLatin1(bad), ADS_SCOPE_SUBTREE, q), ERROR_DS_FILTER_UNKNOWN) << bad;
        EXPECT_FALSE(DirectoryErrorDescription().isEmpty());
    }
}

TEST(DirectoryBind, PasswordFileOthersCanReadIsRefused) {
    const QString pass = testworld::Root() + QStringLiteral("/ldap.pass");
    WriteSecret(pass, "secret\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    testworld::WriteFile(testworld::World() + QStringLiteral("/directory.conf"),
                         ("mechanism=SIMPLE\nuser=admin@corp.example\npassword-file=" + pass + "\n").toUtf8());
    testworld::WriteFile(testworld::World() + QStringLiteral("/hosts"),
                         "DC9 127.0.0.1 " + QByteArray::number(ClosedPort()) + "\n");
    DirectoryObject o;
    // The port behind DC9 is closed, so a bind that tried to connect would report the server as
    // down. Access denied shows that the file's mode was checked first.
    EXPECT_EQ(o.Bind(QStringLiteral("LDAP://DC9/DC=corp,DC=example")), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(o.IsBound());
    const QString why = DirectoryErrorDescription();
    EXPECT_TRUE(why.contains(pass)) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("mode 0644"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("chmod 600"))) << why.toStdString();
    // The message may name the file, its mode and the remedy, but must not repeat what the file
    // holds.
    EXPECT_FALSE(why.contains(QStringLiteral("secret")));

    // Readable by its owner alone it is taken; the closed port then answers.
    QFile::setPermissions(pass, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(o.Bind(QStringLiteral("LDAP://DC9/DC=corp,DC=example")), ERROR_DS_SERVER_DOWN);
}

TEST(DirectoryBind, SettingsThatCannotWork) {
    const QString conf = testworld::World() + QStringLiteral("/directory.conf");
    testworld::WriteFile(testworld::World() + QStringLiteral("/hosts"),
                         "DC9 127.0.0.1 " + QByteArray::number(ClosedPort()) + "\n");
    // The server's port is closed in these cases as well, so each of these codes means that the
    // setting was refused before a connection was tried. The misspelt key must be reported by
    // name, not passed over. The last row sits one above the longest timeout and shows that the
    // section [dc9] applies to the server written as DC9.
    struct Case {
        QByteArray conf;
        int code;
        const char* says;
    } cases[] = {
        {"mechanism=SIMPLE\nuser=a@b\n", ERROR_INVALID_PARAMETER, "password-file"},
        {"mechanism=NTLM\n", ERROR_DS_AUTH_METHOD_NOT_SUPPORTED, "NTLM"},
        {"mechanism=SIMPLE\nuser=a@b\npasword-file=/x\n", ERROR_INVALID_PARAMETER, "pasword-file"},
        {"mechanism=SIMPLE\nuser=a@b\npassword-file=/nonexistent/pass\n", ERROR_FILE_NOT_FOUND, "/nonexistent/pass"},
        {"timeout=soon\n", ERROR_INVALID_PARAMETER, "timeout \"soon\" is not a number of seconds from 1 to 86400"},
        {"timeout=0\n", ERROR_INVALID_PARAMETER, "timeout \"0\""},
        {"[dc9]\ntimeout=86401\n", ERROR_INVALID_PARAMETER, "timeout \"86401\""},
    };
    for (const Case& c : cases) {
        // The settings are replaced between binds within one process, so a bind that kept using
        // the earlier ones would fail the next row.
        testworld::WriteFile(conf, c.conf);
        DirectoryObject o;
        EXPECT_EQ(o.Bind(QStringLiteral("LDAP://DC9/DC=x")), c.code) << c.conf.toStdString();
        EXPECT_TRUE(DirectoryErrorDescription().contains(QLatin1String(c.says)))
            << DirectoryErrorDescription().toStdString();
    }
}

TEST(DirectoryBind, UnreachableServerIsServerDown) {
    testworld::WriteFile(testworld::World() + QStringLiteral("/hosts"),
                         "# test hosts\nDEADDC 127.0.0.1 " + QByteArray::number(ClosedPort()) + "\n");
    DirectoryObject o;
    EXPECT_EQ(o.Bind(QStringLiteral("LDAP://DEADDC/DC=corp,DC=example")), ERROR_DS_SERVER_DOWN);
    EXPECT_TRUE(DirectoryErrorDescription().startsWith(QStringLiteral("The server is not operational.")))
        << DirectoryErrorDescription().toStdString();
    DirectoryRecordset rs;
    // The server is written in lower case here and in capitals in the hosts file; the two must
    // still match, or the lookup would fail in another way.
    EXPECT_EQ(ExecuteAdoCommand(QStringLiteral("<LDAP://deaddc/DC=corp,DC=example>;(objectClass=*);cn;base"), rs),
              ERROR_DS_SERVER_DOWN);
    // A failed command must leave the recordset empty, so that a caller looping over it does
    // nothing.
    EXPECT_EQ(rs.RecordCount(), 0);
    // Without a server and without a domain there is nothing to ask.
    testworld::WriteFile(testworld::World() + QStringLiteral("/env"), "USERDNSDOMAIN=\n");
    EXPECT_EQ(o.Bind(QStringLiteral("LDAP://RootDSE")), ERROR_NO_SUCH_DOMAIN);
}

// The client libraries are opened by the first connection: one that cannot
// be loaded fails each call as a server that cannot be reached, naming the
// library, and the built ones work again once named again.
TEST(DirectoryBind, ClientLibraryThatCannotBeLoadedIsServerDown) {
    testworld::WriteFile(testworld::World() + QStringLiteral("/hosts"),
                         "DEADDC 127.0.0.1 " + QByteArray::number(ClosedPort()) + "\n");
    // An empty name stands for the built-in library. The last row names a library that does load
    // but lacks the LDAP functions, so a successful load alone must not count; the missing
    // function has to be reported.
    struct Case {
        const char *ldap, *lber, *says;
    } cases[] = {
        {"liboltrane-absent.so.0", "", "Cannot load liboltrane-absent.so.0: "},
        {"", "liboltrane-absent.so.1", "Cannot load liboltrane-absent.so.1: "},
        {"libc.so.6", "", "Cannot load libc.so.6: it has no function ldap_"},
    };
    for (const Case& c : cases) {
        UseDirectoryLibrariesForTest(QString::fromLatin1(c.ldap), QString::fromLatin1(c.lber));
        // The second call has to fail exactly like the first: a failed load must not be remembered
        // as done, nor lose its message.
        for (int call = 0; call < 2; ++call) {
            DirectoryObject o;
            EXPECT_EQ(o.Bind(QStringLiteral("LDAP://DEADDC/DC=corp,DC=example")), ERROR_DS_SERVER_DOWN);
            EXPECT_TRUE(DirectoryErrorDescription().startsWith(QLatin1String(c.says)))
                << DirectoryErrorDescription().toStdString();
            DirectoryRecordset rs;
            EXPECT_EQ(
                ExecuteAdoCommand(QStringLiteral("<LDAP://DEADDC/DC=corp,DC=example>;(objectClass=*);cn;base"), rs),
                ERROR_DS_SERVER_DOWN);
            EXPECT_EQ(rs.RecordCount(), 0);
        }
    }
    // The chosen names stay in force for later calls, so they have to be put back here; otherwise
    // the bind below would still look for the wrong library.
    UseDirectoryLibrariesForTest(QString(), QString());
    DirectoryObject o;
    EXPECT_EQ(o.Bind(QStringLiteral("LDAP://DEADDC/DC=corp,DC=example")), ERROR_DS_SERVER_DOWN);
    // This time the message speaks of the server and not of a library, which shows that the client
    // libraries loaded and the connection itself was refused.
    EXPECT_TRUE(DirectoryErrorDescription().startsWith(QStringLiteral("The server is not operational.")))
        << DirectoryErrorDescription().toStdString();
}

// ---- Against the test domain controller ----

class LiveDirectory : public testing::Test {
protected:
    // The check for the test domain comes first, because the installation and the two names read
    // after it depend on that domain.
    void SetUp() override {
        REQUIRE_TEST_DOMAIN();
        testdomain::Install();
        base = testdomain::BaseDn();
        dc = testdomain::DcName();
    }
    QString At(const QString& dn) const { return MakeAdsPath(dc, dn.isEmpty() ? base : dn + QLatin1Char(',') + base); }
    // Goes back to the first record before reading, so it works wherever the cursor stands, and
    // leaves the cursor at the end. An empty recordset gives an empty list.
    QStringList Column(DirectoryRecordset& rs, const QString& field) {
        QStringList out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) out << rs.Value(field);
        return out;
    }
    QString base, dc;
};

TEST_F(LiveDirectory, RootDseWithAndWithoutServer) {
    for (const QString& path : {QStringLiteral("LDAP://RootDSE"), MakeAdsPath(dc, QStringLiteral("RootDSE")),
                                QStringLiteral("LDAP://") + testdomain::DcFqdn() + QStringLiteral("/RootDSE")}) {
        DirectoryObject root;
        ASSERT_EQ(root.Bind(path), 0) << path.toStdString() << ": " << DirectoryErrorDescription().toStdString();
        EXPECT_EQ(root.GetText(QStringLiteral("defaultNamingContext")), base);
        EXPECT_EQ(root.GetText(QStringLiteral("configurationNamingContext")),
                  QStringLiteral("CN=Configuration,") + base);
        EXPECT_EQ(root.GetText(QStringLiteral("rootDomainNamingContext")), base);
        // Only the server's answer is put into lower case, so DcFqdn() has to return its name that
        // way already.
        EXPECT_EQ(root.GetText(QStringLiteral("dnsHostName")).toLower(), testdomain::DcFqdn());
        QStringList controls;
        ASSERT_EQ(root.Get(QStringLiteral("supportedControl"), controls), 0);
        // This is the LDAP control for paged results, which lets a search return more entries than
        // the server puts in one answer.
        EXPECT_TRUE(controls.contains(QStringLiteral("1.2.840.113556.1.4.319")));
    }
}

TEST_F(LiveDirectory, ObjectsByPath) {
    // The server alone is its domain root.
    DirectoryObject domain;
    ASSERT_EQ(domain.Bind(QStringLiteral("LDAP://") + dc), 0) << DirectoryErrorDescription().toStdString();
    EXPECT_EQ(domain.DistinguishedName(), base);
    EXPECT_EQ(domain.ADsPath(), At(QString()));
    // The GUID is the fixed ID of the Default Domain Policy, the same in each domain, so no value
    // of the test domain is needed here.
    EXPECT_TRUE(
        domain.GetText(QStringLiteral("gPLink")).contains(QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}")));

    // An escaped comma in a name.
    DirectoryObject comma;
    const QString commaPath = At(QStringLiteral("OU=Smith\\, Jones,OU=Research"));
    ASSERT_EQ(comma.Bind(commaPath), 0) << DirectoryErrorDescription().toStdString();
    // The object gives back the very path it was bound with: the escape in front of the comma must
    // neither vanish nor be doubled.
    EXPECT_EQ(comma.ADsPath(), commaPath);
    // Name() keeps the escape and the "OU=" prefix; the plain text comes only from RdnValue.
    EXPECT_EQ(comma.Name(), QStringLiteral("OU=Smith\\, Jones"));
    EXPECT_EQ(RdnValue(comma.Name()), QStringLiteral("Smith, Jones"));
    EXPECT_EQ(comma.Parent(), At(QStringLiteral("OU=Research")));
    // Attribute names are matched without regard to case: "gplink" here and "gPLink" above reach
    // the same attribute.
    EXPECT_TRUE(comma.GetText(QStringLiteral("gplink"))
                    .contains(testdomain::Value(QStringLiteral("GPO_COMMA")), Qt::CaseInsensitive));
    QStringList values;
    // An attribute that is not set has a code of its own, so a caller can tell "not set" from a
    // failed read.
    EXPECT_EQ(comma.Get(QStringLiteral("gPOptions"), values), ERROR_DS_NO_ATTRIBUTE_OR_VALUE);
    EXPECT_TRUE(values.isEmpty());

    DirectoryObject research;
    ASSERT_EQ(research.Bind(At(QStringLiteral("OU=Research"))), 0);
    EXPECT_EQ(research.GetText(QStringLiteral("GPOptions")), QStringLiteral("1"));  // blocks inheritance

    // Binary attributes and dates.
    QList<QByteArray> guid;
    ASSERT_EQ(research.GetBinary(QStringLiteral("objectGUID"), guid), 0);
    ASSERT_EQ(guid.size(), 1);
    EXPECT_EQ(guid.front().size(), 16);
    double created = 0;
    EXPECT_TRUE(GeneralizedTimeToDate(research.GetText(QStringLiteral("whenCreated")), created));
    // A lower bound is enough: it rules out the 0 of a failed conversion and a count from another
    // starting day.
    EXPECT_GT(created, 46000.0);

    DirectoryObject missing;
    EXPECT_EQ(missing.Bind(At(QStringLiteral("OU=Nowhere"))), ERROR_DS_NO_SUCH_OBJECT);
    EXPECT_EQ(DirectoryErrorDescription(), QStringLiteral("There is no such object on the server."));
    EXPECT_FALSE(missing.IsBound());
}

TEST_F(LiveDirectory, SearchScopesAndPaths) {
    const QString sales = At(QStringLiteral("OU=Sales"));
    // The base scope returns the object alone, one level returns its direct children without the
    // object, and the subtree returns the object with everything below it. Team, two levels down,
    // therefore appears only in the last row.
    struct Case {
        int scope;
        QStringList dns;
    } cases[] = {
        {ADS_SCOPE_BASE, {QStringLiteral("OU=Sales")}},
        {ADS_SCOPE_ONELEVEL, {QStringLiteral("OU=East,OU=Sales"), QStringLiteral("OU=West,OU=Sales")}},
        {ADS_SCOPE_SUBTREE,
         {QStringLiteral("OU=Sales"), QStringLiteral("OU=East,OU=Sales"), QStringLiteral("OU=Team,OU=East,OU=Sales"),
          QStringLiteral("OU=West,OU=Sales")}},
    };
    for (const Case& c : cases) {
        DirectoryRecordset rs;
        // The text is the same for each row, and the scope reaches the search only through the
        // last argument. The 1000 before it is the page size.
        ASSERT_EQ(ExecuteAdoCommand(QStringLiteral("SELECT ADsPath, name FROM '%1' WHERE objectCategory = "
                                                   "'organizationalUnit'")
                                        .arg(sales),
                                    rs, 1000, c.scope),
                  0)
            << DirectoryErrorDescription().toStdString();
        QStringList want;
        for (const QString& dn : c.dns) want << At(dn);
        QStringList got = Column(rs, QStringLiteral("ADsPath"));
        // The server promises no order, so both lists are sorted before they are compared.
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << "scope " << c.scope;
    }

    // Without a server in the base, the paths have none either.
    DirectoryRecordset rs;
    ASSERT_EQ(
        ExecuteAdoCommand(QStringLiteral("<LDAP://OU=Team,OU=East,OU=Sales,%1>;(objectCategory=computer);ADsPath,cn,"
                                         "sAMAccountName;subtree")
                              .arg(base),
                          rs),
        0)
        << DirectoryErrorDescription().toStdString();
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Value(QStringLiteral("ADsPath")), QStringLiteral("LDAP://CN=WS001,OU=Team,OU=East,OU=Sales,") + base);
    // Fields are found without regard to case: the query asked for "cn" and "sAMAccountName".
    EXPECT_EQ(rs.Value(QStringLiteral("CN")), QStringLiteral("WS001"));
    EXPECT_EQ(rs.Value(QStringLiteral("samaccountname")), QStringLiteral("WS001$"));

    // A filter the server refuses gives its code, not an empty result.
    EXPECT_EQ(ExecuteAdoCommand(QStringLiteral("<LDAP://%1>;(cn=unbalanced;cn;subtree").arg(base), rs),
              ERROR_DS_FILTER_UNKNOWN);
}

TEST_F(LiveDirectory, PagedSearchesReturnEveryOu) {
    DirectoryRecordset rs;
    const QString sql = QStringLiteral("SELECT ADsPath FROM '%1' where objectcategory = 'organizationalunit'");
    ASSERT_EQ(ExecuteAdoCommand(sql.arg(At(QStringLiteral("OU=Bulk"))), rs, 1000, ADS_SCOPE_ONELEVEL), 0)
        << DirectoryErrorDescription().toStdString();
    const int bulk = testdomain::IntValue(QStringLiteral("BULK_OU_COUNT"));
    ASSERT_EQ(rs.RecordCount(), bulk);
    const QStringList paths = Column(rs, QStringLiteral("ADsPath"));
    // The count above would miss a page read twice in place of another; a set of the same size
    // proves that the paths are all different.
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), bulk);
    EXPECT_TRUE(paths.contains(At(QStringLiteral("OU=B0001,OU=Bulk"))));
    // The number goes in without leading zeros, while the first OU is B0001, so this name is right
    // only for a count of at least four digits.
    EXPECT_TRUE(paths.contains(At(QStringLiteral("OU=B%1,OU=Bulk").arg(bulk))));

    // 1,200 OUs over three levels below OU=Spread, and OU=Spread itself.
    ASSERT_EQ(ExecuteAdoCommand(sql.arg(At(QStringLiteral("OU=Spread"))), rs, 1000, ADS_SCOPE_SUBTREE), 0);
    EXPECT_EQ(rs.RecordCount(), testdomain::IntValue(QStringLiteral("SPREAD_OU_COUNT")) + 1);

    // Pages smaller than the server's limit change nothing but the trips.
    ASSERT_EQ(ExecuteAdoCommand(sql.arg(At(QStringLiteral("OU=Bulk"))), rs, 97, ADS_SCOPE_ONELEVEL), 0);
    EXPECT_EQ(rs.RecordCount(), bulk);
}

TEST_F(LiveDirectory, GpoSecurityDescriptorDeniesTheGroup) {
    const QString deniedSid = testdomain::Value(QStringLiteral("DENIED_GROUP_SID"));
    ASSERT_TRUE(deniedSid.startsWith(QStringLiteral("S-1-5-21-")));
    // Turns a key of the test domain's values into the path of that GPO's container below
    // CN=Policies,CN=System.
    auto gpoPath = [&](const char* key) {
        return At(QStringLiteral("CN=%1,CN=Policies,CN=System").arg(testdomain::Value(QString::fromLatin1(key))));
    };

    DirectoryObject gpo;
    ASSERT_EQ(gpo.Bind(gpoPath("GPO_DENY")), 0) << DirectoryErrorDescription().toStdString();
    EXPECT_EQ(gpo.GetText(QStringLiteral("displayName")), QStringLiteral("Denied Group Policy"));
    SecurityDescriptor sd;
    ASSERT_EQ(gpo.GetSecurityDescriptor(sd), 0) << DirectoryErrorDescription().toStdString();
    EXPECT_TRUE(sd.owner.startsWith(QStringLiteral("S-1-5-")));
    ASSERT_TRUE(sd.daclPresent);
    int denies = 0, applyAllowedToAuthUsers = 0;
    for (const AccessControlEntry& ace : sd.dacl) {
        if (ace.aceType == ACCESS_DENIED_OBJECT_ACE_TYPE) {
            ++denies;
            EXPECT_EQ(ace.trustee, deniedSid);
            EXPECT_EQ(ace.objectType, ApplyGroupPolicyRight);
            EXPECT_EQ(ace.accessMask & 0x100u, 0x100u);  // control access
        }
        // All three conditions must hold for the same entry: the type, the trustee and the right.
        // Entries that meet only one or two of them are not what lets authenticated users apply
        // the policy.
        if (ace.aceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE && ace.trustee == QLatin1String("S-1-5-11") &&
            ace.objectType == ApplyGroupPolicyRight)
            ++applyAllowedToAuthUsers;
    }
    EXPECT_EQ(denies, 1);
    // The policy is still allowed to authenticated users in general, so the single deny entry is
    // what keeps the group out.
    EXPECT_EQ(applyAllowedToAuthUsers, 1);

    // A GPO without security filtering denies nobody.
    DirectoryObject sales;
    ASSERT_EQ(sales.Bind(gpoPath("GPO_SALES")), 0);
    // The descriptor of the denied GPO is still in sd, so this also checks that a new read
    // replaces the old entries instead of adding to them.
    ASSERT_EQ(sales.GetSecurityDescriptor(sd), 0);
    for (const AccessControlEntry& ace : sd.dacl) EXPECT_NE(ace.aceType, ACCESS_DENIED_OBJECT_ACE_TYPE);
}

TEST_F(LiveDirectory, AnrFindsTheNameWithFilterCharacters) {
    const QString name = QStringLiteral("Odd *(x)\\ Name");
    DirectoryRecordset rs;
    // The escaped name goes into the filter as "Odd \2a\28x\29\5c Name". Giving both values to one
    // arg() call puts them in together, so a percent sign in the first could not be taken for a
    // place marker.
    ASSERT_EQ(ExecuteAdoCommand(QStringLiteral("<LDAP://%1>;(anr=%2);ADsPath,sAMAccountName;subtree")
                                    .arg(base, EscapeLdapFilterValue(name)),
                                rs),
              0)
        << DirectoryErrorDescription().toStdString();
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Value(QStringLiteral("sAMAccountName")), QStringLiteral("oddname"));
    const QString path = rs.Value(QStringLiteral("ADsPath"));
    DirectoryObject user;
    // The path from the search is used as it came. It is escaped by the rules for names, not those
    // for filters, so it must not pass through the filter escape again.
    ASSERT_EQ(user.Bind(path), 0) << path.toStdString();
    EXPECT_EQ(RdnValue(user.Name()), name);

    // The same name unescaped is no filter at all.
    EXPECT_EQ(ExecuteAdoCommand(QStringLiteral("<LDAP://%1>;(anr=%2);ADsPath;subtree").arg(base, name), rs),
              ERROR_DS_FILTER_UNKNOWN);
}

TEST_F(LiveDirectory, GroupMembershipDirectAndNested) {
    DirectoryObject alice;
    ASSERT_EQ(alice.Bind(At(QStringLiteral("CN=Alice Archer,OU=Team,OU=East,OU=Sales"))), 0)
        << DirectoryErrorDescription().toStdString();
    QStringList groups;
    ASSERT_EQ(alice.Groups(groups), 0);
    groups.sort();
    // Only the groups that name Alice directly are returned, as full paths with the server in
    // them.
    EXPECT_EQ(groups, (QStringList{At(QStringLiteral("CN=Loop A,CN=Users")),
                                   At(QStringLiteral("CN=Policy Readers,OU=Sales"))}));

    QStringList sids;
    ASSERT_EQ(alice.TokenGroups(sids), 0) << DirectoryErrorDescription().toStdString();
    // Staff, All Staff and Loop B are not among the direct groups checked above, so their SIDs can
    // only come from following the nesting.
    for (const char* dn : {"CN=Policy Readers,OU=Sales", "CN=Staff,OU=Sales", "CN=All Staff,CN=Users",
                           "CN=Loop A,CN=Users", "CN=Loop B,CN=Users"}) {
        DirectoryObject group;
        ASSERT_EQ(group.Bind(At(QString::fromLatin1(dn))), 0) << dn;
        QList<QByteArray> sid;
        ASSERT_EQ(group.GetBinary(QStringLiteral("objectSid"), sid), 0);
        QString text;
        // The directory stores the SID as bytes while TokenGroups gives text, so it is converted
        // before the comparison.
        ASSERT_TRUE(ConvertSidToStringSid(sid.front(), &text));
        EXPECT_TRUE(sids.contains(text)) << dn;
    }
    EXPECT_FALSE(sids.contains(testdomain::Value(QStringLiteral("DENIED_GROUP_SID"))));
}

TEST_F(LiveDirectory, AccountsOfSidsAreNamedByTheDirectory) {
    // LookupAccountSid asks whichever function is installed here, so this line has to come before
    // the first lookup.
    SetAccountLookup(LookupAccountSidInDirectory);
    struct Case {
        QString sid;
        const char* name;
        const char* domain;
        SidNameUse use;
    } cases[] = {
        {testdomain::Value(QStringLiteral("DENIED_GROUP_SID")), "Denied Group", "OLTRANE", SidTypeGroup},
        {QStringLiteral("S-1-5-32-544"), "Administrators", "BUILTIN", SidTypeAlias},  // well known
        {QStringLiteral("S-1-5-11"), "Authenticated Users", "NT AUTHORITY", SidTypeWellKnownGroup},
    };
    for (const Case& c : cases) {
        QByteArray sid;
        ASSERT_TRUE(ConvertStringSidToSid(c.sid, &sid)) << c.sid.toStdString();
        QString name, domain;
        // The lengths are passed by pointer, so they are set afresh for each account and not
        // carried over from the one before.
        std::uint32_t nameLength = 256, domainLength = 256;
        SidNameUse use = SidTypeInvalid;
        ASSERT_EQ(LookupAccountSid(dc, sid, &name, &nameLength, &domain, &domainLength, &use), 0)
            << c.sid.toStdString() << ": " << DirectoryErrorDescription().toStdString();
        EXPECT_EQ(name, QLatin1String(c.name));
        EXPECT_EQ(domain, QLatin1String(c.domain));
        EXPECT_EQ(use, c.use);
    }
    // Accounts straight from the directory: a user, a computer, the domain.
    DirectoryObject alice, ws;
    ASSERT_EQ(alice.Bind(At(QStringLiteral("CN=Alice Archer,OU=Team,OU=East,OU=Sales"))), 0);
    ASSERT_EQ(ws.Bind(At(QStringLiteral("CN=WS003,CN=Computers"))), 0);
    DirectoryObject domainRoot;
    ASSERT_EQ(domainRoot.Bind(At(QString())), 0);
    AccountName account;
    QList<QByteArray> sid;
    ASSERT_EQ(alice.GetBinary(QStringLiteral("objectSid"), sid), 0);
    // The server may be given with two leading backslashes, as here, or as the plain name further
    // down.
    ASSERT_EQ(LookupAccountSidInDirectory(QStringLiteral("\\\\") + dc, sid.front(), &account), 0);
    EXPECT_EQ(account.Name, QStringLiteral("alice"));
    EXPECT_EQ(account.Domain, QStringLiteral("OLTRANE"));
    EXPECT_EQ(account.Use, SidTypeUser);
    ASSERT_EQ(ws.GetBinary(QStringLiteral("objectSid"), sid), 0);
    ASSERT_EQ(LookupAccountSidInDirectory(QString(), sid.front(), &account), 0);  // the user's domain
    EXPECT_EQ(account.Name, QStringLiteral("WS003$"));
    EXPECT_EQ(account.Use, SidTypeComputer);
    ASSERT_EQ(domainRoot.GetBinary(QStringLiteral("objectSid"), sid), 0);
    ASSERT_EQ(LookupAccountSidInDirectory(dc, sid.front(), &account), 0);
    // For the SID of the domain itself the account name is the domain's short name.
    EXPECT_EQ(account.Name, QStringLiteral("OLTRANE"));
    EXPECT_EQ(account.Use, SidTypeDomain);

    // A SID of the domain that no object has, and a server that is not there.
    QString domainSid;
    // sid still holds the domain's SID from the last GetBinary above; a read placed in between
    // would change what the next lines build.
    ASSERT_TRUE(ConvertSidToStringSid(sid.front(), &domainSid));
    QByteArray unknown;
    // The number added at the end makes a well-formed SID within the domain, so the lookup has to
    // ask the directory and find nothing.
    ASSERT_TRUE(ConvertStringSidToSid(domainSid + QStringLiteral("-999999"), &unknown));
    EXPECT_EQ(LookupAccountSidInDirectory(dc, unknown, &account), ERROR_NONE_MAPPED);
    testworld::WriteFile(testworld::World() + QStringLiteral("/hosts"),
                         "GONE 127.0.0.1 " + QByteArray::number(ClosedPort()) + "\n");
    // A server that cannot be reached gives the code Windows uses for account lookups, not the
    // ERROR_DS_SERVER_DOWN that Bind returns.
    EXPECT_EQ(LookupAccountSidInDirectory(QStringLiteral("GONE"), unknown, &account), ERROR_RPC_S_SERVER_UNAVAILABLE);
    // A single byte is too short to be a SID, and that has to be told apart from a well-formed one
    // that nobody owns.
    EXPECT_EQ(LookupAccountSidInDirectory(dc, QByteArray("\x01", 1), &account), ERROR_INVALID_SID);
}

TEST_F(LiveDirectory, PolicyContainerChildren) {
    DirectoryObject policies;
    ASSERT_EQ(policies.Bind(At(QStringLiteral("CN=Policies,CN=System"))), 0)
        << DirectoryErrorDescription().toStdString();
    std::vector<DirectoryObject> gpos;
    ASSERT_EQ(policies.Children(gpos), 0);
    QStringList names;
    for (const DirectoryObject& g : gpos) {
        names << g.GetText(QStringLiteral("displayName"));
        // Children carry on the server of the object they were listed from, so they can be bound
        // again on the same controller.
        EXPECT_EQ(g.ADsPath(), MakeAdsPath(dc, g.DistinguishedName()));
        if (g.GetText(QStringLiteral("displayName")) != QLatin1String("Tampered Policy")) {  // its path was changed
            // A GPO's file path normally ends in the same ID that names its directory object; the
            // comparison ignores case because the two may be written differently.
            EXPECT_TRUE(g.GetText(QStringLiteral("gPCFileSysPath")).endsWith(RdnValue(g.Name()), Qt::CaseInsensitive));
        }
    }
    EXPECT_EQ(gpos.size(), 12u);  // the two defaults and the fill's ten
    EXPECT_TRUE(names.contains(QStringLiteral("Default Domain Policy")));
    EXPECT_TRUE(names.contains(QStringLiteral("WMI Filtered Policy")));

    // The WMI filter the GPO names can be opened by its ID.
    const QString wmi = testdomain::Value(QStringLiteral("WMI_FILTER"));
    DirectoryObject filter;
    ASSERT_EQ(filter.Bind(At(QStringLiteral("CN=%1,CN=SOM,CN=WMIPolicy,CN=System").arg(wmi))), 0);
    EXPECT_EQ(filter.GetText(QStringLiteral("msWMI-Name")), QStringLiteral("Only Windows 10"));

    // Only the children the filter asks for.
    DirectoryObject bulk;
    ASSERT_EQ(bulk.Bind(At(QStringLiteral("OU=Bulk"))), 0);
    ASSERT_EQ(bulk.Children(gpos, QStringLiteral("(ou=B00*)")), 0);
    // The pattern fits B0001 to B0099, which makes 99, while B0100 already begins with B01. The
    // vector still held the GPOs, so the count also shows that Children replaces its contents.
    EXPECT_EQ(gpos.size(), 99u);
}

TEST_F(LiveDirectory, SysvolIsLinkedIntoTheWorld) {
    // Builds the network path of the policy's GPT.INI and lets ToLinuxPath turn it into a local
    // one; the file is found only if the share's folder is linked where that mapping points.
    const QString gpt =
        ToLinuxPath(QStringLiteral("\\\\%1\\SYSVOL\\%2\\Policies\\%3\\GPT.INI")
                        .arg(dc, testdomain::DnsDomain(), testdomain::Value(QStringLiteral("GPO_SALES"))));
    EXPECT_TRUE(QFile::exists(gpt)) << gpt.toStdString();
}

TEST_F(LiveDirectory, WrongPasswordIsALogonFailure) {
    const QString pass = testworld::Root() + QStringLiteral("/wrong.pass");
    // The file is readable by its owner alone, so the check on its mode passes and the password
    // really reaches the server.
    WriteSecret(pass, "not the password\n", QFile::ReadOwner | QFile::WriteOwner);
    testworld::WriteFile(
        testworld::World() + QStringLiteral("/directory.conf"),
        ("mechanism=SIMPLE\nuser=" + testdomain::AdminUpn() + "\npassword-file=" + pass + "\n").toUtf8());
    DirectoryObject o;
    EXPECT_EQ(o.Bind(At(QString())), ERROR_LOGON_FAILURE);
    // The rejected password must not turn up in the error text, which may be shown or logged.
    EXPECT_FALSE(DirectoryErrorDescription().contains(QStringLiteral("not the password")));
}

TEST_F(LiveDirectory, EachDomainBindsWithTheAccountOfItsSection) {
    if (!testdomain::Available(2)) GTEST_SKIP() << "the second test domain controller does not run";
    testdomain::InstallSecond();
    const QString conf = testworld::World() + QStringLiteral("/directory.conf");
    // The full settings are kept here because the next write changes the section's name; they are
    // put back before the binds that have to succeed.
    const QByteArray text = testworld::ReadFile(conf);
    const QString second = MakeAdsPath(testdomain::DcFqdn(2), testdomain::BaseDn(2));
    // A section for another domain does not apply: the second DC refuses
    // the first domain's account.
    testworld::WriteFile(conf,
                         QString::fromUtf8(text)
                             .replace("[" + testdomain::DnsDomain(2) + "]", "[other." + testdomain::DnsDomain(2) + "]")
                             .toUtf8());
    DirectoryObject refused;
    EXPECT_EQ(refused.Bind(second), ERROR_LOGON_FAILURE);
    // The second domain's sections: one by its DNS name, for its DC's full
    // name and the domain's own, one by the DC's short name; the first
    // domain keeps the lines before any section.
    testworld::WriteFile(conf, text);
    for (const QString& path : {second, MakeAdsPath(testdomain::DnsDomain(2), testdomain::BaseDn(2)),
                                MakeAdsPath(testdomain::DcName(2), testdomain::BaseDn(2)), At(QString())}) {
        DirectoryObject o;
        EXPECT_EQ(o.Bind(path), 0) << path.toStdString() << ": " << DirectoryErrorDescription().toStdString();
    }
}

TEST_F(LiveDirectory, KerberosTicketFromTheDomainsKdc) {
    // The destructor forgets the ticket on each way out of the test, including the early returns
    // of a skip or a failed ASSERT, so later tests do not run with it. It stands before the ticket
    // is requested for that reason.
    struct Forget {
        ~Forget() { testdomain::ForgetKerberos(); }
    } forget;
    QString why;
    if (!testdomain::KinitAdministrator(&why)) GTEST_SKIP() << "no Kerberos ticket here: " << why.toStdString();
    testworld::WriteFile(testworld::World() + QStringLiteral("/directory.conf"), "mechanism=GSSAPI\n");
    // By the DC's name, and without a server (the domain's name, an alias
    // the ticket is not for).
    for (const QString& path :
         {At(QStringLiteral("CN=Policies,CN=System")), QStringLiteral("LDAP://CN=Policies,CN=System,") + base}) {
        DirectoryObject policies;
        EXPECT_EQ(policies.Bind(path), 0) << path.toStdString() << ": " << DirectoryErrorDescription().toStdString();
        std::vector<DirectoryObject> gpos;
        EXPECT_EQ(policies.Children(gpos), 0);
        EXPECT_EQ(gpos.size(), 12u);
        // Ends the open connections so that the next path has to bind with the ticket again. The
        // same goes for the bind without a ticket below, which could otherwise succeed over a
        // connection that is still open.
        CloseDirectoryConnections();
    }
    // Without a ticket the bind fails and says why.
    qputenv("KRB5CCNAME", (QStringLiteral("FILE:") + testworld::Root() + QStringLiteral("/none")).toLocal8Bit());
    DirectoryObject o;
    // The failure arises on the client's side, where no ticket is found, so the code differs from
    // the ERROR_LOGON_FAILURE of a password the server rejects.
    EXPECT_EQ(o.Bind(At(QString())), ERROR_DS_LOCAL_ERROR);
    EXPECT_TRUE(DirectoryErrorDescription().contains(QStringLiteral("GSSAPI")))
        << DirectoryErrorDescription().toStdString();
}
