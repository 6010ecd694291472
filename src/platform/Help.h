#pragma once
// Context help: one HTML page per context number in a help folder
// (<program folder>/help/<number>.html), shown in the one help window
// "Oltrane Help". The call keeps the shape of HtmlHelp with HH_HELP_CONTEXT.
#include <QString>
#include <QWidget>

class QTextBrowser;

constexpr int HH_HELP_CONTEXT = 15;

inline const QString HelpWindowTitle = QStringLiteral("Oltrane Help");

// The help window: a page browser; one instance, moved to each new topic.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows the topic's page from the folder (a Linux path), or a "No help is available"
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

enum class HelpCallResult {
    Shown,       // the help window is open at the topic (or says it has no page)
    NoWindow,    // the help folder is missing: no window was opened
    LoadFailed,  // no help window can be made at all (no graphical application)
};

// Opens the help window at a topic of a help folder (a path of the program,
// mapped by ToLinuxPath), or moves
// the open one there. The owner is the window the help belongs to: a newly
// opened help window is placed over it. Commands other than HH_HELP_CONTEXT
// are not supported (LoadFailed).
HelpCallResult HtmlHelp(QWidget* owner, const QString& helpFolderPath, int command, int topic);

// The help window while one exists (it is created on the first request).
HelpWindow* ExistingHelpWindow();
// The help window exists and is shown.
bool HelpWindowVisible();
