#pragma once
// The wiring of the analysis edition's subsystems into start-up and into
// each other: what the program installs before the start-up form runs. Kept
// out of main() so a test can start the program exactly as it starts.

// Account names from the directory, the loads and their load-status window,
// the archive folder chooser, the readers, and the settings viewer as screen
// 0 and the analysis edition's first window.
void InstallProgramWiring();
