/*
 * Fills the program's global model arrays with a small domain for the what-if tests and reads tree
 * lists back as strings. Build makes the arrays afresh, lets FillBase append data set 0, marks
 * where data set 1 begins and blanks the working selection. Subject preselects containers and
 * groups, and has to be called after Build, which would wipe them. FillBase alone serves a caller
 * that prepares the arrays itself. Containers, GPOs and links refer to one another by array index,
 * and Fixture hands those indices to the test.
 */
#pragma once
// A data set for the what-if windows: a domain root, Sales below it and
// East below Sales (East blocks inheritance), Staff, an unlinked container
// and a site. The GPOs' allow and deny lists name groups, one GPO brings
// loopback Merge, one carries a WMI filter, one is linked enforced twice.
#include "../acquisition/ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/DomainInfo.h"
#include "app/Wiring.h"
#include "rsop/VarnekBas.h"
#include "rsop/WhatIfSelection.h"
#include "rsop/WmiFilterSimulation.h"
#include "rsop/ZZResPolSettings.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

namespace whatif {

constexpr short kSecurity = 4;
constexpr short kAdmin = 8;
constexpr short kPrefEnv = 22;

struct Fixture {
    qint32 root = 0, sales = 0, east = 0, staff = 0, empty = 0, site = 0;
    qint32 gRoot = 0, gSales = 0, gLoop = 0, gEast = 0, gStaff = 0, gSite = 0, gOff = 0;
};

// The GUID is made from the name, so two GPOs need different names to be told apart by it. The
// version is 3 * 65536 + 5 = 196613: 3 in the high word and 5 in the low one, so the halves can't
// be confused.
inline qint32 Gpo(const QString& name, std::vector<SettingEntry> rows, const QString& allow,
                  const QString& deny = QString(), qint32 loopback = 0, const QString& wmi = QString()) {
    model::GpoSpec spec;
    spec.name = name;
    spec.guid = "{" + name + "}";
    spec.allow = allow;
    spec.deny = deny;
    spec.loopback = loopback;
    spec.wmi = wmi;
    spec.version = 3 * 65536 + 5;
    spec.rows = std::move(rows);
    return model::AddGpo(spec);
}

inline SettingEntry Row(short side, short ext, const QString& name) {
    return model::Row(side, ext, QStringLiteral("Software\\Policies\\Contoso"), name, QStringLiteral("1"));
}

inline void Link(qint32 ou, qint32 g, short options) { Connection.push_back(ConnectionEntry{ou, g, options, 0}); }

// Data set 0 as above, appended to the model's arrays.
inline Fixture FillBase() {
    DomainInfo.resize(2);
    DomainInfo[1].Domain = QStringLiteral("CORP");
    Fixture f;
    f.root = model::AddOu("CORP", "[Domain]", "corp.example", "", 0, 0);
    f.sales = model::AddOu("CORP", "OU=Sales", "Sales", "", 0, f.root);
    f.east = model::AddOu("CORP", "OU=East,OU=Sales", "Sales/East", "", 1, f.sales);
    f.staff = model::AddOu("CORP", "OU=Staff", "Staff", "", 0, f.root);
    f.empty = model::AddOu("CORP", "OU=Empty", "Empty", "", 0, f.root);
    f.site = model::AddOu("CORP", "CN=Default-Site", "[Site] Default-Site", "", 0, 0, true);
    f.gRoot = Gpo("Root Policy", {Row(0, kAdmin, "a"), Row(0, kAdmin, "b"), Row(1, kAdmin, "c")},
                  "Authenticated User;CORP\\Admins");
    // Denied in lower case here and allowed as "CORP\Admins" by Root Policy, so a case-sensitive
    // merge of group names would show up as two rows.
    f.gSales = Gpo("Sales Policy", {Row(0, kAdmin, "d")}, "CORP\\Kiosks", "corp\\admins");
    f.gLoop = Gpo("Loop Policy", {Row(0, kAdmin, "e"), Row(1, kAdmin, "f")}, "CORP\\LoopUsers", "", 2);
    f.gEast = Gpo("East Policy", {Row(0, kSecurity, "g")}, "Authenticated User", "", 0, "Select * from Win32_X");
    f.gStaff = Gpo("Staff Policy", {Row(1, kAdmin, "h"), Row(1, kAdmin, "i")}, "CORP\\Sales");
    f.gSite = Gpo("Site Policy", {Row(0, kAdmin, "j"), Row(1, kAdmin, "k")}, "CORP\\SiteGroup");
    f.gOff = Gpo("Off Policy", {Row(1, kAdmin, "l")}, "CORP\\Hidden");
    // Turns off both halves of the GPO itself, while its link to Staff stays a plain one.
    GPOs[size_t(f.gOff)].Flags = 3;
    Link(f.root, f.gRoot, 0);
    Link(f.sales, f.gSales, 0);
    // The enforced link carries Root Policy past East's block. It also makes the GPO reach Sales
    // twice: with order 1 from the root and with order 3 from here, above Sales Policy at 2.
    Link(f.sales, f.gRoot, 2);
    Link(f.east, f.gEast, 0);
    Link(f.east, f.gLoop, 0);
    Link(f.staff, f.gStaff, 0);
    Link(f.staff, f.gOff, 0);
    Link(f.staff, f.gEast, 1);
    Link(f.site, f.gSite, 0);
    return f;
}

// Data set 0 as above (the model's arrays made afresh); with alternate, data
// set 1 holds a root with one GPO.
inline Fixture Build(bool alternate) {
    // The names come first because the argument to NewModel is taken from the extension table's
    // size.
    AddExtensionNames();
    model::NewModel(int(ExtDescriptor.size()) - 1);
    const Fixture f = FillBase();
    SetDataSetCounts(0);
    // Each First value is the last index in use, so data set 1 starts one past it: with FirstOU[1]
    // at 6, its root becomes container 7. The sizes have to be read after FillBase and before the
    // alternate entries are added.
    FirstGPO[1] = qint32(GPOs.size()) - 1;
    FirstOU[1] = qint32(OU.size()) - 1;
    FirstConnection[1] = qint32(Connection.size()) - 1;
    FirstSettings[1] = qint32(Settings.size()) - 1;
    if (alternate) {
        const qint32 root1 = model::AddOu("CORP", "[Domain]", "corp.example", "", 0, 0);
        Link(root1, Gpo("Alt Policy", {Row(0, kAdmin, "m"), Row(1, kAdmin, "n")}, "Authenticated User"), 0);
    }
    SetDataSetCounts(1);
    for (auto& ds : RPSSelection)
        for (RPSSubject& s : ds) s = RPSSubject();
    RPSGroupNames.assign(1, QString());
    RPSSavedGroupNames.assign(1, QString());
    RPSWMIFilters.assign(1, RPSSubject());
    return f;
}

// Makes subject d, side of the working selection: container ou and the given groups.
inline void Subject(size_t d, size_t side, qint32 ou, const QStringList& groups = {}) {
    RPSSubject& s = RPSSelection[d][side];
    s.Name = QStringLiteral("Ficticious");
    s.OUIndex = ou;
    s.OUPath = ou > 0 ? OU[size_t(ou)].name : QString();
    // Taken before the names are appended: with only the blank element 0 present, FirstGroup is 0
    // and two groups land in elements 1 and 2; the next subject then gets 2.
    s.FirstGroup = qint32(RPSGroupNames.size()) - 1;
    for (const QString& g : groups) RPSGroupNames.push_back(g);
    s.GroupCount = qint32(groups.size());
}

inline QStringList Texts(const QTreeWidget* list, int column = 0) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
    return out;
}

inline QStringList Ticked(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked) out << list->topLevelItem(i)->text(0);
    return out;
}

}  // namespace whatif
