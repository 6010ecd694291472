#pragma once
// placeholder until viewer3 lands: the shared viewer routines' declarations
// that Exit and the main window's unload use (the real ones come with
// viewer/ViewerRoutines.h).

// Exit has confirmed the end of the program, so the close query asks nothing.
inline bool ShutdownConfirmed = false;
// The template editor window has been loaded in this run.
inline bool TemplateEditorLoaded = false;
// Unloads the template editor; false when it refused to close.
bool UnloadTemplateEditor();
