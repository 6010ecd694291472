/*
 * Turns the folder macros that the build defines into QStrings; any dc other than 2 gets the first
 * controller's folder.
 */
#include "TestPaths.h"

namespace testpaths {
QString BinDir() { return QStringLiteral(OLTRANE_BIN_DIR); }
QString Tests(const QString& relative) { return QStringLiteral(OLTRANE_TESTS_DIR "/") + relative; }
QString TestDcDir(int dc) { return dc == 2 ? QStringLiteral(OLTRANE_TESTDC2_DIR) : QStringLiteral(OLTRANE_TESTDC_DIR); }
QString TestDcCache() { return QStringLiteral(OLTRANE_TESTDC_CACHE); }
}  // namespace testpaths
