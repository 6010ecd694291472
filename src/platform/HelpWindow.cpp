#include "platform/HelpWindow.h"

#include "platform/Paths.h"
#include "platform/PlatformState.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {
QPointer<HelpWindow>& TheWindow() {
    static QPointer<HelpWindow> window;
    return window;
}

// Each test starts without a help window.
const bool kResetHooked = [] {
    AddPlatformResetHook([] { delete TheWindow().data(); });
    return true;
}();

QString PagePath(const QString& folder, int topic) {
    return QDir(folder).filePath(QString::number(topic) + QStringLiteral(".html"));
}

// Over the owner, kept on the owner's screen.
void PlaceOver(QWidget* help, QWidget* owner) {
    if (!owner || !owner->isVisible()) return;
    QRect frame = owner->frameGeometry();
    QRect r(QPoint(0, 0), help->size());
    r.moveCenter(frame.center());
    if (QScreen* screen = owner->screen()) {
        QRect avail = screen->availableGeometry();
        if (r.right() > avail.right()) r.moveRight(avail.right());
        if (r.bottom() > avail.bottom()) r.moveBottom(avail.bottom());
        if (r.left() < avail.left()) r.moveLeft(avail.left());
        if (r.top() < avail.top()) r.moveTop(avail.top());
    }
    help->move(r.topLeft());
}

// A modal dialog blocks every window that does not belong to it, and the
// window system keeps it above them: the help asked for from a dialog is
// made the dialog's transient window, so it opens above it and takes input.
void BelongToTheModalDialog(QWidget* help) {
    QWindow* modal = QGuiApplication::modalWindow();
    help->winId();  // the native window exists from here on
    QWindow* handle = help->windowHandle();
    if (!handle || modal == handle || handle->transientParent() == modal) return;
    const bool shown = help->isVisible();
    // The window system reads the owner when the window is mapped.
    if (shown) help->hide();
    handle->setTransientParent(modal);
    if (shown) help->show();
}
}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(HelpWindowTitle);
    setAttribute(Qt::WA_QuitOnClose, false);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(480, 560);
}

void HelpWindow::ShowTopic(const QString& helpFolder, int topic) {
    topic_ = topic;
    // Pages link to one another (and to the contents page) by relative names.
    browser_->setSearchPaths({helpFolder});
    const QString page = PagePath(helpFolder, topic);
    pageFound_ = QFileInfo(page).isFile();
    if (pageFound_) {
        browser_->setSource(QUrl::fromLocalFile(page));
        return;
    }
    QString html = QStringLiteral("<h2>Oltrane Help</h2><p>No help is available for topic %1.</p>").arg(topic);
    if (QFileInfo(QDir(helpFolder).filePath(QStringLiteral("contents.html"))).isFile())
        html += QStringLiteral("<p><a href=\"contents.html\">Contents</a></p>");
    browser_->clearHistory();
    browser_->setHtml(html);
}

HelpCallResult OpenHelpWindow(QWidget* owner, const QString& helpFolderPath, int command, int topic) {
    if (command != HH_HELP_CONTEXT || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return HelpCallResult::LoadFailed;
    if (helpFolderPath.isEmpty()) return HelpCallResult::NoWindow;
    const QString helpFolder = ToLinuxPath(helpFolderPath);
    if (!QFileInfo(helpFolder).isDir()) return HelpCallResult::NoWindow;
    QPointer<HelpWindow>& window = TheWindow();
    const bool opening = !window || !window->isVisible();
    if (!window) window = new HelpWindow;
    window->ShowTopic(helpFolder, topic);
    if (opening) PlaceOver(window, owner);
    BelongToTheModalDialog(window);
    window->show();
    window->raise();
    window->activateWindow();
    return HelpCallResult::Shown;
}

HelpWindow* ExistingHelpWindow() { return TheWindow().data(); }
