// scripts.ini / OSCfilter.ini and the .AAS advertisements of a GPO side.
#include "readers/ScriptFiles.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/sid.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "readers/IniText.h"

#include <QFile>

void ProcessINIFile(const QString& path, qint32 gpoIndex) {
    const short side = SideOfPath(path);
    OpenFile(path, MayExist, SkipFile);
    const QStringList lines = LineBuffer;
    const qint32 count = std::min<qint32>(LineCount, qint32(lines.size()) - 1);
    QString section;
    for (qint32 i = 1; i <= count; ++i) {
        const QString line = CleanIniLine(lines[i]);
        if (line.startsWith(QLatin1Char('['))) {
            section = SectionOfHeader(line);
            continue;
        }
        QString name, value;
        SplitIniLine(line, name, value);
        if (name.isEmpty() && value.isEmpty()) continue;
        // Account lists ("*S-1-5-..." entries) are shown with their names.
        if (value.toUpper().startsWith(QLatin1String("*S-1-5-"))) value = SidListToNames(value);
        SettingEntry& row = AppendSettingRow(gpoIndex);
        row.KeyPath = section;
        row.Name = name;
        row.Type = QStringLiteral("Setting");
        row.Value = value;
        row.UserMach = side;
        MarkExtensionPresent(path);
    }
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

    SettingEntry& row = AppendSettingRow(gpoIndex);
    row.KeyPath = QStringLiteral("Application");
    row.Name = name;
    row.Type = QStringLiteral("Setting");
    row.Value = value;
    row.UserMach = SideOfPath(path);
    MarkExtensionPresent(path);
}
