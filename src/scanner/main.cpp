// Scanner: the scanner of one scan slot. The scan master starts it with the
// slot number as its only argument; it reads the machines named in the
// slot's control file %TEMP%\PolScan\<n> and writes, for each in turn, a
// naming text "0=<name>" and a result text "1=<answer>" into <n>.Out, then
// raises the result file's Status past both (record 1 last). It waits while
// the control file's Status is -1, starts over when the control file carries
// a new run stamp, and stops at Status -2 or once the master no longer holds
// its control file. It only reads the world. Exit code: 0 stopped as asked,
// 1 the control file cannot be read, 2 a bad argument, 3 another scanner
// holds the slot's result file.
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "scanning/Module1.h"
#include "scanning/ScannerAnswers.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

#include <sys/file.h>

namespace {
// How long the scanner sleeps between looks at its control file.
constexpr unsigned long kPollMs = 100;

void Err(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

int SlotOf(const QStringList& args) {
    if (args.size() != 2) return 0;
    const QString text = args[1].trimmed();
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > '9') return 0;
    const int slot = text.size() <= 2 ? text.toInt() : 0;
    return slot >= 1 && slot <= ScanSlotCount ? slot : 0;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // No window here: a box becomes a line on stderr with its default answer.
    SetUi(std::make_unique<ConsoleUi>());

    const int slot = SlotOf(app.arguments());
    if (slot == 0) {
        Err(QStringLiteral("usage: Scanner <slot number 1 to %1>").arg(ScanSlotCount));
        return 2;
    }
    const QString controlPath = ToLinuxPath(ScanControlFile(slot));
    const QString resultPath = ToLinuxPath(ScanResultFile(slot));
    QFile control(controlPath);
    if (!control.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        Err(QStringLiteral("Cannot read the control file '") + controlPath + QStringLiteral("': ") +
            control.errorString());
        return 1;
    }
    QFile result(resultPath);
    if (!result.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        Err(QStringLiteral("Cannot write the result file '") + resultPath + QStringLiteral("': ") +
            result.errorString());
        return 1;
    }
    // Held for as long as this scanner runs: the master sees the slot busy.
    if (::flock(result.handle(), LOCK_EX | LOCK_NB) != 0) {
        Err(QStringLiteral("Another scanner holds '") + resultPath + QLatin1Char('\''));
        return 3;
    }

    bool started = false;
    double run = 0;
    QString mode;
    qint32 controlCounter = 0;  // 0 until the mode of the run has been read
    qint32 resultCounter = 1;
    for (;;) {
        if (!ScanFileHeld(controlPath)) return 0;  // the master has ended
        const ScanStatusRecord order = GetStatusRecord(control);
        if (order.Status == ScanStatusStop) return 0;
        if (!started || order.RunStamp != run) {
            // A new run: its answers replace everything written before.
            started = true;
            run = order.RunStamp;
            controlCounter = 0;
            resultCounter = 1;
            result.resize(0);
            ScanRunStamp = run;
            PutStatusRecord(result, 0);
        }
        if (order.Status >= 3 && controlCounter == 0) {
            qint32 c = 1;
            mode = GetChainedString(control, c);
            GetChainedString(control, c);  // the empty text after the mode
            controlCounter = c;
        }
        // A Status past the records the control file holds names nothing
        // more: the master writes the texts before the Status that covers them.
        const bool written = qint64(controlCounter) * ScanRecordLength < control.size();
        if (controlCounter > 0 && order.Status > controlCounter && written) {
            const QString name = GetChainedString(control, controlCounter);
            // Each answer reads the world afresh and keeps nothing of the
            // machine before it (a full hive may be hundreds of megabytes).
            ResetPlatformState();
            const QString answer = ScanAnswer(mode, name);
            ScanRunStamp = run;
            PutChainedString(result, resultCounter, QStringLiteral("0=") + name);
            PutChainedString(result, resultCounter, QStringLiteral("1=") + answer);
            PutStatusRecord(result, resultCounter);
            continue;
        }
        QThread::msleep(kPollMs);
    }
}
