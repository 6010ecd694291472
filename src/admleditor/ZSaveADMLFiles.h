#pragma once
// "Save ADML Files": the entry through which the ADML editor window opens its
// save dialog. Until the dialog is part of the program the entry is empty and
// the editor says so.
class ZADMLScreen;

// Shows the save dialog modally over the editor; returns its CancelFlag (true
// when it was cancelled or not everything ticked could be written).
bool ShowSaveADMLFiles(ZADMLScreen& screen) __attribute__((weak));
