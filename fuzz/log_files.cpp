// The log viewer's inputs: a rule file (Format.Txt) parsed and written back,
// whose written form must read back to itself, and a log file read
// backwards a line at a time with each line cut into its fields.
#include "FuzzWorld.h"

#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/ReadBackwardsMod.h"
#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Run([&] {
        const QList<QByteArray> files = fuzz::Pieces(input, 2);
        const auto ignore = [](const QString&) {};
        std::vector<LogRule> rules = ParseRuleText(DecodeSystemText(files[0]), ignore);
        const QString written = RuleFileText(rules);
        const QString again = RuleFileText(ParseRuleText(written, ignore));
        if (again != written) {
            std::fprintf(stderr, "a written rule file reads back to another:\n%s\n----\n%s\n", qPrintable(written),
                         qPrintable(again));
            std::abort();
        }

        const QString log = fuzz::Dir().path() + QStringLiteral("/gpsvc.log");
        {
            QFile f(log);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
            f.write(files[1]);
        }
        QString line;
        if (OpenBackwards(log, line) == 0 && BackwardsFileOpen) {
            LogLine cut;
            for (int n = 0; n < 100000; ++n) {
                CutDebugLine(line, cut);
                (void)ConvertToSeconds(line);
                (void)GetExplain(line);
                if (ReadPreviousLine(line) != 0) break;
            }
        }
        StopBackwards();
    });
    return 0;
}
