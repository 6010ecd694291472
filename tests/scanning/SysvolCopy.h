#pragma once
// A copy of the first test DC's SYSVOL policies in the running test's world,
// for tests that change a GPO's GPT.INI without touching the shared DC.
#include "TestDomain.h"
#include "TestWorld.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// A copy of the DC's SYSVOL policies (GPT.INI files only) as the DC's share
// in this test's world, in place of the link to the shared DC's files.
inline QString CopySysvol() {
    const QString share =
        testworld::World() + QStringLiteral("/machines/") + testdomain::DcName() + QStringLiteral("/shares/SYSVOL");
    QFile::remove(share);
    const QString from = testdomain::SysvolPath();
    QDirIterator it(from, {QStringLiteral("GPT.INI")}, QDir::Files, QDirIterator::Subdirectories);
    int copied = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        const QString to = share + file.mid(from.size());
        QDir().mkpath(QFileInfo(to).absolutePath());
        EXPECT_TRUE(QFile::copy(file, to));
        ++copied;
    }
    EXPECT_GT(copied, 5);
    return share + QLatin1Char('/') + testdomain::DnsDomain() + QStringLiteral("/Policies/");
}
