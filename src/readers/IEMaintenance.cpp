// Install.INS of the Internet Explorer maintenance extension.
#include "readers/IEMaintenance.h"

#include "foundation/OKGeneral.h"
#include "platform/Text.h"
#include "readers/IniText.h"

namespace {
bool IsNumber(const QString& text, double n) { return LeadingNumber(text) == n; }
}  // namespace

// Reads the file twice. The first look finds the two switches, since a line to be left out may
// stand before the switch that decides it; the second turns the remaining lines into rows and
// notes which INF files to import.
void ProcessIE(const QString& folder, qint32 gpoIndex) {
    OpenFile(folder + QStringLiteral("Install.INS"), MayExist, SkipFile);

    // A switched-off proxy or automatic configuration leaves its other
    // lines out; a section without its switch line counts as switched off.
    bool autoConfigOff = false;
    bool proxyOff = false;
    if (FileErrorState == 0 && LineCount > 0) {
        OpenParagraph(QStringLiteral("URL"), MayExist, SkipNothing);
        if (FileErrorState == 0) {
            OpenLine(QStringLiteral("AutoConfig"), MayExist, SkipNothing);
            if (IsNumber(LineValue, 0)) autoConfigOff = true;
        }
        OpenParagraph(QStringLiteral("proxy"), MayExist, SkipNothing);
        if (FileErrorState == 0) {
            OpenLine(QStringLiteral("Proxy_Enable"), MayExist, SkipNothing);
            if (IsNumber(LineValue, 0)) proxyOff = true;
        }
    }

    bool importZones = false, importRatings = false, importAuthcode = false, importPrograms = false;
    ForEachIniLine([&](const QString& section, const QString& line, bool isHeader) {
        if (isHeader || line.isEmpty()) return;

        QString name, value;
        // A line without "=" is kept as a name with an empty value.
        if (!SplitIniLine(line, name, value)) name = line;
        // Emptying both texts marks the line as left out; the test before AppendIniRow then skips
        // it.
        auto drop = [&] {
            name.clear();
            value.clear();
        };
        const QString upperSection = UpperText(section);
        if (UpperText(name) == QLatin1String("GPVERSION")) drop();
        if (TrimBlanks(UpperText(name)) == QLatin1String("IMPORTSECZONES")) {
            if (IsNumber(value, 1)) importZones = true;
            drop();
        }
        if (TrimBlanks(UpperText(name)) == QLatin1String("IMPORTAUTHCODE")) {
            if (IsNumber(value, 1)) importAuthcode = true;
            drop();
        }
        if (TrimBlanks(UpperText(name)) == QLatin1String("IMPORTRATINGS") && IsNumber(value, 1)) {
            importRatings = true;
            drop();
        }
        if (upperSection.contains(QLatin1String("EXTREGINF"))) {
            // The mere presence of this name requests the import, whatever its value. No line of
            // such a section becomes a row.
            if (UpperText(name) == QLatin1String("PROGRAMS")) importPrograms = true;
            drop();
        }
        // Leaves out names that end in "_GRAY", in any case.
        if (name.size() > 4 && UpperText(name.right(5)) == QLatin1String("_GRAY")) drop();
        // With the proxy off, Proxy_Enable itself goes too, as its name contains PROXY.
        if (upperSection == QLatin1String("PROXY") && proxyOff && UpperText(name).contains(QLatin1String("PROXY")))
            drop();
        // Unlike the proxy switch, the AutoConfig line stays as a row, so the report still shows
        // the setting as off.
        if (upperSection == QLatin1String("URL") && autoConfigOff && UpperText(name) != QLatin1String("AUTOCONFIG") &&
            UpperText(name).contains(QLatin1String("AUTOCONFIG")))
            drop();

        if (name.isEmpty() && value.isEmpty()) return;
        AppendIniRow(gpoIndex, folder, section, name, value);
        MarkExtensionPresent(folder);
    });

    // The imports wait until all lines are read, so their order is fixed here and does not depend
    // on the order of the lines in Install.INS.
    if (importZones) ProcessPolFile(folder + IEZonesInf, gpoIndex);
    if (importRatings) ProcessPolFile(folder + IERatingsInf, gpoIndex);
    if (importAuthcode) ProcessPolFile(folder + IEAuthcodeInf, gpoIndex);
    if (importPrograms) ProcessPolFile(folder + IEProgramsInf, gpoIndex);
}
