#pragma once
// What the benchmarks share: a test world of their own, the generated GPO
// files the readers and the folder load read, a timer that runs each case's
// floor beside it in the same iteration, and the resident memory's peak.
#include "BenchClock.h"
#include "BenchPaths.h"
#include "acquisition/GpoModel.h"
#include "foundation/sid.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/ScriptedUi.h"
#include "platform/Ui.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "readers/SecurityVocabulary.h"
#include "runstate/ExtensionTable.h"

#include "PeakMemory.h"
#include "PolFiles.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace bench {

using benchclock::Clock;
using benchclock::Seconds;

inline const QString kPolicies = QStringLiteral("\\\\DC1\\SYSVOL\\corp.example\\Policies\\");
inline const QString kToolAdm = QStringLiteral("{D02B1F72-3407-48AE-BA88-E8213C6761F1}");
inline const QString kToolSec = QStringLiteral("{803E14A0-B4FB-11D0-A0D0-00A0C90F574B}");
inline const QString kToolScripts = QStringLiteral("{40B6664F-4972-11D1-A7CA-0000F87571E3}");
inline const QString kToolPrefs = QStringLiteral("{2EA1A81B-48E5-45E9-8BB7-A6E3AC170006}");
inline const QString kDrives = QStringLiteral("{5794DAFD-BE60-433F-88A2-1A31939AC01F}");
using ::DomainSid;
using ::kDomainSids;
using ::MakePol;

inline QString Guid(int n) {
    return QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(n, 8, 16, QLatin1Char('0')).toUpper();
}

// A world with this computer, the domain controller's SYSVOL share, a
// private TEMP and the program's data folder; prompts are answered and a
// prompt no case expects is printed.
struct BenchWorld {
    QTemporaryDir dir;
    BenchWorld() {
        const QString world = dir.path() + QStringLiteral("/world");
        QDir().mkpath(world + QStringLiteral("/machines/TESTPC/shares/C$/Windows"));
        QDir().mkpath(world + QStringLiteral("/machines/TESTPC/registry"));
        QDir().mkpath(world + QStringLiteral("/machines/DC1/shares/SYSVOL/corp.example/Policies"));
        QDir().mkpath(dir.path() + QStringLiteral("/temp"));
        qputenv("OLTRANE_WORLD", world.toLocal8Bit());
        qputenv("TEMP", (dir.path() + QStringLiteral("/temp")).toLocal8Bit());
        qputenv("COMPUTERNAME", "TESTPC");
        qputenv("OLTRANE_HOSTS_ONLY", "1");
        ResetPlatformState();
        SetProgramFolder(BenchDataDir());
        auto ui = std::make_unique<ScriptedUi>();
        ui->SetLenientMsgBoxes(true);
        ui->onUnexpected = [](const QString& why) { std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(why)); };
        SetUi(std::move(ui));
    }
    // A file at a Windows path of the world, its folders made.
    void Write(const QString& windowsPath, const QByteArray& bytes) {
        const QString path = ToLinuxPath(windowsPath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
};
inline BenchWorld& World() {
    static BenchWorld world;
    return world;
}

// The tables the GPO readers consult: extension names, the property format,
// the security vocabulary, and the names of the domain's accounts.
inline void LoadReaderTables() {
    AddExtensionNames();
    LoadPropertyFormat();
    LoadSecurityVocabulary();
    GptIniRetryWaitMs = 0;
    SidNameCache.resize(1);
    for (int i = 0; i < kDomainSids; ++i)
        SidNameCache.Add(QLatin1Char('*') + DomainSid(i), QStringLiteral("CORP\\group%1").arg(i));
    for (const char* sid : {"S-1-5-32-544", "S-1-5-32-545", "S-1-5-32-551", "S-1-5-11", "S-1-5-19", "S-1-5-20"})
        SidNameCache.Add(QLatin1Char('*') + QLatin1String(sid), QStringLiteral("BUILTIN\\") + QLatin1String(sid));
}

// The world with the reader tables loaded, once.
inline BenchWorld& ReaderWorld() {
    static const bool loaded = (World(), LoadReaderTables(), true);
    (void)loaded;
    return World();
}

// Work and its floor timed in every iteration, the floor first; setup runs
// untimed before the work. The iteration's time is the work's (UseManualTime);
// the counters give the floor per iteration and the ratio of the totals.
struct Timed {
    double work = 0, floor = 0;
};
template <typename Floor, typename Work, typename Setup>
Timed Measure(benchmark::State& state, Floor floor, Work work, Setup setup) {
    Timed t;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        floor();
        t.floor += Seconds(start);
        setup();
        start = Clock::now();
        work();
        const double w = Seconds(start);
        t.work += w;
        state.SetIterationTime(w);
    }
    const double n = double(state.iterations());
    state.counters["floor_ms"] = t.floor / n * 1e3;
    state.counters["ratio"] = t.floor > 0 ? t.work / t.floor : 0;
    return t;
}
template <typename Floor, typename Work>
Timed Measure(benchmark::State& state, Floor floor, Work work) {
    return Measure(state, floor, work, [] {});
}

using peakmemory::ResetPeak;
using peakmemory::StatusBytes;

// ---- Generated GPO files ----

// UTF-16LE with a byte-order mark, as Windows writes GptTmpl.inf.
inline QByteArray Utf16File(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A security template of about the given number of lines: account policy,
// audit, user rights with account lists, restricted groups, registry
// values, AddReg-style lines, services and file-system objects, in blocks
// of about 65 lines times scale.
inline QString MakeSecurityTemplate(int lines, int scale) {
    QString s;
    s += QStringLiteral("[Unicode]\r\nUnicode=yes\r\n[Version]\r\nsignature=\"$CHICAGO$\"\r\nRevision=1\r\n");
    s += QStringLiteral(
        "[System Access]\r\nMinimumPasswordAge = 1\r\nMaximumPasswordAge = 42\r\n"
        "MinimumPasswordLength = 7\r\nPasswordComplexity = 1\r\nPasswordHistorySize = 24\r\n"
        "LockoutBadCount = 0\r\nRequireLogonToChangePassword = 0\r\nClearTextPassword = 0\r\n");
    s += QStringLiteral("[Event Audit]\r\nAuditSystemEvents = 3\r\nAuditLogonEvents = 1\r\nAuditObjectAccess = 2\r\n");
    int written = 20;
    for (int block = 0; written < lines; ++block) {
        s += QStringLiteral("[Privilege Rights]\r\n");
        for (int i = 0; i < 10 * scale; ++i, ++written)
            s += QStringLiteral("SeRight%1Privilege = *%2,*S-1-5-32-544\r\n")
                     .arg(block * 10 * scale + i)
                     .arg(DomainSid(i));
        s += QStringLiteral("SeNetworkLogonRight = *S-1-5-11,*S-1-5-32-544\r\n");
        s += QStringLiteral("[Group Membership]\r\n");
        for (int i = 0; i < 5 * scale; ++i, written += 2) {
            s += QStringLiteral("*%1__Memberof = *S-1-5-32-551\r\n").arg(DomainSid(block * 5 * scale + i));
            s += QStringLiteral("*%1__Members = *%2\r\n").arg(DomainSid(block * 5 * scale + i), DomainSid(i + 7));
        }
        s += QStringLiteral("[Registry Values]\r\n");
        for (int i = 0; i < 15 * scale; ++i, ++written)
            s += QStringLiteral("MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Setting%1\\Value%2=4,%3\r\n")
                     .arg(block)
                     .arg(i)
                     .arg(i % 2);
        s += QStringLiteral("[AddReg]\r\n");
        for (int i = 0; i < 5 * scale; ++i, written += 3) {
            s += QStringLiteral("HKLM,\"Software\\Contoso\\Block%1\",\"Text%2\",0,\"some text %2\"\r\n")
                     .arg(block)
                     .arg(i);
            s += QStringLiteral("HKLM,\"Software\\Contoso\\Block%1\",\"Flag%2\",0x10001,01,00,00,00\r\n")
                     .arg(block)
                     .arg(i);
            s += QStringLiteral("HKCU,\"Software\\Contoso\\Block%1\",\"Blob%2\",1,0a,0b,0c,\\\r\n  0d,0e,0f\r\n")
                     .arg(block)
                     .arg(i);
            ++written;
        }
        s += QStringLiteral("[Service General Setting]\r\n");
        for (int i = 0; i < 5 * scale; ++i, ++written)
            s +=
                QStringLiteral("\"Service%1_%2\",2,\"D:AR(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)\"\r\n").arg(block).arg(i);
        s += QStringLiteral("[File Security]\r\n");
        for (int i = 0; i < 5 * scale; ++i, ++written)
            s += QStringLiteral(
                     "\"%SystemRoot%\\System32\\folder%1_%2\",0,\"D:PAR(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)\"\r\n")
                     .arg(block)
                     .arg(i);
        written += 7;
    }
    return s;
}

// A Registry preferences file: collections of items, each item with its
// own targeting (a group, a computer name, an operating system, and a
// nested collection with a registry and a WMI filter), every collection
// with targeting of its own that its items inherit.
inline QString MakePreferences(int items) {
    QString s;
    s += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<RegistrySettings clsid=\"{A3CCFC41-DFDB-43a5-8D26-0FE8B954DA51}\">");
    for (int n = 0; n < items;) {
        const int c = n / 50;
        s += QStringLiteral(
                 "<Collection clsid=\"{53B533F5-224C-47e3-B01B-CA3B3F3FF4BF}\" name=\"Area %1\" "
                 "changed=\"2021-03-04 10:11:12\" uid=\"%2\" bypassErrors=\"1\">"
                 "<Filters><FilterSite bool=\"AND\" not=\"0\" name=\"Site%1\"/></Filters>")
                 .arg(c)
                 .arg(Guid(c));
        for (int i = 0; i < 50 && n < items; ++i, ++n) {
            s += QStringLiteral(
                     "<Registry clsid=\"{9CD4B2F4-923D-47f5-A062-E897DD1DAD50}\" name=\"Value%1\" status=\"Value%1\" "
                     "image=\"7\" changed=\"2021-03-04 10:11:12\" uid=\"%2\" bypassErrors=\"1\" desc=\"Item %1\">"
                     "<Properties action=\"U\" displayDecimal=\"1\" default=\"0\" hive=\"HKEY_LOCAL_MACHINE\" "
                     "key=\"SOFTWARE\\Contoso\\Area%3\" name=\"Value%1\" type=\"REG_DWORD\" value=\"%4\"/>"
                     "<Filters>"
                     "<FilterGroup bool=\"AND\" not=\"0\" name=\"CORP\\Staff%5\" sid=\"%6\" userContext=\"0\" "
                     "primaryGroup=\"0\" localGroup=\"0\"/>"
                     "<FilterComputer bool=\"OR\" not=\"1\" type=\"NETBIOS\" name=\"PC%1\"/>"
                     "<FilterOs bool=\"AND\" not=\"0\" class=\"NT\" version=\"VISTA\" type=\"NE\" edition=\"NE\" "
                     "sp=\"NE\"/>"
                     "<FilterCollection bool=\"AND\" not=\"0\">"
                     "<FilterRegistry bool=\"AND\" not=\"0\" type=\"MATCHVALUE\" hive=\"HKEY_LOCAL_MACHINE\" "
                     "key=\"SOFTWARE\\Contoso\" valueName=\"Mode\" valueType=\"REG_SZ\" valueData=\"strict\"/>"
                     "<FilterWmi bool=\"OR\" not=\"0\" query=\"SELECT * FROM Win32_OperatingSystem\" "
                     "nameSpace=\"Root\\cimv2\" property=\"Version\" variableName=\"\"/>"
                     "</FilterCollection>"
                     "</Filters></Registry>")
                     .arg(n)
                     .arg(Guid(100000 + n))
                     .arg(c)
                     .arg(n, 8, 16, QLatin1Char('0'))
                     .arg(n % 17)
                     .arg(DomainSid(n));
        }
        s += QStringLiteral("</Collection>");
    }
    s += QStringLiteral("</RegistrySettings>\r\n");
    return s;
}

// Drive maps of a user side, with group targeting.
inline QString MakeDrives(int gpo) {
    QString s = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<Drives clsid=\"{8FDDCC1A-0C3C-43cd-A6B4-71A6DF20DA8C}\">");
    for (int d = 0; d < 4; ++d)
        s += QStringLiteral(
                 "<Drive clsid=\"{935D1B74-9CB8-4e3c-9914-7DD559B7A417}\" name=\"%1:\" status=\"%1:\" "
                 "image=\"2\" changed=\"2020-01-02 03:04:05\" uid=\"%2\" userContext=\"1\" bypassErrors=\"1\">"
                 "<Properties action=\"U\" thisDrive=\"NOCHANGE\" allDrives=\"NOCHANGE\" userName=\"\" "
                 "path=\"\\\\fs%3\\share%4\" label=\"Share %4\" persistent=\"1\" useLetter=\"1\" letter=\"%1\"/>"
                 "<Filters><FilterGroup bool=\"AND\" not=\"0\" name=\"CORP\\Dept%4\" sid=\"%5\" "
                 "userContext=\"1\" primaryGroup=\"0\" localGroup=\"0\"/></Filters></Drive>")
                 .arg(QChar(u'H' + d))
                 .arg(Guid(gpo * 10 + d))
                 .arg(gpo % 5)
                 .arg(d)
                 .arg(DomainSid(gpo + d));
    s += QStringLiteral("</Drives>\r\n");
    return s;
}

// One GPO folder of a typical mix: administrative templates on both sides,
// a security template and start-up scripts for the machine, drive maps for
// the user. The Windows paths of the files written, in the order written.
inline QStringList WriteGpoFolder(const QString& folder, int gpo) {
    BenchWorld& w = World();
    const QStringList files = {folder + QStringLiteral("\\GPT.INI"),
                               folder + QStringLiteral("\\Machine\\Registry.pol"),
                               folder + QStringLiteral("\\Machine\\Microsoft\\Windows NT\\SecEdit\\GptTmpl.inf"),
                               folder + QStringLiteral("\\Machine\\Scripts\\scripts.ini"),
                               folder + QStringLiteral("\\User\\Registry.pol"),
                               folder + QStringLiteral("\\User\\Preferences\\Drives\\Drives.xml")};
    w.Write(files[0], QStringLiteral("[General]\r\nVersion=%1\r\ndisplayName=New Group Policy Object\r\n")
                          .arg((gpo % 9 << 16) | 3)
                          .toLatin1());
    w.Write(files[1], MakePol(24 + gpo % 8));
    w.Write(files[2], Utf16File(MakeSecurityTemplate(60, 1)));
    w.Write(files[3], Utf16File(QStringLiteral("\r\n[Startup]\r\n0CmdLine=\\\\corp.example\\netlogon\\start%1.cmd\r\n"
                                               "0Parameters=/quiet\r\n1CmdLine=inventory.vbs\r\n1Parameters=\r\n")
                                    .arg(gpo)));
    w.Write(files[4], MakePol(12));
    w.Write(files[5], MakeDrives(gpo).toUtf8());
    return files;
}

// An extension's entry of a GPO's extension list: [extension tool].
inline QString Group(short ext, const QString& tool) {
    return QLatin1Char('[') + ExtDescriptor[size_t(ext)].GUID + tool + QLatin1Char(']');
}

inline void FreshModel() {
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    NewSettings.assign(1, SettingEntry{});
}

}  // namespace bench
