#pragma once
// A world with two configured domains (OLTRANE oltrane.test, the user's own,
// and SECOND second.test), a results folder made of tests/fixtures
// workstations files, and a Net.exe in this computer's system folder that
// prints net view's output for each domain and notes its arguments.
#include "TestWorld.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "runstate/ExtensionTable.h"
#include "scanning/Workstations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

class WorkstationsTest : public testing::Test {
protected:
    void SetUp() override {
        testworld::WriteFile(testworld::World() + "/env", "USERDNSDOMAIN=oltrane.test\nUSERDOMAIN=OLTRANE\n");
        ResetEnvCache();
        DomainInfo.assign(1, DomainEntry());
        AddDomain("OLTRANE", "oltrane.test");
        AddDomain("SECOND", "second.test");
        ExtDescriptor.assign(1, ExtDescriptorEntry());
        ExtDescriptor.push_back({"{35378EAC-683F-11D2-A89A-00C04FBBCFA2}", "Admin Template"});
        ExtDescriptor.push_back({"{827D319E-6EAC-11D2-A4EA-00C04F79F83A}", "Security"});
        ExtDescriptor.push_back({"{42B5FAAE-6536-11D2-AE5A-0000F87571E3}", "Scripts"});
        Folder = testworld::Root() + "/results";
        QDir().mkpath(Folder);
        PCFilePath = Folder + "/Varnek.TXT";
        PCFileFolder = Folder;
    }
    static void AddDomain(const QString& shortName, const QString& dns) {
        DomainEntry e;
        e.Domain = shortName;
        e.DNSName = dns;
        e.DomainStructure = DomainStructureFor(dns);
        e.Valid = true;
        DomainInfo.push_back(e);
    }
    // A fixture file copied into the results folder (under another name).
    void UseFixture(const QString& name, const QString& as = QString()) {
        testworld::WriteFile(Folder + "/" + (as.isEmpty() ? name : as),
                             testworld::ReadFile(testworld::Fixture("workstations/" + name)));
    }
    QString ResultsFile(const QString& name) const {
        return QString::fromLatin1(testworld::ReadFile(Folder + "/" + name));
    }
    // The world's Net.exe: net view's output per domain, its arguments
    // appended to net-args.txt, one line per run.
    void InstallNetExe() {
        const QString script = QStringLiteral(
                                   "#!/bin/sh\n"
                                   "echo \"$*\" >> '%1/net-args.txt'\n"
                                   "case \"$2\" in\n"
                                   "  /Domain:SECOND) cat '%2/netview-second.txt' ;;\n"
                                   "  '') cat '%2/netview-oltrane.txt' ;;\n"
                                   "esac\n")
                                   .arg(testworld::Root(), testworld::Fixture("workstations"));
        const QString path =
            testworld::World() + "/machines/" + testworld::Computer() + "/shares/C$/Windows/system32/Net.exe";
        testworld::WriteFile(path, script.toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList NetArguments() const {
        return QString::fromUtf8(testworld::ReadFile(testworld::Root() + "/net-args.txt"))
            .split('\n', Qt::SkipEmptyParts);
    }
    static qint32 IndexOf(const QString& name) {
        for (size_t i = 1; i < Workstations.size(); ++i)
            if (Workstations[i].Name == name) return qint32(i);
        return 0;
    }
    // The names of Workstations, in order, with their domain and online flag
    // ("OLTRANE:PC1*" is online).
    static QStringList Listed() {
        QStringList out;
        for (size_t i = 1; i < Workstations.size(); ++i)
            out << DomainInfo[size_t(Workstations[i].DomainIndex)].Domain + ":" + Workstations[i].Name +
                       (Workstations[i].Online ? "*" : "");
        return out;
    }
    // A GPO of data set 0.
    static qint32 AddModelGpo(const QString& domain, const QString& guid, qint32 version) {
        const qint32 g = AddGpoEntry();
        GPOs[size_t(g)].Domain = domain;
        GPOs[size_t(g)].GUID = guid;
        GPOs[size_t(g)].VersionNumber = version;
        GPOs[size_t(g)].name = guid;
        NumGPO[0] = qint32(GPOs.size()) - 1 - FirstGPO[0];
        return g;
    }

    QString Folder;
};
