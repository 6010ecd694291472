// sample_load: the live load that makes the sample data (scripts/make-sample).
// Configures one domain and loads it into data set 0 as the program does: the
// program folder of this build, the loads and readers wired as the program
// wires them, the analysis edition's start-up tables, then LoadDataSet. The
// snapshot the from-folder load reads is written to the output folder, with
// each GPO's SYSVOL folder under <output>\<domain short name>\, where the
// sample load looks for it.
//
// Usage: sample_load DNS-NAME SHORT-NAME SERVER OUTPUT-FOLDER
// The world (hosts, env, directory.conf, the DC's SYSVOL share, TEMP) comes
// from OLTRANE_WORLD, which the script prepares. Any message box the load
// shows and any load error is printed and makes the run fail, so a sample is
// never kept from a load that went wrong; the analysis of the loaded GPOs
// (empty, unlinked, mismatched) is printed as what the sample shows.
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoAnalysis.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/PolicyInfo.h"
#include "acquisition/Snapshot.h"
#include "foundation/OKGeneral.h"
#include "foundation/Regedit.h"
#include "foundation/sid.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/Security.h"
#include "platform/Ui.h"
#include "readers/InstallReaders.h"
#include "readers/PropertyFormat.h"
#include "startup/ExtensionTable.h"
#include "startup/StartupHooks.h"
#include "startup/StartupState.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

// Prints every prompt and answers with its first button; the run then fails.
class ConsoleUi : public Ui {
public:
    int shown = 0;
    int MsgBox(const QString& prompt, int style, const QString& title) override {
        ++shown;
        Err() << "message box" << (title.isEmpty() ? QString() : " \"" + title + "\"") << ": "
              << QString(prompt).replace(QLatin1Char('\r'), QLatin1Char('\n')) << Qt::endl;
        switch (style & 7) {
            case vbAbortRetryIgnore: return vbIgnore;
            case vbYesNo:
            case vbYesNoCancel: return vbNo;
            case vbRetryCancel:
            case vbOKCancel: return vbCancel;
            default: return vbOK;
        }
    }
    std::optional<QString> InputBox(const QString& prompt, const QString&, const QString&) override {
        ++shown;
        Err() << "input box: " << prompt << Qt::endl;
        return std::nullopt;
    }
    int ShowModal(QDialog*) override {
        ++shown;
        Err() << "a modal window was opened" << Qt::endl;
        return 0;
    }
    QString GetOpenFileName(const FileDialogRequest&) override { return {}; }
    QString GetSaveFileName(const FileDialogRequest&) override { return {}; }
    QString BrowseForFolder(const QString&, const QString&) override { return {}; }
    bool PrinterDialog(QPrinter*) override { return false; }
};

// The directory lists GPOs in the order of their object GUIDs, which it makes
// up anew on every run; the sample lists them by name. Links and rows follow
// their GPO to its new place.
void SortGposByName(short k) {
    const qint32 first = FirstGPO[k] + 1, last = FirstGPO[k] + NumGPO[k];
    std::vector<qint32> order;
    for (qint32 i = first; i <= last; ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [](qint32 a, qint32 b) {
        const GPOEntry &x = GPOs[size_t(a)], &y = GPOs[size_t(b)];
        const int byName = x.name.compare(y.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : x.GUID.compare(y.GUID, Qt::CaseInsensitive) < 0;
    });
    std::vector<GPOEntry> sorted;
    QHash<qint32, qint32> moved;
    for (size_t n = 0; n < order.size(); ++n) {
        sorted.push_back(GPOs[size_t(order[n])]);
        moved.insert(order[n], first + qint32(n));
    }
    std::move(sorted.begin(), sorted.end(), GPOs.begin() + first);
    for (ConnectionEntry& c : Connection)
        if (moved.contains(c.GPOSource)) c.GPOSource = moved.value(c.GPOSource);
    for (SettingEntry& row : Settings)
        if (moved.contains(row.GPOSource)) row.GPOSource = moved.value(row.GPOSource);
}

// The directory stamps its objects with the time the script ran; the sample
// keeps fixed dates instead (one day apart in load order, each changed a few
// days after it was made), so a second run writes the same files.
void PinDates(short k) {
    const double firstDay = 45960.0;  // 30 October 2025
    for (qint32 i = 1; i <= NumGPO[k]; ++i) {
        GPOEntry& gpo = GPOs[size_t(FirstGPO[k] + i)];
        gpo.WhenCreated = firstDay + (i - 1) + (9 * 60 + 7 * i) / 1440.0;
        gpo.WhenChanged = gpo.WhenCreated + 2 + (i % 5) + (2 * 60 + 13 * i) / 1440.0;
    }
}

// The SID cache fills in the order the load met the SIDs, which follows the
// directory's GPO order; the sample keeps it in SID order.
void SortSidCache() {
    std::vector<SidNameEntry> entries(SidNameCache.begin() + 1, SidNameCache.end());
    std::sort(entries.begin(), entries.end(),
              [](const SidNameEntry& a, const SidNameEntry& b) { return a.Sid < b.Sid; });
    SidNameCache.resize(1);
    for (const SidNameEntry& e : entries) SidNameCache.Add(e.Sid, e.Name);
}

// The files of a GPO folder, each with its folders. Empty folders are left
// out: git keeps none, so the sample that is committed is the one a clone has.
bool CopyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink()) continue;
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target) ||
            !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 5) {
        Err() << "usage: sample_load DNS-NAME SHORT-NAME SERVER OUTPUT-FOLDER" << Qt::endl;
        return 2;
    }
    const QString dnsName = args[1], shortName = args[2], server = args[3], output = QDir(args[4]).absolutePath();

    // This build's program folder: PropertyFormat.txt and the rest of data/.
    SetProgramFolder(QStringLiteral(OLTRANE_BIN_DIR));
    auto ui = std::make_unique<ConsoleUi>();
    ConsoleUi* console = ui.get();
    SetUi(std::move(ui));
    // The program's wiring for loads and readers.
    SetAccountLookup(LookupAccountSidInDirectory);
    InstallLoadDataSet();
    InstallReaders();
    // Start-up of the analysis edition: the extension table, the model's
    // arrays, the security vocabulary, the work folder (below TEMP) and the
    // Preferences property table.
    AddExtensionNames();
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    StartupCalls.LoadSecurityVocabulary();
    SetWorkFolder();
    StartupCalls.LoadPropertyFormat();
    if (PropertyFormatCounts[0] == 0) {
        Err() << "no property table in " << LinuxProgramFolder() << "; build the program_data target" << Qt::endl;
        return 1;
    }

    // The domain as the settings screen stores it.
    const QString key = DomainListKey() + QLatin1Char('\\') + dnsName;
    SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Used"), QStringLiteral("True"), MayExist);
    SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Domain"), shortName, MayExist);
    SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Server"), server, MayExist);
    SetRegString(HKEY_CURRENT_USER, key, QStringLiteral("Order"), QStringLiteral(" 1"), MayExist);
    ReadDomainList();
    if (DomainInfo.size() != 2 || !DomainInfo[1].Valid) {
        Err() << "the domain " << dnsName << " cannot be reached" << Qt::endl;
        return 1;
    }

    // The load-status window's list: the load's own errors, then the
    // analysis of the loaded GPOs, which LoadDataSet adds last.
    QStringList listed;
    LoadSteps.ShowStatus = [](const QString& text) {
        if (!text.isEmpty()) Err() << text << Qt::endl;
    };
    LoadSteps.AddLoadError = [&](const QString& comment, const QString& policy, const QString& domain) {
        listed << domain + QStringLiteral(" | ") + policy + QStringLiteral(" | ") + comment;
    };

    const short k = 0;
    LoadDataSet(k, QString());
    if (CancelFlag) {
        Err() << "the load was cancelled" << Qt::endl;
        return 1;
    }
    // The analysis is the list's tail; anything before it went wrong.
    const std::vector<GpoFinding> findings = AnalyseGpoFindings(k);
    qsizetype loadErrors = listed.size() - qsizetype(findings.size());
    for (size_t i = 0; loadErrors >= 0 && i < findings.size(); ++i) {
        const GpoFinding& f = findings[i];
        if (listed[loadErrors + qsizetype(i)] !=
            f.Domain + QStringLiteral(" | ") + f.Policy + QStringLiteral(" | ") + f.Comment)
            loadErrors = listed.size();
    }
    for (qsizetype i = 0; i < listed.size(); ++i)
        Err() << (i < loadErrors ? "load error: " : "analysis: ") << listed[i] << Qt::endl;
    SortGposByName(k);
    PinDates(k);
    SortSidCache();

    if (console->shown || loadErrors != 0) {
        Err() << "the load did not go cleanly; no sample written" << Qt::endl;
        return 1;
    }
    if (!QDir().mkpath(output)) {
        Err() << "cannot create " << output << Qt::endl;
        return 1;
    }
    const QString folder = QDir::toNativeSeparators(output);
    if (!SaveSnapshot(output + QLatin1Char('/'), k).AllSaved() || console->shown) {
        Err() << "the snapshot could not be written into " << folder << Qt::endl;
        return 1;
    }
    for (qint32 i = FirstGPO[k] + 1; i <= FirstGPO[k] + NumGPO[k]; ++i) {
        const GPOEntry& gpo = GPOs[size_t(i)];
        if (!IsGuidForm(gpo.GUID)) continue;
        const QString from = ToLinuxPath(gpo.RootDirectory + gpo.GUID);
        if (!QFileInfo(from).isDir()) continue;
        if (!CopyTree(from, output + QLatin1Char('/') + shortName + QLatin1Char('/') + gpo.GUID)) {
            Err() << "cannot copy " << from << Qt::endl;
            return 1;
        }
    }
    Err() << NumGPO[k] << " GPOs, " << NumOU[k] << " containers, " << NumConnection[k] << " links, " << NumSettings[k]
          << " settings written to " << folder << Qt::endl;
    return 0;
}
