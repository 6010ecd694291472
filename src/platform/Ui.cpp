#include "platform/Ui.h"

#include "platform/Paths.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {
std::unique_ptr<Ui>& Current() {
    static std::unique_ptr<Ui> ui;
    return ui;
}

// "Text files (*.txt)|*.txt|All files (*.*)|*.*" -> Qt's "Text files (*.txt);;All files (*)"
QString QtFilter(const QString& filter) {
    if (filter.isEmpty()) return {};
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pats = parts[i + 1];
        pats.replace(QLatin1Char(';'), QLatin1Char(' '));
        pats.replace(QLatin1String("*.*"), QLatin1String("*"));
        QString desc = parts[i];
        int paren = desc.indexOf(QLatin1Char('('));
        if (paren > 0) desc = desc.left(paren).trimmed();
        out << desc + QStringLiteral(" (") + pats + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

class QtUi : public Ui {
public:
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title.isEmpty() ? ProgramTitle : title);
        QString text = prompt;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        box.setText(text);
        switch (style & 0x70) {
            case vbCritical: box.setIcon(QMessageBox::Critical); break;
            case vbQuestion: box.setIcon(QMessageBox::Question); break;
            case vbExclamation: box.setIcon(QMessageBox::Warning); break;
            case vbInformation: box.setIcon(QMessageBox::Information); break;
            default: break;
        }
        struct B {
            QMessageBox::StandardButton b;
            int r;
        };
        std::vector<B> buttons;
        switch (style & 7) {
            case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
            case vbAbortRetryIgnore:
                buttons = {
                    {QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
                break;
            case vbYesNoCancel:
                buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
                break;
            case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
            case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
            default: buttons = {{QMessageBox::Ok, vbOK}}; break;
        }
        for (const B& b : buttons) box.addButton(b.b);
        size_t def = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
        if (def < buttons.size()) box.setDefaultButton(buttons[def].b);
        box.exec();
        auto clicked = box.standardButton(box.clickedButton());
        for (const B& b : buttons)
            if (b.b == clicked) return b.r;
        // Closed by its close box: the escape answer.
        for (const B& b : buttons)
            if (b.r == vbCancel || b.r == vbNo) return b.r;
        return buttons.front().r;
    }
    std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) override {
        bool ok = false;
        QString t = QInputDialog::getText(QApplication::activeWindow(), title.isEmpty() ? ProgramTitle : title, prompt,
                                          QLineEdit::Normal, defaultText, &ok);
        if (!ok) return std::nullopt;
        return t;
    }
    int ShowModal(QDialog* dialog) override { return dialog->exec(); }
    QString GetOpenFileName(const FileDialogRequest& r) override {
        QString start = r.initialDir.isEmpty() ? QString() : ToLinuxPath(r.initialDir);
        if (!r.fileName.isEmpty()) start = start.isEmpty() ? r.fileName : start + QLatin1Char('/') + r.fileName;
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), r.title, start, QtFilter(r.filter));
    }
    QString GetSaveFileName(const FileDialogRequest& r) override {
        QString start = r.initialDir.isEmpty() ? QString() : ToLinuxPath(r.initialDir);
        if (!r.fileName.isEmpty()) start = start.isEmpty() ? r.fileName : start + QLatin1Char('/') + r.fileName;
        QFileDialog::Options opts;
        if (!r.overwritePrompt) opts |= QFileDialog::DontConfirmOverwrite;
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), r.title, start, QtFilter(r.filter), nullptr,
                                            opts);
    }
    QString BrowseForFolder(const QString& title, const QString& initialDir) override {
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title,
                                                 initialDir.isEmpty() ? QString() : ToLinuxPath(initialDir));
    }
    bool PrinterDialog(QPrinter* printer) override {
        QPrintDialog dlg(printer, QApplication::activeWindow());
        // Reports print whole: no page range, no selection.
        dlg.setWindowTitle(QStringLiteral("Select Printer"));
        dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        return dlg.exec() == QDialog::Accepted;
    }
};
}  // namespace

Ui& CurrentUi() {
    if (!Current()) Current() = MakeQtUi();
    return *Current();
}
void SetUi(std::unique_ptr<Ui> ui) { Current() = std::move(ui); }

int MsgBox(const QString& prompt, int style, const QString& title) { return CurrentUi().MsgBox(prompt, style, title); }
std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return CurrentUi().InputBox(prompt, title, defaultText);
}
int ShowModal(QDialog* dialog) { return CurrentUi().ShowModal(dialog); }

std::unique_ptr<Ui> MakeQtUi() { return std::make_unique<QtUi>(); }

// ---- ScriptedUi ----

ScriptedUi& ScriptedUi::AnswerMsgBox(int answer, const QString& mustContain) {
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

int ScriptedUi::DefaultAnswer(int style) {
    switch (style & 7) {
        case vbOKCancel: return vbCancel;
        case vbAbortRetryIgnore: return vbIgnore;
        case vbYesNoCancel: return vbCancel;
        case vbYesNo: return vbNo;
        case vbRetryCancel: return vbCancel;
        default: return vbOK;
    }
}

void ScriptedUi::Unexpected(const QString& why) {
    if (onUnexpected) onUnexpected(why);
}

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
    if (!e.expect.isEmpty() && !text.contains(e.expect))
        Unexpected(QStringLiteral("%1 \"%2\" does not contain \"%3\"").arg(kind, text, e.expect));
    return e;
}

int ScriptedUi::MsgBox(const QString& prompt, int style, const QString& title) {
    prompts_.push_back({QStringLiteral("MsgBox"), prompt, style, title.isEmpty() ? ProgramTitle : title});
    auto e = Take(QStringLiteral("MsgBox"), prompt);
    if (e && e->action) e->action();
    return e ? std::get<int>(e->answer) : DefaultAnswer(style);
}

std::optional<QString> ScriptedUi::InputBox(const QString& prompt, const QString& title, const QString&) {
    prompts_.push_back({QStringLiteral("InputBox"), prompt, 0, title});
    auto e = Take(QStringLiteral("InputBox"), prompt);
    return e ? std::get<std::optional<QString>>(e->answer) : std::nullopt;
}

int ScriptedUi::ShowModal(QDialog* dialog) {
    QString cls = QString::fromLatin1(dialog->metaObject()->className());
    prompts_.push_back({QStringLiteral("Modal"), cls, 0, dialog->windowTitle()});
    auto e = Take(QStringLiteral("Modal"), cls);
    if (!e) return 0;
    return std::get<ModalHandler>(e->answer)(dialog);
}

QString ScriptedUi::GetOpenFileName(const FileDialogRequest& r) {
    prompts_.push_back({QStringLiteral("Open"), r.title, 0, r.title});
    auto e = Take(QStringLiteral("File"), r.title);
    return e ? std::get<QString>(e->answer) : QString();
}
QString ScriptedUi::GetSaveFileName(const FileDialogRequest& r) {
    prompts_.push_back({QStringLiteral("Save"), r.title, 0, r.title});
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
