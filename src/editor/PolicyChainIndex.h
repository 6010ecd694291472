#pragma once
// The policies of one category's chain that one file owns, in chain order,
// for the template editor's policy list: an ADMX category that many files
// share lists under each file's node only that file's policies, and a walk
// of the whole chain per click would cost every file's policies each time.
// The index is built from the whole model once and kept while the chains
// stay as they were (TemplateChainEdits and the arrays unchanged).
#include <QtGlobal>

#include <span>

// Policies of Categories(category)'s chain of side (0 Machine, 1 User) whose
// owner file is file; empty for a category or side outside the model.
std::span<const qint32> FileChainPolicies(qint32 category, short side, qint32 file);
// Builds the index now when the model moved since it was built.
void KeepFileChainIndex();
