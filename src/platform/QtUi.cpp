/*
 * Answers the program's requests for dialogs and desktop services with Qt Widgets. QtUi turns
 * message box styles, file filters and Windows start folders into Qt's terms, runs each dialog
 * modally and turns the outcome back into the caller's. Its base QtDesktopUi covers help, window
 * enumeration and text measuring, and its constructor installs one key filter on the application,
 * so the QApplication must exist before the first Ui is made for F1 to work. Windows are named by
 * numeric handles, which WidgetOfWindow turns back into widgets and which yield empty answers once
 * invalid.
 */
#include "platform/QtUi.h"

#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "platform/WindowHandles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

// Call this after the title is set, as the title is measured here. A box whose layout is not a
// grid is left as it is.
void KeepTitleWhole(QMessageBox& box) {
    // A box with a short text is narrow, and the title bar cuts its title:
    // a spacer as wide as the title and the frame's buttons widens it.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + TitleBarAllowance;
    // The spacer has no height and spans all columns of a new last row, so it affects only the
    // width. The layout takes ownership of it.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// "Text files (*.txt)|*.txt|All files (*.*)|*.*" -> Qt's "Text files (*.txt);;All files (*)":
// the patterns as the user reads them, in lower case; the dialog below
// matches them without regard to case, as Windows matches them.
QString QtFilter(const QString& filter) {
    if (filter.isEmpty()) return {};
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Descriptions and patterns alternate, so the loop steps by two; a last description without a
    // pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pats = parts[i + 1].toLower();
        pats.replace(QLatin1Char(';'), QLatin1Char(' '));
        // To Qt "*.*" demands a dot, so names without one would be hidden; "*" shows them as
        // Windows does.
        pats.replace(QLatin1String("*.*"), QLatin1String("*"));
        // Collapses the gaps left by the replacements: "*.TXT; *.LOG" has become "*.txt  *.log"
        // and ends as "*.txt *.log".
        pats = pats.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        QString desc = parts[i];
        int paren = desc.indexOf(QLatin1Char('('));
        // Qt shows the patterns in parentheses itself, so those in the description are cut off to
        // avoid showing them twice. A description that begins with a parenthesis is kept, as
        // nothing would remain of it.
        if (paren > 0) desc = desc.left(paren).trimmed();
        out << desc + QStringLiteral(" (") + pats + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

std::unique_ptr<QFileDialog> MakeFileDialog(const FileDialogRequest& r, bool save) {
    QString start = r.initialDir.isEmpty() ? QString() : ToLinuxPath(r.initialDir);
    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow(), r.title, start, QtFilter(r.filter));
    // Qt's own dialog: its list matches the filter's patterns without
    // regard to case (its filter has no QDir::CaseSensitive), where a
    // desktop's dialog may not.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFilter(dialog->filter() & ~QDir::Filters(QDir::CaseSensitive));
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // Qt's option is the negative of the request's: it is set when no overwrite question is
        // wanted.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    if (!r.fileName.isEmpty()) dialog->selectFile(r.fileName);
    return dialog;
}

namespace {

// Each dialog takes the active window as its parent, so it is modal to the window the user is
// working in.
class QtUi : public QtDesktopUi {
public:
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title.isEmpty() ? ProgramTitle : title);
        QString text = prompt;
        // The pairs go first; replacing single carriage returns first would turn each "\r\n" into
        // two line breaks.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        box.setText(text);
        // A style is a sum of button set, icon and default button. For example 292 is 4 + 32 +
        // 256: Yes and No, the question icon, and the second button as default. The icon bits are
        // compared as a whole because vbExclamation (48) contains the bits of both vbCritical (16)
        // and vbQuestion (32).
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
        // Pairs each Qt button with the answer it stands for, in the order that the default button
        // counts them. The same table later translates the click back.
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
        // A default position beyond the last button is ignored and Qt chooses.
        if (def < buttons.size()) box.setDefaultButton(buttons[def].b);
        KeepTitleWhole(box);
        box.exec();
        auto clicked = box.standardButton(box.clickedButton());
        for (const B& b : buttons)
            if (b.b == clicked) return b.r;
        // Closed by its close box: the escape answer.
        for (const B& b : buttons)
            if (b.r == vbCancel || b.r == vbNo) return b.r;
        // Reached only by sets with neither Cancel nor No: a lone OK answers vbOK, and Abort,
        // Retry, Ignore answers vbAbort.
        return buttons.front().r;
    }
    std::optional<QString> InputBox(const QString& prompt, const QString& title, const QString& defaultText) override {
        bool ok = false;
        QString t = QInputDialog::getText(QApplication::activeWindow(), title.isEmpty() ? ProgramTitle : title, prompt,
                                          QLineEdit::Normal, defaultText, &ok);
        // Cancelling gives nullopt, which callers can tell from an empty text that was confirmed.
        if (!ok) return std::nullopt;
        return t;
    }
    int ShowModal(QDialog* dialog) override { return dialog->exec(); }
    // The temporary dialog lives until the end of the full expression, so it is still there while
    // Chosen runs it.
    QString GetOpenFileName(const FileDialogRequest& r) override { return Chosen(*MakeFileDialog(r, false)); }
    QString GetSaveFileName(const FileDialogRequest& r) override { return Chosen(*MakeFileDialog(r, true)); }
    QString BrowseForFolder(const QString& title, const QString& initialDir) override {
        return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title,
                                                 initialDir.isEmpty() ? QString() : ToLinuxPath(initialDir));
    }
    // Runs the dialog and returns the path as Qt gives it, a Linux path, or an empty string when
    // the user cancels.
    static QString Chosen(QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted) return {};
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() ? QString() : files.front();
    }
    bool PrinterDialog(QPrinter* printer) override {
        // The dialog writes the user's settings into the caller's printer.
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

std::unique_ptr<Ui> MakeQtUi() { return std::make_unique<QtUi>(); }

// ---- QtDesktopUi ----

namespace {
// Drops the mnemonic marker first, so "&Help" and "help" match, but "Help topics" does not.
bool IsHelpText(QString text) {
    text.remove(QLatin1Char('&'));
    return text.trimmed().compare(QLatin1String("Help"), Qt::CaseInsensitive) == 0;
}

// F1 does what the window's own Help button or Help command does, so each
// window opens its own topic, the one its Help gives.
bool PressHelp(QWidget* window) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // findChildren searches the whole object tree, including dialogs owned by this window, so
        // buttons belonging to another window are skipped.
        if (button->window() != window || !button->isVisible() || !button->isEnabled() || !IsHelpText(button->text()))
            continue;
        button->click();
        return true;
    }
    for (QAction* action : window->findChildren<QAction*>()) {
        // An action that opens a menu is passed over: triggering the title of a Help menu would
        // not run its help command.
        if (action->menu() || !action->isVisible() || !action->isEnabled() || !IsHelpText(action->text())) continue;
        action->trigger();
        return true;
    }
    return false;
}

// Sits on the application and so sees every key press before its receiver. The event is consumed
// only when a Help button or command was found; otherwise F1 goes on to the widget.
class HelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Key events also pass through objects that are not widgets, such as QWindow, for which
        // the cast below would be invalid.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // F1 with Shift, Ctrl, Alt or Meta is left alone; the keypad flag is no obstacle.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        return window && PressHelp(window);
    }
};
}  // namespace

QtDesktopUi::QtDesktopUi() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // One filter per application, however many Uis are made.
    const char* const installed = "OltraneHelpKey";
    // The mark is kept on the application object, so a new QApplication gets its own filter. The
    // filter is the application's child and is deleted with it.
    if (!app || app->property(installed).toBool()) return;
    app->setProperty(installed, true);
    app->installEventFilter(new HelpKey(app));
}

HelpCallResult QtDesktopUi::HtmlHelp(QObject* owner, const QString& helpFolder, int command, int topic) {
    return OpenHelpWindow(qobject_cast<QWidget*>(owner), helpFolder, command, topic);
}

bool QtDesktopUi::HelpWindowVisible() {
    HelpWindow* w = ExistingHelpWindow();
    return w && w->isVisible();
}

bool QtDesktopUi::IsWindow(quint32 window) { return WidgetOfWindow(window) != nullptr; }

QList<quint32> QtDesktopUi::ChildWindows(quint32 parent) {
    QList<quint32> out;
    if (parent == 0) {
        if (!qApp) return out;
        QList<QWidget*> fresh;
        QList<quint32> known;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            // Visible windows without a handle are gathered first rather than numbered at once,
            // because handles given here fix their place in later listings.
            if (const quint32 h = KnownWindowHandle(w))
                known << h;
            else
                fresh << w;
        }
        // Windows seen for the first time get their handles in the order
        // their native windows were made, so the listing does not depend on
        // the order of Qt's internal set.
        std::stable_sort(fresh.begin(), fresh.end(),
                         [](QWidget* a, QWidget* b) { return a->internalWinId() < b->internalWinId(); });
        for (QWidget* w : fresh) known << WindowHandleOf(w);
        std::sort(known.begin(), known.end());
        return known;
    }
    QWidget* w = WidgetOfWindow(parent);
    if (!w) return out;
    // Qt keeps this list in stacking order. Layouts and other non-widgets are skipped, as are
    // dialogs owned by the window.
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child && !child->isWindow()) out << WindowHandleOf(child);
    }
    return out;
}

QString QtDesktopUi::GetWindowText(quint32 window) {
    QWidget* w = WidgetOfWindow(window);
    if (!w) return {};
    // A window's title is final even when empty; only controls go on to their caption properties.
    if (w->isWindow() || !w->windowTitle().isEmpty()) return w->windowTitle();
    // "text" covers labels, buttons and edit fields, "title" group boxes. The first property that
    // converts to a string wins, even when empty.
    for (const char* property : {"text", "title"}) {
        const QVariant v = w->property(property);
        if (v.isValid() && v.canConvert<QString>()) return v.toString();
    }
    return {};
}

QString QtDesktopUi::GetClassName(quint32 window) {
    QWidget* w = WidgetOfWindow(window);
    return w ? QString::fromLatin1(w->metaObject()->className()) : QString();
}

bool QtDesktopUi::HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool QtDesktopUi::OpenDocument(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

std::optional<qint32> QtDesktopUi::PrintedTextWidth(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    // The report is printed in the application font; its width at the
    // screen's resolution, in twips, is the width on paper.
    const QFontMetricsF metrics(QGuiApplication::font());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen && screen->logicalDotsPerInchX() > 0 ? screen->logicalDotsPerInchX() : 96.0;
    // A twip is 1/1440 inch: 96 pixels at 96 dots per inch give 96 * 1440 / 96 = 1440 twips.
    const double twips = metrics.horizontalAdvance(text) * 1440.0 / dpi;
    // Keeps the value inside the range of qint32 before the conversion, since 2.0e9 is below
    // 2147483647.
    if (!std::isfinite(twips) || twips < 0 || twips > 2.0e9) return std::nullopt;
    return qint32(std::lround(twips));
}
