// The link diagram driven through its panes, menus and buttons over a real
// main settings viewer: the boxes and lines it draws, scrolling, selection
// and the commands that need one, collapsing, the marks kept across runs,
// the Differences view, the OU information window and the two link lists.
#include "../viewer/StartOnSample.h"
#include "DomainViewsFixture.h"
#include "LoadWindowRecorder.h"
#include "MenuKeys.h"

#include "acquisition/Links.h"
#include "acquisition/LoadControl.h"
#include "domainviews/LinkDiag.h"
#include "domainviews/OUInfo.h"
#include "domainviews/ViewAllListFrm.h"
#include "domainviews/ViewListFrm.h"
#include "foundation/Regedit.h"
#include "platform/EndProgram.h"
#include "rsop/WhatIfSelection.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace {

// Link strings name a GPO by its GUID, so these six constants tie the links that Open writes to
// the GPOs it adds. kA to kF become Default, Filtered & Tested, Denied, Unlinked and the two long
// names, in that order. No link in the fixture uses kD, and that is what makes its GPO the
// unlinked one.
const QString kA = "{AAAAAAAA-0000-0000-0000-000000000001}";
const QString kB = "{AAAAAAAA-0000-0000-0000-000000000002}";
const QString kC = "{AAAAAAAA-0000-0000-0000-000000000003}";
const QString kD = "{AAAAAAAA-0000-0000-0000-000000000004}";
const QString kE = "{AAAAAAAA-0000-0000-0000-000000000005}";
const QString kF = "{AAAAAAAA-0000-0000-0000-000000000006}";
// The two long names exercise the two ways a caption is broken over two lines: this one has blanks
// to break at, the next has none and must be split with a hyphen.
const QString kLongWords = "Workstation lockdown settings for every branch office";
const QString kOneWord = "Averyveryverylongpolicynamewithoutanyblanksinsideitatall";

// A picture of a window, for a look (LINKDIAG_SHOTS names a folder to keep
// it in).
void SaveShot(QWidget* w, const QString& name) {
    // Without the variable the pictures go to the test world's own folder. The folder is created
    // first, because saving a picture does not create missing directories, and a picture that
    // cannot be written fails the test.
    const QString shots = qEnvironmentVariable("LINKDIAG_SHOTS", testworld::Root());
    QDir().mkpath(shots);
    EXPECT_TRUE(w->grab().save(shots + "/" + name));
}

// Every command button of a window shows its whole caption and lies inside
// its parent.
void ExpectCaptionsWhole(QWidget* window) {
    // The search goes through nested children too, so buttons inside frames are covered. Buttons
    // without a text are skipped, as there is no caption to measure.
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->text().isEmpty() || !b->parentWidget()) continue;
        // The "&" that marks the shortcut letter takes no width on the button, so it is removed
        // before measuring. The 10 pixels leave room for the button's edges.
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) + 10)
            << b->text().toStdString();
        // A widget's geometry is given in its parent's coordinates, and rect() of the parent
        // starts at 0,0, so the two can be compared directly.
        EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry())) << b->text().toStdString();
    }
}

// Turns the leading part of a distinguished name into the full path with the server in front:
// "OU=Sales" becomes "dc1.corp.example/OU=Sales,DC=corp,DC=example".
QString Dn(const QString& rdns) { return "dc1.corp.example/" + rdns + ",DC=corp,DC=example"; }

// Builds a small model of containers, GPOs and links, opens the main viewer on it and brings up
// the diagram by its button. A test calls Open once. After closing the diagram it may call Show
// again, which reopens it on the arrays as they then stand, changes made by the test included. The
// helpers turn record indexes into boxes, links and click positions, so tests can name a container
// or GPO instead of a place on the screen.
class LinkDiagram : public DomainViewsTest {
protected:
    // Indexes of the fixture's records in data set 0.
    struct Base {
        // Filled while Open runs, so they are valid from then on and inside the function given to
        // Open. Record 0 is never a real one, so 0 means not set.
        qint32 root = 0, sales = 0, east = 0, inner = 0, staff = 0, salesRoot = 0, desk = 0, site = 0;
        qint32 deflt = 0, filtered = 0, denied = 0, unlinked = 0, longWords = 0, oneWord = 0;
    } b;

    // Two configured domains, CORP then SALES, and a site after both that
    // carries the first domain's name, as the loader stores them:
    //   [Domain] CORP: Default (enforced)
    //     Sales: Filtered & Tested, Denied (disabled), Default
    //       East (blocks inheritance, no links)
    //         Inner: Filtered & Tested, Long words
    //     Staff: Denied
    //   [Domain] SALES
    //     Desk: One word
    //   [Site] Berlin: Default
    // and the GPO Unlinked without any link.
    LinkDiag* Open(const std::function<void()>& more = nullptr) {
        // The model is filled in this function, before the diagram is opened. Containers go in
        // from the top down, because each AddOu returns the index that its children pass as their
        // parent.
        OpenMain([this, more] {
            auto gpo = [](const QString& guid, const QString& name, const QString& allow, const QString& deny) {
                model::GpoSpec s;
                s.guid = guid;
                s.name = name;
                s.allow = allow;
                s.deny = deny;
                // Every GPO gets one setting row, which is the count of 1 that the list of all
                // links shows for Default.
                s.rows = {model::Row(0, AdminTemplateExt, "Soft\\A", "a", "1")};
                return model::AddGpo(s);
            };
            b.deflt = gpo(kA, "Default", "Authenticated User", "");
            b.filtered = gpo(kB, "Filtered & Tested", "Sales Staff", "");
            b.denied = gpo(kC, "Denied", "Authenticated User;Helpdesk", "Bob");
            b.unlinked = gpo(kD, "Unlinked", "Authenticated User", "");
            b.longWords = gpo(kE, kLongWords, "Authenticated User", "");
            b.oneWord = gpo(kF, kOneWord, "Authenticated User", "");
            using model::AddOu;
            using model::Link;
            // The number beside the GUID holds the link's options: 0 is a plain link, 1 a disabled
            // one and 2 an enforced one, shown as "No Override".
            b.root = AddOu("CORP", "[Domain]", "[Domain]", Link(kA, 2), 0, 0);
            // The string runs opposite to the order in the tree above: the link written last,
            // Filtered & Tested, is the first one listed for Sales.
            b.sales = AddOu("CORP", Dn("OU=Sales"), "Sales", Link(kA, 0) + Link(kC, 1) + Link(kB, 0), 0, b.root);
            // The 1 after the empty link string is the option that blocks inheritance, and the
            // last argument is the parent. East has no links of its own but has a child, so it
            // still needs a place in the diagram.
            b.east = AddOu("CORP", Dn("OU=East,OU=Sales"), "Sales\\East", "", 1, b.sales);
            b.inner = AddOu("CORP", Dn("OU=Inner,OU=East,OU=Sales"), "Sales\\East\\Inner", Link(kE, 0) + Link(kB, 0), 0,
                            b.east);
            b.staff = AddOu("CORP", Dn("OU=Staff"), "Staff", Link(kC, 0), 0, b.root);
            b.salesRoot = AddOu("SALES", "[Domain]", "[Domain]", "", 0, 0);
            b.desk =
                AddOu("SALES", "dc2.sales.example/OU=Desk,DC=sales,DC=example", "Desk", Link(kF, 0), 0, b.salesRoot);
            // The site carries CORP although SALES lies between it and the other CORP records. A
            // loop that treats a change of domain name as a new domain meets CORP twice, which the
            // test of the saved marks relies on.
            b.site = AddOu("CORP", "CN=Berlin,CN=Sites,CN=Configuration,DC=corp,DC=example", "[Site] Berlin",
                           Link(kA, 0), 0, 0, true);
            // Extra records must be added here, after the fixture's own so that they can use the
            // indexes in b, and before the counts are taken so that they belong to data set 0.
            if (more) more();
            SetDataSetCounts(0);
            // Creates the link records from the link strings, so it has to come after the last GPO
            // and container.
            InterpretLinks(0);
        });
        return Show();
    }

    static LinkDiag* Show() {
        ConfigureDomains();
        // Goes through the main window's button as a user would. As the model is left alone, a
        // second call after a close works as a reopening.
        QTest::mouseClick(MainVarnekFrm->HotPadCmd[2], Qt::LeftButton);
        auto* w = static_cast<LinkDiag*>(LinkDiagWindow(false));
        // Lets pending layout and paint events run, so that sizes and positions are final before a
        // test reads them.
        if (w) QApplication::processEvents();
        return w;
    }

    // Data set 1's index of data set 0's record i (the viewer copied it).
    static qint32 AltOu(qint32 i) { return i + FirstOU[1]; }
    // Adding the start is enough because data set 0 starts at 0 and its first record is 1. If
    // FirstGPO[1] is 6, GPO 2 of the base set has its copy at 8. This holds while both sets keep
    // the same order.
    static qint32 AltGpo(qint32 g) { return g + FirstGPO[1]; }

    // Searches both data sets and returns the first link between the two records, or 0 if there is
    // none, since record 0 is not a link. A gpo of -1 finds the placeholder of a container without
    // links.
    static qint32 LinkOf(qint32 ou, qint32 gpo) {
        for (size_t c = 1; c < Connection.size(); ++c)
            if (Connection[c].OUSource == ou && Connection[c].GPOSource == gpo) return qint32(c);
        return 0;
    }

    // Boxes are measured in twips and mouse positions in pixels, at 15 twips to the pixel. A box
    // with Top 300 and Height 270 has its centre at (300 + 135) / 15 = 29 pixels.
    static QPoint Centre(const DiagramBox& box) {
        return QPoint((box.Left + box.Width / 2) / 15, (box.Top + box.Height / 2) / 15);
    }
    // The images hold a position but their size is the shared ButtonSize, hence a second version.
    static QPoint Centre(const DiagramImage& image) {
        return QPoint((image.Left + LinkDiag::ButtonSize / 2) / 15, (image.Top + LinkDiag::ButtonSize / 2) / 15);
    }
    // Boxes are painted and are not widgets, so the click goes to the pane at the box's centre and
    // the pane must find the box itself. The box has to be scrolled into sight first, because
    // nothing here does that.
    static void ClickOu(LinkDiag* w, qint32 i, Qt::MouseButton button = Qt::LeftButton) {
        LinkDiagPane* pane = w->Frame1[size_t(DataSetOfOuIndex(i))];
        QTest::mouseClick(pane, button, {}, Centre(w->OrgName[size_t(i)]));
    }
    static void ClickGpo(LinkDiag* w, qint32 g, Qt::MouseButton button = Qt::LeftButton) {
        LinkDiagPane* pane = w->Frame1[size_t(DataSetOfGpo(g))];
        QTest::mouseClick(pane, button, {}, Centre(w->PolName[size_t(g)]));
    }
    // The pop-up menu a right click opened: seen, then closed.
    static QString ClosePopup() {
        // The menu has to be closed before the next click, since an open pop-up takes the mouse
        // input. If no menu opened, the result is an empty string, and a comparison with the
        // expected name fails.
        QWidget* popup = QApplication::activePopupWidget();
        const QString title = popup ? popup->objectName() : QString();
        if (popup) popup->close();
        return title;
    }

    // The shown boxes of a pane's GPO column from the top.
    static QStringList GpoColumn(const LinkDiag* w, short k) {
        // Pairing the position with the name lets a plain sort put the boxes in the order a user
        // sees, whatever their order in the GPO array.
        std::vector<std::pair<qint32, QString>> shown;
        for (qint32 g = FirstGPO[k] + 1; g <= FirstGPO[k] + NumGPO[k]; ++g)
            if (w->PolName[size_t(g)].Visible) shown.emplace_back(w->PolName[size_t(g)].Top, GPOs[size_t(g)].name);
        std::sort(shown.begin(), shown.end());
        QStringList names;
        for (const auto& s : shown) names << s.second;
        return names;
    }

    // Reads one saved mark: key is the kind, such as "Hidden Links", then comes the domain, and
    // name is the container with its backslashes written as underscores. A mark that was not saved
    // reads as an empty string.
    static QString Mark(const QString& key, const QString& domain, const QString& name) {
        return GetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\" + key + "\\" + domain, name, MayExist,
                            IgnoreAccessDenied, true);
    }
};

TEST_F(LinkDiagram, OpensAsScreenTwoWithTheBoxesAndLinesOfBothDataSets) {
    LinkDiag* w = Open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(LinkDiagLoaded);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Organisational Unit /Policy Links");
    EXPECT_FALSE(w->HotPadCmd[2]->isEnabled());
    EXPECT_TRUE(w->ViewMode[0]->isChecked());
    EXPECT_TRUE(w->Frame1[0]->isVisible());
    EXPECT_FALSE(w->Frame1[1]->isVisible());
    // One pane takes the height, its width follows the window's.
    EXPECT_EQ(w->Panes[0].Height, w->ClientHeight() - 1080 - 750);
    EXPECT_EQ(w->Panes[0].Width, w->ClientWidth() - 240);
    EXPECT_FALSE(w->Horizontal->isVisible());

    // Captions and indents: 300 twips a level; roots by kind.
    struct Box {
        qint32 ou;
        const char* caption;
        int level;
        qint32 colour;
    };
    for (const Box& c :
         {Box{b.root, "[Domain] CORP", 0, 0}, Box{b.sales, "Sales", 1, 0}, Box{b.east, "East", 2, 255},
          Box{b.inner, "Inner", 3, 0}, Box{b.salesRoot, "[Domain] SALES", 0, 0}, Box{b.site, "[Site] Berlin", 0, 0}}) {
        // The alternate copy is checked as well, although its pane is hidden at this point: both
        // columns are laid out whichever view is chosen.
        for (qint32 i : {c.ou, AltOu(c.ou)}) {
            const DiagramBox& box = w->OrgName[size_t(i)];
            EXPECT_TRUE(box.Visible) << c.caption;
            EXPECT_EQ(box.Caption, c.caption);
            // Each level moves the box 300 twips to the right, so Inner at level 3 starts at 960 +
            // 900 = 1860.
            EXPECT_EQ(box.Left, 960 + 300 * c.level) << c.caption;
            EXPECT_EQ(box.ForeColor, c.colour) << c.caption;
        }
    }

    // GPO boxes: "&" as itself, two lines at a blank or with "- ".
    const QFontMetrics metrics(w->Frame1[0]->font());
    // Taken from the font in use, because its height differs between machines. With a font 17
    // pixels high this gives 2 * 17 * 15 + 100 = 610 twips, against 270 for a box of one line.
    const qint32 twoLines = 2 * metrics.height() * 15 + 100;
    EXPECT_EQ(w->PolName[size_t(b.filtered)].Caption, "Filtered & Tested");
    EXPECT_EQ(w->PolName[size_t(b.filtered)].Height, 270);
    EXPECT_EQ(w->PolName[size_t(b.longWords)].Caption, kLongWords);
    EXPECT_EQ(w->PolName[size_t(b.longWords)].Height, twoLines);
    const QString broken = w->PolName[size_t(b.oneWord)].Caption;
    EXPECT_EQ(w->PolName[size_t(b.oneWord)].Height, twoLines);
    // The break adds a hyphen and a blank to the name. Taking those two characters out again must
    // give the full name, so nothing is lost or doubled at the break.
    const qsizetype at = broken.indexOf("- ");
    ASSERT_GT(at, 0) << broken.toStdString();
    EXPECT_EQ(broken.left(at) + broken.mid(at + 2), kOneWord);
    // The first line has to fit together with its hyphen, and the next check shows it is also
    // full: one more narrow character would be too wide.
    EXPECT_LE(metrics.horizontalAdvance(broken.left(at + 1)) * 15, LinkDiag::PolWidth);
    EXPECT_GT(metrics.horizontalAdvance(broken.left(at + 1) + "-") * 15, LinkDiag::PolWidth);

    // Sales's three links leave it at 1/4, 2/4 and 3/4 of its height, in
    // their security colours; the disabled one dashed and thin.
    const DiagramBox& sales = w->OrgName[size_t(b.sales)];
    struct Line {
        qint32 gpo;
        qint32 colour;
        short style, width;
    };
    // Denied is the disabled link of the three, so it alone has style 2 and width 1.
    for (const Line& l : {Line{b.filtered, 33023, 1, 2}, Line{b.denied, 255, 2, 1}, Line{b.deflt, 49152, 1, 2}}) {
        const qint32 c = LinkOf(b.sales, l.gpo);
        ASSERT_GT(c, 0);
        const DiagramLine& line = w->Connector[size_t(c)];
        EXPECT_TRUE(line.Visible);
        // The height of 270 is divided by the number of links plus one. Orders 1, 2 and 3 give
        // 67.5, 135 and 202.5, rounded to 68, 135 and 203.
        EXPECT_EQ(line.Y1 - sales.Top, std::lround(Connection[size_t(c)].LinkOrder * 270 / 4.0)) << l.gpo;
        EXPECT_EQ(line.BorderColor, l.colour);
        EXPECT_EQ(line.BorderStyle, l.style);
        EXPECT_EQ(line.BorderWidth, l.width);
        const DiagramBox& target = w->PolName[size_t(l.gpo)];
        // At the GPO's end the lines meet at the middle of the box, however many arrive there, and
        // this also holds for boxes of two lines.
        EXPECT_EQ(line.Y2, target.Top + target.Height / 2);
        EXPECT_EQ(line.X1, 4320 + 300);
        EXPECT_EQ(line.X2, w->Panes[0].Width - 3315 - 500);
    }
    // East shows through its placeholder alone: a box, no line. The
    // unlinked GPO ends the column.
    EXPECT_EQ(LinkOf(b.east, -1) > 0, true);
    // The placeholder has a link record but no GPO to point at, so no line is created for it. Code
    // that walks the connectors has to ask Exists first.
    EXPECT_FALSE(w->Connector[size_t(LinkOf(b.east, -1))].Exists);
    EXPECT_EQ(w->OrgName[size_t(b.east)].ToolTipText, "Policies from above are blocked");
    EXPECT_EQ(GpoColumn(w, 0).back(), "Unlinked");
    EXPECT_TRUE(GPOs[size_t(b.unlinked)].Unlinked);
    // The six GPOs of the fixture, each once, although several are linked from more than one
    // container.
    EXPECT_EQ(GpoColumn(w, 0).size(), 6);
    EXPECT_GT(w->Frame1[0]->PaintedItems(), -1);

    SaveShot(w, "linkdiag.png");
}

TEST_F(LinkDiagram, ALongColumnScrollsInStepsAndTheLinesFollow) {
    LinkDiag* w = Open([this] {
        // Sixty children make the container column taller than the pane. They share one GPO that
        // is already linked, so the GPO column does not grow and needs no scroll bar.
        for (int i = 0; i < 60; ++i)
            model::AddOu("CORP", Dn(QString("OU=Extra%1").arg(i)), QString("Extra%1").arg(i), model::Link(kB, 0), 0,
                         b.root);
    });
    ASSERT_TRUE(w);
    QScrollBar* ous = w->VScroll1[0];
    const qint32 paneHeight = w->Panes[0].Height;
    ASSERT_GT(OUColumnHeight[0], paneHeight);
    EXPECT_TRUE(ous->isVisible());
    // One step is 320 twips. If the column were 21000 high and the pane 9000, the excess of 12000
    // would make 37.5 steps, cut down to 37.
    EXPECT_EQ(ous->maximum(), qint32(std::floor((OUColumnHeight[0] - paneHeight) / 320)));
    // A page is what fits in the pane less one step, so a row stays in sight when paging. A pane
    // of 9000 gives 28.125 - 1, rounded to 27.
    EXPECT_EQ(ous->pageStep(), qint32(std::nearbyint(paneHeight / 320.0 - 1)));
    // The GPO column fits: no scroll bar.
    EXPECT_FALSE(w->VScroll2[0]->isVisible());
    EXPECT_EQ(w->VScroll2[0]->value(), 0);

    const qint32 last = FirstOU[0] + NumOU[0];
    const qint32 before = w->OrgName[size_t(last)].Top;
    const qint32 link = LinkOf(last, b.filtered);
    // The line's two ends belong to two columns that scroll on their own. Y1 is the container's
    // end and must move with it, while the GPO box stays where it is.
    const qint32 lineBefore = w->Connector[size_t(link)].Y1;
    const qint32 gpoBefore = w->PolName[size_t(b.filtered)].Top;
    // Setting the value sends the same signal as dragging the bar. Two steps are 2 * 320 = 640
    // twips, and the column moves up as the value grows.
    ous->setValue(2);
    EXPECT_EQ(w->OrgName[size_t(last)].Top, before - 640);
    EXPECT_EQ(w->Connector[size_t(link)].Y1, lineBefore - 640);
    EXPECT_EQ(w->PolName[size_t(b.filtered)].Top, gpoBefore);
    EXPECT_EQ(w->OrgName[size_t(AltOu(last))].Top, before) << "the other pane stays";
    // Only what lies in the pane is painted.
    w->Frame1[0]->repaint();
    // repaint() paints at once, so the count belongs to the scrolled state and not to an earlier
    // paint.
    EXPECT_GT(w->Frame1[0]->PaintedItems(), 10);
    // With the 8 containers of the fixture and the 60 extra ones the limit is 204 items.
    EXPECT_LT(w->Frame1[0]->PaintedItems(), 3 * NumOU[0]);
}

TEST_F(LinkDiagram, ClicksSelectBoxesAndTheCommandsRefuseWithoutASelection) {
    LinkDiag* w = Open();
    ASSERT_TRUE(w);
    auto& ui = testworld::Ui();
    // Nothing chosen yet: every command that needs a box says so.
    struct Refusal {
        QAction* action;
        const char* text;
    };
    for (const Refusal& r :
         {Refusal{w->OrgPol, "You must select an OU"}, Refusal{w->HideLinks, "You must select an OU"},
          Refusal{w->HideChildren, "You must select an OU"}, Refusal{w->PolDetails, "You must select a Policy"},
          Refusal{w->EditPol, "You must select a Policy"}, Refusal{w->PolProp, "You must select a Policy"}}) {
        // The answer has to be set up before the command is triggered, because the message box
        // holds trigger() until it is answered. AllAnswered then proves that the box did appear.
        ui.AnswerMsgBox(vbOK, r.text);
        r.action->trigger();
        EXPECT_TRUE(ui.AllAnswered()) << r.text;
    }
    ClickOu(w, b.staff);
    EXPECT_FALSE(w->HideChildren->isEnabled()) << "Staff has no children";
    // The right click selects the box as well as opening its menu, so the commands in that menu
    // act on the box under the mouse.
    ClickOu(w, b.sales, Qt::RightButton);
    EXPECT_EQ(ClosePopup(), "OrgMenu");
    EXPECT_EQ(CurrentOU, b.sales);
    EXPECT_EQ(w->OrgName[size_t(b.sales)].BackColor, 0xC0C0FF);
    EXPECT_TRUE(w->HideChildren->isEnabled());
    EXPECT_EQ(w->HideChildren->text(), "Hide Child OU's");
    EXPECT_EQ(w->Connector[size_t(LinkOf(b.sales, b.filtered))].BorderWidth, 5);
    // Choosing a container widens its own links alone. Inner's link to the same GPO as Sales's
    // keeps its width of 2.
    EXPECT_EQ(w->Connector[size_t(LinkOf(b.staff, b.denied))].BorderWidth, 2);
    EXPECT_EQ(w->Connector[size_t(LinkOf(b.inner, b.filtered))].BorderWidth, 2);

    // A GPO click keeps the current OU (now white) and widens the GPO's links.
    ClickGpo(w, b.denied, Qt::RightButton);
    EXPECT_EQ(ClosePopup(), "PolMenu");
    EXPECT_EQ(CurrentGPOIndex, b.denied);
    EXPECT_EQ(CurrentOU, b.sales);
    // The container stays current for the commands but loses the selection colour, so a single box
    // at a time looks selected.
    EXPECT_EQ(w->OrgName[size_t(b.sales)].BackColor, 0xFFFFFF);
    EXPECT_EQ(w->PolName[size_t(b.denied)].BackColor, 0xC0C0FF);
    EXPECT_EQ(w->Connector[size_t(LinkOf(b.staff, b.denied))].BorderWidth, 5);
    EXPECT_EQ(w->Connector[size_t(LinkOf(b.sales, b.filtered))].BorderWidth, 2);
    // This link is disabled and normally 1 wide. The width of 5 for a selection takes the place of
    // that too.
    EXPECT_EQ(w->Connector[size_t(LinkOf(b.sales, b.denied))].BorderWidth, 5);

    // Properties opens the GPO's properties.
    ui.AnswerModal(
        [](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Policy Info for 'Denied'");
            return 0;
        },
        "PolInfo");
    // Properties opens a modal dialog, so its answer is registered above. The function given there
    // runs while the dialog is open and its return value ends it.
    w->PolProp->trigger();
    EXPECT_TRUE(ui.AllAnswered());

    // A double click on an alternate GPO hands it to a subset window.
    w->ViewMode[2]->trigger();
    SubsetSeen seen;
    ExpectSubsetWindow(seen);
    const qint32 alt = AltGpo(b.filtered);
    QTest::mouseDClick(w->Frame1[1], Qt::LeftButton, {}, Centre(w->PolName[size_t(alt)]));
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(CurrentGPOIndex, alt);
    // The double click has to set the data set together with the GPO, because the subset window is
    // opened for the alternate set here.
    EXPECT_EQ(ShowAltDataSet, 1);
    EXPECT_EQ(SubsetCaption, "Filtered & Tested");
}

TEST_F(LinkDiagram, CollapsingHidesTheSubtreeAndTheGpoColumnClosesUp) {
    LinkDiag* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(GpoColumn(w, 0),
              (QStringList{"Default", "Filtered & Tested", "Denied", kLongWords, kOneWord, "Unlinked"}));
    // The inner subtree first, then the outer one around it.
    QTest::mouseClick(w->Frame1[0], Qt::LeftButton, {}, Centre(w->Image3[size_t(b.east)]));
    EXPECT_FALSE(w->OrgName[size_t(b.inner)].Visible);
    EXPECT_TRUE(w->Image2[size_t(b.east)].Visible);
    EXPECT_FALSE(w->Image3[size_t(b.east)].Visible);
    // The GPO with the long words goes because Inner held its only link. Filtered & Tested stays,
    // as Sales links to it as well.
    EXPECT_EQ(GpoColumn(w, 0), (QStringList{"Default", "Filtered & Tested", "Denied", kOneWord, "Unlinked"}));
    QTest::mouseClick(w->Frame1[0], Qt::LeftButton, {}, Centre(w->Image3[size_t(b.sales)]));
    for (qint32 i : {b.east, b.inner}) EXPECT_FALSE(w->OrgName[size_t(i)].Visible);
    EXPECT_FALSE(w->OULinkH[size_t(b.east)].Visible);
    EXPECT_FALSE(w->Image1[size_t(b.east)].Visible);
    // East was collapsed and showed Image2. Now that it is hidden itself, both of its buttons have
    // to go, or one would be left without its box.
    EXPECT_FALSE(w->Image2[size_t(b.east)].Visible);
    // The column stacks what is left from the top, the unlinked GPO last.
    const QStringList left = GpoColumn(w, 0);
    EXPECT_EQ(left.back(), "Unlinked");
    // Walks the entries in the order the column is stacked and adds up the height plus a gap of
    // 50. A box of one line puts the next one 270 + 50 = 320 lower.
    qint32 y = w->PolName[size_t(FirstGPO[0] + 1)].Top;
    for (const DiagramGPOEntry& e : DiagramGPOs)
        if (e.GPOIndex > 0 && e.DataSet == 0 && w->PolName[size_t(e.GPOIndex)].Visible &&
            !GPOs[size_t(e.GPOIndex)].Unlinked) {
            EXPECT_EQ(w->PolName[size_t(e.GPOIndex)].Top, y);
            y += w->PolName[size_t(e.GPOIndex)].Height + 50;
        }
    EXPECT_EQ(w->PolName[size_t(b.unlinked)].Top, y);

    // Opening Sales again leaves East collapsed by itself.
    ClickOu(w, b.sales);
    EXPECT_EQ(w->HideChildren->text(), "Show Child OU's");
    w->HideChildren->trigger();
    EXPECT_TRUE(w->OrgName[size_t(b.east)].Visible);
    EXPECT_FALSE(w->OrgName[size_t(b.inner)].Visible);
    // HiddenBy names the container whose collapse hid the record, not just that it is hidden.
    // Opening Sales therefore brings back East but leaves Inner, which is held by East's own
    // collapse.
    EXPECT_EQ(OU[size_t(b.inner)].HiddenBy, b.east);
}

TEST_F(LinkDiagram, HiddenLinksAndCollapsedChildrenSurviveClosingAndARestart) {
    LinkDiag* w = Open();
    ASSERT_TRUE(w);
    ClickOu(w, b.root);
    w->HideLinks->trigger();
    // The selection colour wins over the grey that marks hidden links. The grey is seen after the
    // restart below, when nothing is selected.
    EXPECT_EQ(w->OrgName[size_t(b.root)].BackColor, 0xC0C0FF);
    EXPECT_FALSE(w->Connector[size_t(LinkOf(b.root, b.deflt))].Visible);
    EXPECT_EQ(w->OrgName[size_t(b.root)].ToolTipText, "Policies linked to this OU are hidden.");
    EXPECT_EQ(w->HideLinks->text(), "Show Links");
    // East has no links, but the mark can be set on it all the same. Its tooltip then has to join
    // two reasons, blocking and hidden links, in one sentence.
    ClickOu(w, b.east);
    w->HideLinks->trigger();
    EXPECT_EQ(w->OrgName[size_t(b.east)].ToolTipText,
              "Policies from above are blocked and Policies linked to this OU are hidden.");
    w->HideChildren->trigger();  // East: Inner collapsed
    ClickOu(w, b.salesRoot);
    w->HideChildren->trigger();  // SALES: Desk collapsed
    ClickOu(w, b.sales);
    w->HideChildren->trigger();  // Sales: East is hidden by Sales, Inner stays East's
    w->close();
    QApplication::processEvents();
    EXPECT_FALSE(LinkDiagLoaded);

    // The second domain's keys do not empty the first's, nor the site's
    // first-domain name: every mark is there once.
    EXPECT_EQ(Mark("Hidden Links", "CORP", "[Domain]"), "Yes");
    // A backslash would split the name into further registry keys, so "Sales\East" is stored as
    // "Sales_East".
    EXPECT_EQ(Mark("Hidden Links", "CORP", "Sales_East"), "Yes");
    EXPECT_EQ(Mark("Hidden Children", "CORP", "Sales"), "Yes");
    EXPECT_EQ(Mark("Hidden Children", "CORP", "Sales_East"), "Yes");
    EXPECT_EQ(Mark("Hidden Children", "SALES", "[Domain]"), "Yes");
    EXPECT_EQ(Mark("Hidden Links", "CORP", "Sales"), "");

    // A restart: nothing in memory, the marks from the registry, and one
    // naming a container that is gone changes nothing.
    SetRegString(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Hidden Links\\CORP", "Gone_Away", "Yes", MayExist);
    // The model's arrays outlive the window. Without this the flags would still be set from
    // before, and the checks below would pass even if nothing was read from the registry.
    for (OUEntry& ou : OU) ou.LinksHidden = false;
    w = Show();
    ASSERT_TRUE(w);
    EXPECT_TRUE(OU[size_t(b.root)].LinksHidden);
    EXPECT_TRUE(OU[size_t(b.east)].LinksHidden);
    EXPECT_FALSE(OU[size_t(b.sales)].LinksHidden);
    // East's own collapse inside Sales's is kept as it was saved.
    EXPECT_EQ(OU[size_t(b.east)].HiddenBy, b.sales);
    // Two nested collapses come back as two. If Inner named Sales here, opening Sales would show
    // Inner too and East's collapse would be lost.
    EXPECT_EQ(OU[size_t(b.inner)].HiddenBy, b.east);
    EXPECT_EQ(OU[size_t(b.desk)].HiddenBy, b.salesRoot);
    EXPECT_FALSE(w->OrgName[size_t(b.desk)].Visible);
    EXPECT_EQ(w->OrgName[size_t(b.root)].BackColor, 0xE0E0E0);
    EXPECT_TRUE(w->Image2[size_t(b.sales)].Visible);
    // Closed again: the same marks.
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(Mark("Hidden Children", "CORP", "Sales_East"), "Yes");
    EXPECT_EQ(Mark("Hidden Children", "CORP", "Sales"), "Yes");
    w = Show();
    ASSERT_TRUE(w);

    // Every mark taken back: the domains' keys go and nothing is written.
    ClickOu(w, b.root);
    // The commands are switches, so the same one that hid the links shows them again.
    w->HideLinks->trigger();
    w->HideChildren->trigger();  // the root's own children are shown: this collapses them
    w->HideChildren->trigger();
    ClickOu(w, b.sales);
    w->HideChildren->trigger();
    // The remaining marks are taken back directly in the model, without the commands. Closing
    // writes what the model says at that time, so this is enough.
    OU[size_t(b.east)].LinksHidden = false;
    ReshowOUChildren(b.east);
    ReshowOUChildren(b.salesRoot);
    w->close();
    QApplication::processEvents();
    // TryOpenRegKey gives 0 when the key could be opened, so this says that the key no longer
    // exists. The mark for the container that is gone went with it.
    EXPECT_FALSE(TryOpenRegKey(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Hidden Links\\CORP", MayExist) == 0);
    EXPECT_FALSE(TryOpenRegKey(HKEY_CURRENT_USER, GetProgramRegRoot() + "\\Hidden Children\\SALES", MayExist) == 0);
}

TEST_F(LinkDiagram, DifferencesMarkWhatChangedAndLeavingClearsEveryMark) {
    LinkDiag* w = Open();
    ASSERT_TRUE(w);
    // The diagram is closed before the data is changed, so that the next Show builds it from the
    // changed records and no half of it shows the old ones.
    w->close();
    QApplication::processEvents();
    // The alternate data set: Sales starts blocking, Denied gains a deny
    // entry, Staff's link is disabled, and a container exists only there.
    OU[size_t(AltOu(b.sales))].GPOptions = 1;
    // This deny entry is what gives both copies of Filtered & Tested the tooltip "Different Deny
    // List" further down.
    GPOs[size_t(AltGpo(b.filtered))].Denylist = "Eve";
    Connection[size_t(LinkOf(AltOu(b.staff), AltGpo(b.denied)))].LinkOptions = 1;
    const qint32 extra = model::AddOu("CORP", Dn("OU=Extra"), "Extra", "", 0, 0);
    OUEntry& e = OU[size_t(extra)];
    // InterpretLinks is not run for this container, so its number of links and its link record are
    // made by hand and have to agree.
    e.Numlinks = 1;
    ConnectionEntry link;
    link.OUSource = extra;
    link.GPOSource = AltGpo(b.deflt);
    link.LinkOrder = 1;
    Connection.push_back(link);
    // The loops over a data set run from its start for as many records as its count says. Without
    // raising the counts the new records would lie beyond the alternate set and be ignored.
    // Appending works because that set is the last one in the arrays.
    NumOU[1] += 1;
    NumConnection[1] += 1;
    w = Show();
    ASSERT_TRUE(w);

    w->ViewMode[3]->trigger();
    EXPECT_TRUE(w->Frame1[0]->isVisible());
    EXPECT_TRUE(w->Frame1[1]->isVisible());
    EXPECT_TRUE(w->HideMatchedlinks->isEnabled());
    EXPECT_EQ(w->Panes[0].Height, w->Panes[1].Height);
    // The two panes share the height equally, with 400 twips between them.
    EXPECT_EQ(w->Panes[1].Top, w->Panes[0].Top + w->Panes[0].Height + 400);
    EXPECT_TRUE(w->Horizontal->isVisible());

    struct Tip {
        qint32 ou;
        const char* text;
    };
    // The text on a change comes first and the container's own state after it, hence the blank at
    // the end of the change texts. Sales shows the change in both sets but the blocking in the
    // alternate one alone, and the containers below it report a change at a higher level. Staff
    // has no text, because a disabled link is not a change of the container.
    for (const Tip& t : {Tip{extra, "No corresponding OU. "}, Tip{b.sales, "Blocking has changed. "},
                         Tip{AltOu(b.sales), "Blocking has changed. Policies from above are blocked"},
                         Tip{b.east, "Blocking changed at higher level. Policies from above are blocked"},
                         Tip{AltOu(b.inner), "Blocking changed at higher level. "}, Tip{b.staff, ""}})
        EXPECT_EQ(w->OrgName[size_t(t.ou)].ToolTipText, t.text) << t.text;
    EXPECT_EQ(w->PolName[size_t(b.filtered)].ToolTipText, "Different Deny List");
    EXPECT_EQ(w->PolName[size_t(AltGpo(b.filtered))].ToolTipText, "Different Deny List");
    EXPECT_EQ(w->PolName[size_t(b.denied)].ToolTipText, "");

    // The tooltip a user sees when resting on the box.
    const QPoint at = Centre(w->OrgName[size_t(b.sales)]);
    // The event is sent straight to the pane, so the test need not move the mouse and wait. It
    // carries the position twice, in the pane to find the box and on the screen to place the text.
    QHelpEvent help(QEvent::ToolTip, at, w->Frame1[0]->mapToGlobal(at));
    QApplication::sendEvent(w->Frame1[0], &help);
    EXPECT_EQ(QToolTip::text(), "Blocking has changed. ");

    // The disabled link still matches and is black; links of changed boxes
    // keep their colours.
    const qint32 staff = LinkOf(b.staff, b.denied), altStaff = LinkOf(AltOu(b.staff), AltGpo(b.denied));
    for (qint32 c : {staff, altStaff}) {
        // A difference in the link's options does not count: these two records differ in whether
        // the link is disabled and match even so.
        EXPECT_TRUE(Connection[size_t(c)].Matched);
        EXPECT_EQ(w->Connector[size_t(c)].BorderColor, 0);
    }
    // A link matches when both of its ends are unchanged. Default is the same in both sets, but
    // Sales has changed, so its link does not match.
    EXPECT_FALSE(Connection[size_t(LinkOf(b.sales, b.deflt))].Matched);
    EXPECT_EQ(w->Connector[size_t(LinkOf(b.sales, b.deflt))].BorderColor, 49152);
    EXPECT_TRUE(Connection[size_t(LinkOf(b.root, b.deflt))].Matched);
    EXPECT_FALSE(Connection[size_t(LinkOf(extra, AltGpo(b.deflt)))].Matched);

    w->HideMatchedlinks->trigger();
    EXPECT_TRUE(w->HideMatchedlinks->isChecked());
    EXPECT_FALSE(w->Connector[size_t(staff)].Visible);
    EXPECT_TRUE(w->Connector[size_t(LinkOf(b.sales, b.deflt))].Visible);
    // A GPO without any link has no line that could match, so hiding matched links must not take
    // it away.
    EXPECT_TRUE(w->PolName[size_t(b.unlinked)].Visible);

    // Both: the marks go, the colours come back.
    w->ViewMode[2]->trigger();
    EXPECT_FALSE(w->HideMatchedlinks->isEnabled());
    // Differences painted this line black. Leaving the view has to work out the security colour
    // again from the link's GPO.
    EXPECT_EQ(w->Connector[size_t(staff)].BorderColor, 255);
    EXPECT_TRUE(w->Connector[size_t(staff)].Visible);
    EXPECT_EQ(w->OrgName[size_t(b.sales)].ToolTipText, "");
    EXPECT_EQ(w->PolName[size_t(b.filtered)].ToolTipText, "");

    // Closed in Differences, reopened: no old texts.
    w->ViewMode[3]->trigger();
    // Makes sure there is an old text to be cleared. Otherwise the checks after reopening would
    // prove nothing.
    EXPECT_FALSE(OU[size_t(b.sales)].ChangeText.isEmpty());
    w->close();
    QApplication::processEvents();
    w = Show();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->ViewMode[0]->isChecked());
    EXPECT_EQ(w->OrgName[size_t(b.sales)].ToolTipText, "");
    EXPECT_EQ(w->PolName[size_t(b.filtered)].ToolTipText, "");
    EXPECT_EQ(w->Connector[size_t(staff)].BorderColor, 255);

    // Alternate: its pane alone, at the top.
    w->ViewMode[1]->trigger();
    EXPECT_FALSE(w->Frame1[0]->isVisible());
    EXPECT_TRUE(w->Frame1[1]->isVisible());
    // When it is shown alone, the alternate pane moves up to the place of the base pane instead of
    // leaving a gap.
    EXPECT_EQ(w->Panes[1].Top, w->Panes[0].Top);
    EXPECT_FALSE(w->Horizontal->isVisible());
}

TEST_F(LinkDiagram, OuInformationListsOwnInheritedAndSiteLinksInItsOwnList) {
    LinkDiag* w = Open();
    ASSERT_TRUE(w);
    // A container does not say which site applies to it. The site comes from the selection saved
    // for data set 0, and without this line the site's link would have no row.
    RPSSavedSelection[0][2].OUIndex = b.site;
    RPSGPOs.assign(3, RPSGPOEntry{});
    // A marker in the resultant viewer's global list. Finding it unchanged at the end shows that
    // the information window worked on a list of its own.
    RPSGPOs[1].GPOName = "kept";
    ClickOu(w, b.inner);

    struct Row {
        QString name, status, location, order;
        bool red;
    };
    std::vector<Row> rows;
    QString caption, hide;
    QStringList cut;
    auto& ui = testworld::Ui();
    // Copies what the dialog shows into local variables, because the checks run after the dialog
    // has closed. It is used for three openings and clears the rows each time, so rows always
    // holds the last one.
    const auto read = [&](QDialog* d) {
        auto* info = static_cast<OUInfo*>(d);
        caption = info->windowTitle();
        hide = info->HideLinks->text();
        rows.clear();
        const QFontMetrics metrics(info->LinkedTo->font());
        for (int i = 0; i < info->LinkedTo->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = info->LinkedTo->topLevelItem(i);
            rows.push_back(
                {r->text(0), r->text(1), r->text(2), r->text(3), r->foreground(1).color() == QColor(255, 0, 0)});
            // Every column fits its rows, and the location is in sight at the
            // opening size.
            for (int c = 0; c < info->LinkedTo->columnCount(); ++c)
                if (metrics.horizontalAdvance(r->text(c)) > info->LinkedTo->columnWidth(c)) cut << r->text(c);
        }
        // The right edge of the third column: where it starts in the header plus its width.
        const int locationEnd = info->LinkedTo->header()->sectionPosition(2) + info->LinkedTo->columnWidth(2);
        if (locationEnd > info->width()) cut << "Location ends at " + QString::number(locationEnd);
    };
    ui.AnswerModal(
        [&](QDialog* d) {
            read(d);
            auto* info = static_cast<OUInfo*>(d);
            SaveShot(d, "ouinfo.png");
            ExpectCaptionsWhole(info);
            // Command2 needs a selected row and answers with a message box when there is none.
            // That box opens on top of this dialog, so its answer has to be registered from in
            // here.
            ui.AnswerMsgBox(vbOK, "You must select a Policy");
            info->Command2->click();
            // Hiding the links also closes the dialog, so nothing may use it after this click.
            info->HideLinks->click();
            return 0;
        },
        "OUInfo");
    w->OrgPol->trigger();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(caption, "Organisational Unit: Sales\\East\\Inner");
    EXPECT_EQ(hide, "Hide Links");
    EXPECT_EQ(cut, QStringList());
    // Sorted by Order Applied as text: the blocked links first.
    ASSERT_EQ(rows.size(), 7u);
    // Counted over all three of Sales's links, so a link that is disabled as well as blocked is
    // shown as blocked.
    int blocked = 0;
    QStringList orders;
    for (const Row& r : rows) {
        if (r.status == "**** Blocked ****") {
            ++blocked;
            EXPECT_TRUE(r.red);
            EXPECT_EQ(r.order.trimmed(), "");
        }
        orders << r.order.trimmed();
    }
    EXPECT_EQ(blocked, 3) << "Sales's three links lie above East";
    QStringList sorted = orders;
    // Rebuilds the expected order: blanks first, then the numbers as text filled up to five
    // characters. The filling makes "2" come before "10", which plain text would put the other way
    // round.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& c) {
        return a.isEmpty() != c.isEmpty() ? a.isEmpty() : a.rightJustified(5) < c.rightJustified(5);
    });
    EXPECT_EQ(orders, sorted);
    // Default is linked at the domain, at Sales and at the site, so the name alone would not find
    // one row. The pointer is good until read fills rows again.
    const auto find = [&](const QString& location, const QString& name) -> const Row* {
        for (const Row& r : rows)
            if (r.location == location && r.name == name) return &r;
        return nullptr;
    };
    const Row* enforced = find("[Domain]", "Default");
    ASSERT_TRUE(enforced);
    EXPECT_EQ(enforced->status, "No Override");
    EXPECT_FALSE(enforced->order.trimmed().isEmpty());
    EXPECT_TRUE(find("[Site] Berlin", "Default"));
    EXPECT_TRUE(find("Sales\\East\\Inner", kLongWords));
    // The resultant viewer's list is untouched.
    ASSERT_EQ(RPSGPOs.size(), 3u);
    EXPECT_EQ(RPSGPOs[1].GPOName, "kept");

    // Hide Links closed it and the diagram redrew without Inner's lines.
    EXPECT_TRUE(OU[size_t(b.inner)].LinksHidden);
    EXPECT_FALSE(w->Connector[size_t(LinkOf(b.inner, b.longWords))].Visible);
    ui.AnswerModal(
        [&](QDialog* d) {
            read(d);
            return 0;
        },
        "OUInfo");
    // A double click on the box is the second way to the same dialog. This time the button offers
    // to show the links, as they were hidden above.
    QTest::mouseDClick(w->Frame1[0], Qt::LeftButton, {}, Centre(w->OrgName[size_t(b.inner)]));
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(hide, "Show Links");

    // A disabled link on the container itself.
    ClickOu(w, b.sales);
    ui.AnswerModal(
        [&](QDialog* d) {
            read(d);
            return 0;
        },
        "OUInfo");
    w->OrgPol->trigger();
    // The loop alone would pass if the row were missing, so the flag records that it was found.
    bool disabled = false;
    for (const Row& r : rows)
        if (r.name == "Denied") {
            disabled = true;
            // Seen from Sales itself nothing blocks the link, so its own state shows. From Inner
            // the same link was listed as blocked.
            EXPECT_EQ(r.status, "*** Link Disabled ***");
            EXPECT_TRUE(r.red);
        }
    EXPECT_TRUE(disabled);
}

// A link whose GPO no longer exists gets a row of the load errors and a
// red row of its own in the list of all links; the links beside it stay.
TEST_F(LinkDiagram, ALinkToAMissingGpoIsListedAndReportedAsALoadError) {
    const QString gone = "{0DEAD000-0000-4000-8000-00000000BEEF}";
    qint32 west = 0;
    // West gets one link to a GUID that no GPO has and one enforced link to a GPO that exists. The
    // 1 is the parent, the first record added and so the CORP root.
    LinkDiag* w =
        Open([&] { west = model::AddOu("", Dn("OU=West"), "West", model::Link(gone, 0) + model::Link(kF, 2), 0, 1); });
    ASSERT_TRUE(w);
    // The load's rows went to its status window; the same rows again, here.
    QStringList errors;
    // Takes the place of the load's status window and collects the rows that are reported while it
    // is alive.
    LoadWindowRecorder recorder;
    recorder.OnError = [&](const QString& comment, const QString& policy, const QString& domain) {
        errors << domain + "|" + policy + "|" + comment;
    };
    ReportMissingGpoLinks(0);
    EXPECT_EQ(errors,
              QStringList{"CORP|" + gone + "|The link of West to GPO " + gone + " leads to no GPO that was loaded"});
    // The missing GPO must not cost West its other link.
    EXPECT_GT(LinkOf(west, b.oneWord), 0);
    QList<QStringList> rows;
    QStringList cut;
    std::vector<bool> red;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* list = static_cast<ViewAllListFrm*>(d);
            const QFontMetrics metrics(list->ListView1->font());
            for (int i = 0; i < list->ListView1->topLevelItemCount(); ++i) {
                QTreeWidgetItem* r = list->ListView1->topLevelItem(i);
                // The columns fit their rows: the long name of a missing GPO too.
                for (int c = 0; c < list->ListView1->columnCount(); ++c)
                    if (metrics.horizontalAdvance(r->text(c)) > list->ListView1->columnWidth(c)) cut << r->text(c);
                // The widths above are checked for every row of the list, and from here on just
                // West's rows are kept.
                if (r->text(0) != "West") continue;
                QStringList cells;
                for (int c = 0; c < 4; ++c) cells << r->text(c);
                rows << cells;
                red.push_back(r->foreground(3).color() == QColor(255, 0, 0));
            }
            return 0;
        },
        "ViewAllListFrm");
    w->ViewTabList->trigger();
    ASSERT_EQ(rows.size(), 2);
    // The order of West's two rows is not fixed, so the test looks which one is the existing GPO
    // and takes the other as the missing one.
    const int missing = rows[0][1] == kOneWord ? 1 : 0;
    // With no GPO to take a name from, the row shows the GUID from the link, so a user can still
    // tell which one is gone.
    EXPECT_EQ(rows[missing], (QStringList{"West", "Missing GPO " + gone, "", "GPO Not Found"}));
    EXPECT_TRUE(red[size_t(missing)]);
    EXPECT_EQ(rows[1 - missing][1], kOneWord);
    EXPECT_EQ(cut, QStringList());

    // The OU's own information lists the same link, in red, beside its other one.
    ClickOu(w, west);
    QList<QStringList> info;
    bool infoRed = false;
    testworld::Ui().AnswerModal(
        [&](QDialog* d) {
            auto* ou = static_cast<OUInfo*>(d);
            for (int i = 0; i < ou->LinkedTo->topLevelItemCount(); ++i) {
                QTreeWidgetItem* r = ou->LinkedTo->topLevelItem(i);
                info << QStringList{r->text(0), r->text(1), r->text(2)};
                if (r->text(1) == "GPO Not Found") infoRed = r->foreground(1).color() == QColor(255, 0, 0);
            }
            return 0;
        },
        "OUInfo");
    w->OrgPol->trigger();
    EXPECT_TRUE(testworld::Ui().AllAnswered());
    EXPECT_TRUE(info.contains(QStringList{"Missing GPO " + gone, "GPO Not Found", "West"})) << info.size();
    EXPECT_TRUE(infoRed);
    bool other = false;
    for (const QStringList& r : info) other = other || r[0] == kOneWord;
    EXPECT_TRUE(other);
}

TEST_F(LinkDiagram, TheLinkListsShowEveryBaseLinkWithItsStatusAndGroups) {
    // The status of a link: its options against the GPO's disabled parts.
    struct Case {
        short options, flags;
        // How many settings the GPO has in its machine and in its user part.
        qint32 machine, user;
        const char* text;
        bool red;
    };
    // Flag 1 switches off the user part, 2 the machine part and 3 both. A row is red when settings
    // are lost by it: with the user part off, 3 user settings are red and 0 are not. A disabled
    // link comes before the other texts, so options 3 does not mention the override. Options 5
    // gives no text, although it contains the 1.
    const Case cases[] = {
        {0, 0, 1, 1, "", false},
        {0, 1, 1, 0, "User Component Disabled", false},
        {0, 1, 0, 3, "User Component Disabled", true},
        {0, 2, 4, 0, "Machine Component Disabled", true},
        {0, 3, 0, 1, "Policy  Disabled", true},
        {2, 0, 1, 1, "No OverRide", false},
        {2, 1, 0, 2, "No OverRide & User Component Disabled", true},
        {2, 2, 0, 2, "No OverRide & Machine Component Disabled", false},
        {2, 3, 1, 0, "No OverRide & Policy  Disabled", true},
        {1, 2, 1, 0, "Link Disabled", true},
        {3, 0, 0, 0, "Link Disabled", false},
        {5, 0, 1, 1, "", false},
    };
    for (const Case& c : cases) {
        const LinkStatusText s = LinkStatus(c.options, c.flags, c.machine, c.user);
        EXPECT_EQ(s.text, c.text) << c.options << "/" << c.flags;
        EXPECT_EQ(s.red, c.red) << c.options << "/" << c.flags;
    }

    LinkDiag* w = Open([] {
        model::GpoSpec empty;
        empty.guid = "{AAAAAAAA-0000-0000-0000-000000000007}";
        empty.name = "Empty";
        empty.allow = "";
        model::AddGpo(empty);
        // The parent is given as 1, the first record and so the CORP root, because this function
        // captures nothing and cannot use b. The link is disabled on purpose, to see which of two
        // states the list shows.
        model::AddOu("CORP", Dn("OU=Bare"), "Bare", model::Link(empty.guid, 1), 0, 1);
    });
    ASSERT_TRUE(w);
    auto& ui = testworld::Ui();
    QList<QStringList> all;
    std::vector<bool> redStatus;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* list = static_cast<ViewAllListFrm*>(d);
            EXPECT_EQ(d->windowTitle(), "All Policies and Links");
            SaveShot(d, "alllinks.png");
            for (int i = 0; i < list->ListView1->topLevelItemCount(); ++i) {
                QTreeWidgetItem* r = list->ListView1->topLevelItem(i);
                QStringList cells;
                for (int c = 0; c < 7; ++c) cells << r->text(c);
                all << cells;
                redStatus.push_back(r->foreground(3).color() == QColor(255, 0, 0));
            }
            return 0;
        },
        "ViewAllListFrm");
    w->ViewTabList->trigger();
    // Every link of data set 0 with a GPO, none of the alternate, sorted by
    // the container.
    ASSERT_EQ(all.size(), 10);
    // For a GPO without settings the status is "Empty", even though the link is disabled too. Both
    // counts are filled up to five characters, so that sorting them as text gives the order of the
    // numbers.
    EXPECT_EQ(all[0], (QStringList{"Bare", "Empty", "1", "Empty", "    0", "    0", ""}));
    EXPECT_TRUE(redStatus[0]);
    EXPECT_EQ(all.back()[0], "[Site] Berlin");
    int desk = 0;
    for (const QStringList& r : all) {
        // Containers of the second domain carry its name in front, as the same path could exist in
        // both domains.
        if (r[0] == "[SALES] Desk") ++desk;
        if (r[0] == "[Domain]" && r[1] == "Default") {
            EXPECT_EQ(r[3], "No OverRide");
        }
        if (r[0] == "Sales" && r[1] == "Denied") {
            EXPECT_EQ(r[3], "Link Disabled");
        }
        if (r[1] == "Default") {
            EXPECT_EQ(r[4], "    1");
        }
    }
    EXPECT_EQ(desk, 1);

    QList<QStringList> groups;
    std::vector<bool> red;
    ui.AnswerModal(
        [&](QDialog* d) {
            auto* list = static_cast<ViewListFrm*>(d);
            SaveShot(d, "securitylist.png");
            for (int i = 0; i < list->ListView1->topLevelItemCount(); ++i) {
                QTreeWidgetItem* r = list->ListView1->topLevelItem(i);
                groups << QStringList{r->text(0), r->text(1), r->text(2), r->text(3)};
                red.push_back(r->foreground(2).color() == QColor(255, 0, 0));
            }
            return 0;
        },
        "ViewListFrm");
    w->ViewList->trigger();
    QList<QStringList> staff;
    for (int i = 0; i < groups.size(); ++i)
        if (groups[i][0] == "Staff") {
            staff << groups[i];
            // The colour follows the kind of entry: a denied group is red, an applied one is not.
            EXPECT_EQ(red[size_t(i)], groups[i][3] == "Deny");
        }
    // The list of allowed groups is split at the semicolons and keeps its order, and the denied
    // ones follow. "Authenticated User;Helpdesk" and "Bob" therefore make three rows for one link.
    EXPECT_EQ(staff, (QList<QStringList>{{"Staff", "Denied", "Authenticated User", "Apply"},
                                         {"Staff", "Denied", "Helpdesk", "Apply"},
                                         {"Staff", "Denied", "Bob", "Deny"}}));
    for (const QStringList& r : groups) EXPECT_NE(r[0], "Bare") << "a GPO without lists gives no row";
}

TEST_F(LinkDiagram, ActivatingItDuringACollectRunEndsTheProgram) {
    LinkDiag* w = Open();
    ASSERT_TRUE(w);
    CollectMode = true;
    QEvent activate(QEvent::WindowActivate);
    // Ending the program is an exception in the tests, so it can be caught here and the test run
    // goes on.
    EXPECT_THROW(QApplication::sendEvent(w, &activate), ProgramEnded);
    // CollectMode is global and has to be put back, or the next window activated in this process
    // would end the program too.
    CollectMode = false;
}

TEST_F(LinkDiagram, BadParentsAndPlaceholdersAreDrawnSafely) {
    LinkDiag* w = Open([] {
        // A parent beyond the array and one after the OU itself (which the
        // loader gives a placeholder), and a container without any link.
        model::AddOu("CORP", Dn("OU=Lost"), "Far\\Lost", model::Link(kB, 0), 0, 9999);
        // The next record gets the index OU.size(), so one more is the record after this one,
        // which is Late. Early thus names a parent that does not exist yet when it is added.
        model::AddOu("CORP", Dn("OU=Early"), "Early", model::Link(kB, 0), 0, qint32(OU.size()) + 1);
        model::AddOu("CORP", Dn("OU=Late"), "Late", "", 0, 1);
        model::AddOu("CORP", Dn("OU=Orphan"), "Orphan", "", 0, 1);
    });
    ASSERT_TRUE(w);
    for (const char* name : {"Far\\Lost", "Early"}) {
        qint32 i = 0;
        for (qint32 o = 1; o <= NumOU[0]; ++o)
            if (OU[size_t(o)].name == name) i = o;
        ASSERT_GT(i, 0);
        // With a parent that cannot be used the container is drawn like a root, at the left edge,
        // instead of being left out.
        EXPECT_EQ(w->OrgName[size_t(i)].Left, 960) << name;
        EXPECT_TRUE(w->OrgName[size_t(i)].Visible) << name;
    }
    EXPECT_EQ(w->OrgName[size_t(NumOU[0] - 1)].Caption, "Late");
    // Late has no links but is the parent of Early, which gives it a placeholder and a box. As a
    // child of the root it is one step in, at 960 + 300.
    EXPECT_EQ(w->OrgName[size_t(NumOU[0] - 1)].Left, 1260);
    // A container without a link record is not drawn.
    EXPECT_FALSE(w->OrgName[size_t(NumOU[0])].Exists);
}

// The comparison's GPO reasons, one pair of data sets per case; a
// placeholder link never matches.
TEST(LinkDiagramComparison, GpoReasonsFollowWhichListChanged) {
    struct Case {
        const char *allow0, *deny0, *allow1, *deny1, *text;
    };
    const Case cases[] = {
        {"Authenticated User", "", "Authenticated User", "", ""},
        {"Authenticated User", "", "Authenticated User", "Bob", "Different Deny List"},
        {"Authenticated User", "Bob", "Sales", "Bob", "Different Allow List"},
        {"Authenticated User", "", "Sales", "Bob", "Different Deny List and Different Allow List"},
        {"a;b", "", "A;b", "", "Different Allow List"},  // case counts
    };
    for (const Case& c : cases) {
        // No window is needed: CheckSame works on the global arrays alone, so they are emptied and
        // filled again for every case.
        model::NewModel();
        const auto side = [](short k, const char* allow, const char* deny) {
            // The start of a data set is the index before its first record. For the base set that
            // is 0 and its GPO is record 1. The alternate set then starts at 1 and its GPO is
            // record 2.
            FirstGPO[k] = qint32(GPOs.size()) - 1;
            FirstOU[k] = qint32(OU.size()) - 1;
            FirstConnection[k] = qint32(Connection.size()) - 1;
            model::GpoSpec g;
            g.guid = kA;
            g.allow = allow;
            g.deny = deny;
            const qint32 gpo = model::AddGpo(g);
            const qint32 ou = model::AddOu("CORP", "[Domain]", "[Domain]", "", 0, 0);
            // Two links for each set, a real one and a placeholder with -1. The base set gets
            // records 1 and 2, the alternate one 3 and 4, which are the indexes checked below.
            for (qint32 target : {gpo, -1}) {
                ConnectionEntry l;
                l.OUSource = ou;
                l.GPOSource = target;
                Connection.push_back(l);
            }
            // No diagram is opened here, so the test marks the records as placed itself before
            // they are compared.
            GPOs[size_t(gpo)].Placed = OU[size_t(ou)].Placed = true;
            SetDataSetCounts(k);
        };
        // The base side has to be filled first, since each side starts where the arrays end at
        // that moment.
        side(0, c.allow0, c.deny0);
        side(1, c.allow1, c.deny1);
        CheckSame();
        // The reason is written on both copies, so either pane can show it.
        EXPECT_EQ(GPOs[1].ChangeText, c.text) << c.text;
        EXPECT_EQ(GPOs[2].ChangeText, c.text) << c.text;
        EXPECT_EQ(GPOs[1].Changed, QString(c.text) != "") << c.text;
        EXPECT_EQ(OU[1].ChangeText, "");
        // The containers are the same in every case, so a link matches exactly when its GPO has no
        // reason against it.
        EXPECT_EQ(Connection[1].Matched, QString(c.text).isEmpty()) << c.text;
        EXPECT_FALSE(Connection[2].Matched);
        EXPECT_FALSE(Connection[4].Matched);
    }
}

// The shipped sample as users see it.
class LinkDiagramOnSample : public testing::Test {};

TEST_F(LinkDiagramOnSample, OpensOnTheShippedSampleWithBothDiagramsBuilt) {
    StartVarnekOnSample();
    ASSERT_TRUE(MainVarnekFrm);
    QTest::mouseClick(MainVarnekFrm->HotPadCmd[2], Qt::LeftButton);
    auto* w = static_cast<LinkDiag*>(LinkDiagWindow(false));
    ASSERT_TRUE(w);
    QApplication::processEvents();
    int shown0 = 0, shown1 = 0;
    // Visible counts as 1 or 0, so the sum is the number of boxes shown. The loops start one after
    // the start index, where the first record of the set lies.
    for (qint32 i = FirstOU[0] + 1; i <= FirstOU[0] + NumOU[0]; ++i) shown0 += w->OrgName[size_t(i)].Visible;
    for (qint32 i = FirstOU[1] + 1; i <= FirstOU[1] + NumOU[1]; ++i) shown1 += w->OrgName[size_t(i)].Visible;
    EXPECT_GT(shown0, 5);
    EXPECT_EQ(shown0, shown1);
    EXPECT_EQ(w->OrgName[size_t(FirstOU[0] + 1)].Caption, "[Domain] morvitdom");
    EXPECT_EQ(w->Source[0]->text(), DataSetDescription[0]);
    w->ViewMode[3]->trigger();
    // Identical data sets: every drawn link matches.
    for (size_t c = 1; c < Connection.size(); ++c) {
        // Links without a line are left out, because a placeholder never matches, not even its
        // identical copy.
        if (Connection[c].Drawn) {
            EXPECT_TRUE(Connection[c].Matched) << c;
        }
    }
    w->ViewMode[0]->trigger();
    SaveShot(w, "linkdiag-sample.png");
    w->ViewMode[2]->trigger();
    SaveShot(w, "linkdiag-sample-both.png");
    // This test does not use the fixture of the others, so it removes its windows itself, the
    // diagram before the main window it was opened from.
    delete w;
    delete MainVarnekFrm.data();
}

}  // namespace

// The top boxes of both columns and the child buttons beside them lie inside
// the pane's frame, not under it.
TEST_F(LinkDiagram, TheTopBoxesAndTheirButtonsAreInsideThePaneFrame) {
    LinkDiag* w = Open();
    ASSERT_TRUE(w);
    LinkDiagPane* pane = w->Frame1[0];
    // The frame is given in pixels and the boxes in twips, so the positions below are divided by
    // 15 before they are compared.
    const int frame = pane->frameWidth();
    int checked = 0;
    for (qint32 i = FirstOU[0] + 1; i <= FirstOU[0] + NumOU[0]; ++i) {
        const DiagramBox& box = w->OrgName[size_t(i)];
        if (!box.Exists || !box.Visible) continue;
        EXPECT_GE(box.Top / 15, frame) << i;
        // Which of the two buttons is shown depends on whether the container is collapsed, so both
        // are looked at and the hidden one is passed over.
        for (const DiagramImage* button : {&w->Image2[size_t(i)], &w->Image3[size_t(i)]})
            if (button->Visible) {
                EXPECT_GE(button->Top / 15, frame) << i;
            }
        ++checked;
    }
    for (qint32 g = FirstGPO[0] + 1; g <= FirstGPO[0] + NumGPO[0]; ++g)
        if (w->PolName[size_t(g)].Exists && w->PolName[size_t(g)].Visible) {
            EXPECT_GE(w->PolName[size_t(g)].Top / 15, frame);
        }
    // Guards against a column without any shown box, for which the loop would have checked
    // nothing.
    EXPECT_GT(checked, 0);
    SaveShot(w, "linkdiag.png");
}

TEST_F(LinkDiagram, EveryAltKeyOfTheBarReachesItsMenu) {
    LinkDiag* w = Open();
    ASSERT_TRUE(w);
    // The faults come back as a list of texts, and joining them makes a failure print them one to
    // a line. An empty result means that none was found.
    EXPECT_EQ(menukeys::Faults(w, w->menuBar()).join("\n").toStdString(), "");
}
