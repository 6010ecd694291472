/*
 * Walks the GPOs of one data set, then its links, and collects a finding for each condition worth
 * showing. It reads the shared arrays GPOs, Connection and OU and changes none of them. A first
 * pass gathers the linked GPO indexes, so the GPO loop can test for missing links without
 * rescanning. The set's counts must already be filled in, because both reporting loops take their
 * bounds from them.
 */
#include "acquisition/GpoAnalysis.h"

#include "acquisition/GpoModel.h"

#include <QSet>

#include <algorithm>

std::vector<GpoFinding> AnalyseGpoFindings(short k) {
    std::vector<GpoFinding> out;
    // Every GPO linked from the data set's links, so "Not linked" costs one lookup.
    QSet<qint32> linked;
    for (qint32 c = FirstConnection[k] + 1; c < qint32(Connection.size()); ++c)
        linked.insert(Connection[size_t(c)].GPOSource);

    // The set holds First+1 to First+Num, so First 3 and Num 2 give GPOs 4 and 5. The min keeps a
    // count larger than the array from indexing past its end.
    const qint32 lastGpo = std::min<qint32>(FirstGPO[k] + NumGPO[k], qint32(GPOs.size()) - 1);
    for (qint32 g = FirstGPO[k] + 1; g <= lastGpo; ++g) {
        const GPOEntry& gpo = GPOs[size_t(g)];
        auto add = [&](const char* comment, bool red = false) {
            out.push_back(GpoFinding{gpo.Domain, gpo.name, QString::fromLatin1(comment), red});
        };
        // Counting from extension 1 leaves out slot 0, which can hold the side's total.
        const qint32 machine = SideSettingCount(gpo, 0, 1);
        const qint32 user = SideSettingCount(gpo, 1, 1);
        const bool machineOff = (gpo.Flags & 2) != 0;
        const bool userOff = (gpo.Flags & 1) != 0;
        // Unsigned, so the shift below brings down the high half without copies of a sign bit.
        const quint32 version = quint32(gpo.VersionNumber);
        // A GPO whose folder could not be read has its own row saying so; its
        // missing rows and GPT.INI version are no finding about it.
        if (gpo.FilesUnread) {
            // nothing about its contents
        } else if (machine != 0 || user != 0) {
            if (machineOff && machine != 0) add("The Machine component has settings but has been disabled");
            // A side without rows is reported only if its version half is not 0. With version
            // 65536 the user half is 1 and the machine half 0, so only the user side can qualify.
            if (!machineOff && machine == 0 && (version & 0xFFFFu) != 0) add("The Machine component can be disabled");
            if (userOff && user != 0) add("The User component has settings but has been disabled");
            if (!userOff && user == 0 && (version >> 16) != 0) add("The User component can be disabled");
        } else {
            add("Empty ");
        }
        // Tested for unread GPOs too, since links do not come from the GPO's files.
        if (!linked.contains(g)) add("Not linked to any OU");
        if (!gpo.FilesUnread && quint32(gpo.VersionNumber) != gpo.RevisionNumber) add("Version Mismatch", true);
    }

    const qint32 lastLink = std::min<qint32>(FirstConnection[k] + NumConnection[k], qint32(Connection.size()) - 1);
    for (qint32 c = FirstConnection[k] + 1; c <= lastLink; ++c) {
        const ConnectionEntry& link = Connection[size_t(c)];
        // Bit 1 marks a disabled link, so options 1 and 3 pass and 2 (enforced only) is skipped.
        if ((link.LinkOptions & 1) == 0) continue;
        // Placeholders carry -1 and element 0 is no record; both must be dropped before the index
        // is used.
        if (link.GPOSource < 1 || link.GPOSource >= qint32(GPOs.size())) continue;
        if (link.OUSource < 1 || link.OUSource >= qint32(OU.size())) continue;
        const GPOEntry& gpo = GPOs[size_t(link.GPOSource)];
        out.push_back(GpoFinding{gpo.Domain, OU[size_t(link.OUSource)].name + QStringLiteral(" - ") + gpo.name,
                                 QStringLiteral("Link Disabled"), false});
    }
    return out;
}
