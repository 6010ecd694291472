// The GPO properties window on fixture GPOs: what each label and list shows
// for the GPO's parts, loopback, dates, versions, trustees, links and
// extensions, and its two commands.
#include "DomainViewsFixture.h"

#include "acquisition/DomainInfo.h"
#include "domainviews/PolInfo.h"
#include "platform/Dates.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

namespace {

// Plain copies of the window's texts, so a test can compare them after the window has closed. Open
// fills this by position, and neighbouring fields share a type, so reordering them here without
// changing the list in Open still compiles but mixes up the labels.
struct Shown {
    QString title, domain, wmi, parts, loopback, created, changed, machine, user;
    QStringList applied, denied, linked, machineExt, userExt;
};

QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

// Two-column lists come out as "first=second", so a row naming an extension with two settings
// reads "name=2". Child rows are not visited.
QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + "=" + list->topLevelItem(i)->text(1);
    return rows;
}

class Properties : public DomainViewsTest {
protected:
    // The window for GPO g as it is shown; the handler may go on with it.
    Shown Open(qint32 g, const std::function<void(PolInfo*)>& meanwhile = nullptr) {
        // The window takes its GPO from this global, so it must be set before ShowPolInfo runs.
        CurrentGPOIndex = g;
        Shown s;
        // The answer is queued first because the handler runs while ShowPolInfo is still
        // executing. That is also why capturing the local s by reference works.
        testworld::Ui().AnswerModal(
            [&s, meanwhile](QDialog* d) {
                auto* w = static_cast<PolInfo*>(d);
                s = {w->windowTitle(),      w->DomLabel->text(),   w->WMIName->text(),         w->Usermachine->text(),
                     w->Loopback->text(),   w->CreateDate->text(), w->LastChangedDate->text(), w->MachLab->text(),
                     w->userLab->text(),    Rows(w->AppliedTo),    Rows(w->DeniedTo),          Rows(w->LinkedTo),
                     Rows(w->ListView1[0]), Rows(w->ListView1[1])};
                // The texts are copied before this call, so whatever the extra steps change in the
                // window does not reach the returned Shown.
                if (meanwhile) meanwhile(w);
                w->Command1_Click();
                return 0;
            },
            "PolInfo");
        // A fatal ASSERT cannot be used here, because it returns without a value and Open returns
        // a Shown.
        EXPECT_TRUE(ShowPolInfo(nullptr));
        return s;
    }

    static qint32 Link(qint32 ou, qint32 gpo) {
        ConnectionEntry c;
        c.OUSource = ou;
        c.GPOSource = gpo;
        Connection.push_back(c);
        return qint32(Connection.size()) - 1;
    }
};

TEST_F(Properties, PartsAndLoopbackReadAsTheGposFlagsSay) {
    struct Case {
        short flags;
        qint32 loopback;
        const char* parts;
        const char* loop;
    };
    // Flag 1 turns the user part off and flag 2 the machine part. The loopback label names the
    // mode only while the machine part is on: {2, 2} leaves it bare although the parts text gets
    // "-M", and {1, 3} shows "Replace" with no suffix on the parts text.
    const Case cases[] = {
        {0, 0, "Enabled for Machine and Users", "Loop Back:"},
        {0, 1, "Enabled for Machine and Users-C", "Loop Back: Disable"},
        {2, 2, "Enabled for User Only-M", "Loop Back:"},
        {1, 3, "Enabled for Machine Only", "Loop Back: Replace"},
        {3, 3, "Enabled for Neither Machine or Users", "Loop Back:"},
        {0, 7, "Enabled for Machine and Users", "Loop Back:"},  // a mode the model does not know
    };
    for (const Case& c : cases) {
        model::GpoSpec spec;
        spec.name = "P";
        spec.flags = c.flags;
        spec.loopback = c.loopback;
        // Every case adds another GPO with the same name, so the window has to find its GPO by
        // index.
        const qint32 g = model::AddGpo(spec);
        SetDataSetCounts(0);
        const Shown s = Open(g);
        EXPECT_EQ(s.parts, c.parts) << c.flags << "/" << c.loopback;
        EXPECT_EQ(s.loopback, c.loop) << c.flags << "/" << c.loopback;
    }
}

TEST_F(Properties, EveryFieldOfAFullGpoAndTheEmptyFieldsOfABareOne) {
    model::GpoSpec full;
    full.name = "Full";
    full.domain = "CORP";
    full.wmi = "Only XP";
    full.created = DateValueOf(QDate(2011, 1, 5), 3600);
    // User version 3 goes in the high 16 bits and machine version 4099 in the low 16. As 4099 is
    // 0x1003, a mask that kept only the low 12 bits would show 3.
    full.version = (3 << 16) | 4099;
    full.allow = "Authenticated User";
    full.deny = "Bob;Eve;";
    // Listed for the user side (1) without any rows, so this extension must still appear, with a
    // count of 0.
    full.listed = {{1, SecurityExt}};
    full.rows = {Row(0, AdminTemplateExt, "Soft\\A", "a", "1"), Row(0, AdminTemplateExt, "Soft\\A", "b", "2"),
                 Row(0, ScriptsExt, "Startup", "s", "x")};
    const qint32 g = model::AddGpo(full);
    model::GpoSpec bare;
    bare.name = "Bare";
    // An empty allow list still gives one row, holding a single space.
    bare.allow = "";
    const qint32 b = model::AddGpo(bare);
    const qint32 root = model::AddOu("CORP", "[Domain]", "[Domain]", "", 0, 0);
    const qint32 desk = model::AddOu("SALES", "dc2/OU=Desk", "Desk", "", 0, 0);
    // The links are added out of container order and mixed with links of other GPOs. The one with
    // GPO -1 must match neither window.
    Link(desk, g);
    Link(root, b);
    Link(root, -1);
    Link(root, g);
    Link(root, g);
    SetDataSetCounts(0);

    const Shown s = Open(g);
    EXPECT_EQ(s.title, "Policy Info for 'Full'");
    EXPECT_EQ(s.domain, "Domain: CORP");
    EXPECT_EQ(s.wmi, "WMI Filter: Only XP");
    // Built with QLocale because the month's short name depends on the locale. The 3600 passed
    // with the date must not show.
    EXPECT_EQ(s.created, "Creation Date: " + QLocale().toString(QDate(2011, 1, 5), "dd-MMM-yy"));
    EXPECT_EQ(s.changed, "Last Changed Date:");
    // The low 16 bits are the machine part.
    EXPECT_EQ(s.machine, "Machine Components (Version =4099)");
    EXPECT_EQ(s.user, "User Components (Version =3)");
    EXPECT_EQ(s.applied, QStringList{"Authenticated User "});
    EXPECT_EQ(s.denied, (QStringList{"Bob", "Eve"}));
    // Table order; another domain's container carries its prefix; a GPO
    // linked twice to one container shows twice.
    EXPECT_EQ(s.linked, (QStringList{"[SALES] Desk", "[Domain]", "[Domain]"}));
    // Rows in the extension table's order.
    QStringList machineExt;
    // The two extension numbers are variables, so the expected rows are put in order by number
    // instead of assuming which comes first. The counts follow the rows added above: one for
    // scripts, two for administrative templates.
    for (short e : {std::min(ScriptsExt, AdminTemplateExt), std::max(ScriptsExt, AdminTemplateExt)})
        machineExt << ExtDescriptor[size_t(e)].Name + (e == ScriptsExt ? "=1" : "=2");
    EXPECT_EQ(s.machineExt, machineExt);
    EXPECT_EQ(s.userExt, QStringList{ExtDescriptor[size_t(SecurityExt)].Name + "=0"});

    const Shown e = Open(b);
    EXPECT_EQ(e.wmi, "WMI Filter: ");
    EXPECT_EQ(e.created, "Creation Date:");
    EXPECT_EQ(e.applied, QStringList{" "});
    EXPECT_TRUE(e.denied.isEmpty());
    EXPECT_EQ(e.linked, QStringList{"[Domain]"});
    EXPECT_TRUE(e.machineExt.isEmpty() && e.userExt.isEmpty());
}

TEST_F(Properties, TrusteeListsOfAnySizeGiveOneRowPerTrustee) {
    struct Case {
        QString allow, deny;
        QStringList applied, denied;
    };
    // Ends in a semicolon, so the 50000 names must give exactly 50000 rows, with no empty one
    // after T49999.
    QString many;
    for (int i = 0; i < 50000; ++i) many += "T" + QString::number(i) + ";";
    // Both lists split at semicolons and keep empty names in the middle or at the front. In the
    // allow list the last piece gains a space, even when it is empty: "A;" gives "A" and " ". In
    // the deny list a closing semicolon adds no row.
    const Case cases[] = {
        {"A;B", "", {"A", "B "}, {}},
        {"A;;B", ";X", {"A", "", "B "}, {"", "X"}},
        {"A;", "X;Y", {"A", " "}, {"X", "Y"}},
        {"", many, {" "}, {}},
    };
    for (const Case& c : cases) {
        model::GpoSpec spec;
        spec.name = "T";
        spec.allow = c.allow;
        spec.deny = c.deny;
        const qint32 g = model::AddGpo(spec);
        SetDataSetCounts(0);
        const Shown s = Open(g);
        EXPECT_EQ(s.applied, c.applied) << c.allow.toStdString();
        // The large case leaves its expected list empty in the table and is checked by size and
        // last row. The ASSERT keeps back() from running on an empty list.
        if (c.deny == many) {
            ASSERT_EQ(s.denied.size(), 50000);
            EXPECT_EQ(s.denied.back(), "T49999");
        } else {
            EXPECT_EQ(s.denied, c.denied) << c.deny.toStdString();
        }
    }
}

TEST_F(Properties, AnAlternateGpoListsTheLinksOfTheAlternateDataSet) {
    model::GpoSpec spec;
    spec.name = "Same";
    const qint32 base = model::AddGpo(spec);
    const qint32 baseOu = model::AddOu("CORP", "a/OU=Base", "Base", "", 0, 0);
    Link(baseOu, base);
    SetDataSetCounts(0);
    // Each First value is the index just before the alternate set's first row, so these four must
    // be taken after the base rows are added and before the alternate ones.
    FirstGPO[1] = qint32(GPOs.size()) - 1;
    FirstOU[1] = qint32(OU.size()) - 1;
    FirstSettings[1] = qint32(Settings.size()) - 1;
    FirstConnection[1] = qint32(Connection.size()) - 1;
    // Same spec and so the same name as the base GPO: matching links by name would mix up the two
    // containers.
    const qint32 alt = model::AddGpo(spec);
    const qint32 altOu = model::AddOu("CORP", "a/OU=Alt", "Alt", "", 0, 0);
    Link(altOu, alt);
    SetDataSetCounts(1);
    EXPECT_EQ(Open(alt).linked, QStringList{"Alt"});
    EXPECT_EQ(Open(base).linked, QStringList{"Base"});
}

TEST_F(Properties, OpenedTwiceEachLabelHasOneSuffix) {
    model::GpoSpec spec;
    spec.name = "Twice";
    spec.loopback = 2;
    spec.version = 5;
    const qint32 g = model::AddGpo(spec);
    SetDataSetCounts(0);
    Open(g);
    // Only the second opening is checked. If the label texts carried over from the first, the
    // suffix would double, as in "-M-M".
    const Shown s = Open(g);
    EXPECT_EQ(s.machine, "Machine Components (Version =5)");
    EXPECT_EQ(s.loopback, "Loop Back: Merge");
    EXPECT_EQ(s.parts, "Enabled for Machine and Users-M");
}

TEST_F(Properties, AnIndexOutsideTheGpoTableOpensNothing) {
    model::GpoSpec spec;
    spec.name = "One";
    model::AddGpo(spec);
    SetDataSetCounts(0);
    // The table holds one GPO, at index 1, so 0 and 2 are the nearest wrong values on either side.
    for (qint32 g : {0, -1, 2, 100000}) {
        CurrentGPOIndex = g;
        EXPECT_FALSE(ShowPolInfo(nullptr)) << g;
    }
    // No answer was queued, so this also shows that the refusal raised no message.
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST_F(Properties, ShowDetailsOpensTheSubsetViewerAndEditReachesTheEditor) {
    OpenMain([] {
        model::GpoSpec a;
        a.name = "Alpha";
        a.rows = {Row(0, AdminTemplateExt, "Soft\\A", "a", "1")};
        model::AddGpo(a);
        model::GpoSpec b;
        b.name = "Beta";
        b.rows = {Row(0, AdminTemplateExt, "Soft\\B", "b", "1")};
        model::AddGpo(b);
    });
    // GPO indexes start at 1 and the alternate set follows the base set. With two GPOs in the base
    // set, Beta of the alternate set is 2 + 2 = 4.
    const qint32 beta = NumGPO[0] + 2;  // Beta of the alternate data set
    SubsetSeen seen;
    Open(beta, [&seen](PolInfo* w) {
        // Queued before the click, because the subset window opens and is answered inside it. The
        // same goes for the message box and the edit button below.
        ExpectSubsetWindow(seen);
        w->ShowPolicies->click();
        testworld::Ui().AnswerMsgBox(vbOK, "You must be connected to a Windows 2000 domain");
        w->EditPol->click();
    });
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.title, "Beta");
    EXPECT_TRUE(seen.altView);
    EXPECT_EQ(seen.nodes, QStringList{"Soft/B"});
    // The viewer showed the alternate set while open, yet afterwards the global view is back on
    // the base set and the chosen GPO is unchanged.
    EXPECT_EQ(ShowAltDataSet, 0);
    EXPECT_EQ(CurrentGPOIndex, beta);
}

}  // namespace
