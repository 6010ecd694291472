/*
 * Carries texts and status between the scan master and its scanner processes in files of
 * fixed-length records, and starts those processes. A text is cut into flagged pieces, written in
 * one call and joined again by the reader until the last-piece flag. The caller's counter links
 * successive texts: starting at 1, it puts the first text in record 2, behind the status record.
 * Advisory locks on the same files show whether the process at the other end still holds them.
 */
#include "scanning/Module1.h"

#include "foundation/OKGeneral.h"
#include "platform/Dates.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const bool kRegisteredModule1 = KeepStartValues(ScanRunStamp, ScanFullData);

constexpr char kBlank = ' ';

// Reads one whole record; what lies past the end of the file reads as zeros.
QByteArray ReadRecord(QFile& file, qint32 number) {
    QByteArray bytes(ScanRecordLength, '\0');
    // Record 1 lies at offset 0 and record 3 at 48. The number is widened before multiplying so
    // that a large one cannot overflow 32 bits.
    if (file.seek(qint64(number - 1) * ScanRecordLength)) {
        const qint64 got = file.read(bytes.data(), ScanRecordLength);
        // A failed read returns -1, which counts as 0 bytes and clears the whole record; a read of
        // 10 bytes clears the last 14.
        if (got < ScanRecordLength)
            std::memset(bytes.data() + qMax<qint64>(got, 0), 0, ScanRecordLength - qMax<qint64>(got, 0));
    }
    return bytes;
}

// Writes whole records, the first of them at the numbered one.
void WriteRecord(QFile& file, qint32 number, const QByteArray& bytes) {
    if (file.seek(qint64(number - 1) * ScanRecordLength)) file.write(bytes);
    // Hands the bytes to the system at once, so that another process can read them even if the
    // caller opened the file buffered.
    file.flush();
}

// The doubles lie at offsets 4 and 12, which are not multiples of 8, so the bits are copied rather
// than read through a double pointer.
double ReadDouble(const char* at) {
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void WriteDouble(char* at, double d) {
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof d);
    qToLittleEndian(bits, at);
}

// An open descriptor of its own for a lock test: flock locks belong to the
// open file, so a test through another descriptor sees every holder.
bool TryLock(const QString& linuxPath, int operation) {
    // Read access is enough for flock, even for an exclusive lock. O_CLOEXEC keeps a program
    // started meanwhile from inheriting the descriptor and with it the lock.
    const int fd = ::open(QFile::encodeName(linuxPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // no file: nobody can hold it
    const bool got = ::flock(fd, operation | LOCK_NB) == 0;
    ::close(fd);
    return got;
}
}  // namespace

double LocalDateValue(const QDateTime& moment) {
    const QDateTime local = moment.toLocalTime();
    // Dividing by 1000.0 keeps the fraction: half a second past 06:00 is 21600.5 seconds.
    return DateValueOf(local.date(), local.time().msecsSinceStartOfDay() / 1000.0);
}

double NowDateValue() { return LocalDateValue(QDateTime::currentDateTime()); }

// A scanner is given only its slot number, so it must run with the same TEMP as the master to find
// these files.
QString ScanWorkFolder() { return JoinWinPath(Environ(QStringLiteral("TEMP")), QStringLiteral("PolScan")); }

QString ScanControlFile(int slot) { return JoinWinPath(ScanWorkFolder(), QString::number(slot)); }

QString ScanResultFile(int slot) { return ScanControlFile(slot) + QStringLiteral(".Out"); }

QString ScannerProgram() { return JoinWinPath(ProgramFolder(), QStringLiteral("Scanner")); }

QStringList ScannerArguments(int slot) { return {QString::number(slot)}; }

StartedProcess StartScanner(int slot) { return StartProcess(ScannerProgram(), ScannerArguments(slot), false); }

QByteArray ScanStatusBytes(const ScanStatusRecord& record) {
    QByteArray bytes(ScanRecordLength, '\0');
    // The fields are placed by hand because a struct copied whole would usually have padding after
    // Status, moving the doubles to 8 and 16.
    qToLittleEndian(record.Status, bytes.data());
    WriteDouble(bytes.data() + 4, record.Stamp);
    WriteDouble(bytes.data() + 12, record.RunStamp);
    return bytes;
}

ScanStatusRecord ScanStatusFromBytes(const QByteArray& bytes) {
    ScanStatusRecord r;
    // Too few bytes give Status 0, which is neither waiting, nor stop, nor a record count.
    if (bytes.size() < 20) return r;
    r.Status = qFromLittleEndian<qint32>(bytes.constData());
    r.Stamp = ReadDouble(bytes.constData() + 4);
    r.RunStamp = ReadDouble(bytes.constData() + 12);
    return r;
}

QByteArray ScanTextBytes(const ScanTextRecord& record) {
    QByteArray bytes(ScanRecordLength, kBlank);
    qToLittleEndian(record.Flag, bytes.data());
    // A shorter text keeps the blanks already in the record; a longer one is cut at 20 bytes.
    std::memcpy(bytes.data() + 4, record.Text.constData(), qMin<qsizetype>(record.Text.size(), ScanTextLength));
    return bytes;
}

ScanTextRecord ScanTextFromBytes(const QByteArray& bytes) {
    ScanTextRecord r;
    if (bytes.size() < ScanRecordLength) return r;
    r.Flag = qFromLittleEndian<qint32>(bytes.constData());
    r.Text = bytes.mid(4, ScanTextLength);
    return r;
}

void PutChainedString(QFile& file, qint32& counter, const QString& text) {
    const QByteArray bytes = ToCodePage(text);
    // Every record of the text in one write: a long answer is one call.
    QByteArray records;
    const qint32 first = counter + 1;
    qsizetype at = 0;
    ScanTextRecord r;
    // The lengths are code-page bytes. With the counter at 1, 45 bytes fill records 2 and 3 with
    // flag 1 and record 4 with the last 5 bytes, 15 blanks and flag 2. Exactly 20 bytes make a
    // single flag 2 record, and an empty text still takes one blank record.
    while (bytes.size() - at > ScanTextLength) {
        r.Flag = 1;
        r.Text = bytes.mid(at, ScanTextLength);
        records += ScanTextBytes(r);
        ++counter;
        at += ScanTextLength;
    }
    r.Flag = 2;
    r.Text = bytes.mid(at).leftJustified(ScanTextLength, kBlank);
    records += ScanTextBytes(r);
    ++counter;
    WriteRecord(file, first, records);
}

QString GetChainedString(QFile& file, qint32& counter) {
    QByteArray joined;
    for (;;) {
        const ScanTextRecord r = ScanTextFromBytes(ReadRecord(file, ++counter));
        joined += r.Text;
        if (r.Flag == 1) continue;
        // Decoded only after joining, so a character split between two records comes out whole.
        // Blanks that ended the original text cannot be told from the padding and are lost.
        if (r.Flag == 2) return TrimBlanks(FromCodePage(joined));
        // A record past the end of the file has flag 0 and lands here, so an unfinished chain
        // cannot loop forever.
        MsgBox(QStringLiteral("We have  a problem"));
        return QString();
    }
}

// Replaces record 1 alone. A positive status tells the reader that records 2 to n are filled, so
// the texts must be written before it.
void PutStatusRecord(QFile& file, qint32 status) {
    ScanStatusRecord r;
    r.Status = status;
    r.Stamp = NowDateValue();
    r.RunStamp = ScanRunStamp;
    WriteRecord(file, 1, ScanStatusBytes(r));
}

ScanStatusRecord GetStatusRecord(QFile& file) { return ScanStatusFromBytes(ReadRecord(file, 1)); }

bool OpenScanControlFile(QFile& file, const QString& linuxPath) {
    if (file.isOpen()) file.close();
    file.setFileName(linuxPath);
    // Opening does not truncate, so an old status stays readable until a new one is written. The
    // lock belongs to this open file and ends when it is closed, so the QFile must stay open for
    // the whole run.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return false;
    ::flock(file.handle(), LOCK_EX | LOCK_NB);
    return true;
}

// A shared request fails only against an exclusive lock, so two tests at the same moment do not
// take each other for a holder.
bool ScanFileHeld(const QString& linuxPath) { return !TryLock(linuxPath, LOCK_SH); }

int DeleteScanResultFile(const QString& linuxPath) {
    if (!QFile::exists(linuxPath)) return ERROR_SUCCESS;
    if (!TryLock(linuxPath, LOCK_EX)) return ERROR_SHARING_VIOLATION;
    const int rc = DeleteFileOrLink(linuxPath);
    // A file that vanished after the existence test is gone as wanted, so this counts as success.
    return rc == ERROR_FILE_NOT_FOUND ? int(ERROR_SUCCESS) : rc;
}

// Calling this makes the linker take in this object file even from a static library, and with it
// the registration above.
bool Module1ResetLinked() { return kRegisteredModule1; }
