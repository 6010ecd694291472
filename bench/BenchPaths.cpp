#include "BenchPaths.h"

QString BenchDataDir() { return QStringLiteral(OLTRANE_DATA_DIR); }
