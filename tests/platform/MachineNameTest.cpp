/*
 * Checks that a machine's name cannot lead outside that machine's own folder, whether it arrives
 * through a registry connection, a share path or a host lookup. Each test first puts real files or
 * entries where a hostile name would arrive, so that a name let through finds something and fails
 * the test. Each also uses a valid name, to show that not everything is refused.
 */
#include "TestWorld.h"
#include "platform/Net.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace testworld;

namespace {
// Names that a file, the directory or the user's typing may hold and that
// would reach folders outside a machine's own.
const QString kHostile[] = {
    "..",     "../../..", ".",       "/",   "\\",  "a/b", "a\\b", QString::fromUtf16(u"x\0y", 3),
    "..\\..", "a..b",     ".hidden", "a b", "\\\\"};
}  // namespace

TEST(MachineName, HostileNamesConnectToNoRegistry) {
    // Places those names would reach: the world root and a machine folder's parent.
    WriteFile(World() + "/registry/HKEY_LOCAL_MACHINE.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Outside]\r\n");
    // The name "." would arrive here, at machines/./registry, and ".." at the file above,
    // machines/../registry.
    WriteFile(World() + "/machines/registry/HKEY_LOCAL_MACHINE.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Outside]\r\n");
    HKEY remote = 0;
    // A plain unknown name sets the measure: hostile names must give the same error.
    ASSERT_EQ(RegConnectRegistry("NOWHERE", HKEY_LOCAL_MACHINE, &remote), ERROR_BAD_NETPATH);
    for (const QString& name : kHostile) {
        EXPECT_EQ(RegConnectRegistry(name, HKEY_LOCAL_MACHINE, &remote), ERROR_BAD_NETPATH) << name.toStdString();
        EXPECT_EQ(RegConnectRegistry("\\\\" + name, HKEY_LOCAL_MACHINE, &remote), ERROR_BAD_NETPATH)
            << name.toStdString();
    }
    // A real name still connects, a DNS name by its first label.
    AddMachine("WS1");
    EXPECT_EQ(RegConnectRegistry("ws1.corp.example.", HKEY_LOCAL_MACHINE, &remote), ERROR_SUCCESS);
    RegCloseKey(remote);
}

TEST(MachineName, HostileNamesInSharePathsReachNothing) {
    // The name ".." would reach the first file, "." or an empty name the second.
    for (const QString& place :
         {World() + "/shares/C$/x", World() + "/machines/shares/C$/x", World() + "/machines/TESTPC/shares/C$/x"})
        WriteFile(place, "reached");
    for (const QString& name : {QString(".."), QString("."), QString(), QString("a..b"), QString(".hidden")}) {
        for (const QString& path : {"\\\\" + name + "\\C$\\x", "\\\\" + name + "\\", "//" + name + "/C$/x"}) {
            const QString mapped = ToLinuxPath(path);
            EXPECT_FALSE(QFileInfo::exists(mapped)) << path.toStdString() << " -> " << mapped.toStdString();
            // A hostile name still maps to some path. It is cleaned first because
            // machines/../shares would also start with the right folder.
            EXPECT_TRUE(QDir::cleanPath(mapped).startsWith(World() + "/machines/")) << mapped.toStdString();
        }
        EXPECT_EQ(MachineFolder(name), "") << name.toStdString();
    }
    EXPECT_EQ(MachineFolder("../../.."), "");
    EXPECT_EQ(ToLinuxPath("\\\\TESTPC\\C$\\x"), World() + "/machines/TESTPC/shares/C$/x");
}

TEST(MachineName, HostileNamesDoNotResolveEvenWhenListed) {
    WriteFile(World() + "/hosts",
              ".. 127.0.0.1\n. 127.0.0.1\na..b 127.0.0.1\n.hidden 127.0.0.1\na/b 127.0.0.1\n"
              "a\\b 127.0.0.1\ndc1 127.0.0.1\n");
    for (const QString& name : kHostile) EXPECT_FALSE(GetHostByName(name)) << name.toStdString();
    // The length is passed so that the text goes on past the NUL; cut there, it would be dc1,
    // which is listed.
    EXPECT_FALSE(GetHostByName(QString::fromUtf16(u"dc1\0.evil", 9)));
    EXPECT_TRUE(GetHostByName("DC1"));
}
