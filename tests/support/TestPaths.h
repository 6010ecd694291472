#pragma once
// Where this build's program folder and the source's test files are. Only
// TestPaths.cpp knows the folders, so no other test object holds a path of
// this checkout, and a clone in another folder reuses their compiled objects.
#include <QString>

namespace testpaths {
// The program folder of this build: the executables and a copy of data/.
QString BinDir();
// A file or folder under the source's tests/ folder.
QString Tests(const QString& relative);
// The folder of this build's test domain controller 1 or 2.
QString TestDcDir(int dc);
// The folder where the fixture's setup keeps filled test DCs to copy (empty
// when the build keeps none).
QString TestDcCache();
}  // namespace testpaths
