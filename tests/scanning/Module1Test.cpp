// The scanner work files: the record routines on real files, byte by byte.
#include "scanning/Module1.h"

#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/Win32Errors.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QtEndian>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
class ScanWorkFiles : public testing::Test {
protected:
    void SetUp() override {
        path_ = testworld::Root() + QStringLiteral("/records");
        file_.setFileName(path_);
        ASSERT_TRUE(file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    }
    QByteArray Bytes() { return testworld::ReadFile(path_); }
    QByteArray Record(qint32 number) { return Bytes().mid((number - 1) * 24, 24); }

    QString path_;
    QFile file_;
};

QByteArray Piece(qint32 flag, const QByteArray& text) {
    QByteArray r(4, '\0');
    qToLittleEndian(flag, r.data());
    return r + text.leftJustified(20, ' ');
}

double DoubleAt(const QByteArray& bytes, int offset) {
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + offset);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
}  // namespace

// Each text is written after record 3, as the master's first name follows
// the mode and the empty text; the records it takes and what comes back.
TEST_F(ScanWorkFiles, ChainedTextsTakeTwentyCharacterPiecesAndComeBackTrimmed) {
    const QString a20 = QString(20, QLatin1Char('a'));
    const struct {
        QString text;
        std::vector<QByteArray> records;  // flag and 20 characters each
        QString back;
    } cases[] = {
        {a20 + QLatin1Char('b'), {Piece(1, a20.toLatin1()), Piece(2, "b")}, a20 + QLatin1Char('b')},
        {a20, {Piece(2, a20.toLatin1())}, a20},
        {QString(), {Piece(2, "")}, QString()},
        {QStringLiteral("name   "), {Piece(2, "name")}, QStringLiteral("name")},
        {QStringLiteral("  lead\tand tab"), {Piece(2, "  lead\tand tab")}, QStringLiteral("lead\tand tab")},
        // A blank at the end of a full piece is lost only at the end of the whole.
        {QString(19, QLatin1Char('x')) + QStringLiteral(" y"),
         {Piece(1, QByteArray(19, 'x') + ' '), Piece(2, "y")},
         QString(19, QLatin1Char('x')) + QStringLiteral(" y")},
        // Code-page characters are one byte each; others become '?'.
        {QStringLiteral("caf\u00e9 \u20ac \u03a9"), {Piece(2, "caf\xe9 \x80 ?")}, QStringLiteral("caf\u00e9 \u20ac ?")},
        {QString(45, QLatin1Char('z')) + QStringLiteral("\rline"),
         {Piece(1, QByteArray(20, 'z')), Piece(1, QByteArray(20, 'z')), Piece(2, "zzzzz\rline")},
         QString(45, QLatin1Char('z')) + QStringLiteral("\rline")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        file_.resize(0);
        qint32 counter = 3;
        PutChainedString(file_, counter, c.text);
        EXPECT_EQ(counter, 3 + qint32(c.records.size()));
        for (size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(Record(qint32(4 + i)), c.records[i]) << i;
        qint32 readCounter = 3;
        EXPECT_EQ(GetChainedString(file_, readCounter), c.back);
        EXPECT_EQ(readCounter, counter);
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

// A record the scanner has not written (past the end of the file, or a Flag
// other than 1 and 2) raises one box and gives "", the records consumed.
TEST_F(ScanWorkFiles, ARecordWithoutAFlagSaysWeHaveAProblemAndIsConsumed) {
    const struct {
        std::vector<QByteArray> records;  // records 2 onward
        qint32 counterAfter;
    } cases[] = {
        {{}, 2},                                                   // past the end: zeros
        {{Piece(0, "lost")}, 2},                                   // Flag 0
        {{Piece(1, "first piece........."), Piece(7, "odd")}, 3},  // a bad Flag after a piece
        {{Piece(1, "one"), Piece(1, "two")}, 4},                   // the file ends inside a text
    };
    for (const auto& c : cases) {
        file_.resize(0);
        QByteArray bytes(24, '\0');
        for (const QByteArray& r : c.records) bytes += r;
        file_.seek(0);
        file_.write(bytes);
        testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("We have  a problem"));
        qint32 counter = 1;
        EXPECT_EQ(GetChainedString(file_, counter), QString());
        EXPECT_EQ(counter, c.counterAfter);
    }
    ASSERT_EQ(testworld::Ui().MsgBoxTexts().size(), 4);
    for (const QString& text : testworld::Ui().MsgBoxTexts()) EXPECT_EQ(text, QStringLiteral("We have  a problem"));
}

TEST_F(ScanWorkFiles, StatusRecordHoldsLittleEndianFieldsAndOleDates) {
    ScanRunStamp = 46371.75;  // 15 December 2026, 18:00
    const double before = NowDateValue();
    PutStatusRecord(file_, 123456789);
    const double after = NowDateValue();
    const QByteArray r = Bytes();
    ASSERT_EQ(r.size(), 24);
    EXPECT_EQ(r.mid(0, 4), QByteArray::fromHex("15cd5b07"));  // 123456789 little-endian
    const double stamp = DoubleAt(r, 4);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(r.mid(12, 8), QByteArray::fromHex("0000000078a4e640"));  // 46371.75 as an IEEE double
    EXPECT_EQ(r.mid(20, 4), QByteArray(4, '\0'));
    // The stamp is the local wall-clock time as a day count from 30 Dec 1899.
    const QDateTime local = QDateTime::currentDateTime();
    EXPECT_NEAR(stamp, double(QDate(1899, 12, 30).daysTo(local.date())) + local.time().msecsSinceStartOfDay() / 864e5,
                5.0 / 86400);

    const ScanStatusRecord back = GetStatusRecord(file_);
    EXPECT_EQ(back.Status, 123456789);
    EXPECT_EQ(back.Stamp, stamp);
    EXPECT_EQ(back.RunStamp, 46371.75);
    ScanRunStamp = 1.5;
    PutStatusRecord(file_, -2);
    EXPECT_EQ(GetStatusRecord(file_).Status, -2);
    EXPECT_EQ(GetStatusRecord(file_).RunStamp, 1.5);
    // Writing record 1 leaves the texts behind it as they are.
    qint32 counter = 1;
    PutChainedString(file_, counter, QStringLiteral("kept"));
    PutStatusRecord(file_, 2);
    counter = 1;
    EXPECT_EQ(GetChainedString(file_, counter), QStringLiteral("kept"));
}

TEST(ScanSlotFiles, SlotSevenUsesItsFilesInPolScanAndTheSlotNumberAsItsArgument) {
    EXPECT_EQ(ScanWorkFolder(), JoinWinPath(Environ(QStringLiteral("TEMP")), QStringLiteral("PolScan")));
    EXPECT_EQ(ToLinuxPath(ScanControlFile(7)), testworld::Temp() + QStringLiteral("/PolScan/7"));
    EXPECT_EQ(ToLinuxPath(ScanResultFile(7)), testworld::Temp() + QStringLiteral("/PolScan/7.Out"));
    EXPECT_EQ(ToLinuxPath(ScanResultFile(40)), testworld::Temp() + QStringLiteral("/PolScan/40.Out"));
    EXPECT_EQ(ScannerArguments(7), QStringList{QStringLiteral("7")});
    EXPECT_EQ(ToLinuxPath(ScannerProgram()), (testpaths::BinDir() + QStringLiteral("/Scanner")));
}

// Linux lets anyone delete a file another program holds open; the locks
// give the master what Windows would: a held result file is not deleted,
// and a control file tells whether its master still runs.
TEST(ScanSlotFiles, HeldFilesAreSeenHeldAndAHeldResultFileIsNotDeleted) {
    const QString folder = testworld::Temp() + QStringLiteral("/PolScan");
    QDir().mkpath(folder);
    const QString result = folder + QStringLiteral("/3.Out");
    testworld::WriteFile(result, "old answers");
    const int fd = ::open(QFile::encodeName(result).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(ScanFileHeld(result));
    EXPECT_EQ(DeleteScanResultFile(result), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(QFile::exists(result));
    ::close(fd);
    EXPECT_FALSE(ScanFileHeld(result));
    EXPECT_EQ(DeleteScanResultFile(result), ERROR_SUCCESS);
    EXPECT_FALSE(QFile::exists(result));
    EXPECT_EQ(DeleteScanResultFile(result), ERROR_SUCCESS);  // already gone

    QFile control;
    ASSERT_TRUE(OpenScanControlFile(control, folder + QStringLiteral("/3")));
    EXPECT_TRUE(ScanFileHeld(folder + QStringLiteral("/3")));
    control.close();
    EXPECT_FALSE(ScanFileHeld(folder + QStringLiteral("/3")));
}
