#pragma once
// A pause of the running thread. The program's waits for the world (a file
// that may still come, a retry after a failed read) go through here, so a
// test can see that a path it runs waited for nothing.
#include <QtGlobal>

void PauseMs(int ms);

// The milliseconds of every pause asked for since the program started.
quint64 PausedMsSoFar();
