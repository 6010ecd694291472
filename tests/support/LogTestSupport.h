#pragma once
// Rules, lines and reads for the log viewer's tests: the rules and records
// set straight into the model, or a log read through the loading dialog.
#include "../../bench/GpLogGenerator.h"
#include "TestWorld.h"
#include "ThreadCount.h"
#include "logviewer/EnvLoadBackwards.h"
#include "logviewer/EnvLogFrmLoad.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogLocation.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <thread>
#include <vector>

namespace logtest {
using threadcount::ThreadsNamed;
using threadcount::ThreadsNamedSettled;

struct RuleSpec {
    QString pre;
    int level = 0;
    QString parent;
    QString display;
    QString suf = {};
    QString contains = {};
    QString program = {};
};

inline void SetRules(const std::vector<RuleSpec>& specs) {
    LogRules.assign(1, LogRule());
    for (const RuleSpec& s : specs) {
        LogRule r;
        r.ScanPre = s.pre;
        r.Level = s.level;
        r.ParentText = s.parent;
        r.Display = s.display;
        r.ScanSuf = s.suf;
        r.Contains = s.contains;
        r.Program = s.program;
        LogRules.push_back(r);
    }
    BuildHashTable();
}

// Lines of one run kind (1 computer unless given), time differences 0.000, 1.000, ...
inline void SetLines(const QStringList& messages, int runKind = 1) {
    LogLines.assign(1, LogLine());
    for (const QString& m : messages) {
        LogLine l;
        l.SetCol(0, "10:00:00:000");
        l.SetCol(1, QString::number(LogLines.size() - 1) + ".000");
        l.SetCol(3, m);
        l.RunKind = quint8(runKind);
        l.SetFunctionName("PROCESSGPO");
        LogLines.push_back(l);
    }
}

// The files read through the loading dialog, their lines left in ReadLines.
inline void ReadThroughDialog(const QStringList& paths) {
    LogFiles.assign(1, LogFile());
    for (const QString& p : paths) LogFiles.push_back(LogFile{p});
    ReadLines.Clear();
    LogLines.assign(1, LogLine());
    EnvLoadBackwards d;
    d.Timer2_Timer();
    for (int ticks = 0; !d.AllRead() && ticks < 100000; ++ticks) d.Timer1_Timer();
    ASSERT_TRUE(d.AllRead());
}

// A machine-shaped log of about `megabytes` MB with the shipped rules,
// read and parsed as the window does, its lines matched into the share.
inline void ReadShapedLog(TabFillShare& share, int megabytes = 2) {
    AddExtensionNames();
    LoadLogRules();
    ASSERT_GT(LogRules.size(), 50u);
    const QString path = testworld::Root() + "/gpsvc.log";
    benchlogs::WriteRealShapedLog(path, megabytes);
    ReadThroughDialog({path});
    ParseReadLogs(&share);
}

// Each line's rules as the share keeps them: its class phrase, then its
// rules; -1 alone for a line not matched.
inline std::vector<std::vector<qint32>> PerLineMatches(const TabFillShare& share) {
    std::vector<std::vector<qint32>> out;
    for (const qint32 at : share.MatchAt) {
        std::vector<qint32> line{at < 0 ? -1 : at & 3};
        for (size_t k = at < 0 ? 0 : size_t(at >> 2); at >= 0 && share.Rules[k] != 0; ++k)
            line.push_back(share.Rules[k]);
        out.push_back(line);
    }
    return out;
}
}  // namespace logtest
