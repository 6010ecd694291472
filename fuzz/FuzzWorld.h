#pragma once
// What every fuzz target shares: a world of its own under a private
// temporary folder, a Ui that answers every box with its default button and
// declines every dialog without showing anything, and an end of the program
// that stops the input instead of the process. The input's files go to a
// fixed folder of drive C:; an input naming several files holds them one
// after the other, separated by kSeparator.
#include "../tests/support/WorldFolders.h"
#include "platform/EndProgram.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/ScriptedUi.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace fuzz {

struct ProgramEnded {};

inline constexpr char kSeparator[] = "\n@@@@\n";

// The one application of a target that opens windows, drawn nowhere.
inline QApplication& OffscreenApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

inline QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

// Once per process: the world's folders and variables.
inline void SetUpWorld() {
    static bool done = false;
    if (done) return;
    done = true;
    testworld::MakeWorldFolders(Dir().path());
}

// A fresh Ui for each input, so its record of prompts stays small.
inline void FreshUi() {
    auto ui = std::make_unique<ScriptedUi>();
    ui->SetLenientMsgBoxes(true);
    ui->onUnexpected = [](const QString&) {};
    SetUi(std::move(ui));
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input's pieces: at most count, the last one holding the rest.
inline QList<QByteArray> Pieces(const QByteArray& input, int count) {
    QList<QByteArray> pieces;
    qsizetype from = 0;
    while (pieces.size() + 1 < count) {
        const qsizetype at = input.indexOf(kSeparator, from);
        if (at < 0) break;
        pieces.append(input.mid(from, at - from));
        from = at + qsizetype(sizeof kSeparator - 1);
    }
    pieces.append(input.mid(from));
    while (pieces.size() < count) pieces.append(QByteArray());
    return pieces;
}

// Writes bytes at a Windows path of the world, its folders made.
inline QString Place(const QString& windowsPath, const QByteArray& bytes) {
    const QString path = ToLinuxPath(windowsPath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(bytes);
    return windowsPath;
}

// The program as it has just started.
inline void Restart() {
    SetUpWorld();
    ResetPlatformState();
    SetProgramFolder(QStringLiteral(OLTRANE_FUZZ_DATA_DIR));
    SetEndProgramHandler([](int) { throw ProgramEnded{}; });
    FreshUi();
}

// Runs one input's work on a program just started; an end of the program
// only ends the input.
template <class Work>
void Run(Work work) {
    Restart();
    try {
        work();
    } catch (const ProgramEnded&) {}
}

}  // namespace fuzz
