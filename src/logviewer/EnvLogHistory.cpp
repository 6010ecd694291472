/*
 * Fills the history tab from the registry: one row for each account that has a distinguished name,
 * with its processing times, and below it the policies of the account clicked. The first showing
 * of the tab lists the accounts, then selects the first and runs the same click handler a user's
 * click does. That handler reads links before lists, merges both into rows and keeps them in
 * AccountGpoRows, so a second click on the account needs no registry. The tag on each account row
 * says which case holds, so the rows of ListView2 and AccountGpoRows must be emptied together.
 */
#include "logviewer/EnvLogHistory.h"

#include "foundation/NumberText.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "foundation/Regedit.h"
#include "foundation/RegeditGood.h"
#include "foundation/RegeditOK.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogTree.h"
#include "platform/Dates.h"
#include "platform/Env.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {
const QString kTimesKey = QStringLiteral("\\Extension-List\\{00000000-0000-0000-0000-000000000000}");
// Marks a row's tag once its details are cached; the index of their first entry in AccountGpoRows
// follows. The reader skips exactly three characters, so the length of this text matters.
const QString kCacheMark = QStringLiteral("QQQ");
constexpr int kTagRoleEnvLogHistory = Qt::UserRole + 1;

// Joins the two halves of a 64-bit time. Each half goes through quint32 first: a low half of -1
// would otherwise be sign-extended and overwrite the high half. With Hi 1 and Lo -1 the result is
// 0x1FFFFFFFF.
quint64 ReadFileTime(HKEY hive, const QString& key, const QString& prefix) {
    qint32 hi = 0, lo = 0;
    GetRegDword(hive, key, prefix + QStringLiteral("Hi"), hi);
    GetRegDword(hive, key, prefix + QStringLiteral("Lo"), lo);
    return (quint64(quint32(hi)) << 32) | quint64(quint32(lo));
}

// Starts from 0, so a value the read leaves unset counts as 0.
qint32 ReadDword(HKEY hive, const QString& key, const QString& name) {
    qint32 n = 0;
    GetRegDword(hive, key, name, n);
    return n;
}

QString ReadString(HKEY hive, const QString& key, const QString& name) {
    return GetRegString(hive, key, name, MayExist, IgnoreAccessDenied, true);
}

// The subkeys of a key, in name order without regard to case.
QStringList SubKeyNames(HKEY hive, const QString& key) {
    // The listing answers through the shared KeyList and KeyListCount, with entries from index 1.
    // The names are copied out because the next listing uses the same two.
    ListSubKeys(hive, key, MayExist);
    QStringList names;
    for (int i = 1; i <= KeyListCount; ++i) names << KeyList[size_t(i)].Name;
    return names;
}
}  // namespace

// Gives the minutes to subtract from UTC to get local time, so zones east of Greenwich are
// negative. The registry's bytes are little-endian: C4 FF FF FF is -60, for UTC+1. Without four
// readable bytes the current offset is used with its sign turned: 3600 seconds also gives -60.
qint32 TimeBiasMinutes(const QByteArray& raw, bool readable) {
    if (!readable || raw.size() < 4) return -QDateTime::currentDateTime().offsetFromUtc() / 60;
    // The uchar casts keep a byte of 0x80 or more from being sign-extended over the bytes above
    // it.
    const quint32 v = quint32(uchar(raw[0])) | quint32(uchar(raw[1])) << 8 | quint32(uchar(raw[2])) << 16 |
                      quint32(uchar(raw[3])) << 24;
    return qint32(v);
}

// Makes two texts of one time: 1 May 2024 10:00:00 is shown as "01 May 24 10:00:00" and sorted as
// "240501100000", whose order as text is the order in time. The English locale keeps the month
// names the same on every system.
void HistoryTimeTexts(quint64 fileTime, qint32 biasMinutes, QString& shown, QString& sortKey) {
    double date = 0;
    FileTimeToDate(fileTime, date);
    const QDateTime t = DateValueToDateTime(date).addSecs(-qint64(biasMinutes) * 60);
    const QLocale english(QLocale::English);
    shown = english.toString(t, QStringLiteral("dd MMM yy HH:mm:ss"));
    sortKey = t.toString(QStringLiteral("yyMMddHHmmss"));
}

QString HistorySeconds(quint64 start, quint64 end) {
    // In 64-bit integers, so the difference keeps every tick.
    const qint64 ticks = qint64(end - start);
    // A tick is 100 nanoseconds, so 10000 make a millisecond, and the rest is cut off: 12345678
    // ticks become 1234 ms, shown as "1.234" padded on the left to ten characters.
    const qint64 millis = ticks / 10000;
    const QLocale english(QLocale::English);
    QString text = english.toString(double(millis) / 1000.0, 'f', 3);
    if (text.size() < 10) text = QString(10 - text.size(), u' ') + text;
    return text;
}

// Cuts at the first "=" and then at the first comma: "CN=PC1,OU=Desks,DC=example" gives "PC1" and
// "OU=Desks,DC=example". Without a comma both results are the whole remaining text.
void SplitAccountName(const QString& distinguishedName, QString& account, QString& location) {
    const qsizetype eq = distinguishedName.indexOf(u'=');
    const QString r = eq < 0 ? distinguishedName : distinguishedName.mid(eq + 1);
    const qsizetype comma = r.indexOf(u',');
    account = comma < 0 ? r : r.left(comma);
    location = comma < 0 ? r : r.mid(comma + 1);
}

// The argument is ignored and the current tab asked instead, which is why the deferred call can
// pass -1. The find buttons are set before the early return, so leaving the tab enables them
// again.
void EnvLogFrm::SSTab1_Click(int) {
    const bool history = SSTab1->currentIndex() == HistoryTab;
    FindCmd[0]->setEnabled(!history);
    FindCmd[1]->setEnabled(!history);
    if (!history || HistoryLoaded) return;
    // The details name GPOs by their paths, looked up into the names the
    // fill of the other tabs reads (on threads of its own): they wait for it.
    if (DeferWhileFilling([this] { SSTab1_Click(-1); })) return;
    ScopedWaitCursor wait;

    QByteArray raw;
    const bool readable =
        GetRegBinary(HKEY_LOCAL_MACHINE, QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\TimeZoneInformation"),
                     QStringLiteral("ActiveTimeBias"), raw) == VbTrue;
    const qint32 bias = TimeBiasMinutes(raw, readable);

    ListView2->clear();
    ListView3->clear();
    // Entry 0 is a placeholder, so the first cached account starts at index 1.
    AccountGpoRows.assign(1, AccountGpoRow());
    KeyListCount = 0;
    KeyList.assign(1, KeyListEntry());
    ListSubKeysOnMachine(MachineName, HKEY_LOCAL_MACHINE, GroupPolicyStateKey, false);
    QStringList accounts;
    for (int i = 1; i <= KeyListCount; ++i) accounts << KeyList[size_t(i)].Name;
    if (accounts.isEmpty()) {
        // The key read, and whose registry, so the user can look there.
        const QString machine = MachineName.trimmed().isEmpty() ? ComputerName() : MachineName.trimmed();
        MsgBox(QStringLiteral("No Group Policy performance data found.") + Cr + QStringLiteral("Read: ") + machine +
                   QStringLiteral(" HKEY_LOCAL_MACHINE\\") + GroupPolicyStateKey + Cr + Cr +
                   QStringLiteral("Note: Performance data is not generated on Windows 2000 prior to  XP"),
               vbOKOnly);
        // HistoryLoaded stays unset here, so the next visit to the tab reads the registry again.
        return;
    }
    HKEY hive = 0;
    if (ConnectMachineRegistry(MachineName, HKEY_LOCAL_MACHINE, hive)) {
        std::vector<QTreeWidgetItem*> rows;
        for (const QString& s : accounts) {
            const QString key = GroupPolicyStateKey + u'\\' + s;
            const QString dn = ReadString(hive, key, QStringLiteral("Distinguished-Name"));
            if (dn.isEmpty()) continue;
            auto* row = new QTreeWidgetItem;
            QString account, location;
            SplitAccountName(dn, account, location);
            row->setText(2, account);
            row->setText(3, location);
            row->setText(4, ReadString(hive, key, QStringLiteral("Site-Name")));
            row->setText(5, ReadDword(hive, key, QStringLiteral("SlowLink")) == 0 ? QStringLiteral("Fast Link")
                                                                                  : QStringLiteral("Slow Link"));
            const quint64 start = ReadFileTime(hive, key + kTimesKey, QStringLiteral("StartTime"));
            const quint64 end = ReadFileTime(hive, key + kTimesKey, QStringLiteral("EndTime"));
            QString shown, sortKey;
            HistoryTimeTexts(start, bias, shown, sortKey);
            row->setText(6, shown);
            // Columns 0 and 1 carry the sort keys of the times shown in columns 6 and 7.
            row->setText(0, sortKey);
            HistoryTimeTexts(end, bias, shown, sortKey);
            row->setText(7, shown);
            row->setText(1, sortKey);
            row->setText(8, HistorySeconds(start, end));
            for (int c = 6; c <= 8; ++c) row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            row->setData(0, kTagRoleEnvLogHistory, s);
            rows.push_back(row);
        }
        for (QTreeWidgetItem* row : rows) ListView2->addTopLevelItem(row);
    }
    const ListViewSortState sort = GetListViewSort(ListView2);
    if (sort.Sorted) SetListViewSort(ListView2, sort.SortKey + 1, sort.SortOrder);
    if (ListView2->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = ListView2->topLevelItem(0);
        // Made current before the click is handled: if that has to wait for the fill, it later
        // asks for the current item.
        ListView2->setCurrentItem(first);
        ListView2_ItemClick(first);
    }
    HistoryLoaded = true;
}

void EnvLogFrm::ListView2_ItemClick(QTreeWidgetItem* row) {
    if (!row) return;
    // (As the tab's first showing: the row clicked is the current one then.)
    if (DeferWhileFilling([this] { ListView2_ItemClick(ListView2->currentItem()); })) return;
    ScopedWaitCursor wait;
    const QString tag = row->data(0, kTagRoleEnvLogHistory).toString();
    ListView3->clear();
    Label2->setText(QStringLiteral("Details for ") + row->text(2));
    auto show = [this](const AccountGpoRow& r) {
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < 6; ++c) item->setText(c, r[size_t(c)]);
        for (int c = 2; c <= 4; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        ListView3->addTopLevelItem(item);
    };
    auto resort = [this] {
        const ListViewSortState sort = GetListViewSort(ListView3);
        if (sort.Sorted) SetListViewSort(ListView3, sort.SortKey + 1, sort.SortOrder);
    };
    // A cached account's rows run from its index to the first entry with an empty name. If the
    // first account has three rows, they are 1 to 3, entry 4 is blank and the next account opened
    // starts at 5.
    if (tag.startsWith(kCacheMark)) {
        for (size_t c = size_t(LeadingNumber(tag.mid(3))); c < AccountGpoRows.size() && !AccountGpoRows[c][0].isEmpty();
             ++c)
            show(AccountGpoRows[c]);
        resort();
        return;
    }
    // The present size is the index the next push will get. The tag is replaced before the
    // reading, so from here only the local copy holds the account's key name, and each way out
    // must leave a blank entry behind.
    row->setData(0, kTagRoleEnvLogHistory, kCacheMark + Str(qint64(AccountGpoRows.size())));
    HKEY hive = 0;
    if (!ConnectMachineRegistry(MachineName, HKEY_LOCAL_MACHINE, hive))
        MsgBox(QStringLiteral("Unable to connect to registry"), vbOKOnly);
    const QString key = GroupPolicyStateKey + u'\\' + tag;
    HKEY account = 0;
    if (!hive || !OpenRegKeyQuiet(hive, key, KEY_READ, account)) {
        // An empty run for this account: without the blank, its recorded index would point at the
        // rows of the account opened next.
        AccountGpoRows.push_back(AccountGpoRow());
        return;
    }
    // The key was opened only to learn whether it exists; the loaders below start from hive and
    // the path.
    RegCloseKey(account);
    std::vector<AccountGpoRow> rows;
    // Links come first, because LoadGPList looks for the link row that each of its entries belongs
    // to.
    LoadGPLink(hive, key, QStringLiteral("GPLink-List"), false, rows);
    LoadGPLink(hive, key, QStringLiteral("LoopBack-GPLink-List"), true, rows);
    LoadGPList(hive, key, QStringLiteral("GPO-List"), false, rows);
    LoadGPList(hive, key, QStringLiteral("LoopBack-GPO-List"), true, rows);
    // Column 2 holds either a number, when no reason against the policy was found, or a reason. A
    // number is dropped and the override text stays; with "Access Denied" or an empty cell the
    // override text goes instead.
    for (AccountGpoRow& r : rows) {
        if (LeadingNumber(r[2]) == 0)
            r[3].clear();
        else
            r[2].clear();
    }
    for (AccountGpoRow& r : rows) {
        // A name still in path form was not replaced by a display name from the lists. It is
        // looked up, and stays a path if no name is known; without a reason such as "Policy
        // Disabled" the row counts as blocked.
        if (r[0].toUpper().startsWith(QLatin1String("CN={"))) {
            const QString name = ResolvePolicy(r[0]);
            if (!name.isEmpty()) r[0] = name;
            if (r[2].isEmpty()) r[2] = QStringLiteral("Blocked");
        }
        AccountGpoRows.push_back(r);
        show(r);
    }
    // The blank entry that ends this account's run in the cache.
    AccountGpoRows.push_back(AccountGpoRow());
    resort();
}

// Adds one row for each link, with the policy's path in column 0 and the place it is linked in
// column 1, the two cells LoadGPList searches.
void EnvLogFrm::LoadGPLink(HKEY hive, const QString& accountKey, const QString& listName, bool loopBack,
                           std::vector<AccountGpoRow>& rows) {
    for (const QString& n : SubKeyNames(hive, accountKey + u'\\' + listName)) {
        const QString p = accountKey + u'\\' + listName + u'\\' + n;
        AccountGpoRow r;
        r[0] = ReadString(hive, p, QStringLiteral("Dspath"));
        if (r[0].compare(QLatin1String("LocalGPO"), Qt::CaseInsensitive) == 0)
            r[0] = QStringLiteral("Local Group Policy");
        if (GetRegValueByEnum(hive, p, QStringLiteral("Enabled"), MayExist, true) == 0)
            r[2] = QStringLiteral("Policy Disabled");
        r[3] = GetRegValueByEnum(hive, p, QStringLiteral("NoOverride"), MayExist, true) == 1
                   ? QStringLiteral("No Override")
                   : QStringLiteral("Override");
        if (loopBack) r[5] = QStringLiteral("Via LoopBack");
        r[1] = ReadString(hive, p, QStringLiteral("SOM"));
        rows.push_back(r);
    }
}

// Completes the link row whose path contains the entry's GPOID and whose column 1 contains its
// SOM, or adds a row when there is none.
void EnvLogFrm::LoadGPList(HKEY hive, const QString& accountKey, const QString& listName, bool,
                           std::vector<AccountGpoRow>& rows) {
    for (const QString& n : SubKeyNames(hive, accountKey + u'\\' + listName)) {
        const QString p = accountKey + u'\\' + listName + u'\\' + n;
        const QString g = ReadString(hive, p, QStringLiteral("GPOID"));
        QString m = ReadString(hive, p, QStringLiteral("SOM"));
        const qsizetype slashes = m.indexOf(QLatin1String("//"));
        if (slashes >= 0) m = m.mid(slashes + 2);
        auto it = std::find_if(rows.begin(), rows.end(), [&](const AccountGpoRow& r) {
            return r[0].contains(g, Qt::CaseInsensitive) && r[1].contains(m, Qt::CaseInsensitive);
        });
        if (it == rows.end()) {
            rows.push_back(AccountGpoRow());
            // Taken anew because push_back may move the rows, which leaves the old iterator
            // invalid.
            it = rows.end() - 1;
        }
        AccountGpoRow& r = *it;
        r[0] = ReadString(hive, p, QStringLiteral("DisplayName"));
        // The subkey's name is a hexadecimal position: "0" gives 1 and "A" gives 11. Adding 1
        // keeps the first entry from being 0, which the click handler takes for a reason text.
        r[2] = Str(qint64(LeadingNumber(HexToDecimal(n.trimmed(), 0)) + 1));
        // The low 16 bits hold the computer side's version.
        const qint32 version = ReadDword(hive, p, QStringLiteral("Version")) & 0xFFFF;
        // Padded as the other number cells, so the text sort orders by size.
        r[4] = Str(qint64(version)).rightJustified(6, u' ').right(6);
        // The first reason that applies wins and replaces the number: a disabled policy with
        // version 0 is shown as disabled.
        if (ReadDword(hive, p, QStringLiteral("GPO-Disabled")) == 1)
            r[2] = QStringLiteral("Disabled or No Active Extensions");
        else if (ReadDword(hive, p, QStringLiteral("AccessDenied")) == 1)
            r[2] = QStringLiteral("Access Denied");
        else if (version == 0)
            r[2] = QStringLiteral("Version Number is zero");
        else if (ReadDword(hive, p, QStringLiteral("WQLFilterPAss")) == 0)
            r[2] = QStringLiteral("Failed WMI filter");
    }
}

// The shown times would sort by day of the month, "01 May 24" before "30 Apr 24". The shift of -6
// moves the sort to their keys, six columns to the left.
void EnvLogFrm::ListView2_ColumnClick(int column) {
    SortListViewByColumn(ListView2, column, short(column == 7 || column == 8 ? -6 : 0));
}

void EnvLogFrm::ListView3_ColumnClick(int column) { SortListViewByColumn(ListView3, column, 0); }
