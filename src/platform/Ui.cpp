/*
 * Sends every box and dialog call to one replaceable Ui object, falling back to a console one when
 * none is installed. The Ui base class answers the desktop services as a program without a display
 * would, and ConsoleUi adds boxes that print their prompt and decline.
 */
#include "platform/Ui.h"

#include <cstdio>
#include <utility>

namespace {
std::unique_ptr<Ui>& Current() {
    static std::unique_ptr<Ui> ui;
    return ui;
}

// A prompt as lines on stderr.
void WriteToStderr(QString text) {
    // CR LF goes first; replacing lone CRs before it would turn each pair into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}
}  // namespace

Ui& CurrentUi() {
    static ConsoleUi console;
    // Looked up on each call; a reference kept across SetUi may point to a Ui that has since been
    // destroyed.
    return Current() ? *Current() : console;
}
// Ownership of the replaced Ui passes to the caller, so ignoring the result destroys it.
std::unique_ptr<Ui> SetUi(std::unique_ptr<Ui> ui) { return std::exchange(Current(), std::move(ui)); }

int MsgBox(const QString& prompt, int style, const QString& title) { return CurrentUi().MsgBox(prompt, style, title); }
std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return CurrentUi().InputBox(prompt, title, defaultText);
}
int ShowModal(QDialog* dialog) { return CurrentUi().ShowModal(dialog); }

// ---- Ui: a program without a display ----

HelpCallResult Ui::HtmlHelp(QObject*, const QString&, int, int) { return HelpCallResult::LoadFailed; }
bool Ui::HelpWindowVisible() { return false; }
QList<quint32> Ui::ChildWindows(quint32) { return {}; }
QString Ui::GetWindowText(quint32) { return {}; }
QString Ui::GetClassName(quint32) { return {}; }
bool Ui::IsWindow(quint32) { return false; }
bool Ui::HasDisplay() { return false; }
bool Ui::OpenDocument(const QString&) { return false; }
std::optional<qint32> Ui::PrintedTextWidth(const QString&) { return std::nullopt; }

int Ui::DefaultAnswer(int style) {
    // The low three bits hold the button set; icon and default-button flags are masked off. Style
    // 36 is vbYesNo + vbQuestion, 36 & 7 is 4, so the answer is vbNo.
    switch (style & 7) {
        case vbOKCancel: return vbCancel;
        case vbAbortRetryIgnore: return vbIgnore;
        case vbYesNoCancel: return vbCancel;
        case vbYesNo: return vbNo;
        case vbRetryCancel: return vbCancel;
        default: return vbOK;
    }
}

// ---- ConsoleUi ----

int ConsoleUi::MsgBox(const QString& prompt, int style, const QString&) {
    WriteToStderr(prompt);
    return DefaultAnswer(style);
}
std::optional<QString> ConsoleUi::InputBox(const QString& prompt, const QString&, const QString&) {
    // Counts as cancelled; the default text is not taken as an answer.
    WriteToStderr(prompt);
    return std::nullopt;
}
int ConsoleUi::ShowModal(QDialog*) { return 0; }
QString ConsoleUi::GetOpenFileName(const FileDialogRequest&) { return {}; }
QString ConsoleUi::GetSaveFileName(const FileDialogRequest&) { return {}; }
QString ConsoleUi::BrowseForFolder(const QString&, const QString&) { return {}; }
bool ConsoleUi::PrinterDialog(QPrinter*) { return false; }
