/*
 * Passes both help calls on to the object CurrentUi() returns, keeping no state.
 */
#include "platform/Help.h"

#include "platform/Ui.h"

HelpCallResult HtmlHelp(QObject* owner, const QString& helpFolder, int command, int topic) {
    return CurrentUi().HtmlHelp(owner, helpFolder, command, topic);
}

bool HelpWindowVisible() { return CurrentUi().HelpWindowVisible(); }
