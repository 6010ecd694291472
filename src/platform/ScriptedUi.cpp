/*
 * Answers dialogs from a queue filled in advance, so code that asks the user can run without one.
 * The Answer calls append entries and return the object for chaining; each dialog method logs its
 * prompt, then has Take remove the front entry if its kind fits. Entries must therefore be queued
 * in the order the dialogs will appear. Without a fitting entry a dialog returns a fallback, such
 * as an empty path or false.
 */
#include "platform/ScriptedUi.h"

#include <QDialog>

// ---- ScriptedUi ----

ScriptedUi& ScriptedUi::AnswerMsgBox(int answer, const QString& mustContain) {
    // The kind string decides which type the answer holds: MsgBox reads it back with
    // std::get<int>, which throws on any other type.
    queue_.push_back({QStringLiteral("MsgBox"), mustContain, answer});
    return *this;
}
ScriptedUi& ScriptedUi::AnswerMsgBoxAfter(std::function<void()> action, int answer, const QString& mustContain) {
    queue_.push_back({QStringLiteral("MsgBox"), mustContain, answer, std::move(action)});
    return *this;
}
ScriptedUi& ScriptedUi::AnswerInput(std::optional<QString> answer, const QString& mustContain) {
    queue_.push_back({QStringLiteral("InputBox"), mustContain, std::move(answer)});
    return *this;
}
ScriptedUi& ScriptedUi::AnswerModal(ModalHandler handler, const QString& windowClass) {
    queue_.push_back({QStringLiteral("Modal"), windowClass, std::move(handler)});
    return *this;
}
ScriptedUi& ScriptedUi::AnswerFile(const QString& path) {
    // One kind serves the open, save and folder dialogs, so a queued path answers whichever of
    // them comes next.
    queue_.push_back({QStringLiteral("File"), QString(), path});
    return *this;
}
ScriptedUi& ScriptedUi::AnswerPrinter(PrinterHandler handler) {
    queue_.push_back({QStringLiteral("Printer"), QString(), std::move(handler)});
    return *this;
}

QStringList ScriptedUi::MsgBoxTexts() const {
    QStringList out;
    for (const Prompt& p : prompts_)
        if (p.kind == QLatin1String("MsgBox")) out << p.text;
    return out;
}

void ScriptedUi::Unexpected(const QString& why) {
    if (onUnexpected) onUnexpected(why);
}

// A wrong kind leaves the queue untouched: with an InputBox entry in front, MsgBox "Save?" reports
// "unexpected MsgBox: Save? (next scripted: InputBox)" and that entry still waits for its input
// box. Lenient mode silences this report for message boxes only.
std::optional<ScriptedUi::Entry> ScriptedUi::Take(const QString& kind, const QString& text) {
    if (queue_.empty() || queue_.front().kind != kind) {
        if (!(lenientMsgBoxes_ && kind == QLatin1String("MsgBox")))
            Unexpected(
                QStringLiteral("unexpected %1: %2%3")
                    .arg(kind, text,
                         queue_.empty() ? QString() : QStringLiteral(" (next scripted: %1)").arg(queue_.front().kind)));
        return std::nullopt;
    }
    Entry e = std::move(queue_.front());
    queue_.pop_front();
    // A text mismatch is only reported; the entry is used up and its answer still returned, which
    // keeps later answers in step.
    if (!e.expect.isEmpty() && !text.contains(e.expect))
        Unexpected(QStringLiteral("%1 \"%2\" does not contain \"%3\"").arg(kind, text, e.expect));
    return e;
}

int ScriptedUi::MsgBox(const QString& prompt, int style, const QString& title) {
    prompts_.push_back({QStringLiteral("MsgBox"), prompt, style, title.isEmpty() ? ProgramTitle : title});
    auto e = Take(QStringLiteral("MsgBox"), prompt);
    // Runs with the entry already off the queue, so dialogs the action opens take the entries
    // after it.
    if (e && e->action) e->action();
    return e ? std::get<int>(e->answer) : DefaultAnswer(style);
}

std::optional<QString> ScriptedUi::InputBox(const QString& prompt, const QString& title, const QString&) {
    prompts_.push_back({QStringLiteral("InputBox"), prompt, 0, title});
    auto e = Take(QStringLiteral("InputBox"), prompt);
    // A scripted nullopt and a missing entry look the same to the caller.
    return e ? std::get<std::optional<QString>>(e->answer) : std::nullopt;
}

int ScriptedUi::ShowModal(QDialog* dialog) {
    QString cls = QString::fromLatin1(dialog->metaObject()->className());
    prompts_.push_back({QStringLiteral("Modal"), cls, 0, dialog->windowTitle()});
    // The expected text is matched against the class name, not the window title.
    auto e = Take(QStringLiteral("Modal"), cls);
    if (!e) return 0;
    return std::get<ModalHandler>(e->answer)(dialog);
}

QString ScriptedUi::GetOpenFileName(const FileDialogRequest& r) {
    prompts_.push_back({QStringLiteral("Open"), r.title, 0, r.title});
    fileRequests_.push_back(r);
    auto e = Take(QStringLiteral("File"), r.title);
    return e ? std::get<QString>(e->answer) : QString();
}
QString ScriptedUi::GetSaveFileName(const FileDialogRequest& r) {
    prompts_.push_back({QStringLiteral("Save"), r.title, 0, r.title});
    fileRequests_.push_back(r);
    auto e = Take(QStringLiteral("File"), r.title);
    return e ? std::get<QString>(e->answer) : QString();
}
QString ScriptedUi::BrowseForFolder(const QString& title, const QString&) {
    prompts_.push_back({QStringLiteral("Folder"), title, 0, title});
    auto e = Take(QStringLiteral("File"), title);
    return e ? std::get<QString>(e->answer) : QString();
}
bool ScriptedUi::PrinterDialog(QPrinter* printer) {
    prompts_.push_back({QStringLiteral("Printer"), QString(), 0, QString()});
    auto e = Take(QStringLiteral("Printer"), QString());
    return e ? std::get<PrinterHandler>(e->answer)(printer) : false;
}
