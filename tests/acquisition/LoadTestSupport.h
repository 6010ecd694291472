#pragma once
// What the load tests share: a small data set that shows every finding of
// the analysis, the work folder, and the load-status window run to the end
// of its load.
#include "LoadWindowRecorder.h"
#include "ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadingData.h"
#include "acquisition/PolicyInfo.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "runstate/StartupState.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include <optional>

namespace loadtest {

inline const QString G1 = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000001}");
inline const QString G2 = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000002}");
inline const QString G3 = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000003}");
inline const QString G4 = QStringLiteral("{A1B2C3D4-0000-4000-8000-000000000004}");

inline QString MakeFolder(const QString& win) {
    QDir().mkpath(ToLinuxPath(win));
    return win;
}
inline QByteArray Bytes(const QString& win) { return testworld::ReadFile(ToLinuxPath(win)); }
inline QStringList Lines(const QString& win) { return SplitTextLines(DecodeSystemText(Bytes(win))); }
inline void WriteLines(const QString& win, const QStringList& lines) {
    testworld::WriteFile(ToLinuxPath(win), EncodeSystemText(lines.join(CrLf) + CrLf));
}

// The work folder of the analysis edition, on drive C: of this computer.
inline void UseWorkFolder() { WorkFolder = MakeFolder(QStringLiteral("C:\\Temp\\Varnek")) + QLatin1Char('\\'); }

// Data set k: an empty GPO, one with settings on the Machine side only whose
// user version part is 1 and whose only link is disabled (and a version
// mismatch), and an unlinked one with User settings whose user part is
// disabled. root gives every GPO its SYSVOL root.
inline void BuildFindingsSet(short k, const QString& root = QString()) {
    using namespace model;
    MoveOtherDataSetToFront(k);
    GpoSpec empty;
    empty.guid = G1;
    empty.name = QStringLiteral("Empty Policy");
    empty.listed = {{0, 8}};
    GpoSpec mismatch;
    mismatch.guid = G2;
    mismatch.name = QStringLiteral("Mismatched Policy");
    mismatch.version = (1 << 16) | 2;
    mismatch.revision = 1;
    mismatch.listed = {{0, 8}, {0, 4}};
    mismatch.rows = {
        Row(0, 8, QStringLiteral("Software\\Policies\\Contoso"), QStringLiteral("Banner"),
            QStringLiteral("one\r\ntwo")),
        Row(0, 4, QStringLiteral("Kerberos Policy"), QStringLiteral("MaxTicketAge"), QStringLiteral("10"), 2)};
    GpoSpec unlinked;
    unlinked.guid = G3;
    unlinked.name = QStringLiteral("Unlinked Policy");
    unlinked.flags = 1;
    unlinked.version = unlinked.revision = 1 << 16;
    unlinked.listed = {{1, 8}};
    unlinked.rows = {
        Row(1, 8, QStringLiteral("Software\\Policies\\User"), QStringLiteral("Wallpaper"), QStringLiteral("x.bmp"))};
    for (const GpoSpec* s : {&empty, &mismatch, &unlinked}) {
        const qint32 g = AddGpo(*s);
        if (!root.isEmpty()) GPOs[size_t(g)].RootDirectory = root;
    }
    const QString corp = QStringLiteral("CORP");
    const qint32 top = AddOu(corp, QStringLiteral("[Domain]"), QStringLiteral("[Domain]"), Link(G1, 0), 0, 0);
    AddOu(corp, QStringLiteral("dc1.corp.example/OU=Sales"), QStringLiteral("Sales"), Link(G2, 1), 0, top);
    AddOu(corp, QStringLiteral("dc1.corp.example/OU=Kiosks"), QStringLiteral("Kiosks"), QString(), 1, top);
    // Nesting depths as the load-status window sets them.
    OU[size_t(top + 1)].Level = OU[size_t(top + 2)].Level = 1;
    NumOU[k] = qint32(OU.size()) - 1 - FirstOU[k];
    InterpretLinks(k);
    SetDataSetCounts(k);
}

// The rows the analysis gives BuildFindingsSet's data set: domain, policy, comment.
inline QStringList FindingRows() {
    return {"CORP|Empty Policy|Empty ",
            "CORP|Mismatched Policy|The User component can be disabled",
            "CORP|Mismatched Policy|Version Mismatch",
            "CORP|Sales - Mismatched Policy|Link Disabled",
            "CORP|Unlinked Policy|Not linked to any OU",
            "CORP|Unlinked Policy|The User component has settings but has been disabled"};
}

inline QStringList ErrorRows(const LoadingData& w) {
    QStringList rows;
    for (int r = 0; r < w.Errors->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = w.Errors->topLevelItem(r);
        rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
    }
    rows.sort();
    return rows;
}

inline const QTreeWidgetItem* ErrorRow(const LoadingData& w, const QString& policy, const QString& comment) {
    for (int r = 0; r < w.Errors->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = w.Errors->topLevelItem(r);
        if (item->text(1) == policy && item->text(2) == comment) return item;
    }
    return nullptr;
}

// Shows the window and waits until the load its timer starts has run.
inline void RunWindow(LoadingData& w) {
    bool ran = false;
    const auto load = w.Work;
    w.Work = [&] {
        if (load) load();
        ran = true;
    };
    w.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 20000));
    QCoreApplication::processEvents();
    w.Work = load;
}

}  // namespace loadtest
