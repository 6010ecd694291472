/*
 * Fills the global GPO, setting and container arrays with hand-made data and turns a data set in
 * them into a value that can be compared. A test calls NewModel first, because AddGpo and AddOu
 * append to whatever the arrays hold; rows made by Row travel to AddGpo inside a GpoSpec. Copy
 * reads the FirstGPO and NumGPO style tables, which must already describe the data set, and
 * subtracts each start from the stored indexes. ExpectSame then compares two such copies by
 * position.
 */
#pragma once
// Builds GPO models for the tests the way a live load lays them out, and
// compares data sets independently of where they lie in the arrays.
#include "acquisition/GpoModel.h"
#include "acquisition/Links.h"
#include "foundation/OKGeneral.h"
#include "foundation/sid.h"

#include <gtest/gtest.h>

#include <QString>

#include <set>
#include <utility>
#include <vector>

namespace model {

constexpr int kLastExt = 45;

// Also clears the line buffer and the file state, which are globals too and would otherwise carry
// over from an earlier test.
inline void NewModel(int lastExt = kLastExt) {
    CreateGpoModelArrays(lastExt);
    // Keeps entry 0 and drops every cached name after it.
    SidNameCache.resize(1);
    LineBuffer.clear();
    LineCount = 0;
    FileErrorState = 0;
    FileChanged = false;
}

inline SettingEntry Row(short side, short ext, const QString& key, const QString& name, const QString& value,
                        qint32 cls = -1, const QString& type = QStringLiteral("REG_SZ")) {
    SettingEntry r;
    r.UserMach = side;
    r.ExtInt = ext;
    r.KeyPath = key;
    r.Name = name;
    r.Value = value;
    r.Type = type;
    // A negative class means the same as the side: side 1 without a class gives Class 1, while an
    // explicit 0 stays 0. GPOSource is left alone here, since the owner is known only to AddGpo.
    r.Class = cls < 0 ? side : cls;
    return r;
}

// Describes one GPO before it has a place in the arrays. The directory and GPT.INI versions are
// separate, so a test can make them disagree, and listed can name an extension for which there are
// no rows.
struct GpoSpec {
    QString domain = QStringLiteral("CORP");
    QString guid;
    QString name;
    QString server = QStringLiteral("dc1.corp.example");
    QString dn = QStringLiteral("DC=corp,DC=example");
    short flags = 0;
    qint32 version = 0;    // directory version
    quint32 revision = 0;  // GPT.INI version
    qint32 loopback = 0;
    double changed = 0;
    double created = 0;
    QString allow = QStringLiteral("Authenticated User");
    QString deny;
    QString wmi;
    qint32 spare = 0;
    std::set<std::pair<int, int>> listed;  // (side, extension) named by the GPO
    std::vector<SettingEntry> rows;
};

// Appends a GPO as the live GPO step does: the range table filled side by
// side and extension by extension, each block's rows in the given order.
inline qint32 AddGpo(const GpoSpec& spec) {
    const qint32 g = AddGpoEntry();
    // Taken after the append, since growing the array can move its entries.
    GPOEntry& gpo = GPOs[size_t(g)];
    gpo.Domain = spec.domain;
    gpo.GUID = spec.guid;
    gpo.name = spec.name;
    gpo.ADsPath = QStringLiteral("LDAP://") + spec.server + QStringLiteral("/CN=") + spec.guid +
                  QStringLiteral(",CN=Policies,CN=System,") + spec.dn;
    gpo.RootDirectory = QStringLiteral("\\\\") + spec.server + QStringLiteral("\\Sysvol\\corp.example\\Policies\\");
    gpo.Flags = spec.flags;
    gpo.VersionNumber = spec.version;
    gpo.RevisionNumber = spec.revision;
    gpo.Loopback = spec.loopback;
    gpo.WhenChanged = spec.changed;
    gpo.WhenCreated = spec.created;
    gpo.Allowlist = spec.allow;
    gpo.Denylist = spec.deny;
    gpo.WMIFilter = spec.wmi;
    gpo.Spare = spec.spare;
    gpo.Selected = true;
    for (int s = 0; s <= 1; ++s)
        for (int e = 1; e <= LastExtIndex; ++e) {
            ExtRange& cell = GPOs[size_t(g)].ExtSettings[size_t(s)][size_t(e)];
            // First is the index just before the block, so it has to be taken before any row is
            // appended. With entries 0 to 4 in Settings it becomes 4; two rows then go to 5 and 6,
            // and the block is First + 1 to First + Count. Rows whose side or extension lies
            // outside the two loops are not added at all.
            cell.First = qint32(Settings.size()) - 1;
            for (SettingEntry r : spec.rows)
                if (r.UserMach == s && r.ExtInt == e) {
                    // r is a copy, so the spec stays as it was and can be added again under
                    // another index.
                    r.GPOSource = g;
                    Settings.push_back(r);
                    ++cell.Count;
                }
            // Set apart from Count: a GPO can name an extension without having rows for it, and
            // the other way round.
            cell.Listed = spec.listed.count({s, e}) > 0;
            if (cell.Count > 0) {
                GPOs[size_t(g)].HasSettings = true;
                (s == 0 ? GPOs[size_t(g)].HasMachineSettings : GPOs[size_t(g)].HasUserSettings) = true;
            }
        }
    return g;
}

// The parent is an index into OU as returned by an earlier call, or 0 for none, so parents are
// added before their children. Level is not filled in.
inline qint32 AddOu(const QString& domain, const QString& path, const QString& name, const QString& gplink,
                    qint32 options, qint32 parent, bool special = false) {
    OUEntry ou;
    ou.Domain = domain;
    ou.ADsPath = path;
    ou.name = name;
    ou.GPLink = gplink;
    ou.GPOptions = options;
    ou.Parent = parent;
    ou.Special = special;
    OU.push_back(ou);
    return qint32(OU.size()) - 1;
}

// A gPLink entry for a GPO of corp.example.
inline QString Link(const QString& guid, int options) {
    return QStringLiteral("[LDAP://cn=") + guid + QStringLiteral(",cn=policies,cn=system,DC=corp,DC=example;") +
           QString::number(options) + QLatin1Char(']');
}

// Data set k as records whose indexes count from the data set's start.
struct DataSetCopy {
    std::vector<GPOEntry> gpos;
    std::vector<OUEntry> ous;
    std::vector<SettingEntry> settings;
    std::vector<ConnectionEntry> links;
};

// Works on copies of the records, so the global arrays keep their own indexes.
inline DataSetCopy Copy(short k) {
    DataSetCopy c;
    // The First tables hold the index before the data set's first record: with FirstGPO 3 and
    // NumGPO 2 the records are 4 and 5. The loops below count the same way.
    for (qint32 i = FirstGPO[k] + 1; i <= FirstGPO[k] + NumGPO[k]; ++i) {
        GPOEntry g = GPOs[size_t(i)];
        // An empty block's First is no position: only its Listed flag counts.
        for (auto& side : g.ExtSettings)
            for (auto& cell : side) cell.First = cell.Count > 0 ? cell.First - FirstSettings[k] : 0;
        c.gpos.push_back(g);
    }
    for (qint32 i = FirstOU[k] + 1; i <= FirstOU[k] + NumOU[k]; ++i) {
        OUEntry o = OU[size_t(i)];
        // 0 means no parent and stays 0. With FirstOU 10, parent 12 becomes 2, the same number it
        // has in a data set that starts at the beginning of the array.
        if (o.Parent != 0) o.Parent -= FirstOU[k];
        c.ous.push_back(o);
    }
    for (qint32 i = FirstSettings[k] + 1; i <= FirstSettings[k] + NumSettings[k]; ++i) {
        SettingEntry s = Settings[size_t(i)];
        s.GPOSource -= FirstGPO[k];
        c.settings.push_back(s);
    }
    for (qint32 i = FirstConnection[k] + 1; i <= FirstConnection[k] + NumConnection[k]; ++i) {
        ConnectionEntry l = Connection[size_t(i)];
        // -1 is a marker and not an index. Shifting it by a FirstGPO of 3 would give -4, and equal
        // links of two data sets would no longer match.
        if (l.GPOSource != -1) l.GPOSource -= FirstGPO[k];
        l.OUSource -= FirstOU[k];
        c.links.push_back(l);
    }
    return c;
}

inline void ExpectSame(const DataSetCopy& want, const DataSetCopy& got) {
    // The sizes are asserted before each loop, because the loops index both sides by the length of
    // the first.
    ASSERT_EQ(want.gpos.size(), got.gpos.size());
    for (size_t i = 0; i < want.gpos.size(); ++i) {
        const GPOEntry& a = want.gpos[i];
        const GPOEntry& b = got.gpos[i];
        EXPECT_TRUE(a == b) << "GPO " << i + 1 << " " << a.name.toStdString() << " / " << b.name.toStdString()
                            << " changed " << a.WhenChanged << "/" << b.WhenChanged << " version " << a.VersionNumber
                            << "/" << b.VersionNumber << " has " << a.HasSettings << "/" << b.HasSettings;
        // Goes through the range table cell by cell, so that a failure names the side and
        // extension instead of just the GPO.
        if (a.ExtSettings != b.ExtSettings) {
            for (int s = 0; s <= 1; ++s)
                for (size_t e = 0; e < a.ExtSettings[s].size() && e < b.ExtSettings[s].size(); ++e)
                    EXPECT_TRUE(a.ExtSettings[s][e] == b.ExtSettings[s][e])
                        << "GPO " << i + 1 << " side " << s << " ext " << e << ": first " << a.ExtSettings[s][e].First
                        << "/" << b.ExtSettings[s][e].First << " count " << a.ExtSettings[s][e].Count << "/"
                        << b.ExtSettings[s][e].Count << " listed " << a.ExtSettings[s][e].Listed << "/"
                        << b.ExtSettings[s][e].Listed;
        }
    }
    ASSERT_EQ(want.ous.size(), got.ous.size());
    for (size_t i = 0; i < want.ous.size(); ++i)
        EXPECT_TRUE(want.ous[i] == got.ous[i])
            << "OU " << i + 1 << " " << want.ous[i].name.toStdString() << " / " << got.ous[i].name.toStdString()
            << " path " << got.ous[i].ADsPath.toStdString();
    // Compared by position: the same settings in a different order count as a difference.
    ASSERT_EQ(want.settings.size(), got.settings.size());
    for (size_t i = 0; i < want.settings.size(); ++i)
        EXPECT_TRUE(want.settings[i] == got.settings[i])
            << "setting " << i + 1 << " " << want.settings[i].Value.toStdString() << " / "
            << got.settings[i].Value.toStdString();
    ASSERT_EQ(want.links.size(), got.links.size());
    for (size_t i = 0; i < want.links.size(); ++i) EXPECT_TRUE(want.links[i] == got.links[i]) << "link " << i + 1;
}

}  // namespace model
