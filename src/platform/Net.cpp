/*
 * Answers name and address lookups from a cached parse of the world's hosts file before turning to
 * the system resolver, and sends single ICMP echo requests over a plain file descriptor. The
 * forward lookup passes a fixed chain of checks, and the first that applies settles the answer, so
 * their order decides what may reach DNS. An echo needs a handle opened first and closed by the
 * caller; it builds the packet by hand, then reads packets until one matches its request or the
 * deadline passes. The hosts cache, the start count and the echo sequence number are shared by the
 * whole process.
 */
#include "platform/Net.h"

#include "platform/Env.h"
#include "platform/MachineName.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <vector>

namespace {
// The parsed file together with the path, time and size it was read at; the three are compared to
// tell whether the entries still hold.
struct HostsFile {
    QString path;
    QDateTime modified;
    // -1 stands for a missing file, which sets it apart from an empty one of size 0.
    qint64 size = -1;
    QList<HostsEntry> entries;
};
HostsFile gHosts;
int gSocketStarts = 0;
std::uint16_t gEchoSequence = 0;

const bool kRegisteredNet = KeepStartValues(gHosts, gSocketStarts, gEchoSequence);

// The parsed hosts file, read again whenever it changed.
const QList<HostsEntry>& Hosts() {
    const QString path = WorldRoot() + QStringLiteral("/hosts");
    const QFileInfo fi(path);
    const QDateTime modified = fi.exists() ? fi.lastModified() : QDateTime();
    const qint64 size = fi.exists() ? fi.size() : -1;
    // A missing file compares equal too (null time, size -1), so its empty list is also kept until
    // the file appears.
    if (gHosts.path == path && gHosts.modified == modified && gHosts.size == size) return gHosts.entries;
    // The new stamp goes in with an empty list before the read, so a file that can't be read
    // yields no entries instead of those of the former one.
    gHosts = HostsFile{path, modified, size, {}};
    QString text;
    if (!ReadSystemTextFile(path, text)) return gHosts.entries;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QString line : SplitTextLines(text)) {
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0) line.truncate(hash);
        const QStringList f = line.split(blanks, Qt::SkipEmptyParts);
        if (f.size() < 2) continue;
        HostsEntry e{f[0], f[1], 0};
        // toInt gives 0 for a text that is no number, the same as a line without a port.
        if (f.size() >= 3) e.LdapPort = f[2].toInt();
        gHosts.entries.append(e);
    }
    return gHosts.entries;
}

// Only the variable's presence counts: set to an empty text or to 0 it still keeps lookups off
// DNS.
bool HostsOnly() { return qEnvironmentVariableIsSet("OLTRANE_HOSTS_ONLY"); }

bool IsReservedInvalidName(const QString& name) {
    // RFC 6761: names under "invalid." get a negative answer without a query.
    QString n = name;
    while (n.endsWith(QLatin1Char('.'))) n.chop(1);
    // The suffix is compared with its dot, so "host.invalid." matches once its last dot is cut,
    // while "myinvalid" does not.
    return n.compare(QLatin1String("invalid"), Qt::CaseInsensitive) == 0 ||
           n.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive);
}

// The Internet checksum: the one's complement of the sum of big-endian 16-bit words. The checksum
// field must be zero while it is taken. Example: 08 00 00 00 00 01 00 01 sums to 0x0802, which
// gives 0xF7FD.
std::uint16_t Checksum(const unsigned char* data, size_t length) {
    std::uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2) sum += static_cast<std::uint32_t>((data[i] << 8) | data[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero.
    if (length & 1) sum += static_cast<std::uint32_t>(data[length - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint32_t UnreachableStatus(int code) {
    switch (code) {
        case ICMP_NET_UNREACH: return IP_DEST_NET_UNREACHABLE;
        case ICMP_PROT_UNREACH: return IP_DEST_PROT_UNREACHABLE;
        case ICMP_PORT_UNREACH: return IP_DEST_PORT_UNREACHABLE;
        // Codes without a case of their own, such as a host or an administrative refusal, are
        // reported as an unreachable host.
        default: return IP_DEST_HOST_UNREACHABLE;
    }
}

// For requests the local system refused to send; no packet came back, so only errno tells the
// reason.
std::uint32_t SendErrorStatus(int err) {
    switch (err) {
        case ENETUNREACH: return IP_DEST_NET_UNREACHABLE;
        case EHOSTUNREACH: return IP_DEST_HOST_UNREACHABLE;
        default: return IP_GENERAL_FAILURE;
    }
}
}  // namespace

// Returns a copy, as a later lookup may replace the cached list.
std::optional<HostsEntry> FindHostsName(const QString& name) {
    for (const HostsEntry& e : Hosts())
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0) return e;
    return std::nullopt;
}

std::optional<HostsEntry> FindHostsAddress(const QString& address) {
    IPv4Address wanted;
    const bool parsed = ParseIPv4Address(address, &wanted);
    for (const HostsEntry& e : Hosts()) {
        IPv4Address a;
        if (parsed ? (ParseIPv4Address(e.Address, &a) && a == wanted) : e.Address == address) return e;
    }
    return std::nullopt;
}

bool ParseIPv4Address(const QString& text, IPv4Address* address) {
    // toLatin1 replaces characters it can't hold, so the text is converted back and compared below
    // to refuse them.
    const QByteArray bytes = text.toLatin1();
    // inet_aton stops at a blank and ignores the rest; an address text has none.
    if (text.isEmpty() || QString::fromLatin1(bytes) != text) return false;
    // A null character would end the C string early and let inet_aton accept only the part before
    // it.
    for (char c : bytes)
        if (c == '\0' || std::isspace(static_cast<unsigned char>(c))) return false;
    in_addr a{};
    if (inet_aton(bytes.constData(), &a) == 0) return false;
    // s_addr is already in network order, so the bytes are copied unswapped; on failure the
    // caller's address is left untouched.
    std::memcpy(address->data(), &a.s_addr, 4);
    return true;
}

QString FormatIPv4Address(const IPv4Address& a) {
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

std::optional<HostEntry> GetHostByName(const QString& name) {
    if (!IsMachineName(name)) return std::nullopt;
    if (auto e = FindHostsName(name)) {
        IPv4Address a;
        // A listed name whose address doesn't parse fails here; it does not go on to DNS.
        if (!ParseIPv4Address(e->Address, &a)) return std::nullopt;
        return HostEntry{e->Name, {a}};
    }
    if (IsReservedInvalidName(name)) return std::nullopt;
    if (HostsOnly()) {
        IPv4Address a;
        if (!ParseIPv4Address(name, &a)) return std::nullopt;
        return HostEntry{name, {a}};
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &result) != 0 || !result) return std::nullopt;
    HostEntry out;
    // getaddrinfo sets the canonical name in the first result alone; without one the name stays as
    // asked.
    out.Name = result->ai_canonname ? QString::fromUtf8(result->ai_canonname) : name;
    for (addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET) continue;
        IPv4Address a;
        std::memcpy(a.data(), &reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr, 4);
        if (!out.Addresses.contains(a)) out.Addresses.append(a);
    }
    freeaddrinfo(result);
    if (out.Addresses.isEmpty()) return std::nullopt;
    return out;
}

std::optional<HostEntry> GetHostByAddr(const IPv4Address& address) {
    if (auto e = FindHostsAddress(FormatIPv4Address(address))) return HostEntry{e->Name, {address}};
    if (HostsOnly()) return std::nullopt;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    std::memcpy(&sa.sin_addr.s_addr, address.data(), 4);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; otherwise getnameinfo would hand back the
    // digits as the name.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return std::nullopt;
    return HostEntry{QString::fromUtf8(host), {address}};
}

int WSAStartup(std::uint16_t) {
    ++gSocketStarts;
    return 0;
}

int WSACleanup() {
    // The count never goes below zero: a cleanup without a start fails and changes nothing.
    if (gSocketStarts <= 0) return WSANOTINITIALISED;
    --gSocketStarts;
    return 0;
}

int SocketStartCount() { return gSocketStarts; }

IcmpHandle IcmpCreateFile(int* error) {
    if (IcmpSocketOpener) {
        int refused = 0;
        const int fd = IcmpSocketOpener(&refused);
        if (fd < 0 && error) *error = refused;
        return fd < 0 ? INVALID_ICMP_HANDLE : fd;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    // The raw socket is tried only for these refusals and only as root; the errno reported below
    // is that of the last attempt.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EPROTONOSUPPORT) && geteuid() == 0)
        fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0 && error) *error = errno;
    return fd < 0 ? INVALID_ICMP_HANDLE : fd;
}

// A negative handle, INVALID_ICMP_HANDLE among them, gives false without a call to close.
bool IcmpCloseHandle(IcmpHandle handle) { return handle >= 0 && close(handle) == 0; }

// Sends the request and filters what arrives until the deadline. A return of 0 covers local
// failure, an ICMP error and a timeout alike; reply->Status tells them apart.
int IcmpSendEcho(IcmpHandle handle, const IPv4Address& destination, const QByteArray& data, IcmpEchoReply* reply,
                 int replySize, std::uint32_t timeoutMs) {
    *reply = IcmpEchoReply();
    reply->Address = destination;
    if (handle < 0 || data.size() > 65500) {
        reply->Status = IP_GENERAL_FAILURE;
        return 0;
    }
    // 32 bytes of data need 28 + 32 + 8 = 68. Passing this check also keeps maxData below from
    // being smaller than the data sent.
    if (replySize < ICMP_ECHO_REPLY_SIZE + data.size() + 8) {
        reply->Status = IP_BUF_TOO_SMALL;
        return 0;
    }
    int type = 0;
    socklen_t typeLen = sizeof type;
    getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &typeLen);
    const bool raw = type == SOCK_RAW;

    // The kernel puts its own identifier into a datagram socket's requests
    // and hands that socket only its own replies; a raw socket sees every
    // ICMP packet, so it matches on identifier and sequence.
    const auto id = static_cast<std::uint16_t>(getpid() & 0xFFFF);
    // Atomic: the online list pings many machines at once from worker threads.
    const std::uint16_t seq = __atomic_add_fetch(&gEchoSequence, std::uint16_t(1), __ATOMIC_RELAXED);
    // The 8-byte header: type, code 0, checksum, identifier and sequence, the last three high byte
    // first. The checksum stays zero until the data is appended, as it covers both.
    QByteArray packet(8, '\0');
    packet[0] = char(ICMP_ECHO);
    packet[4] = char(id >> 8);
    packet[5] = char(id & 0xFF);
    packet[6] = char(seq >> 8);
    packet[7] = char(seq & 0xFF);
    packet += data;
    const std::uint16_t sum =
        Checksum(reinterpret_cast<const unsigned char*>(packet.constData()), size_t(packet.size()));
    packet[2] = char(sum >> 8);
    packet[3] = char(sum & 0xFF);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr.s_addr, destination.data(), 4);
    const auto start = std::chrono::steady_clock::now();
    if (sendto(handle, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        reply->Status = SendErrorStatus(errno);
        return 0;
    }
    // Counted from before the send and fixed for the whole wait, so unrelated packets and
    // interrupted calls don't extend it. With a timeout of 0 the loop ends before its first poll.
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    const int maxData = replySize - ICMP_ECHO_REPLY_SIZE - 8;
    // Room for the largest IPv4 packet, 65535 bytes, so a raw read is not cut.
    std::vector<unsigned char> buf(65536);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        // The cast rounds down; the added millisecond keeps the last fraction from becoming a run
        // of polls with no wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        pollfd p{handle, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(handle, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        size_t off = 0;
        if (raw) {
            if (n < 20) continue;
            // A raw socket delivers the IP header too. Its low nibble gives the length in 4-byte
            // words: 0x45 means 5 * 4 = 20 bytes, more when there are options.
            off = size_t(buf[0] & 0x0F) * 4;
        }
        if (size_t(n) < off + 8) continue;
        const unsigned char* icmp = buf.data() + off;
        const size_t icmpLen = size_t(n) - off;
        const auto pid = std::uint16_t((icmp[4] << 8) | icmp[5]);
        const auto pseq = std::uint16_t((icmp[6] << 8) | icmp[7]);
        if (icmp[0] == ICMP_ECHOREPLY) {
            // The sequence rules out a late reply to an earlier request on the same handle. The
            // identifier is compared on raw sockets only, since a datagram socket's reply carries
            // the kernel's.
            if (std::memcmp(&from.sin_addr.s_addr, destination.data(), 4) != 0 || pseq != seq || (raw && pid != id))
                continue;
            reply->Status = IP_SUCCESS;
            reply->RoundTripTime = std::uint32_t(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
            // The payload starts after the 8-byte ICMP header and is cut to what the caller's
            // buffer has room for.
            reply->Data = QByteArray(reinterpret_cast<const char*>(icmp + 8), int(icmpLen - 8)).left(maxData);
            reply->DataSize = std::uint16_t(reply->Data.size());
            return 1;
        }
        // The least length is the error's own 8 bytes, a 20-byte quoted IP header and 8 bytes of
        // the quoted request.
        if (raw && (icmp[0] == ICMP_DEST_UNREACH || icmp[0] == ICMP_TIME_EXCEEDED) && icmpLen >= 8 + 20 + 8) {
            // The error quotes our request: its IP header, then its first 8 bytes.
            const unsigned char* inner = icmp + 8;
            const size_t innerIp = size_t(inner[0] & 0x0F) * 4;
            // Checked again with the quoted header's real length, which may reach 60 bytes, before
            // the request's fields are read.
            if (icmpLen < 8 + innerIp + 8) continue;
            const unsigned char* req = inner + innerIp;
            if (req[0] != ICMP_ECHO || std::uint16_t((req[4] << 8) | req[5]) != id ||
                std::uint16_t((req[6] << 8) | req[7]) != seq)
                continue;
            reply->Status = icmp[0] == ICMP_TIME_EXCEEDED ? IP_TTL_EXPIRED_TRANSIT : UnreachableStatus(icmp[1]);
            // The address becomes that of the sender of the error, often a router on the way and
            // not the destination.
            std::memcpy(reply->Address.data(), &from.sin_addr.s_addr, 4);
            return 0;
        }
    }
    // Reached from every break above, so a failed poll or read is reported as a timeout as well.
    reply->Status = IP_REQ_TIMED_OUT;
    return 0;
}
