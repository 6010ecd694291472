#pragma once
// Before the program talks to another machine: does its name resolve, and
// does it answer an ICMP echo? Callers show or act on the short result text.
#include "platform/Net.h"

#include <QString>

// The result texts.
inline const QString PingOnline = QStringLiteral("Online");
inline const QString PingOffline = QStringLiteral("Offline");
inline const QString PingNotInDns = QStringLiteral("Not in DNS");
inline const QString PingSocketError = QStringLiteral("socket error");

// The shortest wait for an echo reply, in milliseconds.
constexpr qint32 MinimumPingTimeout = 500;

// True only when the echo was answered. resultText names the first stage that
// failed; address gets the dotted address once the name resolved. With
// reverseCheck, the address must map back to a name that begins with hostName
// (otherwise false, resultText holding the address). echoStatus, when
// given, gets SendIcmpEcho's result once an echo was tried (-1: it could
// not be sent), and stays untouched otherwise.
bool PingHost(const QString& hostName, QString& resultText, qint32 timeoutMs, QString& address,
              bool reverseCheck = false, qint32* echoStatus = nullptr);
// One echo to a dotted address: 0 when answered, -1 when the address does
// not parse or no echo handle opens, otherwise the non-zero reply status.
qint32 SendIcmpEcho(const QString& address, const QString& data, IcmpEchoReply& reply, qint32 timeoutMs);
// The first address of a name in dotted form; empty when it does not resolve.
// The socket library must be started.
QString HostToAddress(const QString& hostName);
// The host name registered for a dotted address; empty when none.
QString AddressToHost(const QString& address);
QString DottedAddress(const IPv4Address& bytes);
bool SocketsStartup();
void SocketsCleanup();
