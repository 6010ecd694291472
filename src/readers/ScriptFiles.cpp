// scripts.ini / OSCfilter.ini and the .AAS advertisements of a GPO side.
#include "readers/ScriptFiles.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKGeneral.h"
#include "foundation/sid.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "readers/IniText.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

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

namespace {
// What a line of a scripts file gave, cleaned and split: the section a
// header opens, or the name and value of any other line. Kept by the line's
// place in the file with its text as the file had it: GPO after GPO holds
// the same lines, most of them at the same places, and a line that is the
// one read at its place before is neither cleaned nor split again.
struct PlacedIniLine {
    QString text;
    bool isHeader = false;
    QString section, name, value;
};
std::vector<PlacedIniLine> gPlacedIniLines;
// Lines past this many are cleaned and split every time.
constexpr qint32 kMostPlacedIniLines = 1024;

const PlacedIniLine& IniLineAt(qint32 index, const QString& raw) {
    static PlacedIniLine unplaced;
    PlacedIniLine* placed = &unplaced;
    if (index < kMostPlacedIniLines) {
        if (size_t(index) >= gPlacedIniLines.size()) gPlacedIniLines.resize(size_t(index) + 1);
        placed = &gPlacedIniLines[size_t(index)];
        if (!placed->text.isNull() && placed->text.size() == raw.size() &&
            memcmp(placed->text.constData(), raw.constData(), size_t(raw.size()) * sizeof(QChar)) == 0)
            return *placed;
    }
    const QString line = CleanIniLine(raw);
    placed->isHeader = line.startsWith(QLatin1Char('['));
    if (placed->isHeader) {
        placed->section = SectionOfHeader(line);
        placed->name.clear();
        placed->value.clear();
    } else {
        SplitIniLine(line, placed->name, placed->value);
    }
    // A copy of its own: the line buffer's entry is written over by the next file.
    placed->text = QString(raw.constData(), raw.size());
    return *placed;
}
}  // namespace

void ProcessINIFile(const QString& path, qint32 gpoIndex) {
    OpenFile(path, MayExist, SkipFile);
    // The side and the extension's mark are the file's: worked out at its first row.
    short side = 0;
    bool marked = false;
    // The lines as ForEachIniLine gives them, copied first, so the rows'
    // account lookups may load other files.
    const QStringList lines = LineBuffer;
    const qint32 count = std::min<qint32>(LineCount, qint32(lines.size()) - 1);
    QString section;
    for (qint32 i = 1; i <= count; ++i) {
        const PlacedIniLine& line = IniLineAt(i, lines[i]);
        if (line.isHeader) {
            section = line.section;
            continue;
        }
        if (line.name.isEmpty() && line.value.isEmpty()) continue;
        QString value = line.value;
        // Account lists ("*S-1-5-..." entries) are shown with their names.
        if (StartsAccountList(value)) value = SidListToNames(value);
        if (!marked) side = SideOfPath(path);
        AppendIniRowOnSide(gpoIndex, side, section, line.name, value);
        if (!marked) MarkExtensionPresent(path);
        marked = true;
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

    AppendIniRow(gpoIndex, path, QStringLiteral("Application"), name, value);
    MarkExtensionPresent(path);
}
