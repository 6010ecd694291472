/*
 * Checks how windows lay out their controls and remember their place, using a small real window.
 * At load the designed geometry is captured into a table of shares; each resize then places the
 * controls from that captured base plus their share of the window's growth. Closing writes size
 * and position to the registry as text in twips, 15 to a pixel, and the next load reads them back
 * and fits them to the screen. The capture has to come before the restore, or the restored size
 * would be taken for the designed one.
 */
#include "TestWorld.h"
#include "foundation/Regedit.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "platform/Win32Errors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <memory>

namespace {
// A resizable window as the program's windows are built: its controls placed
// by hand, a layout table, geometry kept in the registry.
class LayoutForm : public QWidget {
public:
    // With an owner it is a window of its own over that one, as a dialog is.
    explicit LayoutForm(bool storeGeometry = true, QWidget* owner = nullptr)
        : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags()), storeGeometry_(storeGeometry) {
        // The registry key used for an empty key argument ends in this name, so kKey below has to
        // match it.
        setObjectName(QStringLiteral("LayoutForm"));
        // The designed size, 6000 by 4500 twips. The expected numbers in the tests are worked out
        // from it and from the geometry of the controls below.
        resize(400, 300);
        move(40, 30);
        ListView1 = new QTreeWidget(this);
        ListView1->setObjectName(QStringLiteral("ListView1"));
        ListView1->setGeometry(10, 10, 380, 200);
        Frame1 = new QFrame(this);
        Frame1->setObjectName(QStringLiteral("Frame1"));
        Frame1->setGeometry(100, 220, 200, 60);
        for (short i = 0; i < 2; ++i) {
            auto* b = new QPushButton(QStringLiteral("Go"), Frame1);
            // Both buttons carry the same array name and differ only in their index, so a table
            // entry needs both to find one of them.
            SetControlArrayMember(b, QStringLiteral("Command"), i);
            b->setGeometry(10 + 90 * i, 10, 80, 30);
            Command.push_back(b);
        }
    }
    // The table is copied in and captured at the designed size. Only then may the restore change
    // the size, so that the growth is measured from 400 by 300.
    void Load(std::vector<FormLayoutEntry> table) {
        layout = std::move(table);
        CaptureFormLayout(this, layout);
        if (storeGeometry_) RestoreFormPosition(this, QString());
    }

    QTreeWidget* ListView1;
    QFrame* Frame1;
    std::vector<QPushButton*> Command;
    std::vector<FormLayoutEntry> layout;
    std::vector<QSize> resizes;

protected:
    void resizeEvent(QResizeEvent*) override {
        // Each size is noted in order, so a test can follow the steps of a correction as well as
        // its result.
        resizes.push_back(size());
        ResizeFormControls(this, layout);
    }
    void closeEvent(QCloseEvent* e) override {
        // The geometry is saved while the window is still open, before the close is accepted.
        if (storeGeometry_) SaveFormPosition(this, QString());
        e->accept();
    }

private:
    // When false, the window neither reads nor writes its stored geometry, so a test of the layout
    // alone starts at the designed size.
    bool storeGeometry_;
};

// The shares are percentages of the window's growth: top and left move the control, width and
// height stretch it. With a left share of 50, a window 100 pixels wider moves the control 50
// pixels right. Fields not set here keep their defaults, and a minimum size of 0 is filled in at
// load.
FormLayoutEntry Entry(const QString& name, double top, double left, double width, double height, short index = 0) {
    FormLayoutEntry e;
    e.ControlName = name;
    e.ControlIndex = index;
    e.TopShare = top;
    e.LeftShare = left;
    e.WidthShare = width;
    e.HeightShare = height;
    return e;
}

// The table of a typical list window: the list fills it, the button frame
// moves down fully and right by half the growth.
std::vector<FormLayoutEntry> ListWindowTable() {
    // The names are spelled in another case than the object names, and the members of the array
    // come in reverse order; both must still find their controls. The buttons sit in the frame,
    // yet their shares are of the window's growth, not the frame's.
    return {Entry(QStringLiteral("listview1"), 0, 0, 100, 100), Entry(QStringLiteral("FRAME1"), 100, 50, 0, 0),
            Entry(QStringLiteral("Command"), 0, 100, 0, 0, 1), Entry(QStringLiteral("Command"), 0, 0, 50, 0, 0)};
}

const QString kKey = QStringLiteral("Software\\Morvit\\Varnek\\LayoutForm");

// A value that is not stored comes back as an empty string, with no box.
QString StoredWindowsMngmtTest(const QString& name) {
    return GetRegString(HKEY_CURRENT_USER, kKey, name, MayExist, IgnoreAccessDenied, true);
}
// Puts a value in place before a window is loaded, as an earlier run would have left it.
void StoreWindowsMngmtTest(const QString& name, const QString& value) {
    SetRegString(HKEY_CURRENT_USER, kKey, name, value, MayExist);
}

// The available area, without task bars and the like, which is what the restored geometry is
// fitted to.
QSize ScreenPixels() { return QGuiApplication::primaryScreen()->availableGeometry().size(); }

// Whether a window's rectangle is in the middle of another; the offscreen
// platform puts a client a frame's margin (a few pixels) from its place.
bool Centred(const QRect& window, const QRect& on) {
    const QPoint off = window.center() - on.center();
    return std::abs(off.x()) <= 3 && std::abs(off.y()) <= 3;
}
}  // namespace

TEST(FormLayout, ControlsMoveAndStretchByTheirShares) {
    LayoutForm form(false);
    form.Load(ListWindowTable());
    form.show();
    // The client width is kept in pixels, the control's base and the minimum in twips. The table
    // gave no minimum, so the size at load was taken: 400 * 15 = 6000.
    EXPECT_EQ(form.layout[0].BaseClientWidth, 400);
    EXPECT_EQ(form.layout[0].BaseWidth, 380 * 15);
    EXPECT_EQ(form.layout[0].MinFormWidth, 400 * 15);

    form.resize(500, 360);  // 100 pixels wider, 60 higher
    // Full shares of the growth: 380 + 100 wide and 200 + 60 high.
    EXPECT_EQ(form.ListView1->geometry(), QRect(10, 10, 480, 260));
    // Half the extra width moves the frame from 100 to 150 and all the extra height from 220 to
    // 280; its own size stays.
    EXPECT_EQ(form.Frame1->geometry(), QRect(150, 280, 200, 60));
    // Array members are told apart by their index.
    EXPECT_EQ(form.Command[1]->geometry(), QRect(200, 10, 80, 30));
    // This button takes half the growth as width, 80 + 50, while the other one above moved by all
    // of it, from 100 to 200.
    EXPECT_EQ(form.Command[0]->geometry(), QRect(10, 10, 130, 30));

    // Every pass starts from the captured geometry: back to the designed size,
    // every control is back at its place.
    form.resize(400, 300);
    EXPECT_EQ(form.ListView1->geometry(), QRect(10, 10, 380, 200));
    EXPECT_EQ(form.Frame1->geometry(), QRect(100, 220, 200, 60));
    EXPECT_EQ(form.Command[0]->geometry(), QRect(10, 10, 80, 30));
}

TEST(FormLayout, MissingControlIsReportedOnceAndSkipped) {
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Form Object Text9 does not exist"));
    LayoutForm form(false);
    auto table = ListWindowTable();
    // The unknown name goes between known ones, to show that the entries after it are still
    // handled.
    table.insert(table.begin() + 1, Entry(QStringLiteral("Text9"), 100, 100, 100, 100));
    form.Load(table);
    ASSERT_EQ(testworld::Ui().Prompts().size(), 1u);
    EXPECT_EQ(testworld::Ui().Prompts()[0].style, vbOKOnly);
    // The entry stays in the table with its name emptied. Later passes skip it without another
    // box, and the other entries keep their indexes.
    EXPECT_TRUE(form.layout[1].ControlName.isEmpty());
    form.show();
    form.resize(420, 300);
    EXPECT_EQ(form.ListView1->width(), 400);
    // The window grew by 20 pixels, and half of that moves the frame from 100 to 110.
    EXPECT_EQ(form.Frame1->x(), 110);
}

TEST(FormLayout, ShrinkingBelowTheMinimumSnapsHeightThenWidth) {
    LayoutForm form(false);
    auto table = ListWindowTable();
    // A load-status window's fixed minimum: 6000 by 3000 twips.
    table[0].MinFormHeight = 3000;
    // In pixels the minimum is 400 wide and 200 high, so the height may shrink below the designed
    // 300 but the width may not go under 400.
    table[0].MinFormWidth = 6000;
    form.Load(table);
    form.show();
    // Showing the window already caused a resize, which must not be counted with the steps checked
    // below.
    form.resizes.clear();
    form.resize(100, 100);
    QApplication::processEvents();
    // Stops the test before the three sizes are read from a list that may be too short.
    ASSERT_GE(form.resizes.size(), 3u);
    EXPECT_EQ(form.resizes[0], QSize(100, 100));
    EXPECT_EQ(form.resizes[1], QSize(100, 200));
    // Each correction is a resize of its own: the height goes to 200 while the width is still 100,
    // and the next step brings the width to 400.
    EXPECT_EQ(form.resizes[2], QSize(400, 200));
    EXPECT_EQ(form.size(), QSize(400, 200));
    // The layout followed the final size.
    EXPECT_EQ(form.ListView1->geometry(), QRect(10, 10, 380, 100));

    // A designed size of zero means the size at load.
    LayoutForm other(false);
    other.Load(ListWindowTable());
    other.show();
    other.resize(300, 300);
    QApplication::processEvents();
    // Only the width of 300 was below the size at load; the height of 300 equals it and stays.
    EXPECT_EQ(other.size(), QSize(400, 300));
}

TEST(FormLayout, ParkedControlKeepsItsOffsetThroughResizes) {
    LayoutForm form(false);
    // A control of a hidden tab, parked 75000 twips (5000 pixels) left of its place at 40.
    auto* parked = new QPushButton(&form);
    parked->setObjectName(QStringLiteral("TabButton"));
    parked->setGeometry(40 - 5000, 50, 60, 20);
    auto table = ListWindowTable();
    table.push_back(Entry(QStringLiteral("TabButton"), 0, 100, 0, 0));
    form.Load(table);
    // The base is the place the control has when its tab is shown, 40 pixels, with the parking
    // offset taken out.
    EXPECT_EQ(form.layout.back().BaseLeft, 40 * 15);
    form.show();
    form.resize(500, 300);
    // The growth of 100 moves the place from 40 to 140, and the offset is put back on top, so the
    // control stays out of sight.
    EXPECT_EQ(parked->x(), 140 - 5000);
    // Its tab is chosen: the tab control moves it back by the offset.
    parked->move(parked->x() + 5000, parked->y());
    form.resize(450, 300);
    // Now that the control is in view no offset may be added. The place is worked out from the
    // base again, 40 + 50, and not from where the control stood.
    EXPECT_EQ(parked->x(), 90);
}

TEST(FormGeometry, FirstRunCentresTheDesignedSizeAndCloseStoresIt) {
    auto form = std::make_unique<LayoutForm>();
    form->Load(ListWindowTable());
    form->show();
    EXPECT_EQ(form->size(), QSize(400, 300));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(Centred(form->geometry(), area)) << form->x() << "," << form->y();
    // Loading and showing write nothing; the values appear only when the window is closed.
    EXPECT_TRUE(StoredWindowsMngmtTest(QStringLiteral("FormWidth")).isEmpty());

    form->resize(520, 380);
    form->move(70, 60);
    form->close();
    // 520 * 15 = 7800. The text starts with a blank in the place of the sign, and a negative
    // number has its minus there. The other three are 380, 60 and 70 pixels times 15.
    EXPECT_EQ(StoredWindowsMngmtTest(QStringLiteral("FormWidth")), QStringLiteral(" 7800"));
    EXPECT_EQ(StoredWindowsMngmtTest(QStringLiteral("FormHeight")), QStringLiteral(" 5700"));
    EXPECT_EQ(StoredWindowsMngmtTest(QStringLiteral("FormTop")), QStringLiteral(" 900"));
    EXPECT_EQ(StoredWindowsMngmtTest(QStringLiteral("FormLeft")), QStringLiteral(" 1050"));

    form = std::make_unique<LayoutForm>();
    form->Load(ListWindowTable());
    form->show();
    EXPECT_EQ(form->size(), QSize(520, 380));
    EXPECT_EQ(form->pos(), QPoint(70, 60));
    // The controls were laid out for the restored size.
    EXPECT_EQ(form->ListView1->geometry(), QRect(10, 10, 500, 280));
    EXPECT_EQ(form->Frame1->geometry(), QRect(160, 300, 200, 60));
}

TEST(FormGeometry, StoredGeometryIsKeptWithinTheScreen) {
    const QSize screen = ScreenPixels();
    // The screen in twips, the unit of the stored values, so the cases hold for a screen of any
    // size.
    const int sw = screen.width() * 15, sh = screen.height() * 15;
    struct Case {
        const char* what;
        QString width, height, top, left;
        QRect expected;  // pixels: left, top, width, height
    };
    // The inputs are twips and the expected rectangles pixels: " 600" from the left is 40. Size is
    // cut to the screen and position then moved so that the window fits. In the last case the left
    // edge is 3000 twips, or 200 pixels, from the right border; a window 400 wide would stick out
    // by 200, so it moves left to the screen width less 400.
    const Case cases[] = {
        {"inside the screen", " 6000", " 4500", " 300", " 600", QRect(40, 20, 400, 300)},
        {"wider than the screen: full width, left back to 0", Str(sw + 800), " 4500", " 300", " 1500",
         QRect(0, 20, screen.width(), 300)},
        {"exactly as wide as the screen keeps its width and left 0", Str(sw), " 4500", " 0", " 0",
         QRect(0, 0, screen.width(), 300)},
        {"taller than the screen", " 6000", Str(sh + 1500), " 600", " 0", QRect(0, 0, 400, screen.height())},
        {"negative top becomes 0", " 6000", " 4500", "-300", " 600", QRect(40, 0, 400, 300)},
        {"a left on no display comes back onto the main one", " 6000", " 4500", " 300", "-1500",
         QRect(0, 20, 400, 300)},
        {"a corner far off the right and bottom comes back whole", " 6000", " 4500", Str(sh + 9000), Str(sw + 5490),
         QRect(screen.width() - 400, screen.height() - 300, 400, 300)},
        {"wider and taller than the screen fills it", Str(sw * 2), Str(sh * 2), " 4500", " 4500",
         QRect(0, 0, screen.width(), screen.height())},
        {"past the bottom moves up", " 6000", " 4500", Str(sh - 1500), " 0", QRect(0, screen.height() - 300, 400, 300)},
        {"past the right moves left", " 6000", " 4500", " 0", Str(sw - 3000), QRect(screen.width() - 400, 0, 400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All four values are written in each round, so nothing from the case before is left over.
        StoreWindowsMngmtTest(QStringLiteral("FormWidth"), c.width);
        StoreWindowsMngmtTest(QStringLiteral("FormHeight"), c.height);
        StoreWindowsMngmtTest(QStringLiteral("FormTop"), c.top);
        StoreWindowsMngmtTest(QStringLiteral("FormLeft"), c.left);
        LayoutForm form;
        form.Load(ListWindowTable());
        form.show();
        EXPECT_EQ(QRect(form.pos(), form.size()), c.expected);
    }
}

TEST(FormGeometry, NothingIsAppliedWithoutAStoredWidth) {
    // These three are usable values that would put the window near the top left corner, so a
    // window in the middle shows that they were ignored.
    StoreWindowsMngmtTest(QStringLiteral("FormHeight"), QStringLiteral(" 4500"));
    StoreWindowsMngmtTest(QStringLiteral("FormTop"), QStringLiteral("-300"));
    StoreWindowsMngmtTest(QStringLiteral("FormLeft"), QStringLiteral(" 600"));
    // No width, a zero and text that is no number all count as nothing stored.
    for (const QString& width : {QString(), QStringLiteral(" 0"), QStringLiteral("junk")}) {
        StoreWindowsMngmtTest(QStringLiteral("FormWidth"), width);
        LayoutForm form;
        form.Load(ListWindowTable());
        form.show();
        EXPECT_EQ(form.size(), QSize(400, 300)) << width.toStdString();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(Centred(form.geometry(), area)) << width.toStdString();
    }
}

// A window opened over another without a stored place opens in the middle
// of it; one that would reach past the screen's edge is pulled fully onto it.
TEST(FormGeometry, WithoutAStoredPlaceAWindowOpensCentredOnItsOwnerAndWhollyOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    // The owner is larger than the designed 400 by 300, so the window can be centred on it without
    // touching the screen's edge.
    owner.setGeometry(area.left() + 20, area.top() + 10, 500, 400);
    owner.show();
    // A QWidget deletes its children. The window is declared after its owner and so is destroyed
    // first, which keeps the owner from deleting an object on the stack.
    LayoutForm form(true, &owner);
    form.Load(ListWindowTable());
    form.show();
    EXPECT_TRUE(Centred(form.geometry(), owner.geometry())) << form.x() << "," << form.y();
    // An owner at the screen's corner: the window stays whole on the screen.
    owner.move(area.topLeft());
    // Centred on an owner this small, a window 400 wide would start 150 pixels left of the screen.
    owner.resize(100, 80);
    LayoutForm corner(true, &owner);
    corner.Load(ListWindowTable());
    corner.show();
    // The frame is included, so the title bar has to be on the screen too.
    EXPECT_TRUE(area.contains(corner.frameGeometry())) << corner.x() << "," << corner.y();
}

TEST(FormGeometry, MaximisedWindowStoresItsNormalGeometry) {
    auto form = std::make_unique<LayoutForm>();
    form->Load(ListWindowTable());
    form->show();
    // This is the geometry that must be stored, so it is set before the window is maximised.
    form->resize(450, 320);
    form->move(80, 50);
    form->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(form->isMaximized());
    form->close();
    // 450 * 15 = 6750: the width before maximising and not that of the screen.
    EXPECT_EQ(StoredWindowsMngmtTest(QStringLiteral("FormWidth")), QStringLiteral(" 6750"));
    EXPECT_EQ(StoredWindowsMngmtTest(QStringLiteral("FormHeight")), QStringLiteral(" 4800"));
    EXPECT_EQ(StoredWindowsMngmtTest(QStringLiteral("FormTop")), QStringLiteral(" 750"));
    EXPECT_EQ(StoredWindowsMngmtTest(QStringLiteral("FormLeft")), QStringLiteral(" 1200"));

    form = std::make_unique<LayoutForm>();
    form->Load(ListWindowTable());
    form->show();
    // The maximised state itself is not brought back; the window opens with its normal size and
    // place.
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(QRect(form->pos(), form->size()), QRect(80, 50, 450, 320));
}

TEST(FormGeometry, ExplicitKeyIsUsedAsItStands) {
    const QString key = QStringLiteral("Software\\Morvit\\Varnek\\Elsewhere");
    LayoutForm form(false);
    form.Load(ListWindowTable());
    form.show();
    // Nothing is added to a key that is given, not even the window's name, so the value lies
    // directly under it and the window's usual key stays empty.
    SaveFormPosition(&form, key);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, key, QStringLiteral("FormWidth"), MayExist, IgnoreAccessDenied, true),
              QStringLiteral(" 6000"));
    EXPECT_TRUE(StoredWindowsMngmtTest(QStringLiteral("FormWidth")).isEmpty());
}

// The hive file is rewritten and synced on every write, so a window closed
// where it opened leaves the file alone; a move rewrites the position only.
TEST(FormGeometry, UnchangedGeometryLeavesTheHiveFileAlone) {
    const QString key = QStringLiteral("Software\\Morvit\\Varnek\\Unmoved");
    const QString hive = testworld::World() + QStringLiteral("/machines/TESTPC/registry/HKEY_CURRENT_USER.reg");
    auto stored = [&](const char* name) {
        return GetRegString(HKEY_CURRENT_USER, key, QString::fromLatin1(name), MayExist, IgnoreAccessDenied, true);
    };
    auto backdate = [&] {
        QFile file(hive);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Setting the time back a day makes a rewrite visible without waiting for the clock of the
        // file system to move on.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    };
    // Counts calendar days: a file left alone is 1 day old after the backdating, a rewritten one
    // 0.
    auto writtenToday = [&] { return QFileInfo(hive).lastModified().daysTo(QDateTime::currentDateTime()) == 0; };

    LayoutForm form(false);
    form.Load(ListWindowTable());
    form.show();
    SaveFormPosition(&form, key);
    ASSERT_EQ(stored("FormWidth"), QStringLiteral(" 6000"));
    backdate();
    SaveFormPosition(&form, key);
    // The second save found the same four values stored and wrote none of them.
    EXPECT_FALSE(writtenToday());
    EXPECT_EQ(stored("FormWidth"), QStringLiteral(" 6000"));
    EXPECT_EQ(stored("FormLeft"), QStringLiteral(" 600"));

    // Only the position changes, to 70 and 60 pixels, which gives the 1050 and 900 expected below.
    form.move(70, 60);
    SaveFormPosition(&form, key);
    EXPECT_TRUE(writtenToday());
    EXPECT_EQ(stored("FormWidth"), QStringLiteral(" 6000"));
    EXPECT_EQ(stored("FormHeight"), QStringLiteral(" 4500"));
    EXPECT_EQ(stored("FormTop"), QStringLiteral(" 900"));
    EXPECT_EQ(stored("FormLeft"), QStringLiteral(" 1050"));

    // A value of another type under the name is replaced by the text.
    SetRegDword(HKEY_CURRENT_USER, key, QStringLiteral("FormTop"), 900, MayExist);
    SaveFormPosition(&form, key);
    HKEY handle = 0;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, key, KEY_READ, &handle), ERROR_SUCCESS);
    std::uint32_t type = 0;
    QByteArray data;
    // Asks for the raw type, since the text alone would not show how the value is stored.
    EXPECT_EQ(RegQueryValueEx(handle, QStringLiteral("FormTop"), &type, &data), ERROR_SUCCESS);
    RegCloseKey(handle);
    EXPECT_EQ(type, std::uint32_t(REG_SZ));
    EXPECT_EQ(stored("FormTop"), QStringLiteral(" 900"));
}
