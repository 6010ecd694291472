#pragma once
// The Ui of the screenshot tools: every box is answered with its default
// button and named on stderr, no file, folder or printer is chosen, and a
// modal window runs only when the tool's own handler takes it (returns true).
#include "platform/QtUi.h"

#include <QDialog>
#include <QTextStream>

#include <functional>

namespace screenshot {
inline QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

class ScreenshotUi : public QtDesktopUi {
public:
    explicit ScreenshotUi(std::function<bool(QDialog*, int&)> modal) : modal_(std::move(modal)) {}
    int MsgBox(const QString& prompt, int style, const QString&) override {
        Err() << "message box: " << QString(prompt).replace(QLatin1Char('\r'), QLatin1Char(' ')) << Qt::endl;
        return DefaultAnswer(style);
    }
    std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    int ShowModal(QDialog* dialog) override {
        int result = 0;
        return modal_ && modal_(dialog, result) ? result : 0;
    }
    QString GetOpenFileName(const FileDialogRequest&) override { return {}; }
    QString GetSaveFileName(const FileDialogRequest&) override { return {}; }
    QString BrowseForFolder(const QString&, const QString&) override { return {}; }
    bool PrinterDialog(QPrinter*) override { return false; }

private:
    std::function<bool(QDialog*, int&)> modal_;
};
}  // namespace screenshot
