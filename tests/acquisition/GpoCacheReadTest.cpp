// The per-GPO cache read from its bytes gives what the line buffer's reading
// gives, for files the writer makes from texts of every kind and for files
// damaged in every way, and its shared texts stay values of their own.
#include "ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/Snapshot.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "runstate/StartupState.h"

#include <gtest/gtest.h>

#include <QDir>

#include <optional>
#include <random>
#include <string_view>

using namespace model;

namespace {
const QString G1GpoCacheReadTest = QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}");

QString CacheFile() {
    QDir().mkpath(ToLinuxPath(QStringLiteral("C:\\Temp\\Varnek")));
    return QStringLiteral("C:\\Temp\\Varnek\\CORP-") + G1GpoCacheReadTest + QStringLiteral(".TXT");
}

void WriteBytes(const QByteArray& bytes) { testworld::WriteFile(ToLinuxPath(CacheFile()), bytes); }

std::string Show(const QString& text) {
    std::string out = text.isNull() ? "null" : "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "<%04X>", unsigned(u));
            out += hex;
        }
    }
    return text.isNull() ? out : out + "\"";
}

// Texts equal, null where the other is null.
void ExpectSameText(const QString& got, const QString& want, const char* field, size_t row, const std::string& what) {
    EXPECT_TRUE(got == want && got.isNull() == want.isNull())
        << what << ": row " << row << " " << field << " " << Show(got) << " instead of " << Show(want);
}

// ReadGpoCacheFile against the line buffer's reading of the same file.
void ExpectSameReading(const std::string& what) {
    QString first, firstByLines = QStringLiteral("left over");
    std::vector<SettingEntry> rows(3), byLines(5);
    const bool read = ReadGpoCacheFile(CacheFile(), first, rows);
    const bool readByLines = ReadGpoCacheFileLines(CacheFile(), firstByLines, byLines);
    ASSERT_EQ(read, readByLines) << what;
    ExpectSameText(first, firstByLines, "first line", 0, what);
    ASSERT_EQ(rows.size(), byLines.size()) << what;
    for (size_t i = 0; i < rows.size(); ++i) {
        const SettingEntry& a = rows[i];
        const SettingEntry& b = byLines[i];
        ExpectSameText(a.KeyPath, b.KeyPath, "key", i, what);
        ExpectSameText(a.Type, b.Type, "type", i, what);
        ExpectSameText(a.Name, b.Name, "name", i, what);
        ExpectSameText(a.Value, b.Value, "value", i, what);
        EXPECT_EQ(a.ExtInt, b.ExtInt) << what << ": row " << i;
        EXPECT_EQ(a.UserMach, b.UserMach) << what << ": row " << i;
        EXPECT_EQ(a.Class, b.Class) << what << ": row " << i;
        EXPECT_EQ(a.GPOSource, b.GPOSource) << what << ": row " << i;
    }
}

bool HoldsLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// Pieces of text of every kind the writer treats apart: escapes and what
// looks like them, line breaks, controls, the code page's own bytes and
// those it maps, characters it lacks (C1 controls, wider ones, surrogates
// paired and alone), the marks of UTF-8 and UTF-16.
const QString kPieces[] = {
    QStringLiteral("Software"),
    QStringLiteral("\\Policies\\"),
    QStringLiteral(" "),
    QStringLiteral("42"),
    QStringLiteral("%"),
    QStringLiteral("%25"),
    QStringLiteral("%09"),
    QStringLiteral("%0A"),
    QStringLiteral("%0a"),
    QStringLiteral("%0D"),
    QStringLiteral("%0d"),
    QStringLiteral("%2"),
    QStringLiteral("%%"),
    QStringLiteral("\t"),
    QStringLiteral("\r"),
    QStringLiteral("\n"),
    QStringLiteral("\r\n"),
    QString(QChar(0x0000)),
    QString(QChar(0x001F)),
    QString(QChar(0x007F)),
    QString(QChar(0x0080)),
    QString(QChar(0x009F)),
    QString(QChar(0x00A0)),
    QStringLiteral("caf\u00E9"),
    QString(QChar(0x00F8)),
    QString(QChar(0x00F9)),
    QString(QChar(0x00FE)),
    QString(QChar(0x00FF)),
    QStringLiteral("\u20AC"),
    QStringLiteral("\u0178\u017E\u2122"),
    QStringLiteral("\u0100\u07FF"),
    QStringLiteral("\u4E2D\u6587"),
    QStringLiteral("\uFEFF"),
    QStringLiteral("\uFFFD\uFFFF"),
    QStringLiteral("\U0001F600"),
    QString(QChar(0xD800)),
    QString(QChar(0xDC00)),
    QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"),
};

class Texts {
public:
    explicit Texts(unsigned seed) : random_(seed) {}
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // Mostly plain ASCII, often one or two pieces of another kind.
    QString Text(bool allKinds) {
        switch (Below(12)) {
            case 0: return QString();
            case 1: return QStringLiteral("");
            default: break;
        }
        QString text;
        const int pieces = 1 + Below(5);
        const int kinds = allKinds ? int(std::size(kPieces)) : 4;
        for (int i = 0; i < pieces; ++i) text += kPieces[Below(kinds)];
        return text;
    }
    qint32 Number() {
        static const qint32 numbers[] = {0, 1, 8, 21, 45, -1, -5, 99, 100, 32767, -32768, 2147483647, -2147483647 - 1};
        return numbers[Below(int(std::size(numbers)))];
    }
    std::mt19937& Engine() { return random_; }

private:
    std::mt19937 random_;
};

// Files the writer makes: every text, number and file kind comes back as the
// line buffer reads it, and as written where every character could be.
TEST(GpoCacheRead, WrittenRowsReadAsTheLineBufferReadsThem) {
    NewModel();
    Texts texts(20251216);
    // A few texts repeat, as key paths and types do, so the shared texts of
    // one file and of the files before are read back too.
    const QString keys[] = {QStringLiteral("Software\\Policies\\Microsoft\\Windows\\System"),
                            QStringLiteral("Password Policy"), QStringLiteral("Drive Maps\\H:")};
    for (int file = 0; file < 300; ++file) {
        const bool allKinds = file % 3 != 0;  // a third stay in the code page
        std::vector<SettingEntry> rows(1);
        // Now and then a file longer than the reader reads at once.
        const int count = file % 100 == 99 ? 3000 : texts.Below(file % 50 == 0 ? 400 : 25);
        for (int r = 0; r < count; ++r) {
            SettingEntry row;
            row.KeyPath = texts.Below(2) ? keys[texts.Below(3)] : texts.Text(allKinds);
            row.Type = texts.Below(2) ? QStringLiteral("REG_SZ") : texts.Text(allKinds);
            row.Name = texts.Text(allKinds);
            row.Value = texts.Below(4) ? texts.Text(allKinds) : texts.Text(allKinds).repeated(1 + texts.Below(30));
            row.ExtInt = short(texts.Number());
            row.UserMach = short(texts.Number());
            row.Class = texts.Number();
            rows.push_back(row);
        }
        const bool trusted = texts.Below(4) != 0;
        const quint32 revision = quint32(texts.Number());
        ASSERT_TRUE(WriteGpoCacheFile(CacheFile(), trusted, revision, rows));
        const std::string what = "file " + std::to_string(file);
        if (count == 3000) {
            EXPECT_GT(testworld::ReadFile(ToLinuxPath(CacheFile())).size(), 1 << 17) << what;
        }
        ExpectSameReading(what);

        QString first;
        std::vector<SettingEntry> back;
        ASSERT_TRUE(ReadGpoCacheFile(CacheFile(), first, back)) << what;
        EXPECT_EQ(first, QStringLiteral("Version = ") + (trusted ? Str(qint64(revision)) : QStringLiteral("0")));
        ASSERT_EQ(back.size(), rows.size()) << what;
        for (size_t i = 1; i < rows.size(); ++i) {
            const SettingEntry& row = rows[i];
            // UTF-8 has no lone surrogate: the writer gives it as "?".
            if (HoldsLoneSurrogate(row.KeyPath) || HoldsLoneSurrogate(row.Type) || HoldsLoneSurrogate(row.Name) ||
                HoldsLoneSurrogate(row.Value))
                continue;
            EXPECT_TRUE(back[i] == row) << what << ": row " << i << " " << Show(back[i].Value) << " for "
                                        << Show(row.Value);
        }
    }
}

// The same files damaged: cut anywhere, a byte changed or put in (line
// breaks, TABs, escapes, zeros, bytes of another character), zeros after
// the end, another count. Each is read as the line buffer reads it, taken
// or refused alike.
TEST(GpoCacheRead, DamagedFilesReadAsTheLineBufferReadsThem) {
    NewModel();
    Texts texts(7);
    const char odd[] = {'\r', '\n', '\t', '%', '\0', '\x80', '\x9F', '\xC3', '\xEF', '\xFF', '5', ' ', '-'};
    for (int file = 0; file < 60; ++file) {
        std::vector<SettingEntry> rows(1);
        const int count = texts.Below(12);
        for (int r = 0; r < count; ++r) {
            SettingEntry row;
            row.KeyPath = texts.Text(file % 2 == 0);
            row.Type = texts.Text(false);
            row.Name = texts.Text(file % 2 == 0);
            row.Value = texts.Text(file % 2 == 0);
            row.ExtInt = short(texts.Number());
            row.Class = texts.Number();
            rows.push_back(row);
        }
        ASSERT_TRUE(WriteGpoCacheFile(CacheFile(), true, 5, rows));
        const QByteArray whole = testworld::ReadFile(ToLinuxPath(CacheFile()));
        for (int damage = 0; damage < 24; ++damage) {
            QByteArray bytes = whole;
            const qsizetype at = bytes.isEmpty() ? 0 : texts.Below(int(bytes.size()));
            std::string what = "file " + std::to_string(file) + " ";
            switch (damage % 6) {
                case 0:
                    bytes.truncate(at);
                    what += "cut at " + std::to_string(at);
                    break;
                case 1:
                    bytes[at] = odd[texts.Below(int(std::size(odd)))];
                    what += "byte changed at " + std::to_string(at);
                    break;
                case 2:
                    bytes.insert(at, odd[texts.Below(int(std::size(odd)))]);
                    what += "byte put in at " + std::to_string(at);
                    break;
                case 3:
                    bytes.append(QByteArray(1 + texts.Below(40), '\0'));
                    what += "zeros after the end";
                    break;
                case 4:
                    bytes.replace("Rows = ", QByteArray("Rows = ") + QByteArray::number(texts.Below(4)) + "0");
                    what += "another count";
                    break;
                default:
                    bytes.truncate(at);
                    bytes.append(QByteArray(texts.Below(30), '\0'));
                    what += "zeros from " + std::to_string(at);
                    break;
            }
            WriteBytes(bytes);
            ExpectSameReading(what);
        }
    }
}

// Files no writer of this program makes, as other programs or damage leave
// them: other line ends, empty lines, missing and extra fields, numbers of
// every form, escapes cut short, UTF-16 and broken UTF-8.
TEST(GpoCacheRead, FilesOfEveryShapeReadAsTheLineBufferReadsThem) {
    NewModel();
    const auto utf16 = [](const QString& text, bool little) {
        QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            bytes += little ? lo : hi;
            bytes += little ? hi : lo;
        }
        return bytes;
    };
    const QString text = QStringLiteral("Version =  5\r\nK\u20AC\t 8\t 0\t 0\tREG_SZ\tN\u00E9\tv%25\r\nRows = 1\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        int taken;  // -1: either, as the decoder takes the broken character
    } cases[] = {
        {"CR line ends", "Version =  5\rK\t 8\t 0\t 0\tT\tN\tV\rRows = 1\r", true},
        {"LF line ends", "Version =  5\nK\t 8\t 0\t 0\tT\tN\tV\nRows = 1", true},
        {"LF CR is two line ends", "Version =  5\n\rK\t 8\t 0\t 0\tT\tN\tV\n\rRows = 1\n\r", false},
        {"empty lines between rows", "Version =  5\r\n\r\nK\t1\t0\t0\tT\tN\tV\r\n\r\n\r\nRows = 1\r\n", true},
        {"no end line", "Version =  5\r\nK\t1\t0\t0\tT\tN\tV\r\n", false},
        {"an end line without its blank", "Version =  5\r\nK\t1\t0\t0\tT\tN\tV\r\nRows =1\r\n", false},
        {"a count with blanks around", "Version =  5\r\nK\t1\t0\t0\tT\tN\tV\r\nRows =  1 \r\n", true},
        {"a count with a sign", "Version =  5\r\nK\t1\t0\t0\tT\tN\tV\r\nRows = +1\r\n", true},
        {"a count with a fraction", "Version =  5\r\nK\t1\t0\t0\tT\tN\tV\r\nRows = 1.0\r\n", false},
        {"the end line alone", "Rows = 0\r\n", false},
        {"no rows", "Version =  5\r\nRows = 0\r\n", true},
        {"fields missing", "Version =  5\r\nK\r\nK\t 8\r\nK\t 8\t 1\t 2\tT\r\nRows = 3\r\n", true},
        {"fields beyond the value", "Version =  5\r\nK\t 8\t 0\t 0\tT\tN\tV\textra\tmore\r\nRows = 1\r\n", true},
        {"empty fields", "Version =  5\r\n\t\t\t\t\t\t\r\nRows = 1\r\n", true},
        {"numbers of every form",
         "Version =  5\r\nK\t  12\t-3\t 2.5\tT\tN\tV\r\nK\t 3.5\t+7\t1e5\tT\tN\tV\r\n"
         "K\t 99999999999999999999\t-99999\t 12abc\tT\tN\tV\r\nK\tx\t.5\t-2147483649\tT\tN\tV\r\n"
         "K\t\x80\x31\t 00000000000000000042\t 2147483647.5\tT\tN\tV\r\nRows = 5\r\n",
         true},
        {"whole numbers at the edges of their range and of their digits",
         "Version =  5\r\nK\t\t4\t-0\t+0\tT\tN\tV\r\nK\t 32767\t 32768\t 2147483648\tT\tN\tV\r\n"
         "K\t-32768\t-32769\t-2147483648\tT\tN\tV\r\nK\t 999999999999999\t 1234567890123456\t-\tT\tN\tV\r\n"
         "K\t 7 \t+\t \tT\tN\tV\r\nK\t--1\t+-1\t 1\x80\tT\tN\tV\r\nRows = 6\r\n",
         true},
        {"escaped texts repeated from row to row",
         "Version =  5\r\n%25SystemRoot%25\\a\t 8\t 0\t 0\tT\tline%0Dbreak\tx%09y\r\n"
         "%25SystemRoot%25\\a\t 8\t 0\t 0\tT\tline%0Dbreak\tx%09y\r\n%25SystemRoot%25\\b\t 8\t 0\t 0\tT\t"
         "line%0dbreak\tx%09y%\r\n%25SystemRoot%25\\a\t 8\t 0\t 0\tT\tline%0Dbreak\xA0\tx%09y\x85\r\n"
         "%25SystemRoot%25\\a\t 8\t 0\t 0\tT\tline%0Dbreak\tx%09y\r\nRows = 5\r\n",
         true},
        {"escapes cut short and unknown",
         "Version =  5\r\n%\t 8\t 0\t 0\t%2\t%0\t%0a%0d%09%25%2525%ZZ%%25%\r\nRows = 1\r\n", true},
        {"code page bytes of every range",
         "Version =  5\r\n\x80\x81\x9F\xA0\xFF\t 8\t 0\t 0\t\x8A\t\xF8\xF9\t\x01\x7F\r\nRows = 1\r\n", true},
        {"UTF-8", "\xEF\xBB\xBF" + text.toUtf8(), true},
        {"UTF-8 cut inside a character and at a line end",
         "\xEF\xBB\xBFVersion =  5\r\nK\xC3\t 8\t 0\t 0\tT\t\xE2\x82\r\n\xCE\tN\tV\xF0\x9F\r\nRows = 2\r\n", -1},
        {"UTF-8 with a second mark",
         "\xEF\xBB\xBF\xEF\xBB\xBFVersion =  5\r\n\xEF\xBB\xBFK\t 8\t 0\t 0\tT\tN\tV\r\nRows = 1\r\n", true},
        {"UTF-16, little end first", utf16(text, true), true},
        {"UTF-16, big end first", utf16(text, false), true},
        {"UTF-16 with an odd last byte and a lone surrogate", utf16(text + QChar(0xD800), true) + "x", false},
        {"zeros only", QByteArray(100, '\0'), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases) {
        WriteBytes(c.bytes);
        ExpectSameReading(c.name);
        QString first;
        std::vector<SettingEntry> rows;
        if (c.taken >= 0) {
            EXPECT_EQ(ReadGpoCacheFile(CacheFile(), first, rows), c.taken == 1) << c.name;
        }
    }
}

// Rows of one file share their repeated texts, and later files share them
// with earlier ones; a row changed afterwards changes only itself.
// Files read one after another repeat most of their lines, as the caches
// of a load's GPOs do: a line read before gives its row again, and one that
// differs from it in a single byte, a field or a TAB gives its own.
TEST(GpoCacheRead, LinesReadBeforeAndTheirNearTwinsReadAsTheLineBufferReadsThem) {
    NewModel();
    const QByteArray a = "Software\\Policies\\A\t 8\t 0\t 0\tREG_SZ\tName\tvalue 1";
    const QByteArray b = "%25SystemRoot%25\\x\t 4\t 0\t 2\tSetting\tline%0Dbreak\t42";
    const QByteArray c = "Password Policy\t 4\t 0\t 2\tSetting\tMaximum password age\t42 days";
    const auto file = [](const QList<QByteArray>& lines) {
        QByteArray bytes = "Version =  5\r\n";
        for (const QByteArray& line : lines) bytes += line + "\r\n";
        return bytes + "Rows = " + QByteArray::number(lines.size()) + "\r\n";
    };
    QByteArray oneByte = a;
    oneByte[oneByte.size() - 1] = '2';
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"the first file", file({a, b, c})},
        {"the same lines", file({a, b, c, a})},
        {"one byte of a value another", file({oneByte, b, c})},
        {"a field less, a field more", file({a.left(a.lastIndexOf('\t')), b + "\textra", c})},
        {"a TAB moved", file({QByteArray(a).replace("\tName\t", "Name\t\t"), b, c})},
        {"a number written otherwise", file({QByteArray(a).replace("\t 8\t", "\t8\t"), b, c})},
        {"code-page bytes, twice", file({c + "\x80\xE9", c + "\x80\xE9", a})},
        {"the first lines again", file({a, b, c})},
    };
    std::vector<SettingEntry> firstRows;
    for (const auto& f : files) {
        WriteBytes(f.bytes);
        ExpectSameReading(f.name);
        QString first;
        std::vector<SettingEntry> rows;
        ASSERT_TRUE(ReadGpoCacheFile(CacheFile(), first, rows)) << f.name;
        if (firstRows.empty()) firstRows = rows;
    }
    QString first;
    std::vector<SettingEntry> rows;
    ASSERT_TRUE(ReadGpoCacheFile(CacheFile(), first, rows));
    ASSERT_EQ(rows.size(), firstRows.size());
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_TRUE(rows[i] == firstRows[i]) << i;
    EXPECT_EQ(rows[2].KeyPath, "%SystemRoot%\\x");
    EXPECT_EQ(rows[2].Name, "line\rbreak");
}

TEST(GpoCacheRead, ASharedTextChangedInOneRowLeavesTheOthers) {
    NewModel();
    std::vector<SettingEntry> rows(1);
    for (int i = 0; i < 4; ++i)
        rows.push_back(Row(0, 4, QStringLiteral("Password Policy"), QStringLiteral("Maximum password age"),
                           QStringLiteral("42 days"), 2, QStringLiteral("Setting")));
    ASSERT_TRUE(WriteGpoCacheFile(CacheFile(), true, 5, rows));
    QString first;
    std::vector<SettingEntry> back, again;
    ASSERT_TRUE(ReadGpoCacheFile(CacheFile(), first, back));
    ASSERT_EQ(back.size(), 5u);
    back[1].KeyPath += QStringLiteral(" (changed)");
    back[2].Value[0] = QLatin1Char('9');
    back[3].Name.replace(QStringLiteral("Maximum"), QStringLiteral("Minimum"));
    back[4].Type.clear();
    EXPECT_EQ(back[1].KeyPath, QStringLiteral("Password Policy (changed)"));
    EXPECT_EQ(back[2].KeyPath, QStringLiteral("Password Policy"));
    EXPECT_EQ(back[2].Value, QStringLiteral("92 days"));
    EXPECT_EQ(back[1].Value, QStringLiteral("42 days"));
    EXPECT_EQ(back[3].Name, QStringLiteral("Minimum password age"));
    EXPECT_EQ(back[4].Name, QStringLiteral("Maximum password age"));
    EXPECT_EQ(back[1].Type, QStringLiteral("Setting"));
    ASSERT_TRUE(ReadGpoCacheFile(CacheFile(), first, again));
    ASSERT_EQ(again.size(), rows.size());
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_TRUE(again[i] == rows[i]) << i;
}

// A cache in the work folder is found in the letter case it has on disk,
// inside a load's lookup scope as outside one; where two names differ only
// in case, the one spelled exactly is read.
TEST(GpoCacheRead, ACacheInTheWorkFolderIsReadInTheCaseItHasOnDisk) {
    NewModel();
    WorkFolder = QStringLiteral("C:\\Temp\\Varnek\\");
    const QString folder = ToLinuxPath(CacheFile()).section(QLatin1Char('/'), 0, -2);
    const auto cache = [](const char* value) {
        return QByteArray("Version =  5\r\nK\t 8\t 0\t 0\tREG_SZ\tN\t") + value + "\r\nRows = 1\r\n";
    };
    const struct {
        const char* name;
        QStringList onDisk;  // names below the work folder, each with its own value
        QString read;        // the name asked for
        const char* value;   // the value read; null: no cache
    } cases[] = {
        {"exact", {"CORP-" + G1GpoCacheReadTest + ".TXT"}, "CORP-" + G1GpoCacheReadTest + ".TXT", "0"},
        {"another case on disk",
         {"corp-" + G1GpoCacheReadTest.toLower() + ".txt"},
         "CORP-" + G1GpoCacheReadTest + ".TXT",
         "0"},
        {"asked in another case", {"CORP-" + G1GpoCacheReadTest + ".TXT"}, "Corp-" + G1GpoCacheReadTest + ".txt", "0"},
        {"both, the exact one first",
         {"corp-" + G1GpoCacheReadTest + ".TXT", "CORP-" + G1GpoCacheReadTest + ".TXT"},
         "CORP-" + G1GpoCacheReadTest + ".TXT",
         "1"},
        {"none", {}, "CORP-" + G1GpoCacheReadTest + ".TXT", nullptr},
        {"a folder of the name", {}, "CORP-" + G1GpoCacheReadTest + ".TXT", nullptr},
    };
    for (const auto& c : cases) {
        for (const bool scoped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (scoped ? " in a scope" : ""));
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            for (qsizetype i = 0; i < c.onDisk.size(); ++i)
                testworld::WriteFile(folder + QLatin1Char('/') + c.onDisk[i], cache(i == 0 ? "0" : "1"));
            if (std::string_view(c.name) == "a folder of the name") QDir().mkpath(folder + QLatin1Char('/') + c.read);
            std::optional<PathLookupScope> scope;
            if (scoped) scope.emplace();
            QString first;
            std::vector<SettingEntry> rows;
            const bool read = ReadGpoCacheFile(WorkFolder + c.read, first, rows);
            ASSERT_EQ(read, c.value != nullptr);
            if (c.value) {
                ASSERT_EQ(rows.size(), 2u);
                EXPECT_EQ(rows[1].Value, QLatin1String(c.value));
            } else {
                EXPECT_EQ(rows.size(), 1u);
            }
        }
    }
    QDir(folder).removeRecursively();
    WorkFolder.clear();
}
}  // namespace
