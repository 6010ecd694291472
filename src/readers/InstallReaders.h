#pragma once
// The readers' part of the program's wiring: what start-up and the loads
// call in this library. The program and the tool that makes the sample data
// install the same entries, so the sample is read as the program reads it.

// Start-up's security vocabulary and Preferences property table, the
// security-row translation of the loads, and the per-GPO settings pass
// (the readers' FetchFiles).
void InstallReaders();
