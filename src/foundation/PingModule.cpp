/*
 * Looks up a host name through Windows Sockets and sends the address it finds one ICMP echo.
 * PingHost runs the stages in order (library start, name lookup, optional reverse lookup, echo),
 * and the first that fails ends the run. Once the start succeeds, each way out passes
 * SocketsCleanup, because Windows counts starts and cleanups in pairs. AddressToHost makes its own
 * pair, so it works alone as well as nested inside PingHost, while HostToAddress relies on its
 * caller's start.
 */
#include "foundation/PingModule.h"

#include "platform/Text.h"
#include "platform/Ui.h"

#include <algorithm>

namespace {
// ICMP_ECHO_REPLY followed by room for the echoed data.
constexpr int EchoReplyBufferSize = ICMP_ECHO_REPLY_SIZE + 250;
// Windows Sockets 1.1.
constexpr std::uint16_t SocketsVersion = 257;
}  // namespace

bool SocketsStartup() { return WSAStartup(SocketsVersion) == 0; }

void SocketsCleanup() {
    if (WSACleanup() != 0)
        MsgBox(QStringLiteral("Windows Sockets error occurred in Cleanup."), vbExclamation,
               QStringLiteral("Pelm Printer Update Tool"));
}

QString DottedAddress(const IPv4Address& bytes) {
    return QString::number(bytes[0]) + QLatin1Char('.') + QString::number(bytes[1]) + QLatin1Char('.') +
           QString::number(bytes[2]) + QLatin1Char('.') + QString::number(bytes[3]);
}

QString HostToAddress(const QString& hostName) {
    const auto host = GetHostByName(hostName);
    if (!host || host->Addresses.isEmpty()) return {};
    return DottedAddress(host->Addresses.first());
}

QString AddressToHost(const QString& address) {
    IPv4Address bytes;
    if (!ParseIPv4Address(address, &bytes)) return {};
    if (!SocketsStartup()) return {};
    QString name;
    if (const auto host = GetHostByAddr(bytes)) name = host->Name;
    SocketsCleanup();
    return name;
}

qint32 SendIcmpEcho(const QString& address, const QString& data, IcmpEchoReply& reply, qint32 timeoutMs) {
    IPv4Address destination;
    if (!ParseIPv4Address(address, &destination)) return -1;
    const IcmpHandle handle = IcmpCreateFile();
    if (handle == INVALID_ICMP_HANDLE) return -1;
    // The wait is unsigned, so a negative timeout becomes 0 first; -1 would otherwise turn into
    // 4294967295 ms.
    IcmpSendEcho(handle, destination, ToCodePage(data), &reply, EchoReplyBufferSize,
                 static_cast<std::uint32_t>(std::max<qint32>(timeoutMs, 0)));
    IcmpCloseHandle(handle);
    return static_cast<qint32>(reply.Status);
}

bool PingHost(const QString& hostName, QString& resultText, qint32 timeoutMs, QString& address, bool reverseCheck,
              qint32* echoStatus) {
    address.clear();
    if (!SocketsStartup()) {
        resultText = PingSocketError;
        return false;
    }
    const QString found = HostToAddress(hostName);
    if (found.isEmpty()) {
        resultText = PingNotInDns;
        SocketsCleanup();
        return false;
    }
    address = found;
    resultText = found;
    // Case is ignored and a prefix is enough, so "pc7" accepts "PC7.example.local". A failed
    // reverse lookup gives an empty name, which fails the test for a non-empty hostName.
    if (reverseCheck && !AddressToHost(found).toUpper().startsWith(hostName.toUpper())) {
        SocketsCleanup();
        return false;
    }
    IcmpEchoReply reply;
    // Shorter waits are raised to the minimum: 100 becomes 500, while 2000 stays.
    const qint32 status =
        SendIcmpEcho(found, QStringLiteral("Test Data"), reply, std::max(timeoutMs, MinimumPingTimeout));
    if (echoStatus) *echoStatus = status;
    const bool answered = status == 0;
    resultText = answered ? PingOnline : PingOffline;
    SocketsCleanup();
    return answered;
}
