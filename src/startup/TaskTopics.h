#pragma once
// The task wizard's vocabulary: one row per topic with its tree text, whether
// it heads a group, its help topic, its explanation page and the action that
// "Do It For me" runs. Built in code, the same every time.
#include <QString>

#include <vector>

struct TaskTopic {
    QString TopicText;
    short IsHeading = 0;     // True = -1
    qint32 HelpContext = 0;  // 0: no help topic
    QString ActionKey;       // empty: no action
    QString PageName;        // <program folder>\wizard\<PageName>
};

// Rows 0..55; row 0 stands for the wizard's root and carries only its page.
inline std::vector<TaskTopic> TaskTopics;

void BuildTaskTopics();
void AddTaskTopic(const QString& text, qint32 helpContext, bool heading);
void SetTopicPage(const QString& pageName);
void SetTopicAction(const QString& actionKey);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool TaskTopicsResetLinked();
inline const bool TaskTopicsResetAnchor = TaskTopicsResetLinked();
