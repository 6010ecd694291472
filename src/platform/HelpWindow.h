#pragma once
// The help window of platform/Help.h: the desktop Ui (platform/QtUi.h) opens it.
#include "platform/Help.h"

#include <QWidget>

class QTextBrowser;

// The help window: a page browser; one instance, moved to each new topic.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows the topic's page from the folder, or a "No help is available"
    // text when the folder has no page for it.
    void ShowTopic(const QString& helpFolder, int topic);
    int Topic() const { return topic_; }
    // True when the topic's page was found and shown.
    bool PageFound() const { return pageFound_; }
    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
    int topic_ = 0;
    bool pageFound_ = false;
};

// HtmlHelp as the desktop answers it: the help window opened over the owner.
HelpCallResult OpenHelpWindow(QWidget* owner, const QString& helpFolder, int command, int topic);

// The help window while one exists (it is created on the first request).
HelpWindow* ExistingHelpWindow();
