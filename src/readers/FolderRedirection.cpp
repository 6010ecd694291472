// Fdeploy.ini of the Folder Redirection extension.
#include "readers/FolderRedirection.h"

#include "foundation/OKGeneral.h"
#include "foundation/sid.h"
#include "platform/Text.h"
#include "readers/IniText.h"

#include <algorithm>
#include <vector>

// Each digit shifts the earlier ones up by four bits: "11" gives 1, then 1 * 16 + 1 = 17. A text
// without a leading hexadecimal digit gives 0, and "0x11" also gives 0 because reading stops at
// the "x".
quint32 FolderStatusFlags(const QString& value) {
    qsizetype i = 0;
    while (i < value.size() && (value[i] == QLatin1Char(' ') || value[i] == QLatin1Char('\t'))) ++i;
    quint32 flags = 0;
    for (; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            break;
        flags = (flags << 4) | quint32(digit);
    }
    return flags;
}

namespace {
constexpr quint32 MoveExistingBit = 1;
constexpr quint32 ExclusiveRightsBit = 16;
constexpr quint32 RedirectRemovedBit = 32;
// A folder whose status holds this bit is not redirected by the GPO.
constexpr quint32 NotRedirectedBit = 4;

struct RedirectedFolder {
    QString upperName;
    quint32 flags = 0;
};
}  // namespace

// Works in one pass: the FolderStatus lines fill the folder list, and each later section is looked
// up in it by its upper-case name. A section that is not in the list by then adds no rows.
void ProcessFDeployIni(const QString& path, qint32 gpoIndex) {
    OpenFile(path, MayExist, SkipFile);
    std::vector<RedirectedFolder> folders;
    bool started = false;  // the option rows of this section are written
    auto yesNo = [](bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); };

    ForEachIniLine([&](const QString& section, const QString& line, bool isHeader) {
        if (isHeader) {
            // A new section has to show its own option rows again.
            started = false;
            return;
        }
        QString key, value;
        SplitIniLine(line, key, value);
        // Blank lines and lines without "=" end here, because SplitIniLine leaves both texts
        // empty.
        if (key.isEmpty() && value.isEmpty()) return;

        const QString upperSection = UpperText(section);
        if (upperSection == QLatin1String("FOLDERSTATUS")) {
            const quint32 flags = FolderStatusFlags(value);
            // Status 11 (17) lacks bit 4 and is kept; status 14 (20) holds it, so that folder's
            // section will add no rows.
            if (!(flags & NotRedirectedBit)) folders.push_back({key.toUpper(), flags});
            return;
        }

        auto addRow = [&](const QString& name, const QString& rowValue) {
            AppendIniRow(gpoIndex, path, section, name, rowValue);
        };
        const auto folder = std::find_if(folders.begin(), folders.end(),
                                         [&](const RedirectedFolder& f) { return f.upperName == upperSection; });
        // The options are shown at the section's first account line, so a
        // section without accounts shows nothing.
        if (folder != folders.end() && !started) {
            // For flags 17 = 16 + 1 the three rows read Yes, Yes and No.
            addRow(QStringLiteral("Move Existing"), yesNo(folder->flags & MoveExistingBit));
            addRow(QStringLiteral("Grant Exclusive Rights to User"), yesNo(folder->flags & ExclusiveRightsBit));
            addRow(QStringLiteral("Redirect if Policy Removed"), yesNo(folder->flags & RedirectRemovedBit));
            started = true;
        }
        if (started) {
            QString account = StringSidToName(key);
            // An account that cannot be resolved to a name is shown by its SID text.
            if (account.isEmpty()) account = key;
            addRow(QStringLiteral("Group = ") + account, value);
        }
        // Reached by every key=value line outside FolderStatus, even when it added no row.
        MarkExtensionPresent(path);
    });
}
