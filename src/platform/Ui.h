#pragma once
// Every message box, input box, common dialog and modal show goes through
// one interface: the Qt one for the program (platform/QtUi.h), a scripted one
// for tests (platform/ScriptedUi.h). Modules include this header, never QtWidgets.
#include "platform/Help.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDialog;
class QObject;
class QPrinter;

// Message-box styles and answers, numbered as the system numbers them.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

inline const QString ProgramTitle = QStringLiteral("Oltrane");

struct FileDialogRequest {
    QString title;
    QString initialDir;  // Windows or Linux path
    QString fileName;    // proposed name
    QString filter;      // "Text (*.txt)|*.txt|All (*.*)|*.*", the system's form
    bool mustExist = true;
    bool overwritePrompt = true;
};

class Ui {
public:
    virtual ~Ui() = default;
    // Returns the answer (MsgBoxResult). An empty title is the program title.
    virtual int MsgBox(const QString& prompt, int style, const QString& title) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;
    // Shows a window modally; returns its result code when it closes.
    virtual int ShowModal(QDialog* dialog) = 0;
    // The chosen path, or empty when cancelled.
    virtual QString GetOpenFileName(const FileDialogRequest& request) = 0;
    virtual QString GetSaveFileName(const FileDialogRequest& request) = 0;
    virtual QString BrowseForFolder(const QString& title, const QString& initialDir) = 0;
    // Lets the user choose and set up a printer; false when cancelled.
    virtual bool PrinterDialog(QPrinter* printer) = 0;

    // The desktop services (platform/Help.h, platform/Process.h, the
    // spreadsheet's opening, printed widths). Here: the answers of a program
    // without a display; the window side (platform/QtUi.h) has the real ones.

    // The help window at a topic (see HtmlHelp in platform/Help.h).
    virtual HelpCallResult HtmlHelp(QObject* owner, const QString& helpFolder, int command, int topic);
    virtual bool HelpWindowVisible();
    // This program's windows (see ChildWindows in platform/Process.h).
    virtual QList<quint32> ChildWindows(quint32 parent);
    virtual QString GetWindowText(quint32 window);
    virtual QString GetClassName(quint32 window);
    virtual bool IsWindow(quint32 window);
    // A graphical display that a program started for the user can show on.
    virtual bool HasDisplay();
    // Opens a file (a Linux path) with the desktop's default program; false
    // when nothing opened it.
    virtual bool OpenDocument(const QString& path);
    // The printed width of a text in the application font, in twips; nullopt
    // when no font can be measured.
    virtual std::optional<qint32> PrintedTextWidth(const QString& text);

    // The answer a box gets when nobody answers it: its escape button
    // (Cancel, No, Ignore), else OK.
    static int DefaultAnswer(int style);
};

// The Ui of a program without windows, and the one in use until a program
// sets its own: every box is written to stderr and takes its default answer;
// dialogs are declined.
class ConsoleUi : public Ui {
public:
    int MsgBox(const QString& prompt, int style, const QString& title) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    int ShowModal(QDialog* dialog) override;
    QString GetOpenFileName(const FileDialogRequest& request) override;
    QString GetSaveFileName(const FileDialogRequest& request) override;
    QString BrowseForFolder(const QString& title, const QString& initialDir) override;
    bool PrinterDialog(QPrinter* printer) override;
};

// The Ui in use: the one set last, else a ConsoleUi.
Ui& CurrentUi();
// Installs a Ui (nullptr: back to the console one); returns the one it replaces.
std::unique_ptr<Ui> SetUi(std::unique_ptr<Ui> ui);

// Shorthands through the current Ui.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());
std::optional<QString> InputBox(const QString& prompt, const QString& title = QString(),
                                const QString& defaultText = QString());
int ShowModal(QDialog* dialog);
