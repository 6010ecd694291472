#pragma once
// Starting other programs and waiting for them, opening a file with the
// desktop's default program, and enumerating this program's own windows.
//
// Programs are always started with an argument list, never through a shell.
// Process and window handles are small numbers handed out here; 0 is never a
// valid process handle and stands for the desktop among window handles.
#include <QString>
#include <QStringList>

#include <QtGlobal>

// Results of WaitForSingleObject, numbered as the system numbers them.
inline constexpr quint32 WAIT_OBJECT_0 = 0;
inline constexpr quint32 WAIT_TIMEOUT = 258;
inline constexpr quint32 WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr quint32 INFINITE = 0xFFFFFFFFu;

struct StartedProcess {
    quint32 processId = 0;  // 0 when the program could not be started
    quint32 handle = 0;     // a handle that can be waited on; 0 when none
};

// Starts a program (a Windows path, mapped through platform/Paths, or a Linux
// path) with its arguments. Linux programs have no window to hide: "hidden"
// starts it with its input and output on the null device, as a console that
// nobody sees; otherwise its output goes where this program's output goes.
// Its input is the null device either way. With appendOutputTo (a Linux
// path) its standard output is appended to that file instead, so no shell
// redirection is needed. Returns zeros when the program cannot be started.
StartedProcess StartProcess(const QString& program, const QStringList& arguments, bool hidden,
                            const QString& appendOutputTo = QString());

// Waits up to the given milliseconds (INFINITE: no limit) for the process to
// end: WAIT_OBJECT_0 once it has ended (and for every later wait),
// WAIT_TIMEOUT while it runs, WAIT_FAILED for a handle that is not open.
quint32 WaitForSingleObject(quint32 handle, quint32 milliseconds);

// Closes a handle; the process itself keeps running. False for a handle that
// is not open.
bool CloseHandle(quint32 handle);

// Splits a command-line text into words the way Windows programs split
// theirs: blanks and tabs separate words, double quotes group words (a quoted
// "" is an empty word), "" inside quotes is one literal quote, and backslashes
// are literal except before a quote: 2n backslashes and a quote give n
// backslashes and a grouping quote, 2n+1 give n backslashes and a literal quote.
QStringList SplitCommandLine(const QString& commandLine);

// The program that opens a file with the desktop's default program.
inline QString DesktopOpener = QStringLiteral("xdg-open");

// Opens a file (Windows or Linux path) as the shell would: an executable file
// is started (with the parameters, split as above), any other file is handed
// to DesktopOpener. The verb is accepted for every file: the Linux desktop
// has one default action per file. Returns false when the file does not exist
// or nothing could be started. Neither is waited for.
bool ShellExecute(const QString& verb, const QString& file, const QString& parameters = QString());

// Window enumeration over this program's own windows, answered by the current
// Ui (none without a display; handles in platform/WindowHandles.h). The children of the
// desktop (handle 0) are the visible top-level widgets in the order they were
// first seen (oldest first); the children of a window are its direct child
// widgets that are not windows themselves, in their stacking order (as
// Windows lists child windows). A deleted widget's handle is no longer valid.
QList<quint32> ChildWindows(quint32 parent);
// The window's text: a window's title; for a control its title when set, else
// its caption ("text" or "title" property). Empty for an invalid handle.
QString GetWindowText(quint32 window);
// The widget's class name (its meta-object's), empty for an invalid handle.
QString GetClassName(quint32 window);
bool IsWindow(quint32 window);
// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool ProcessResetLinked();
inline const bool ProcessResetAnchor = ProcessResetLinked();
