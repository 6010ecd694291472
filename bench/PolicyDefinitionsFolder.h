/*
 * Generates ADMX/ADML text in memory, encodes it, writes it to disk and keeps the same bytes for
 * timing a plain pugixml parse. World() prepares the environment and a prompt counter on its first
 * call. MakeFolder and MakeWindowsShapedFolder both start with MakeBase, then call MakeFile once
 * per file number, and AddPair stores each encoded pair. The content follows from file and policy
 * numbers through remainders, with no random source, so a given scale yields the same bytes on
 * each run. The unnamed namespace gives each source file that includes this its own prompt count
 * and its own World.
 */
#pragma once
// A whole PolicyDefinitions folder of the real one's size and shape, made
// for the benchmarks that load and save it: about 225 ADMX files with their
// en-US ADML files (13 to 14 MB at full size), one large base file holding
// the shared categories, supportedOn definitions and products that the
// others use through a "using" prefix; policies of every class, element
// kind, presentation control and value kind, explain texts of real length,
// some files in UTF-16LE and some in UTF-8 with a mark. Every reference
// resolves.
#include "platform/Paths.h"
#include "platform/ScriptedUi.h"
#include "platform/Ui.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace pdfolder {
namespace {

// A world and TEMP of the run's own; a prompt is counted and named, as no
// prompt may open while a folder loads or saves.
int prompts = 0;

// Construction does all the work: the two variables point into the temporary directory, and the
// scripted Ui is installed in place of whatever was set before. QTemporaryDir deletes the tree
// when the object is destroyed, so the object must outlive every use of the paths.
struct BenchWorld {
    QTemporaryDir dir;
    BenchWorld() {
        qputenv("OLTRANE_WORLD", (dir.path() + QStringLiteral("/world")).toLocal8Bit());
        qputenv("TEMP", (dir.path() + QStringLiteral("/temp")).toLocal8Bit());
        QDir().mkpath(dir.path() + QStringLiteral("/temp"));
        auto ui = std::make_unique<ScriptedUi>();
        // Captures nothing and counts in the namespace's own prompts, so the callback stays valid
        // after this constructor returns and the Ui has been handed on.
        ui->onUnexpected = [](const QString& why) {
            ++prompts;
            std::fprintf(stderr, "unexpected prompt: %s\n", qPrintable(why));
        };
        SetUi(std::move(ui));
    }
};
// Built on the first call and kept until the program ends. The environment changes take effect
// only then, so call this before anything that reads OLTRANE_WORLD or TEMP.
[[maybe_unused]] BenchWorld& World() {
    static BenchWorld world;
    return world;
}

// The default namespace that Head puts on the root of both kinds of file.
const QString kNs = QStringLiteral("http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions");
// About 500 characters in three paragraphs. It is pasted into the XML without escaping, so it must
// stay free of < and &. WindowsShapedExplain cuts and repeats it to get other lengths.
const QString kExplain = QStringLiteral(
    "This policy setting decides how the component behaves when it starts and while it runs. If you enable "
    "this policy setting, the chosen mode is used for every user of the computer, and users cannot change it "
    "in the component's own options. If you disable this policy setting, the component keeps the mode the "
    "user chose.\n\nIf you do not configure this policy setting, the component keeps its own default, which "
    "can differ between versions.\n\nNote: the number sets the timeout in seconds; a value of 0 turns it off.");
// MakeFile takes its category and definition numbers modulo these two counts, which keeps each
// windows: reference inside what MakeBase declares. Changing a count changes both sides together,
// but the limits 20 and 100 in MakeBase's category tree are fixed.
constexpr int kBaseCategories = 400;
constexpr int kDefinitions = 60;

// Returns the XML declaration and the opening root tag; the caller appends the body and must close
// the root itself. For a root other than policyDefinitions, target and usesBase have no effect,
// which is why the language files pass an empty target.
QString Head(const QString& root, const QString& target, bool usesBase) {
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<") + root +
                QStringLiteral(
                    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" revision=\"1.0\" schemaVersion=\"1.0\" "
                    "xmlns=\"") +
                kNs + QStringLiteral("\">\r\n");
    if (root == QLatin1String("policyDefinitions")) {
        s += QStringLiteral("  <policyNamespaces>\r\n    <target prefix=\"%1\" namespace=\"Bench.Policies.%1\" />\r\n")
                 .arg(target);
        // The prefix here must match the "windows:" that MakeFile writes in its references, and
        // the namespace must match the one MakeBase gives its target.
        if (usesBase)
            s += QStringLiteral("    <using prefix=\"windows\" namespace=\"Microsoft.Policies.Windows\" />\r\n");
        s += QStringLiteral("  </policyNamespaces>\r\n  <resources minRequiredRevision=\"1.0\" />\r\n");
    }
    return s;
}

// The base file: the shared categories (three levels), definitions and a product.
void MakeBase(QString& admx, QString& adml) {
    admx = Head(QStringLiteral("policyDefinitions"), QStringLiteral("windows"), false);
    // Head names the target Bench.Policies.windows, while dependent files import
    // Microsoft.Policies.Windows. Without this replacement their windows: references would lead to
    // no file.
    admx.replace(QStringLiteral("Bench.Policies.windows"), QStringLiteral("Microsoft.Policies.Windows"));
    adml = Head(QStringLiteral("policyDefinitionResources"), {}, false) +
           QStringLiteral(
               "  <displayName>Windows</displayName>\r\n  <description>Base</description>\r\n"
               "  <resources>\r\n    <stringTable>\r\n");
    admx += QStringLiteral(
        "  <supportedOn>\r\n    <products>\r\n      <product name=\"Windows\" displayName=\"$(string.Windows)\">\r\n");
    adml += QStringLiteral("      <string id=\"Windows\">Microsoft Windows</string>\r\n");
    // Major versions V1 to V10, each with minor versions _0 to _2. MakeFile refers to V5_1 and
    // V10_1, so those names must survive a change to either loop.
    for (int m = 1; m <= 10; ++m) {
        admx +=
            QStringLiteral("        <majorVersion name=\"V%1\" displayName=\"$(string.V%1)\" versionIndex=\"%1\">\r\n")
                .arg(m);
        adml += QStringLiteral("      <string id=\"V%1\">Windows %1</string>\r\n").arg(m);
        for (int n = 0; n < 3; ++n) {
            admx += QStringLiteral(
                        "          <minorVersion name=\"V%1_%2\" displayName=\"$(string.V%1_%2)\" versionIndex=\"%2\" "
                        "/>\r\n")
                        .arg(m)
                        .arg(n);
            adml += QStringLiteral("      <string id=\"V%1_%2\">Windows %1 update %2</string>\r\n").arg(m).arg(n);
        }
        admx += QStringLiteral("        </majorVersion>\r\n");
    }
    admx += QStringLiteral("      </product>\r\n    </products>\r\n    <definitions>\r\n");
    // Each definition joins a version range with a reference to the next one, and the remainder
    // closes the chain into a ring: SUPPORTED_59 has minimum index 10 and refers to SUPPORTED_0.
    // Code that follows these references comes back to where it started unless it remembers what
    // it has visited.
    for (int d = 0; d < kDefinitions; ++d) {
        admx += QStringLiteral(
                    "      <definition name=\"SUPPORTED_%1\" displayName=\"$(string.SUPPORTED_%1)\">\r\n"
                    "        <or><range ref=\"Windows\" minVersionIndex=\"%2\" /><reference ref=\"SUPPORTED_%3\" "
                    "/></or>\r\n      </definition>\r\n")
                    .arg(d)
                    .arg(d % 10 + 1)
                    .arg((d + 1) % kDefinitions);
        adml += QStringLiteral("      <string id=\"SUPPORTED_%1\">At least Windows %1</string>\r\n").arg(d);
    }
    admx += QStringLiteral("    </definitions>\r\n  </supportedOn>\r\n  <categories>\r\n");
    for (int c = 0; c < kBaseCategories; ++c) {
        // Cat_0 to Cat_19 are roots, 20 to 99 hang under a root, and 100 to 399 hang under the
        // second level. For example, Cat_100 gets 20 + 100 % 80 = Cat_40, whose parent is 40 % 20
        // = Cat_0. A parent's number is lower than its child's, so the tree has no cycle.
        const QString parent = c < 20 ? QString() : QStringLiteral("Cat_%1").arg(c < 100 ? c % 20 : 20 + c % 80);
        admx += QStringLiteral("    <category name=\"Cat_%1\" displayName=\"$(string.Cat_%1)\"").arg(c);
        // A root category closes its tag at once; the others stay open for the parentCategory
        // element and then get an end tag. Both branches must finish the tag begun above.
        admx += parent.isEmpty()
                    ? QStringLiteral(" />\r\n")
                    : QStringLiteral(">\r\n      <parentCategory ref=\"%1\" />\r\n    </category>\r\n").arg(parent);
        adml += QStringLiteral("      <string id=\"Cat_%1\">Shared category %1</string>\r\n").arg(c);
    }
    admx += QStringLiteral("  </categories>\r\n</policyDefinitions>\r\n");
    adml += QStringLiteral("    </stringTable>\r\n  </resources>\r\n</policyDefinitionResources>\r\n");
}

// A dependent file of `policies` policies in categories of its own (`own`)
// and of the base; each policy explained by `explain` (kExplain by default).
void MakeFile(int file, int policies, QString& admx, QString& adml, int own = 3,
              const std::function<QString(int)>& explain = {}) {
    // Also the target prefix and the end of the namespace, so two files with different numbers
    // never share one. The output strings are assigned, not appended to, so a caller can reuse the
    // same pair for the next file.
    const QString t = QStringLiteral("f%1").arg(file);
    admx = Head(QStringLiteral("policyDefinitions"), t, true);
    adml = Head(QStringLiteral("policyDefinitionResources"), {}, false) +
           QStringLiteral(
               "  <displayName>File %1</displayName>\r\n  <description>Generated</description>\r\n"
               "  <resources>\r\n    <stringTable>\r\n")
               .arg(file);
    // Collected apart because the language file needs its whole stringTable before the
    // presentationTable, while the loop below produces strings and presentations side by side.
    QString presentations;
    admx += QStringLiteral("  <categories>\r\n");
    // Own categories sit under consecutive base categories that shift by seven per file: for file
    // 1 they are Cat_7, Cat_8 and Cat_9. The number of own categories must be at least 1 once
    // there are two policies, since odd policies take a remainder by it.
    for (int c = 0; c < own; ++c) {
        admx += QStringLiteral(
                    "    <category name=\"Own_%1\" displayName=\"$(string.Own_%1)\">\r\n      <parentCategory "
                    "ref=\"windows:Cat_%2\" />\r\n    </category>\r\n")
                    .arg(c)
                    .arg((file * 7 + c) % kBaseCategories);
        adml += QStringLiteral("      <string id=\"Own_%1\">Own category %1 of file %2</string>\r\n").arg(c).arg(file);
    }
    admx += QStringLiteral("  </categories>\r\n  <policies>\r\n");
    static const char* classes[] = {"Machine", "User", "Both"};
    for (int i = 0; i < policies; ++i) {
        const QString n = QString::number(i);
        // Kind repeats every four policies and class every three, so twelve policies in a row
        // cover each pairing once. File 5, policy 3 gives 8: kind 0 (enum and boolean) and class
        // Both.
        const int kind = (file + i) % 4;
        // Odd policies go into the file's own categories and even ones into the base's, so a
        // reader must resolve both local and prefixed parents.
        const QString parent = i % 2 ? QStringLiteral("Own_%1").arg(i % own)
                                     : QStringLiteral("windows:Cat_%1").arg((file * 13 + i) % kBaseCategories);
        // Every fifth policy names a product version instead of a definition. As i % 5 is 4 there,
        // i % 10 is 4 or 9, giving V5_1 or V10_1. The rest wrap around the definitions: file 58,
        // policy 3 names SUPPORTED_1.
        const QString supported = i % 5 == 4 ? QStringLiteral("windows:V%1_1").arg(i % 10 + 1)
                                             : QStringLiteral("windows:SUPPORTED_%1").arg((file + i) % kDefinitions);
        // The key holds both file and policy number, so no two policies share their main key. The
        // display, help and presentation ids named here must be the ones added to the language
        // file further down.
        admx += QStringLiteral(
                    "    <policy name=\"Pol_%1\" class=\"%2\" displayName=\"$(string.Pol_%1)\" "
                    "explainText=\"$(string.Pol_%1_Help)\" key=\"Software\\Policies\\Bench%3\\K%1\" "
                    "valueName=\"On\" presentation=\"$(presentation.Pol_%1)\">\r\n      <parentCategory "
                    "ref=\"%4\" />\r\n      <supportedOn ref=\"%5\" />\r\n")
                    .arg(n, QLatin1String(classes[(file + i) % 3]), QString::number(file), parent, supported);
        admx += QStringLiteral(
            "      <enabledValue><decimal value=\"1\" /></enabledValue>\r\n      <disabledValue><delete "
            "/></disabledValue>\r\n");
        // The 9000000000 is larger than 32 bits can hold, so it needs the longDecimal form. The
        // default key has no file number and is therefore common to all files.
        if (i % 6 == 0)
            admx += QStringLiteral(
                "      <enabledList defaultKey=\"Software\\Policies\\Bench\\Lists\">\r\n        <item "
                "valueName=\"A\"><value><string>a</string></value></item>\r\n        <item valueName=\"B\"><value>"
                "<longDecimal value=\"9000000000\" /></value></item>\r\n      </enabledList>\r\n");
        admx += QStringLiteral("      <elements>\r\n");
        presentations += QStringLiteral("      <presentation id=\"Pol_%1\">\r\n").arg(n);
        // In each case the refId values in the presentation must repeat the element ids of the
        // template exactly. The policy number in the ids keeps them distinct within a file.
        switch (kind) {
            case 0:
                // One item carries a number, the other a string plus a valueList that sets a
                // second value under another key. The strings Fast and Safe are shared by all
                // enums of the file and written once, after the loop.
                admx += QStringLiteral(
                            "        <enum id=\"Mode_%1\" valueName=\"Mode\" required=\"true\">\r\n          <item "
                            "displayName=\"$(string.Fast)\"><value><decimal value=\"0\" /></value></item>\r\n"
                            "          <item displayName=\"$(string.Safe)\"><value><string>safe</string></value>"
                            "<valueList><item key=\"Software\\Policies\\Bench\\K%1\\Safe\" valueName=\"Audit\">"
                            "<value><decimal value=\"1\" /></value></item></valueList></item>\r\n        </enum>\r\n"
                            "        <boolean id=\"Log_%1\" valueName=\"Log\"><trueValue><decimal value=\"1\" "
                            "/></trueValue><falseValue><decimal value=\"0\" /></falseValue></boolean>\r\n")
                            .arg(n);
                presentations += QStringLiteral(
                                     "        <text>Choose how the component runs.</text>\r\n        <dropdownList "
                                     "refId=\"Mode_%1\" defaultItem=\"0\">Mode</dropdownList>\r\n        <checkBox "
                                     "refId=\"Log_%1\" defaultChecked=\"true\">Log</checkBox>\r\n")
                                     .arg(n);
                break;
            case 1:
                admx += QStringLiteral(
                            "        <decimal id=\"Time_%1\" valueName=\"Timeout\" minValue=\"1\" "
                            "maxValue=\"3600\" />\r\n        <longDecimal id=\"Big_%1\" valueName=\"Big\" />\r\n"
                            "        <text id=\"Srv_%1\" valueName=\"Server\" maxLength=\"255\" expandable=\"true\" "
                            "/>\r\n")
                            .arg(n);
                // The default of 30 lies within the element's range of 1 to 3600. The text box
                // holds its label and default as child elements, unlike the two numeric boxes,
                // whose label is their own text.
                presentations += QStringLiteral(
                                     "        <decimalTextBox refId=\"Time_%1\" defaultValue=\"30\" "
                                     "spinStep=\"5\">Timeout</decimalTextBox>\r\n        <longDecimalTextBox "
                                     "refId=\"Big_%1\">Big</longDecimalTextBox>\r\n        <textBox "
                                     "refId=\"Srv_%1\"><label>Server</label><defaultValue>srv</defaultValue>"
                                     "</textBox>\r\n")
                                     .arg(n);
                break;
            case 2:
                admx += QStringLiteral(
                            "        <list id=\"List_%1\" key=\"Software\\Policies\\Bench\\K%1\\List\" "
                            "valuePrefix=\"Item\" />\r\n        <multiText id=\"Multi_%1\" valueName=\"Lines\" />\r\n")
                            .arg(n);
                presentations += QStringLiteral(
                                     "        <listBox refId=\"List_%1\">Entries</listBox>\r\n        <multiTextBox "
                                     "refId=\"Multi_%1\">Lines</multiTextBox>\r\n")
                                     .arg(n);
                break;
            default:
                admx +=
                    QStringLiteral("        <text id=\"Name_%1\" valueName=\"Name\" required=\"true\" />\r\n").arg(n);
                // The default is also one of the suggestions, and noSort asks for the suggestions
                // in the order given.
                presentations += QStringLiteral(
                                     "        <comboBox refId=\"Name_%1\" noSort=\"true\"><label>Name</label>"
                                     "<default>one</default><suggestion>one</suggestion><suggestion>two</suggestion>"
                                     "</comboBox>\r\n")
                                     .arg(n);
        }
        admx += QStringLiteral("      </elements>\r\n    </policy>\r\n");
        presentations += QStringLiteral("      </presentation>\r\n");
        // The numbers are filled in before the explain text is joined on, so a percent sign in
        // that text is not taken for a placeholder. An empty explain function falls back to
        // kExplain; a supplied one must return text already fit for XML.
        adml += QStringLiteral(
                    "      <string id=\"Pol_%1\">Policy %1 of file %2</string>\r\n      <string "
                    "id=\"Pol_%1_Help\">")
                    .arg(n)
                    .arg(file) +
                (explain ? explain(i) : kExplain) + QStringLiteral("</string>\r\n");
    }
    admx += QStringLiteral("  </policies>\r\n</policyDefinitions>\r\n");
    // Adds the two enum strings even when the file has no enum, closes the string table, and only
    // then places the collected presentations.
    adml += QStringLiteral(
                "      <string id=\"Fast\">Fast</string>\r\n      <string id=\"Safe\">Safe</string>\r\n"
                "    </stringTable>\r\n    <presentationTable>\r\n") +
            presentations +
            QStringLiteral("    </presentationTable>\r\n  </resources>\r\n</policyDefinitionResources>\r\n");
}

// The file number picks the encoding. In nine consecutive files one is UTF-16LE, three are UTF-8
// with a mark and five are UTF-8 without. The first two rules cannot meet, because a number
// leaving 4 by 9 leaves 1 by 3.
QByteArray Encode(const QString& text, int file) {
    if (file % 9 == 4) {  // UTF-16LE with its mark
        QByteArray out("\xFF\xFE");
        out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return out;
    }
    if (file % 3 == 0) return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return text.toUtf8();
}

// Creates missing parent folders first, which is how en-US comes to exist, and replaces a file
// already there. False when the file cannot be opened or accepts fewer bytes than given.
bool Write(const QString& linux, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(linux).absolutePath());
    QFile f(linux);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The folder at a scale (1 = full size); its files' bytes for the floor.
struct Folder {
    // The folder's path in Windows form; the functions here pass it through ToLinuxPath before
    // touching the disk.
    QString win;
    // Encoded contents as written, template then language file for each pair, the base pair first.
    std::vector<QByteArray> files;
    // The sum of the encoded sizes in files, marks included.
    qint64 bytes = 0;
};
// One template and its en-US language file written into the folder and kept
// for the floor.
void AddPair(Folder& folder, const QString& linux, const QString& name, const QByteArray& admx,
             const QByteArray& adml) {
    Write(linux + "/" + name + ".admx", admx);
    Write(linux + "/en-US/" + name + ".adml", adml);
    folder.bytes += admx.size() + adml.size();
    folder.files.push_back(admx);
    folder.files.push_back(adml);
}

// The scale sets the number of templates, base included, and the folder's name: 0.5 gives 112
// templates in C:\PD50. The base is written even when the scale leaves no dependent file. Scales
// that agree to the hundredth share a name, so the later folder takes the earlier one's place.
[[maybe_unused]] Folder MakeFolder(double scale) {
    Folder folder;
    folder.win = QStringLiteral("C:\\PD%1").arg(int(scale * 100));
    const QString linux = ToLinuxPath(folder.win);
    // Files left from an earlier folder of this name would otherwise be loaded along with the new
    // ones.
    QDir(linux).removeRecursively();
    const int files = int(225 * scale);
    auto add = [&](const QString& name, const QString& admx, const QString& adml, int n) {
        AddPair(folder, linux, name, Encode(admx, n), Encode(adml, n));
    };
    QString admx, adml;
    MakeBase(admx, adml);
    // The 1 only chooses the encoding: the base becomes UTF-8 without a mark.
    add(QStringLiteral("windows"), admx, adml, 1);
    for (int f = 1; f < files; ++f) {
        // 37 and 49 have no common factor, so 49 files in a row all differ in size. File 1 gets 8
        // + 37 = 45 policies.
        MakeFile(f, 8 + (f * 37) % 49, admx, adml);  // 8 to 56 policies, 32 on average
        // The file name is padded to three digits, but the prefix inside stays unpadded: f001.admx
        // declares f1.
        add(QStringLiteral("f%1").arg(f, 3, 10, QLatin1Char('0')), admx, adml, f);
    }
    return folder;
}

// A store shaped like a Windows client's central store rather than evenly:
// at full size 200 templates besides the base, most of them small (1 to 14
// policies), one in ten of 60 to 140, one in fifty of 300, and one in two
// hundred of 1,500 in 150 categories of its own, as inetres is; explain
// texts of 250 to 3,400 characters (one in ten several paragraphs long);
// UTF-8 with a mark, one file in forty UTF-16LE.
int WindowsShapedPolicies(int f) {
    // The order of the tests matters, since a multiple of 50 is also one of 10. File 1 gets 1500,
    // file 50 gets 300, file 60 gets 60 + 780 % 80 = 120 and file 2 gets 5. The largest template
    // comes first, so small scales include it too.
    if (f % 200 == 1) return 1500;
    if (f % 50 == 0) return 300;
    if (f % 10 == 0) return 60 + (f * 13) % 80;
    return 1 + (f * 37) % 14;
}
QString WindowsShapedExplain(int file, int policy) {
    // Within a file, ten policies in a row take each remainder once: four short texts, four whole,
    // one doubled and one sixfold. File 1, policy 1 gives 48, hence 8 and two copies.
    const int kind = (file * 31 + policy * 17) % 10;
    if (kind < 4) return kExplain.left(250);
    if (kind < 8) return kExplain;
    return kExplain.repeated(kind == 8 ? 2 : 6);
}
[[maybe_unused]] Folder MakeWindowsShapedFolder(double scale) {
    Folder folder;
    folder.win = QStringLiteral("C:\\WS%1").arg(int(scale * 100));
    const QString linux = ToLinuxPath(folder.win);
    QDir(linux).removeRecursively();
    auto add = [&](const QString& name, const QString& admx, const QString& adml, bool utf16) {
        auto encode = [utf16](const QString& text) {
            if (!utf16) return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
            QByteArray out("\xFF\xFE");
            out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            return out;
        };
        AddPair(folder, linux, name, encode(admx), encode(adml));
    };
    QString admx, adml;
    MakeBase(admx, adml);
    add(QStringLiteral("windows"), admx, adml, false);
    // The 1 added is the base, so the loop makes int(200 * scale) dependent templates.
    const int files = int(200 * scale) + 1;
    for (int f = 1; f < files; ++f) {
        const int policies = WindowsShapedPolicies(f);
        // One own category for ten policies, but at least three: 1500 policies give 150 and 14
        // give 3.
        MakeFile(f, policies, admx, adml, std::max(3, policies / 10),
                 [f](int i) { return WindowsShapedExplain(f, i); });
        // Files 7, 47, 87, 127 and 167 at full size are UTF-16LE; the largest, file 1, is not
        // among them.
        add(QStringLiteral("w%1").arg(f, 3, 10, QLatin1Char('0')), admx, adml, f % 40 == 7);
    }
    return folder;
}

// Four further cultures beside en-US, each a copy of its language files: a
// store with translations, as the language editors and inspectors meet it.
[[maybe_unused]] const QStringList FurtherCultures = {QStringLiteral("de-DE"), QStringLiteral("fr-FR"),
                                                      QStringLiteral("it-IT"), QStringLiteral("ja-JP")};
// Call it after the folder has been made, since it copies what lies in en-US on disk. The Folder
// itself is unchanged, so its bytes and ParseFloor leave the copies out. QFile::copy does not
// overwrite, so a second call keeps the existing copies.
[[maybe_unused]] void AddFurtherCultures(const Folder& folder) {
    const QString linux = ToLinuxPath(folder.win);
    for (const QString& culture : FurtherCultures) {
        QDir().mkpath(linux + "/" + culture);
        for (const QString& name : QDir(linux + "/en-US").entryList(QDir::Files))
            QFile::copy(linux + "/en-US/" + name, linux + "/" + culture + "/" + name);
    }
}

// Seconds to parse every kept file, one after another, from memory, so disk reads are not part of
// the figure. Detecting and converting the UTF-16 files is, and so is freeing each document, as it
// goes out of scope inside the loop.
[[maybe_unused]] double ParseFloor(const Folder& folder) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (const QByteArray& bytes : folder.files) {
        pugi::xml_document doc;
        doc.load_buffer(bytes.constData(), size_t(bytes.size()));
        // Uses the result so that the compiler cannot drop the parse as having no effect.
        benchmark::DoNotOptimize(doc.first_child());
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace
}  // namespace pdfolder
