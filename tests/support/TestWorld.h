#pragma once
// Every test runs in its own world root and TEMP, with the scripted Ui
// answering prompts and program ends turned into a ProgramEnded exception.
#include "TestPaths.h"
#include "platform/ScriptedUi.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// Failure messages show texts (and lists of texts) as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct ProgramEnded {
    int code;
};

namespace testworld {
// The scripted Ui of the running test.
ScriptedUi& Ui();
// Root folder of this test's files (a fresh temporary folder).
QString Root();
// The world root (OLTRANE_WORLD) and TEMP of this test.
QString World();
QString Temp();
// This computer's name in the test world ("TESTPC").
QString Computer();
// Creates <world>/machines/<name> (and its shares folder); returns its path.
QString AddMachine(const QString& name);
// Writes bytes to a Linux path, creating folders.
void WriteFile(const QString& linuxPath, const QByteArray& bytes);
QByteArray ReadFile(const QString& linuxPath);
// A file of tests/fixtures.
QString Fixture(const QString& relative);
// One member of a zip file (an .xlsx part), read with unzip; a member that
// cannot be read fails the test and reads as empty.
QByteArray ZipEntry(const QString& zipPath, const QString& entry);
// True once the child process has ended (a zombie not yet collected, or
// already collected); it is not collected here, so its QProcess still sees it end.
bool ChildEnded(qint64 pid);
}  // namespace testworld
