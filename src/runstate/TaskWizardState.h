#pragma once
// The task wizard's run-wide flag. It lives this low because the windows its
// actions open, the load-status window among them, read it to behave as in
// an unattended run.

// True only while one of the wizard's "Do It For me" actions runs.
inline bool TaskWizardRunning = false;

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool TaskWizardStateResetLinked();
inline const bool TaskWizardStateResetAnchor = TaskWizardStateResetLinked();
