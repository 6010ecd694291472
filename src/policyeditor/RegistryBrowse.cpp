/*
 * Keeps the root handles that say which registry is browsed, and turns raw value data into display
 * text and that text into an answer for the editors. An empty RegMachineName marks the roots as
 * this machine's predefined keys, and closing depends on it. InitBrowseConnection has to run
 * first; after ConnectBrowseMachine the user root is 0 until CheckUserHandle fills it.
 * SetBrowseAnswer parses what FormatRegValue produced, so the type names and the parentheses
 * around the decimal number must stay the same in both.
 */
#include "policyeditor/RegistryBrowse.h"

#include "admx/ADMXTree.h"
#include "foundation/OKGeneral.h"
#include "foundation/PingModule.h"
#include "foundation/Regedit.h"
#include "foundation/sid.h"
#include "platform/PlatformState.h"
#include "platform/Security.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditWorkingSet.h"

namespace {
const bool kRegisteredRegistryBrowse =
    KeepStartValues(RegBrowseRoot, RegMachineRoot, RegUsersRoot, RegUserRoot, RegMachineName);

const QString kWinlogon = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");

// Without a machine name the roots are predefined keys, so nothing is closed. While connected, the
// user root can still be this machine's HKEY_CURRENT_USER, the fallback of CheckUserHandle, and
// that one is left alone. The closed handles stay in the variables, so the caller must store new
// roots straight afterwards.
void CloseRemote() {
    if (RegMachineName.isEmpty()) return;
    if (RegMachineRoot) RegCloseKey(RegMachineRoot);
    if (RegUsersRoot) RegCloseKey(RegUsersRoot);
    if (RegUserRoot && RegUserRoot != HKEY_CURRENT_USER) RegCloseKey(RegUserRoot);
}

void SetThisMachine() {
    RegMachineRoot = HKEY_LOCAL_MACHINE;
    RegUsersRoot = HKEY_USERS;
    RegUserRoot = HKEY_CURRENT_USER;
    RegMachineName.clear();
}

// Drops the stored terminator and whatever follows it; data without a NUL is returned whole.
QString UpToNul(const QString& data) {
    const qsizetype at = data.indexOf(QChar(0));
    return at < 0 ? data : data.left(at);
}

// Each character of the data stands for one byte, held in its low 8 bits. The bytes 0A FF become
// "0A FF " with a space after the last pair too.
QString BinaryText(const QString& data) {
    QString text;
    text.reserve(data.size() * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (QChar c : data) {
        const unsigned b = c.unicode() & 0xFF;
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 15]);
        text += QLatin1Char(' ');
    }
    return text;
}

// Works from the highest byte down: 10 27 00 00 gives 0x2710, which is 10000. Data shorter than
// count is read as far as it goes, and empty data gives 0.
quint64 LittleEndian(const QString& bytes, int count) {
    quint64 value = 0;
    for (int i = std::min<int>(count, int(bytes.size())) - 1; i >= 0; --i)
        value = (value << 8) | (bytes[i].unicode() & 0xFF);
    return value;
}

// "0x0000000A (10)" with parentheses gives "10". Without the opening character the result is
// empty; without the closing one it is the rest of the text.
QString Between(const QString& text, QChar open, QChar close) {
    const qsizetype a = text.indexOf(open);
    if (a < 0) return QString();
    const qsizetype b = text.indexOf(close, a + 1);
    return b < 0 ? text.mid(a + 1) : text.mid(a + 1, b - a - 1);
}
}  // namespace

void InitBrowseConnection() {
    if (RegMachineRoot == 0) SetThisMachine();
}

QString ConnectBrowseMachine(const QString& name) {
    QString result, address;
    if (!PingHost(name, result, MinimumPingTimeout, address, false))
        return QStringLiteral("Unable to locate machine '") + name + QLatin1Char('\'');
    // Both handles go into locals first, and the shared roots change only when both connections
    // stand. If the second one fails, the first must be closed here because nothing else holds it.
    HKEY machine = 0, users = 0;
    if (RegConnectRegistry(name, HKEY_LOCAL_MACHINE, &machine) != 0)
        return QStringLiteral("Failed to connect to Machine registry on machine '") + name + QLatin1Char('\'');
    if (RegConnectRegistry(name, HKEY_USERS, &users) != 0) {
        RegCloseKey(machine);
        return QStringLiteral("Failed to connect to All Users registry on machine '") + name + QLatin1Char('\'');
    }
    // The old handles must be closed before the new name is stored, because CloseRemote tells by
    // the old name whether they are remote.
    CloseRemote();
    RegMachineName = name;
    RegMachineRoot = machine;
    RegUsersRoot = users;
    RegUserRoot = 0;
    return QString();
}

void ReconnectThisMachine() {
    CloseRemote();
    SetThisMachine();
}

bool AccountIsUser(const QString& account, const QString& userName, const QString& domainName) {
    if (userName.trimmed().isEmpty()) return false;
    const qsizetype cut = account.indexOf(QLatin1Char('\\'));
    const QString user = cut < 0 ? account : account.mid(cut + 1);
    const QString domain = cut < 0 ? QString() : account.left(cut);
    if (UpperText(user) != UpperText(userName.trimmed())) return false;
    return domainName.trimmed().isEmpty() || UpperText(domain) == UpperText(domainName.trimmed());
}

void CheckUserHandle() {
    if (RegUserRoot != 0) return;
    const QString user = GetRegString(RegMachineRoot, kWinlogon, QStringLiteral("DefaultUsername"), MayExist, 0, true);
    const QString domain =
        GetRegString(RegMachineRoot, kWinlogon, QStringLiteral("DefaultDomainName"), MayExist, 0, true);
    ListSubKeys(RegUsersRoot, QString(), MayExist);
    // The loop walks its own copy, so registry calls inside it cannot change the list under it.
    // Entry 0 is not a key; the names run from 1 to KeyListCount.
    const std::vector<KeyListEntry> subkeys(KeyList.begin(), KeyList.begin() + KeyListCount + 1);
    for (int i = 1; i <= int(subkeys.size()) - 1; ++i) {
        const QString& name = subkeys[size_t(i)].Name;
        QByteArray sid;
        // The "_Classes" keys beside each user's hive are no SIDs.
        if (!ConvertStringSidToSid(name, &sid)) continue;
        if (!AccountIsUser(StringSidToName(name), user, domain)) continue;
        // A hive that does not open is passed over and the search goes on. RegUserRoot takes over
        // the opened handle, and CloseRemote closes it later.
        if (TryOpenRegKey(RegUsersRoot, name, MayExist) == 0) {
            RegUserRoot = RegKeyHandle;
            return;
        }
    }
    MsgBox(QStringLiteral("Unable to locate a logged on User on '") + RegMachineName + QLatin1Char('\'') + Cr + Cr +
               QStringLiteral("Will use Current User on this machine"),
           vbOKOnly);
    // A root other than 0 also ends the searching: later calls return at once, without the
    // message, until another connection resets it.
    RegUserRoot = HKEY_CURRENT_USER;
}

QString LittleEndianDecimal(const QString& bytes, int count) { return QString::number(LittleEndian(bytes, count)); }

RegValueDisplay FormatRegValue(int type, const QString& data) {
    switch (type) {
        case int(REG_SZ): return {QStringLiteral("String"), UpToNul(data)};
        case int(REG_EXPAND_SZ): return {QStringLiteral("Expandable String"), UpToNul(data)};
        case int(REG_BINARY): return {QStringLiteral("Binary"), BinaryText(data)};
        case int(REG_DWORD):
            // Too few bytes for a number are shown as Binary, which SetBrowseAnswer then reports
            // as unusable.
            if (data.size() < 4) return {QStringLiteral("Binary"), BinaryText(data)};
            return {QStringLiteral("Numeric"),
                    QStringLiteral("0x") +
                        QString::number(LittleEndian(data, 4), 16).toUpper().rightJustified(8, u'0') +
                        QStringLiteral(" (") + LittleEndianDecimal(data, 4) + QLatin1Char(')')};
        // Terminators turn into bars as well: "a" and "b", each ended by a NUL and the list by one
        // more, show as "a|b||".
        case int(REG_MULTI_SZ): {
            QString text = data;
            text.replace(QChar(0), QLatin1Char('|'));
            return {QStringLiteral("Multi String"), text};
        }
        case int(REG_QWORD):
            if (data.size() < 8) return {QStringLiteral("Binary"), BinaryText(data)};
            return {QStringLiteral("Qword"),
                    QStringLiteral("0x") +
                        QString::number(LittleEndian(data, 8), 16).toUpper().rightJustified(16, u'0') +
                        QStringLiteral(" (") + LittleEndianDecimal(data, 8) + QLatin1Char(')')};
        default: return {QStringLiteral("Unsupported ") + QString::number(type), data};
    }
}

void SetBrowseAnswer(const QString& typeText, const QString& valueText, const QString& data) {
    // Multi String and Qword can be handed over only when both flags are set. Otherwise the row is
    // marked unusable, but its shown text is still passed on.
    const bool both = QwordMultiLineSupport && ADMXEditing;
    if (typeText == QLatin1String("String")) {
        RegBrowseType = TypeString;
        RegBrowseData = valueText;
    } else if (typeText == QLatin1String("Expandable String")) {
        RegBrowseType = RegBrowseExpandable;
        RegBrowseData = valueText;
    } else if (typeText == QLatin1String("Multi String")) {
        if (both) {
            RegBrowseType = TypeMulti;
            // Taken from the raw data, because in the shown text a bar inside a string looks the
            // same as a separator.
            RegBrowseData = data;
            RegBrowseData.replace(QChar(0), CrLf);
        } else {
            RegBrowseType = RegBrowseUnusable;
            RegBrowseData = valueText;
        }
    } else if (typeText == QLatin1String("Qword")) {
        RegBrowseType = both ? qint32(TypeQword) : RegBrowseUnusable;
        RegBrowseData = both ? Between(valueText, u'(', u')') : valueText;
    } else if (typeText == QLatin1String("Numeric")) {
        RegBrowseType = TypeNumeric;
        // The editors get the decimal digits: "0x0000000A (10)" hands over "10".
        RegBrowseData = Between(valueText, u'(', u')');
    } else {
        RegBrowseType = RegBrowseUnusable;
        RegBrowseData.clear();
    }
}

// The header's anchor calls this from each source that includes it, which makes the linker keep
// this file and its start-up registration.
bool RegistryBrowseResetLinked() { return kRegisteredRegistryBrowse; }
