#pragma once
// The Ui of tests: scripted answers to every prompt, the real desktop services.
#include "platform/QtUi.h"

#include <deque>
#include <functional>
#include <variant>
#include <vector>

// For tests: answers from a queue, records every prompt, and reports an
// unexpected prompt through the failure handler (the test framework's).
class ScriptedUi : public QtDesktopUi {
public:
    struct Prompt {
        QString kind;  // "MsgBox", "InputBox", "Modal", "Open", "Save", "Folder", "Printer"
        QString text;  // prompt text, or the dialog's class name / window title
        int style = 0;
        QString title;
    };
    using ModalHandler = std::function<int(QDialog*)>;
    using PrinterHandler = std::function<bool(QPrinter*)>;

    // Queue answers in the order the prompts will come. The optional
    // expectation is a text that the prompt must contain.
    ScriptedUi& AnswerMsgBox(int answer, const QString& mustContain = QString());
    // The same, with an action that runs while the box is up, before the
    // answer: what the user does meanwhile (a file becomes available, then Retry).
    ScriptedUi& AnswerMsgBoxAfter(std::function<void()> action, int answer, const QString& mustContain = QString());
    ScriptedUi& AnswerInput(std::optional<QString> answer, const QString& mustContain = QString());
    ScriptedUi& AnswerModal(ModalHandler handler, const QString& windowClass = QString());
    ScriptedUi& AnswerFile(const QString& path);  // Open, Save or Folder
    ScriptedUi& AnswerPrinter(PrinterHandler handler);
    // Every message box is answered with its default button and recorded,
    // without failing; for tests that only look at what was shown.
    void SetLenientMsgBoxes(bool on) { lenientMsgBoxes_ = on; }

    const std::vector<Prompt>& Prompts() const { return prompts_; }
    // The requests of the file dialogs asked, in order.
    const std::vector<FileDialogRequest>& FileRequests() const { return fileRequests_; }
    QStringList MsgBoxTexts() const;
    bool AllAnswered() const { return queue_.empty(); }
    size_t Pending() const { return queue_.size(); }
    void Clear() {
        queue_.clear();
        prompts_.clear();
        fileRequests_.clear();
    }

    std::function<void(const QString&)> onUnexpected;

    int MsgBox(const QString& prompt, int style, const QString& title) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    int ShowModal(QDialog* dialog) override;
    QString GetOpenFileName(const FileDialogRequest& request) override;
    QString GetSaveFileName(const FileDialogRequest& request) override;
    QString BrowseForFolder(const QString& title, const QString& initialDir) override;
    bool PrinterDialog(QPrinter* printer) override;

private:
    struct Entry {
        QString kind;
        QString expect;
        std::variant<int, std::optional<QString>, ModalHandler, QString, PrinterHandler> answer;
        std::function<void()> action = {};
    };
    std::optional<Entry> Take(const QString& kind, const QString& text);
    void Unexpected(const QString& why);

    std::deque<Entry> queue_;
    std::vector<Prompt> prompts_;
    std::vector<FileDialogRequest> fileRequests_;
    bool lenientMsgBoxes_ = false;
};
