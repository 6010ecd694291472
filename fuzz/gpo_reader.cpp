// One reader of a GPO's files on the input as its file: FUZZ_READER names
// which (the build makes one target of each).
#include "FuzzWorld.h"

#include "acquisition/GpoModel.h"
#include "foundation/sid.h"
#include "readers/FolderRedirection.h"
#include "readers/IEMaintenance.h"
#include "readers/PolReader.h"
#include "readers/Preferences.h"
#include "readers/ReadFrame.h"
#include "readers/ScriptFiles.h"
#include "runstate/ExtensionTable.h"

namespace {
// Puts the input on the world's drive C: under the path a GPO's file would have, then hands it to
// the one reader that FUZZ_READER compiles in. SetUpModel first gives the readers a new model with
// one GPO entry, and most branches set CurrentExt before the call because it is shared state, not
// an argument; the whole-folder branch leaves it alone. Results are not compared with anything, so
// an input counts only if the reader itself fails. An end of the program raised by a reader ends
// the input quietly in fuzz::Run.
const QString kSide = QStringLiteral("C:\\Fuzz\\{3A4F1C2B-7D6E-4F80-9A1B-2C3D4E5F6071}\\Machine\\");

// Brings the global model to the same start for each input. The static initialiser does the work
// that is needed once per process; everything after it runs again each time, so settings and names
// gathered from one input do not reach the next.
void SetUpModel() {
    static const bool done = [] {
        AddExtensionNames();
        // A retry of gpt.ini then costs no real time, which would otherwise slow the run.
        GptIniRetryWaitMs = 0;
        return true;
    }();
    (void)done;
    // Takes the highest extension index, not the count: with 5 descriptors it passes 4. The names
    // must therefore be added before this line.
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    AddGpoEntry();
    // Cuts the cache back to entry 0, dropping the names that earlier inputs added behind it.
    SidNameCache.resize(1);
    NewSettings.assign(1, SettingEntry{});
    ResetPolFileSettings();
    CurrentSide = 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Run([&] {
        SetUpModel();
#if FUZZ_READER == 1  // Registry.pol
        CurrentExt = AdminTemplateExt;
        // The same bytes go through the parser twice, first from memory and then from a file, with
        // no reset between, so the second pass runs on the model the first one filled. The low bit
        // of the size sets the third argument: 5 bytes pass 1, 6 bytes pass 0.
        ParsePolBytes(input, 1, short(size & 1), QString());
        LoadDotPolfile(fuzz::Place(kSide + QStringLiteral("Registry.pol"), input), 1, QString());
#elif FUZZ_READER == 2  // GptTmpl.inf
        CurrentExt = SecurityExt;
        ProcessPolFile(fuzz::Place(kSide + QStringLiteral("MICROSOFT\\Windows NT\\SecEdit\\GptTmpl.inf"), input), 1);
#elif FUZZ_READER == 3  // scripts.ini
        CurrentExt = ScriptsExt;
        ProcessINIFile(fuzz::Place(kSide + QStringLiteral("Scripts\\scripts.ini"), input), 1);
#elif FUZZ_READER == 4  // Fdeploy.ini
        CurrentExt = FolderRedirectionExt;
        ProcessFDeployIni(fuzz::Place(kSide + QStringLiteral("Documents & Settings\\Fdeploy.ini"), input), 1);
#elif FUZZ_READER == 5  // an .aas file
        CurrentExt = AppManagementExt;
        ProcessAASFile(fuzz::Place(kSide + QStringLiteral("Applications\\app.aas"), input), 1);
#elif FUZZ_READER == 6  // Internet Explorer maintenance: install.ins and its INF files
        CurrentExt = IEMaintenanceExt;
        // Pieces fills up with empty arrays, so files[2] is valid even for an input without a
        // separator. All three files are written each time, which replaces what an earlier input
        // left in the fixed folder.
        const QList<QByteArray> files = fuzz::Pieces(input, 3);
        fuzz::Place(kSide + QStringLiteral("MICROSOFT\\IEAK\\install.ins"), files[0]);
        fuzz::Place(kSide + QStringLiteral("MICROSOFT\\IEAK\\BRANDING\\ZONES\\seczones.inf"), files[1]);
        fuzz::Place(kSide + QStringLiteral("MICROSOFT\\IEAK\\BRANDING\\PROGRAMS\\programs.inf"), files[2]);
        // This reader takes the folder, with its closing backslash, and not a file's path.
        ProcessIE(kSide + QStringLiteral("MICROSOFT\\IEAK\\"), 1);
#elif FUZZ_READER == 7  // Registry.xml
        CurrentExt = PolicyMakerExt;
        ProcessXMLFile(fuzz::Place(kSide + QStringLiteral("PolicyMaker\\Registry.XML"), input), 1);
#elif FUZZ_READER == 8  // a Preferences file; the first byte picks its kind
        // The order matters: a stored input picks its kind by position, so moving or inserting a
        // name changes what the input tests.
        static const char* const kinds[] = {"Registry",
                                            "Drives",
                                            "Files",
                                            "Groups",
                                            "ScheduledTasks",
                                            "Services",
                                            "Shortcuts",
                                            "EnvironmentVariables",
                                            "IniFiles",
                                            "Printers",
                                            "InternetSettings",
                                            "NetworkShares",
                                            "PowerOptions",
                                            "Folders",
                                            "DataSources",
                                            "Devices",
                                            "NetworkOptions",
                                            "RegionalOptions",
                                            "StartMenuTaskbar",
                                            "FolderOptions",
                                            "Applications"};
        // With 21 kinds, a first byte of 23 gives 23 % 21 = 2, which is Files. An empty input has
        // no byte to read and takes Registry.
        const QString kind = QString::fromLatin1(kinds[(size ? data[0] : 0) % (sizeof kinds / sizeof *kinds)]);
        CurrentExt = PreferencesExt;
        // The kind names both the folder and the file, as in Preferences\Drives\Drives.xml. The
        // byte that chose it is cut off, so the reader sees only the XML text.
        ProcessPreferences(fuzz::Place(kSide + QStringLiteral("Preferences\\") + kind + QLatin1Char('\\') + kind +
                                           QStringLiteral(".xml"),
                                       size ? input.mid(1) : input),
                           1);
#elif FUZZ_READER == 9  // the whole GPO folder: gpt.ini and a file of each reader
        // Pieces 4 and 7 go to the User side, the others to the Machine side or, for piece 0, the
        // GPO's root.
        const QList<QByteArray> files = fuzz::Pieces(input, 8);
        const QString gpo = QStringLiteral("C:\\Fuzz\\{3A4F1C2B-7D6E-4F80-9A1B-2C3D4E5F6071}");
        fuzz::Place(gpo + QStringLiteral("\\gpt.ini"), files[0]);
        fuzz::Place(kSide + QStringLiteral("Registry.pol"), files[1]);
        fuzz::Place(kSide + QStringLiteral("MICROSOFT\\Windows NT\\SecEdit\\GptTmpl.inf"), files[2]);
        fuzz::Place(kSide + QStringLiteral("Scripts\\scripts.ini"), files[3]);
        fuzz::Place(gpo + QStringLiteral("\\User\\Documents & Settings\\Fdeploy.ini"), files[4]);
        fuzz::Place(kSide + QStringLiteral("Applications\\app.aas"), files[5]);
        fuzz::Place(kSide + QStringLiteral("Preferences\\Registry\\Registry.xml"), files[6]);
        fuzz::Place(gpo + QStringLiteral("\\User\\Registry.pol"), files[7]);
        // Joins the GUIDs of the extensions from index 1 on, each in its own brackets, as in
        // [A][B]. Entry 0 is skipped, and the same list is passed for both arguments.
        QString all;
        for (size_t e = 1; e < ExtDescriptor.size(); ++e)
            all += QLatin1Char('[') + ExtDescriptor[e].GUID + QLatin1Char(']');
        FetchFiles(gpo, 1, all, all);
#else
#error "FUZZ_READER names the reader"
#endif
    });
    return 0;
}
