#pragma once
// The one way model code lets the event loop run in the middle of its work
// on the main thread (between a long loop's items, or while it waits), so
// windows repaint and a Cancel click lands. A handler of an event handled
// here may let events run again: how deep such calls stand is counted, and
// the debug trace names each call made inside another with its depth and
// its place in the code, since such a call re-enters code that is not done.
#include <source_location>

// Handles the events waiting (for at most maxMilliseconds more when
// positive, as long as events keep coming); nothing without an application.
void LetEventsRun(int maxMilliseconds = 0, std::source_location at = std::source_location::current());
// As LetEventsRun, the user's clicks and keys left waiting: the windows
// repaint while no command can start.
void LetEventsRunWithoutInput(std::source_location at = std::source_location::current());

// How many calls of LetEventsRun are under way: 0 outside them, 1 inside
// one, 2 inside a call made by an event handled in one, and so on.
int EventLoopDepth();
