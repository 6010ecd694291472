#pragma once
// The window side of platform/Ui.h: the desktop services through Qt Widgets,
// and the program's Ui with real Qt dialogs.
#include "platform/Ui.h"

// The real desktop services: the help window, this program's windows, the
// desktop's default program, the application font. Every Ui of a program
// with windows derives from it (the Qt one, the scripted one of tests).
class QtDesktopUi : public Ui {
public:
    // F1 in any window of the application presses that window's Help.
    QtDesktopUi();
    HelpCallResult HtmlHelp(QObject* owner, const QString& helpFolder, int command, int topic) override;
    bool HelpWindowVisible() override;
    QList<quint32> ChildWindows(quint32 parent) override;
    QString GetWindowText(quint32 window) override;
    QString GetClassName(quint32 window) override;
    bool IsWindow(quint32 window) override;
    // Not on the offscreen or minimal platforms (tests, headless runs).
    bool HasDisplay() override;
    bool OpenDocument(const QString& path) override;
    // At the primary screen's resolution; nullopt without a GUI application.
    std::optional<qint32> PrintedTextWidth(const QString& text) override;
};

// The program's own: real Qt dialogs.
std::unique_ptr<Ui> MakeQtUi();

class QMessageBox;
// Room in a title bar beside the title: the window's buttons and margins.
constexpr int TitleBarAllowance = 120;
// Makes a message box at least as wide as its title needs.
void KeepTitleWhole(QMessageBox& box);
// A file dialog's filter in the system's form ("Text (*.TXT)|*.TXT|All|*.*")
// as Qt's ("Text (*.txt);;All (*)"), shown in lower case.
QString QtFilter(const QString& filter);
// The open or save dialog of a request, not yet shown: it lists the names
// its filter's patterns match without regard to case.
class QFileDialog;
std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& r, bool save);
