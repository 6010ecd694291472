#pragma once
// The Alt keys of a window's menu bar, pressed as a user presses them: for
// each letter the shown entries mark, one press per entry that marks it, each
// of which must open that entry's menu (a shared letter opens the entries in
// turn, in the bar's order). A hidden or disabled entry must take no press.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <map>
#include <vector>

namespace menukeys {

inline QString Caption(const QAction* a) { return a ? a->text() : QStringLiteral("(nothing)"); }

// The shown menu of the bar, if one is open.
inline QAction* OpenEntry(QMenuBar* bar) {
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->isVisible()) return a;
    return nullptr;
}

// What went wrong, one line a press; empty when every key reached its entry.
// The window is shown and made active, as the keys need.
inline QStringList Faults(QWidget* window, QMenuBar* bar) {
    QStringList faults;
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window)) return {QStringLiteral("the window never became active")};
    std::map<int, std::vector<QAction*>> byLetter;  // in the bar's order
    for (QAction* a : bar->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        if (key.isEmpty() || a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
        byLetter[key[0].key()].push_back(a);
    }
    if (byLetter.empty()) faults << QStringLiteral("the bar shows no entry with an Alt key");
    for (const auto& [letter, entries] : byLetter) {
        for (QAction* expected : entries) {
            const QString key = QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(letter))).toString();
            if (!expected->menu()) {
                // A plain entry runs its command; here it only has to take
                // its turn, so its command is held back.
                const QSignalBlocker quiet(expected);
                QTest::keyClick(window, Qt::Key(letter), Qt::AltModifier);
                if (QAction* open = OpenEntry(bar)) {
                    faults << key + QStringLiteral(" opened ") + Caption(open) +
                                  QStringLiteral(" instead of running ") + Caption(expected);
                    open->menu()->hide();
                }
                continue;
            }
            QTest::keyClick(window, Qt::Key(letter), Qt::AltModifier);
            // A press that opens nothing is told below, as what it opened.
            (void)QTest::qWaitFor([&] { return OpenEntry(bar) != nullptr; }, 2000);
            QAction* open = OpenEntry(bar);
            if (open != expected)
                faults << key + QStringLiteral(" opened ") + Caption(open) + QStringLiteral(" instead of ") +
                              Caption(expected);
            if (open) {
                open->menu()->hide();
                if (!QTest::qWaitFor([&] { return !open->menu()->isVisible(); }, 2000))
                    faults << Caption(open) + QStringLiteral(" did not close");
            }
            QApplication::setActiveWindow(window);
            if (!QTest::qWaitForWindowActive(window)) faults << QStringLiteral("the window lost its activation");
        }
    }
    return faults;
}

}  // namespace menukeys
