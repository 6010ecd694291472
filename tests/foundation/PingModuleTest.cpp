#include "TestWorld.h"
#include "foundation/PingModule.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

using namespace testworld;

namespace {
// Echo tests need an ICMP socket: a datagram one for this group, or root.
bool EchoPossible(std::string* why) {
    int error = 0;
    const IcmpHandle h = IcmpCreateFile(&error);
    if (h != INVALID_ICMP_HANDLE) {
        IcmpCloseHandle(h);
        return true;
    }
    *why =
        "ICMP datagram sockets are not allowed for this group (net.ipv4.ping_group_range) and the tests do "
        "not run as root; errno " +
        std::to_string(error);
    return geteuid() == 0;  // as root a failure is a fault, not a reason to skip
}
}  // namespace

TEST(PingModule, LoopbackAnswers) {
    std::string why;
    if (!EchoPossible(&why)) GTEST_SKIP() << why;
    WriteFile(World() + "/hosts", "dc1.contoso.com 127.0.0.1 389\r\n");
    for (const char* host : {"127.0.0.1", "DC1.contoso.com"}) {
        QString result = "stale", address = "stale";
        EXPECT_TRUE(PingHost(host, result, 0, address, false)) << host;
        EXPECT_EQ(result, "Online") << host;
        EXPECT_EQ(address, "127.0.0.1") << host;
    }
    // The reverse check passes when the address maps back to the name.
    QString result, address;
    EXPECT_TRUE(PingHost("dc1.CONTOSO.com", result, 2000, address, true));
    EXPECT_EQ(result, "Online");
    IcmpEchoReply reply;
    EXPECT_EQ(SendIcmpEcho("127.0.0.1", "Test Data", reply, 500), 0);
    EXPECT_EQ(reply.Data, QByteArray("Test Data"));
    EXPECT_EQ(SocketStartCount(), 0);
}

TEST(PingModule, FailuresNameTheirStage) {
    QString result = "stale", address = "stale";
    EXPECT_FALSE(PingHost("nosuchhost.invalid", result, 0, address, false));
    EXPECT_EQ(result, "Not in DNS");
    EXPECT_TRUE(address.isEmpty());
    EXPECT_EQ(SocketStartCount(), 0);

    // The reverse check fails when the address maps back to another name:
    // false, the address as result, and no echo sent.
    WriteFile(World() + "/hosts", "other 127.0.0.1\r\nsrv 127.0.0.1\r\n");
    EXPECT_FALSE(PingHost("srv", result, 0, address, true));
    EXPECT_EQ(result, "127.0.0.1");
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(SocketStartCount(), 0);

    IcmpEchoReply reply;
    EXPECT_EQ(SendIcmpEcho("not an address", "Test Data", reply, 500), -1);
    EXPECT_EQ(SendIcmpEcho("", "Test Data", reply, 500), -1);
}

// A system that refuses ICMP to the user: the name resolves, the echo
// cannot be sent, and the caller learns that it was not sent.
TEST(PingModule, AnEchoThatCannotBeSentIsOffline) {
    IcmpSocketOpener = [](int* error) {
        *error = EACCES;
        return -1;
    };
    WriteFile(World() + "/hosts", "dc1 127.0.0.1\r\n");
    QString result, address;
    qint32 echo = 0;
    EXPECT_FALSE(PingHost("dc1", result, 0, address, false, &echo));
    EXPECT_EQ(result, "Offline");
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(echo, -1);
    int error = 0;
    EXPECT_EQ(IcmpCreateFile(&error), INVALID_ICMP_HANDLE);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(SocketStartCount(), 0);
    IcmpSocketOpener.Clear();
}

TEST(PingModule, AddressHelpers) {
    EXPECT_EQ(DottedAddress({10, 0, 0, 200}), "10.0.0.200");
    EXPECT_EQ(DottedAddress({255, 255, 255, 255}), "255.255.255.255");
    WriteFile(World() + "/hosts", "DC1 127.0.0.1\r\n");
    ASSERT_TRUE(SocketsStartup());
    EXPECT_EQ(HostToAddress("dc1"), "127.0.0.1");
    EXPECT_EQ(HostToAddress("dc1.invalid"), "");
    SocketsCleanup();
    EXPECT_EQ(AddressToHost("127.0.0.1"), "DC1");
    EXPECT_EQ(AddressToHost("no.such.address"), "");
    EXPECT_EQ(SocketStartCount(), 0);
}

TEST(PingModule, UnmatchedCleanupIsReported) {
    testworld::Ui().AnswerMsgBox(vbOK, "Windows Sockets error occurred in Cleanup.");
    SocketsCleanup();
    ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
    EXPECT_EQ(testworld::Ui().Prompts()[0].title, "Pelm Printer Update Tool");
    EXPECT_EQ(testworld::Ui().Prompts()[0].style, vbExclamation);
}
