#pragma once
// Name resolution and ICMP echo, as Windows Sockets and the ICMP helper
// offer them.
//
// Names resolve through the world's hosts file first (<world>/hosts, lines
// "name address [ldap-port]", names case-insensitive, "#" starts a comment),
// so tests run whole domains on 127.0.0.1; then through getaddrinfo and
// getnameinfo. Names in the reserved "invalid" domain never reach DNS.
// With OLTRANE_HOSTS_ONLY set in the environment (the tests set it) nothing
// reaches DNS: a name the hosts file does not list, and an address it does
// not name, do not resolve; dotted addresses still parse.
// IPv4 only, as the callers handle four-byte addresses.
#include "platform/Wiring.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

using IPv4Address = std::array<std::uint8_t, 4>;  // network order

struct HostsEntry {
    QString Name;
    QString Address;   // as written in the file
    int LdapPort = 0;  // 0 when the line gives none
};
// The first hosts line for a name (case-insensitive), or for an address.
std::optional<HostsEntry> FindHostsName(const QString& name);
std::optional<HostsEntry> FindHostsAddress(const QString& address);

// inet_addr: the dotted forms inet_aton accepts ("127.0.0.1", "127.1",
// "0x7f.1"); false when the text is no address.
bool ParseIPv4Address(const QString& text, IPv4Address* address);
QString FormatIPv4Address(const IPv4Address& address);

struct HostEntry {
    QString Name;
    QList<IPv4Address> Addresses;
};
// gethostbyname / gethostbyaddr; nullopt when nothing answers.
std::optional<HostEntry> GetHostByName(const QString& name);
std::optional<HostEntry> GetHostByAddr(const IPv4Address& address);

// The socket library needs no start on Linux; the calls keep the count of
// starts so an unmatched cleanup fails as on Windows (10093).
constexpr int WSANOTINITIALISED = 10093;
int WSAStartup(std::uint16_t versionRequested);
int WSACleanup();
int SocketStartCount();

// ---- ICMP echo ----
using IcmpHandle = int;
constexpr IcmpHandle INVALID_ICMP_HANDLE = -1;

// Reply status codes of the ICMP helper.
constexpr std::uint32_t IP_SUCCESS = 0;
constexpr std::uint32_t IP_BUF_TOO_SMALL = 11001;
constexpr std::uint32_t IP_DEST_NET_UNREACHABLE = 11002;
constexpr std::uint32_t IP_DEST_HOST_UNREACHABLE = 11003;
constexpr std::uint32_t IP_DEST_PROT_UNREACHABLE = 11004;
constexpr std::uint32_t IP_DEST_PORT_UNREACHABLE = 11005;
constexpr std::uint32_t IP_REQ_TIMED_OUT = 11010;
constexpr std::uint32_t IP_TTL_EXPIRED_TRANSIT = 11013;
constexpr std::uint32_t IP_GENERAL_FAILURE = 11050;

// The fixed part of one reply record in the reply buffer (ICMP_ECHO_REPLY).
constexpr int ICMP_ECHO_REPLY_SIZE = 28;

struct IcmpEchoReply {
    IPv4Address Address{};
    std::uint32_t Status = IP_GENERAL_FAILURE;
    std::uint32_t RoundTripTime = 0;  // milliseconds
    std::uint16_t DataSize = 0;
    QByteArray Data;
};

// An ICMP datagram socket; as root a raw socket when datagram ones are not
// allowed. INVALID_ICMP_HANDLE on failure (*error: the errno).
IcmpHandle IcmpCreateFile(int* error = nullptr);
// Where IcmpCreateFile gets its socket: empty, the system. Tests install
// one that refuses (-1, *error EACCES), as a system refuses ICMP to a user
// outside net.ipv4.ping_group_range.
inline Hook<int(int* error)> IcmpSocketOpener{QStringLiteral("IcmpSocketOpener"),
                                              QStringLiteral("the system's ICMP socket"), EntryKind::Optional};
// Sends one echo request to the address and waits up to timeoutMs for its
// reply. replySize is the size of the caller's reply buffer: it must hold
// one reply record, the data and 8 bytes. Returns the number of replies
// (0 or 1); reply->Status is always set (IP_REQ_TIMED_OUT when none came).
int IcmpSendEcho(IcmpHandle handle, const IPv4Address& destination, const QByteArray& data, IcmpEchoReply* reply,
                 int replySize, std::uint32_t timeoutMs);
bool IcmpCloseHandle(IcmpHandle handle);
