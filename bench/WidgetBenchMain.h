#pragma once
// The main of a benchmark whose cases build widgets: a QApplication on the
// offscreen platform, unless QT_QPA_PLATFORM names another, around the run.
#include <benchmark/benchmark.h>

#include <QApplication>

namespace bench {

inline int RunWithWidgets(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
