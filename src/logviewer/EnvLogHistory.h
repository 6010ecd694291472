#pragma once
// The History tab of the log viewer: each account's last Group Policy
// processing as the machine's registry records it under the State key, and
// for one account the GPO links and GPOs that were considered. The handlers
// are members of EnvLogFrm; the helpers below hold the text forms.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

inline const QString GroupPolicyStateKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\State");

// The detail rows of every account read since the account list was built:
// one entry per row (six fields: Policy, OU Connection, Reject Reason, No
// Override, Version, LoopBack); an account's rows are followed by an end mark
// whose first field is empty. Entry 0 is never used.
using AccountGpoRow = std::array<QString, 6>;
inline std::vector<AccountGpoRow> AccountGpoRows(1);

// Minutes to add to local time to get UTC, from the raw bytes of
// "ActiveTimeBias" (little-endian signed 32 bits); when they cannot be read
// (fewer than four bytes), the system time zone's offset now.
qint32 TimeBiasMinutes(const QByteArray& raw, bool readable);
// A FILETIME shown in local time: "dd mmm yy HH:MM:SS" and its sort key "yymmddHHMMSS".
void HistoryTimeTexts(quint64 fileTime, qint32 biasMinutes, QString& shown, QString& sortKey);
// The processing time in seconds, "#,##0.000" padded on the left to ten
// characters; a longer text (a huge or negative span) is shown whole.
QString HistorySeconds(quint64 start, quint64 end);
// The Account and Location columns of a distinguished name.
void SplitAccountName(const QString& distinguishedName, QString& account, QString& location);
