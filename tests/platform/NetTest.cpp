/*
 * Checks name and address lookups, the counting of socket starts and the ICMP echo. The lookups
 * read the world's hosts file, which the first test rewrites to change their answers. The socket
 * test needs a count of zero when it begins and returns it to zero. The echo goes to the loopback
 * address and is skipped where an ordinary user may not open the socket.
 */
#include "TestWorld.h"
#include "platform/Net.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testworld;

TEST(Net, HostsFileResolvesBeforeDns) {
    // A line holds a name, an address and perhaps a port; "#" starts a comment. Without a port
    // LdapPort is 0, and a name without an address, such as lonely, is no entry.
    WriteFile(World() + "/hosts",
              "# test domain\r\n"
              "DC1.contoso.com 127.0.0.1 3890\r\n"
              "dc2   127.0.0.1   # no port\r\n"
              "lonely\r\n");
    auto e = FindHostsName("dc1.CONTOSO.com");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Address, "127.0.0.1");
    EXPECT_EQ(e->LdapPort, 3890);
    e = FindHostsName("DC2");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->LdapPort, 0);
    EXPECT_FALSE(FindHostsName("lonely"));
    // Two names share this address; the first in the file is given, spelled as it stands there.
    e = FindHostsAddress("127.0.0.1");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Name, "DC1.contoso.com");

    auto h = GetHostByName("dc2");
    ASSERT_TRUE(h);
    ASSERT_EQ(h->Addresses.size(), 1);
    EXPECT_EQ(FormatIPv4Address(h->Addresses[0]), "127.0.0.1");
    auto r = GetHostByAddr({127, 0, 0, 1});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Name, "DC1.contoso.com");

    // A changed file is read again.
    WriteFile(World() + "/hosts", "dc3 127.0.0.1\n");
    EXPECT_FALSE(FindHostsName("dc2"));
    EXPECT_TRUE(FindHostsName("DC3"));
}

TEST(Net, AddressTextsAndUnresolvableNames) {
    // The short form 127.1 is accepted, its last number filling the three remaining bytes:
    // 127.0.0.1. A number above 255, a fifth part or anything after the address, even a space, is
    // refused.
    struct Case {
        const char* text;
        bool ok;
        const char* dotted;
    } cases[] = {
        {"127.0.0.1", true, "127.0.0.1"}, {"10.0.0.200", true, "10.0.0.200"},
        {"127.1", true, "127.0.0.1"},     {"", false, ""},
        {"256.0.0.1", false, ""},         {"1.2.3.4 ", false, ""},
        {"1.2.3.4 x", false, ""},         {"host.name", false, ""},
        {"1.2.3.4.5", false, ""},
    };
    for (const Case& c : cases) {
        IPv4Address a{};
        EXPECT_EQ(ParseIPv4Address(c.text, &a), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(FormatIPv4Address(a), c.dotted) << c.text;
        }
    }
    // Literal addresses resolve to themselves; names of the reserved domain
    // "invalid" never do, and never leave this machine.
    auto h = GetHostByName("127.0.0.1");
    ASSERT_TRUE(h);
    EXPECT_EQ(FormatIPv4Address(h->Addresses[0]), "127.0.0.1");
    EXPECT_FALSE(GetHostByName("nosuchhost.invalid"));
    // The bare domain counts too, in capitals and with a dot at its end.
    EXPECT_FALSE(GetHostByName("INVALID."));
    EXPECT_FALSE(GetHostByName(""));
}

TEST(Net, SocketStartsAreCounted) {
    // Fails unless no start is open, so a start left over from another test would show here.
    EXPECT_EQ(WSACleanup(), WSANOTINITIALISED);
    EXPECT_EQ(WSAStartup(257), 0);
    EXPECT_EQ(WSAStartup(257), 0);
    EXPECT_EQ(SocketStartCount(), 2);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    // Two starts are matched by two cleanups; a third has nothing left to end.
    EXPECT_EQ(WSACleanup(), WSANOTINITIALISED);
}

TEST(Net, EchoToLoopback) {
    int error = 0;
    const IcmpHandle h = IcmpCreateFile(&error);
    // Root is not skipped: a failure there is a real one and is reported by the assertion below.
    if (h == INVALID_ICMP_HANDLE && geteuid() != 0)
        GTEST_SKIP() << "ICMP datagram sockets are not allowed for this group (net.ipv4.ping_group_range) and the "
                        "tests do not run as root; errno "
                     << error;
    ASSERT_NE(h, INVALID_ICMP_HANDLE) << "errno " << error;
    IcmpEchoReply reply;
    // The result is the number of replies; 278 is the size of the reply buffer in bytes and 2000
    // the timeout in milliseconds.
    EXPECT_EQ(IcmpSendEcho(h, {127, 0, 0, 1}, "Test Data", &reply, 278, 2000), 1);
    EXPECT_EQ(reply.Status, IP_SUCCESS);
    EXPECT_EQ(reply.Data, QByteArray("Test Data"));
    EXPECT_EQ(reply.DataSize, 9);
    EXPECT_EQ(FormatIPv4Address(reply.Address), "127.0.0.1");

    // A reply buffer without room for the record, the data and 8 bytes is refused unsent.
    EXPECT_EQ(IcmpSendEcho(h, {127, 0, 0, 1}, "Test Data", &reply, ICMP_ECHO_REPLY_SIZE + 9 + 7, 2000), 0);
    // With 9 bytes of data the buffer needs the record plus 17, and the call gave it the record
    // plus 16. The status is set even though no reply is counted.
    EXPECT_EQ(reply.Status, IP_BUF_TOO_SMALL);
    EXPECT_TRUE(IcmpCloseHandle(h));

    EXPECT_EQ(IcmpSendEcho(INVALID_ICMP_HANDLE, {127, 0, 0, 1}, "x", &reply, 278, 500), 0);
    EXPECT_NE(reply.Status, IP_SUCCESS);
}
