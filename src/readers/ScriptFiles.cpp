// scripts.ini / OSCfilter.ini and the .AAS advertisements of a GPO side.
#include "readers/ScriptFiles.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/sid.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "readers/IniText.h"

#include <QFile>

namespace {
// Whether the value, upper-cased, starts with "*S-1-5-" (an account list),
// told without upper-casing it: of all characters only "s" and the long s
// (U+017F) upper-case to "S", and none to the others.
bool StartsAccountList(const QString& value) {
    if (value.size() < 7 || value[0] != QLatin1Char('*')) return false;
    const char16_t s = value[1].unicode();
    return (s == u'S' || s == u's' || s == u'\u017F') && QStringView(value).mid(2, 5) == QLatin1String("-1-5-");
}
}  // namespace

void ProcessINIFile(const QString& path, qint32 gpoIndex) {
    OpenFile(path, MayExist, SkipFile);
    // The side and the extension's mark are the file's: worked out at its first row.
    short side = 0;
    bool marked = false;
    ForEachIniLine([&](const QString& section, const QString& line, bool isHeader) {
        if (isHeader) return;
        QString name, value;
        SplitIniLine(line, name, value);
        if (name.isEmpty() && value.isEmpty()) return;
        // Account lists ("*S-1-5-..." entries) are shown with their names.
        if (StartsAccountList(value)) value = SidListToNames(value);
        if (!marked) side = SideOfPath(path);
        AppendIniRowOnSide(gpoIndex, side, section, name, value);
        if (!marked) MarkExtensionPresent(path);
        marked = true;
    });
}

void ProcessAASFiles(const QString& folder, qint32 gpoIndex) {
    MyDir1(folder + QStringLiteral("*.AAS"));
    // The reader of one file may list folders itself; keep this listing.
    const QStringList files = MyDir1Listing.ListedFiles;
    for (qsizetype i = 1; i < files.size(); ++i) ProcessAASFile(folder + files[i], gpoIndex);
}

namespace {
// The single-byte text of an advertisement, up to its first zero byte (a
// terminator some writers count in the length).
QString AdvertisedText(const QByteArray& record, qsizetype offset, qsizetype length) {
    QByteArray bytes = record.mid(offset, length);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return RemoveReservedChars(FromCodePage(bytes));
}
}  // namespace

void ProcessAASFile(const QString& path, qint32 gpoIndex) {
    QString value = QStringLiteral("Unknown Application");
    QString name;

    // Only the first 800 bytes hold what is shown. Each length field is two
    // bytes whose high byte must be 0; a field or text beyond the end of a
    // short file counts as unreadable.
    QFile file(ToLinuxPath(path));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray record = file.read(800);
        file.close();
        auto byteAt = [&](qsizetype offset) -> int {
            return offset < record.size() ? int(static_cast<unsigned char>(record[offset])) : -1;
        };
        if (byteAt(59) == 0 && byteAt(58) >= 0) {
            const int l1 = byteAt(58);
            if (byteAt(61 + l1) == 0 && byteAt(60 + l1) >= 0) {
                const int l2 = byteAt(60 + l1);
                if (62 + l1 + l2 <= record.size()) {
                    value = AdvertisedText(record, 60, l1);
                    name = AdvertisedText(record, 62 + l1, l2);
                }
            }
        }
    }

    AppendIniRow(gpoIndex, path, QStringLiteral("Application"), name, value);
    MarkExtensionPresent(path);
}
