#pragma once
// Every message box, input box, common dialog and modal show goes through
// one interface: the Qt one for the program, a scripted one for tests.
// Modules include this header, never QtWidgets.
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QDialog;
class QPrinter;
class QWidget;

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
};

Ui& CurrentUi();
void SetUi(std::unique_ptr<Ui> ui);

// Shorthands through the current Ui.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());
std::optional<QString> InputBox(const QString& prompt, const QString& title = QString(),
                                const QString& defaultText = QString());
int ShowModal(QDialog* dialog);

// The program's own: real Qt dialogs.
std::unique_ptr<Ui> MakeQtUi();

// For tests: answers from a queue, records every prompt, and reports an
// unexpected prompt through the failure handler (the test framework's).
class ScriptedUi : public Ui {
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
    QStringList MsgBoxTexts() const;
    bool AllAnswered() const { return queue_.empty(); }
    size_t Pending() const { return queue_.size(); }
    void Clear() {
        queue_.clear();
        prompts_.clear();
    }

    std::function<void(const QString&)> onUnexpected;

    int MsgBox(const QString& prompt, int style, const QString& title) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    int ShowModal(QDialog* dialog) override;
    QString GetOpenFileName(const FileDialogRequest& request) override;
    QString GetSaveFileName(const FileDialogRequest& request) override;
    QString BrowseForFolder(const QString& title, const QString& initialDir) override;
    bool PrinterDialog(QPrinter* printer) override;

    // The answer a box gets when nothing was scripted for it.
    static int DefaultAnswer(int style);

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
    bool lenientMsgBoxes_ = false;
};
