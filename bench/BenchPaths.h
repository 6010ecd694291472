#pragma once
// The source's data/ folder. Only BenchPaths.cpp knows it, so the benchmark
// objects hold no path of this checkout and a clone elsewhere reuses them.
#include <QString>

QString BenchDataDir();

// The shared generator of real-shaped gpsvc.log files, or "" (GpLogGenerator.h).
QString RealShapedLogTool();
