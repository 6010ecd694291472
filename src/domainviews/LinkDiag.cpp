/*
 * Draws the organisational units and GPOs of the main and alternate data sets as two linked
 * columns, one pane per data set, and lets the user select, collapse and compare them. Initialise1
 * sizes arrays of boxes and lines that run parallel to OU, GPOs and Connection, so one index finds
 * both a model entry and its shape. LoadLinkDisplay fills them from the connections,
 * HideShowEverything decides visibility and column heights, Form_Resize places the panes, and the
 * scroll handlers set vertical positions. The panes paint and hit-test the window's arrays and
 * pass clicks back to it. HideShowEverything has to run before Form_Resize, because scroll ranges
 * come from the column heights.
 */
#include "domainviews/LinkDiag.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/ViewerServices.h"
#include "domainviews/OUInfo.h"
#include "domainviews/PolInfo.h"
#include "domainviews/SubsetHandOver.h"
#include "domainviews/ViewAllListFrm.h"
#include "domainviews/ViewListFrm.h"
#include "foundation/HelpTopics.h"
#include "foundation/WindowsMngmt.h"
#include "platform/EndProgram.h"
#include "platform/PlatformState.h"
#include "platform/Ui.h"
#include "startup/Navigation.h"

#include <QAction>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {
QPointer<LinkDiag> TheLinkDiag;

// The hook frees the window on a platform reset. Deleting it clears the QPointer, and without a
// window the pointer is null, which delete accepts. The comma expression yields true once the hook
// is registered.
const bool kRegisteredLinkDiag = (AddPlatformResetHook([] { delete TheLinkDiag.data(); }), true);

constexpr qint32 kSelectedColour = 0xC0C0FF;
constexpr qint32 kHiddenLinksColour = 0xE0E0E0;
constexpr qint32 kWhite = 0xFFFFFF;
constexpr qint32 kStep = 320;
// The first box of a column starts this far (twips) below the pane's top, so
// the pane's frame never covers it or its child button.
constexpr qint32 kPaneTopMargin = 60;

int Px(double twips) { return int(std::lround(twips / TwipsPerPixel)); }
// The low byte is red, the reverse of the usual RGB order, so stored colours must pass through
// here before painting. For example 33023 is 0x80FF and gives red 255, green 128, blue 0, an
// orange.
QColor Bgr(qint32 v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// FirstOU is the index just before the data set's first entry, so its OUs run from FirstOU + 1 to
// this value inclusive. With FirstOU 10 and NumOU 5 that is 11 to 15; if OU has just 14 elements,
// the clamp ends the range at 13. For an empty data set the last index lies below the first and
// the loops do nothing. LastGPO and LastLink follow the same rule.
qint32 LastOU(short k) { return std::min<qint32>(FirstOU[k] + NumOU[k], qint32(OU.size()) - 1); }
qint32 LastGPO(short k) { return std::min<qint32>(FirstGPO[k] + NumGPO[k], qint32(GPOs.size()) - 1); }
qint32 LastLink(short k) {
    return std::min<qint32>(FirstConnection[k] + NumConnection[k], qint32(Connection.size()) - 1);
}
// Index 0 stands for no GPO, as in a placeholder connection, so it is refused along with negative
// and too large indexes. The size test comes second because the cast would turn a negative index
// into a huge one.
bool ValidGpo(qint32 g) { return g > 0 && size_t(g) < GPOs.size(); }
bool ValidOu(qint32 o) { return o > 0 && size_t(o) < OU.size(); }
bool Bracketed(const QString& path) { return path.startsWith(QLatin1Char('[')) && path.endsWith(QLatin1Char(']')); }

// The trunk of pane k: element 0, or the one after the last OU.
size_t TrunkIndex(short k) { return k == 0 ? 0 : OU.size(); }

QLabel* MakeLabel(QWidget* parent, const QString& name, short index, const QString& text) {
    auto* label = new QLabel(text, parent);
    if (index >= 0)
        SetControlArrayMember(label, name, index);
    else
        label->setObjectName(name);
    return label;
}

// A width or height that works out negative, as it can when a size is computed from the window's,
// becomes 0 instead of an invalid geometry.
void SetTwips(QWidget* w, qint32 left, qint32 top, qint32 width, qint32 height) {
    w->setGeometry(Px(left), Px(top), std::max(0, Px(width)), std::max(0, Px(height)));
}

// Round half to even, as the scroll bar's page step is computed.
qint32 RoundEven(double v) { return qint32(std::nearbyint(v)); }

// The two ends of a line may come in either order, so they are sorted first. The margin of 3
// pixels gives a purely horizontal or vertical line some area to intersect, and covers the
// thickness of a selected link, which is drawn 5 wide.
bool Intersects(const QRect& clip, qint32 x1, qint32 y1, qint32 x2, qint32 y2) {
    const QRect r(QPoint(Px(std::min(x1, x2)) - 3, Px(std::min(y1, y2)) - 3),
                  QPoint(Px(std::max(x1, x2)) + 3, Px(std::max(y1, y2)) + 3));
    return clip.intersects(r);
}
}  // namespace

// ---- The pane ----

LinkDiagPane::LinkDiagPane(LinkDiag* owner, short dataSet, QWidget* parent)
    : QFrame(parent), owner_(owner), dataSet_(dataSet) {
    SetControlArrayMember(this, QStringLiteral("Frame1"), dataSet);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMouseTracking(false);
}

// Takes twips relative to the pane and returns the kind of shape and its model index: 1 an OU box,
// 2 a GPO box, 3 a plus button, 4 a minus button. The left and top edges belong to a shape, the
// right and bottom ones do not. The buttons are tested before the boxes, matching the painting,
// where they lie in front.
LinkDiagPane::Hit LinkDiagPane::HitTest(qint32 x, qint32 y) const {
    const LinkDiag& d = *owner_;
    const auto inside = [x, y](qint32 left, qint32 top, qint32 width, qint32 height) {
        return x >= left && x < left + width && y >= top && y < top + height;
    };
    const qint32 first = FirstOU[dataSet_] + 1, last = LastOU(dataSet_);
    for (qint32 i = first; i <= last && size_t(i) < d.OrgName.size(); ++i) {
        const DiagramImage& plus = d.Image2[size_t(i)];
        if (plus.Visible && inside(plus.Left, plus.Top, LinkDiag::ButtonSize, LinkDiag::ButtonSize)) return {3, i};
        const DiagramImage& minus = d.Image3[size_t(i)];
        if (minus.Visible && inside(minus.Left, minus.Top, LinkDiag::ButtonSize, LinkDiag::ButtonSize)) return {4, i};
    }
    for (qint32 i = first; i <= last && size_t(i) < d.OrgName.size(); ++i) {
        const DiagramBox& b = d.OrgName[size_t(i)];
        if (b.Visible && inside(b.Left, b.Top, b.Width, b.Height)) return {1, i};
    }
    const qint32 lastGpo = LastGPO(dataSet_);
    for (qint32 g = FirstGPO[dataSet_] + 1; g <= lastGpo && size_t(g) < d.PolName.size(); ++g) {
        const DiagramBox& b = d.PolName[size_t(g)];
        if (b.Visible && inside(b.Left, b.Top, b.Width, b.Height)) return {2, g};
    }
    return {};
}

// Later shapes cover earlier ones, so the order matters: tree lines, link lines, OU boxes with
// their icons, GPO boxes, then the child buttons. Shapes outside the exposed rectangle are
// skipped, which keeps scrolling a large diagram cheap. painted_ counts the lines and boxes drawn
// in this pass, not the icons or buttons.
void LinkDiagPane::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect clip = event->rect();
    painter.setClipRect(clip);
    const LinkDiag& d = *owner_;
    painted_ = 0;
    const auto drawLine = [&](const DiagramLine& l) {
        if (!l.Exists || !l.Visible || !Intersects(clip, l.X1, l.Y1, l.X2, l.Y2)) return;
        // The pen is at least one pixel wide, whatever BorderWidth holds. Style 2 is the dashed
        // line that AddLink chooses for links whose lowest option bit is set.
        QPen pen(Bgr(l.BorderColor), std::max<int>(1, l.BorderWidth));
        pen.setStyle(l.BorderStyle == 2 ? Qt::DashLine : Qt::SolidLine);
        painter.setPen(pen);
        painter.drawLine(Px(l.X1), Px(l.Y1), Px(l.X2), Px(l.Y2));
        ++painted_;
    };
    const auto drawBox = [&](const DiagramBox& b, bool wrap) {
        if (!b.Exists || !b.Visible || !Intersects(clip, b.Left, b.Top, b.Left + b.Width, b.Top + b.Height)) return;
        const QRect r(Px(b.Left), Px(b.Top), Px(b.Width), Px(b.Height));
        painter.fillRect(r, Bgr(b.BackColor));
        painter.setPen(QColor(128, 128, 128));
        // The outline that drawRect draws reaches one pixel past the right and bottom of its
        // rectangle, so the rectangle is shrunk by one to keep the frame on the filled area.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(Bgr(b.ForeColor));
        // The caption's widths were fitted to the whole box: no inner margin.
        painter.drawText(
            r.adjusted(1, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine),
            b.Caption);
        ++painted_;
    };
    const qint32 firstOu = FirstOU[dataSet_] + 1, lastOu = LastOU(dataSet_);
    // The trunk joins the root OUs of this data set and belongs to no OU, so it is drawn apart
    // from the loop.
    if (TrunkIndex(dataSet_) < d.OULinkV.size()) drawLine(d.OULinkV[TrunkIndex(dataSet_)]);
    for (qint32 i = firstOu; i <= lastOu && size_t(i) < d.OrgName.size(); ++i) {
        drawLine(d.OULinkV[size_t(i)]);
        drawLine(d.OULinkH[size_t(i)]);
    }
    const qint32 lastLink = LastLink(dataSet_);
    for (qint32 c = FirstConnection[dataSet_] + 1; c <= lastLink && size_t(c) < d.Connector.size(); ++c)
        drawLine(d.Connector[size_t(c)]);
    for (qint32 i = firstOu; i <= lastOu && size_t(i) < d.OrgName.size(); ++i) {
        drawBox(d.OrgName[size_t(i)], false);
        const DiagramImage& icon = d.Image1[size_t(i)];
        if (icon.Exists && icon.Visible &&
            Intersects(clip, icon.Left, icon.Top, icon.Left + LinkDiag::ImageSize, icon.Top + LinkDiag::ImageSize)) {
            // A small container: a folder shape.
            const QRect r(Px(icon.Left) + 1, Px(icon.Top) + 3, Px(LinkDiag::ImageSize) - 3,
                          Px(LinkDiag::ImageSize) - 5);
            painter.fillRect(r, QColor(240, 200, 90));
            painter.setPen(QColor(150, 110, 30));
            painter.drawRect(r);
        }
    }
    const qint32 lastGpo = LastGPO(dataSet_);
    for (qint32 g = FirstGPO[dataSet_] + 1; g <= lastGpo && size_t(g) < d.PolName.size(); ++g)
        drawBox(d.PolName[size_t(g)], true);
    // The child buttons lie in front of the tree lines.
    for (qint32 i = firstOu; i <= lastOu && size_t(i) < d.OrgName.size(); ++i)
        for (const DiagramImage* button : {&d.Image2[size_t(i)], &d.Image3[size_t(i)]}) {
            if (!button->Visible) continue;
            const QRect r(Px(button->Left), Px(button->Top), Px(LinkDiag::ButtonSize), Px(LinkDiag::ButtonSize));
            if (!clip.intersects(r)) continue;
            painter.fillRect(r, Qt::white);
            painter.setPen(Qt::black);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            const QPoint c = r.center();
            painter.drawLine(r.left() + 3, c.y(), r.right() - 3, c.y());
            // Both buttons get the horizontal bar; the upright one turns Image2 into a plus, which
            // opens a collapsed OU, while Image3 stays a minus.
            if (button == &d.Image2[size_t(i)]) painter.drawLine(c.x(), r.top() + 3, c.x(), r.bottom() - 3);
        }
}

// Turns the pixel position into twips, finds the shape there and hands the click to the window's
// handler for that kind. The child buttons react to the left button alone; a press on empty ground
// goes to the base class.
void LinkDiagPane::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const Hit hit = HitTest(at.x() * TwipsPerPixel, at.y() * TwipsPerPixel);
    // The handlers take button numbers 1 for left, 2 for right and 4 for anything else, and a bit
    // mask for the modifiers: 1 Shift, 2 Control, 4 Alt. Control with Alt gives 6.
    const int button = event->button() == Qt::RightButton ? 2 : event->button() == Qt::LeftButton ? 1 : 4;
    const int shift = (event->modifiers() & Qt::ShiftModifier ? 1 : 0) |
                      (event->modifiers() & Qt::ControlModifier ? 2 : 0) |
                      (event->modifiers() & Qt::AltModifier ? 4 : 0);
    // The two box handlers open their menu at this point on a right click. It is cleared after the
    // dispatch, because a left click does not use it up and a later call would otherwise open a
    // menu at an old position.
    owner_->popupAt_ = event->globalPosition().toPoint();
    switch (hit.kind) {
        case 1: owner_->OrgName_MouseDown(hit.index, button, shift, at.x(), at.y()); break;
        case 2: owner_->PolName_MouseDown(hit.index, button, shift, at.x(), at.y()); break;
        case 3:
            if (button == 1) owner_->Image2_Click(hit.index);
            break;
        case 4:
            if (button == 1) owner_->Image3_Click(hit.index);
            break;
        default: QFrame::mousePressEvent(event);
    }
    owner_->popupAt_.reset();
}

// Qt sends the second press of a double click here instead of to mousePressEvent. Only the two
// kinds of boxes react, so a fast double click on a child button opens or closes the branch once,
// not twice.
void LinkDiagPane::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const Hit hit = HitTest(at.x() * TwipsPerPixel, at.y() * TwipsPerPixel);
    if (event->button() != Qt::LeftButton) return;
    // The second press of a double click selects as a single press does, so
    // the box double-clicked is the one acted on.
    if (hit.kind == 1 || hit.kind == 2) mousePressEvent(event);
    if (hit.kind == 1) owner_->OrgName_DblClick(hit.index);
    if (hit.kind == 2) owner_->PolName_DblClick(hit.index);
}

// The shapes are not widgets and cannot carry tool tips themselves, so the pane answers the tool
// tip event with the text of the shape under the pointer. Over empty ground, or a box without a
// text, a tip still on show is taken away.
bool LinkDiagPane::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = HitTest(help->pos().x() * TwipsPerPixel, help->pos().y() * TwipsPerPixel);
        QString text;
        if (hit.kind == 1) text = owner_->OrgName[size_t(hit.index)].ToolTipText;
        if (hit.kind == 2) text = owner_->PolName[size_t(hit.index)].ToolTipText;
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QFrame::event(event);
}

// ---- The window ----

LinkDiag::LinkDiag(QWidget* parent) : FormEvents(parent) {
    setObjectName(QStringLiteral("LinkDiag"));
    setWindowTitle(QStringLiteral("Organisational Unit /Policy Links"));
    // The window must not free itself when it is closed, since TheLinkDiag refers to it and its
    // unloading is handled apart from the close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    BuildMenus();
    // The designed height is that of the client area, so the menu bar's height is added on top;
    // without it the panes would start out too short.
    resize(Px(DesignedWidth), Px(DesignedHeight) + menuBar()->sizeHint().height());
}

LinkDiag::~LinkDiag() {
    // A window deleted without Form_Unload, as the reset hook may do, still has to clear the flag.
    // After Form_Unload the flag is left alone, because it may by then belong to a newer window.
    if (loaded_ && !unloaded_) LinkDiagLoaded = false;
}

void LinkDiag::BuildControls() {
    // Placed by hand in twips: the layout pass sizes and places the panes.
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    Client->resize(Px(DesignedWidth), Px(DesignedHeight));

    Frame2 = MakeNavigationFrame(*this, Client, QRect(0, 1, Px(615), Px(375) - 2));
    // Wide enough for the seven screen buttons; it keeps to the right edge.
    SetTwips(Frame2, 5280, 0, 5775, 375);

    Label1 = MakeLabel(Client, QStringLiteral("Label1"), -1, QStringLiteral("Organisational Units"));
    SetTwips(Label1, 840, 360, 2400, 255);
    Label2 = MakeLabel(Client, QStringLiteral("Label2"), -1, QStringLiteral("Policies"));
    SetTwips(Label2, PolLeft, 360, 1815, 255);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (short k = 0; k <= 1; ++k) {
        Source.push_back(MakeLabel(Client, QStringLiteral("Source"), k, QString()));
        SetTwips(Source[size_t(k)], 120, k == 0 ? 720 : 3240, DesignedWidth - 120, 255);
    }
    Horizontal = new QFrame(Client);
    Horizontal->setObjectName(QStringLiteral("Horizontal"));
    Horizontal->setFrameShape(QFrame::HLine);
    Horizontal->setFrameShadow(QFrame::Plain);
    // The dividing line stays hidden until Form_Resize finds a view with both panes.
    Horizontal->hide();

    Panes[0] = {120, 1080, 11055, 1935};
    Panes[1] = {120, 3600, 10935, 2295};
    for (short k = 0; k <= 1; ++k) {
        auto* pane = new LinkDiagPane(this, k, Client);
        Frame1.push_back(pane);
        // The scroll bars are children of the pane, so their positions count from its corner and
        // they move with it. The left one scrolls the OU column, the right one the GPO column.
        auto* ou = new QScrollBar(Qt::Vertical, pane);
        SetControlArrayMember(ou, QStringLiteral("VScroll1"), k);
        auto* gpo = new QScrollBar(Qt::Vertical, pane);
        SetControlArrayMember(gpo, QStringLiteral("VScroll2"), k);
        SetTwips(ou, 0, 0, 255, 7455);
        SetTwips(gpo, Panes[size_t(k)].Width - 300, 0, 255, 7695);
        VScroll1.push_back(ou);
        VScroll2.push_back(gpo);
        // k is captured by value because the loop variable is gone when the signal arrives. A
        // change that comes before the shape arrays are sized is ignored by the handler's own size
        // test.
        connect(ou, &QScrollBar::valueChanged, this, [this, k] { VScroll1_Change(k); });
        connect(gpo, &QScrollBar::valueChanged, this, [this, k] { VScroll2_Change(k); });
    }
    PlacePanes();
}

void LinkDiag::BuildMenus() {
    RouteMenuMnemonics(menuBar());
    FileIt = menuBar()->addMenu(QStringLiteral("&File"));
    FileIt->setObjectName(QStringLiteral("FileIt"));
    Endit = AddNamedItem(FileIt, QStringLiteral("Endit"), QStringLiteral("&End"));

    OrgMenu = menuBar()->addMenu(QStringLiteral("&Organisational Unit"));
    OrgMenu->setObjectName(QStringLiteral("OrgMenu"));
    OrgPol = AddNamedItem(OrgMenu, QStringLiteral("OrgPol"), QStringLiteral("View Policies"));
    OrgMenu->addSeparator();
    HideLinks = AddNamedItem(OrgMenu, QStringLiteral("HideLinks"), QStringLiteral("Hide Policy Links"));
    HideChildren = AddNamedItem(OrgMenu, QStringLiteral("HideChildren"), QStringLiteral("Hide Child OU's"));

    PolMenu = menuBar()->addMenu(QStringLiteral("&Policy"));
    PolMenu->setObjectName(QStringLiteral("PolMenu"));
    PolDetails = AddNamedItem(PolMenu, QStringLiteral("PolDetails"), QStringLiteral("Details"));
    EditPol = AddNamedItem(PolMenu, QStringLiteral("EditPol"), QStringLiteral("Edit"));
    PolProp = AddNamedItem(PolMenu, QStringLiteral("PolProp"), QStringLiteral("Properties"));

    ViewIt = menuBar()->addMenu(QStringLiteral("&View"));
    ViewIt->setObjectName(QStringLiteral("ViewIt"));
    const QString modes[4] = {QStringLiteral("Main"), QStringLiteral("Alternate"), QStringLiteral("Both"),
                              QStringLiteral("Differences")};
    for (short n = 0; n <= 3; ++n) {
        QAction* a = AddNamedItem(ViewIt, QStringLiteral("ViewMode"), modes[n]);
        a->setCheckable(true);
        a->setChecked(n == 0);
        ViewMode.push_back(a);
        // The four modes are separate check actions; ViewMode_Click makes them exclude one
        // another. It is tied to triggered, which setChecked does not emit, so setting the check
        // marks there does not call it again.
        connect(a, &QAction::triggered, this, [this, n] { ViewMode_Click(n); });
    }
    ViewIt->addSeparator();
    ViewWizard = AddNamedItem(ViewIt, QStringLiteral("ViewWizard"), QStringLiteral("Wizard"));
    ViewIt->addSeparator();
    ViewTabList = AddNamedItem(ViewIt, QStringLiteral("ViewTabList"), QStringLiteral("All Links"));
    ViewList = AddNamedItem(ViewIt, QStringLiteral("ViewList"), QStringLiteral("Security List"));
    ViewIt->addSeparator();
    HideMatchedlinks = AddNamedItem(ViewIt, QStringLiteral("HideMatchedlinks"), QStringLiteral("Hide Matched Links"));
    HideMatchedlinks->setCheckable(true);
    // Matched links exist in the Differences view, so ViewMode_Click enables this item there and
    // disables it in the other three.
    HideMatchedlinks->setEnabled(false);
    ViewIt->addSeparator();
    ViewSub.assign(1, AddNamedItem(ViewIt, QStringLiteral("ViewSub"), QStringLiteral("Home")));

    SetupCmd = menuBar()->addAction(QStringLiteral("&Setup"));
    SetupCmd->setObjectName(QStringLiteral("SetupCmd"));

    Helpmain = menuBar()->addMenu(QStringLiteral("&Help"));
    Helpmain->setObjectName(QStringLiteral("Helpmain"));
    HelpAbout = AddNamedItem(Helpmain, QStringLiteral("HelpAbout"), QStringLiteral("&About"));
    Helper = AddNamedItem(Helpmain, QStringLiteral("Helper"), QStringLiteral("&Help"));

    connect(Endit, &QAction::triggered, this, [this] { Endit_Click(); });
    connect(OrgPol, &QAction::triggered, this, [this] { orgpol_Click(); });
    connect(HideLinks, &QAction::triggered, this, [this] { HideLinks_Click(); });
    connect(HideChildren, &QAction::triggered, this, [this] { HideChildren_Click(); });
    connect(PolDetails, &QAction::triggered, this, [this] { PolDetails_Click(); });
    connect(EditPol, &QAction::triggered, this, [this] { EditPol_Click(); });
    connect(PolProp, &QAction::triggered, this, [this] { PolProp_Click(); });
    connect(ViewWizard, &QAction::triggered, this, [this] { ViewWiz_Click(); });
    connect(ViewTabList, &QAction::triggered, this, [this] { ViewTabList_Click(); });
    connect(ViewList, &QAction::triggered, this, [this] { ViewList_Click(); });
    connect(HideMatchedlinks, &QAction::triggered, this, [this] { HideMatchedlinks_Click(); });
    connect(SetupCmd, &QAction::triggered, this, [this] { SetupCmd_Click(); });
    connect(HelpAbout, &QAction::triggered, this, [this] { HelpAbout_Click(); });
    connect(Helper, &QAction::triggered, this, [this] { Helper_Click(); });
}

qint32 LinkDiag::ClientWidth() const { return qint32(Client->width()) * TwipsPerPixel; }
qint32 LinkDiag::ClientHeight() const { return qint32(Client->height()) * TwipsPerPixel; }

// Measures with the font of the first pane, so Frame1 must have been built. The panes paint with
// their own font, and FixHeight relies on both agreeing: a different font on one pane would make
// fitted captions overflow.
qint32 LinkDiag::TextWidth(const QString& text) const {
    return qint32(QFontMetrics(Frame1[0]->font()).horizontalAdvance(text)) * TwipsPerPixel;
}
qint32 LinkDiag::TextHeight() const { return qint32(QFontMetrics(Frame1[0]->font()).height()) * TwipsPerPixel; }

void LinkDiag::PlacePanes() {
    for (short k = 0; k <= 1; ++k) {
        const PaneGeometry& p = Panes[size_t(k)];
        SetTwips(Frame1[size_t(k)], p.Left, p.Top, p.Width, p.Height);
        Frame1[size_t(k)]->update();
    }
}

// ---- Load and unload ----

void LinkDiag::Form_Load() {
    // The order counts here. The arrays are emptied and sized before the data sets fill them,
    // visibility is worked out before the view mode lays out the panes, and the window's saved
    // position is restored before the layout reads the client size.
    CurrentOU = 0;
    CurrentGPOIndex = 0;
    Initialise2();
    Initialise1();
    SetNavigationBar(this, 2);
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame2"), 0, 0, 100, 0, 0));
    CaptureFormLayout(Client, LayoutTable);
    RestoreFormPosition(this, QString());
    LinkDiagLoaded = true;
    {
        DiagramMarkCache marks;
        // One mark cache serves both data sets while AddOU runs for their OUs. The pointer is
        // taken back before the cache goes out of scope; AddOU then knows that it is no longer in
        // a bulk load and makes a cache of its own.
        marks_ = &marks;
        LoadLinkDisplay(0);
        LoadLinkDisplay(1);
        marks_ = nullptr;
    }
    HideShowEverything();
    ViewMode_Click(0);
    Form_Resize();
    Source[0]->setText(DataSetDescription[0]);
    Source[1]->setText(DataSetDescription[1]);
}

// Runs its work once, however often it is called. The marks are saved while the model still holds
// the hidden and collapsed state, and TheLinkDiag is cleared only if it still points to this
// window, so that a successor is not lost.
void LinkDiag::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    SaveDiagramMarks();
    SaveFormPosition(this, QString());
    LinkDiagLoaded = false;
    if (TheLinkDiag == this) TheLinkDiag = nullptr;
}

void LinkDiag::Form_Activate() {
    ShowHelp(HelpContext, true);
    // A collect-data run drives the program without a user: the diagram
    // coming up during one ends it.
    if (CollectMode) EndProgram(0);
}

void LinkDiag::Helper_Click() { ShowHelp(HelpContext, false); }

// ---- The model and its layout ----

void LinkDiag::Initialise1() {
    // Index 0 is unused in the model arrays, so the loops start at 1. The flags live in the shared
    // model, not in this window, and would otherwise carry over from an earlier diagram: AddOU and
    // AddGPO skip entries that are already marked Placed.
    for (size_t g = 1; g < GPOs.size(); ++g) GPOs[g].Placed = GPOs[g].Displayed = GPOs[g].Unlinked = false;
    for (size_t c = 1; c < Connection.size(); ++c)
        Connection[c].Drawn = Connection[c].Displayed = Connection[c].Matched = false;
    for (size_t i = 1; i < OU.size(); ++i) {
        OU[i].Placed = OU[i].Displayed = OU[i].HasChildLine = false;
        OU[i].HiddenBy = 0;
    }
    // A diagram closed in the Differences view must not bring its old
    // comparison texts into the new one; the hidden links are the stored
    // marks and stay.
    ClearComparisonMarks();
    // Element 0 is a dummy, as in the model arrays, and the loops over DiagramGPOs start at 1.
    DiagramGPOs.assign(1, DiagramGPOEntry{});
    OrgName.assign(OU.size(), DiagramBox{});
    OULinkH.assign(OU.size(), DiagramLine{});
    // One element more than there are OUs: the last is the trunk of the alternate data set, and
    // element 0, which no OU uses, is the trunk of the main one.
    OULinkV.assign(OU.size() + 1, DiagramLine{});
    Image1.assign(OU.size(), DiagramImage{});
    Image2.assign(OU.size(), DiagramImage{});
    Image3.assign(OU.size(), DiagramImage{});
    PolName.assign(GPOs.size(), DiagramBox{});
    Connector.assign(Connection.size(), DiagramLine{});
}

void LinkDiag::Initialise2() {
    OUColumnHeight = {0, 0};
    GPOColumnHeight = {0, 0};
    DiagramGPOs.assign(1, DiagramGPOEntry{});
}

namespace {
// The depth of each OU of data set k within its data set's tree.
short DiagramLevel(qint32 i, std::vector<short>& levels) {
    // The levels are remembered, with -1 for one not yet known, so a long branch is walked once
    // and not again for its OUs and links.
    if (size_t(i) >= levels.size()) levels.resize(OU.size(), -1);
    if (levels[size_t(i)] >= 0) return levels[size_t(i)];
    // Parents lie before their children: walk up to the first known level.
    std::vector<qint32> chain;
    qint32 at = i;
    while (at > 0 && levels[size_t(at)] < 0) {
        chain.push_back(at);
        at = DiagramParent(at);
    }
    // Without a known ancestor the count starts at -1, which gives a root level 0. For OU 7 under
    // 4 under root 2 the chain is 7, 4, 2; read backwards it sets 2 to level 0, 4 to 1 and 7 to 2.
    short level = at > 0 ? levels[size_t(at)] : short(-1);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        level = short(level + 1);
        levels[size_t(*it)] = level;
    }
    return levels[size_t(i)];
}
// Shared by AddOU and AddLink, and emptied at the start of LoadLinkDisplay, because levels kept
// from an earlier tree would indent the boxes wrongly.
std::vector<short> gLevels;
}  // namespace

// Builds the shapes of one data set in three steps: the connections give the OU boxes, the GPO
// boxes and the lines between them, then GPOs without a link get a box, then stored collapses are
// applied. A value other than 1 means the main data set.
void LinkDiag::LoadLinkDisplay(short DataSet) {
    const short k = DataSet == 1 ? 1 : 0;
    // If the model has changed size since the arrays were made, the indexes no longer match, so
    // the arrays of both data sets are built afresh.
    if (OrgName.size() != OU.size() || PolName.size() != GPOs.size() || Connector.size() != Connection.size())
        Initialise1();
    gLevels.assign(OU.size(), -1);
    if (DomainViewCalls.MainDescriptionText) Source[size_t(k)]->setText(DomainViewCalls.MainDescriptionText(k));
    DiagramLine& trunk = OULinkV[TrunkIndex(k)];
    trunk.Exists = trunk.Visible = true;
    // AddOU starts a level 0 connecting line at this same place, its box's left edge less 200 less
    // 300, so the roots' lines meet the trunk exactly. Changing one offset means changing the
    // other.
    trunk.X1 = trunk.X2 = OrgLeft - 500;
    trunk.Y1 = 0;
    for (qint32 c = FirstConnection[k] + 1; c <= LastLink(k); ++c) {
        const ConnectionEntry& link = Connection[size_t(c)];
        if (!ValidOu(link.OUSource)) continue;
        // An OU or GPO with several links comes up several times here; the Placed flag lets just
        // the first call make the box. The OU has to come first, since its depth and box are what
        // the line is fitted to.
        AddOU(link.OUSource, k);
        AddGPO(link.GPOSource, k);
        AddLink(c, k);
    }
    // What the connections did not place has no link. Such a GPO is marked Unlinked, which keeps
    // its box visible and puts it below the linked ones. An entry whose name is the single
    // character 255 gets no box.
    for (qint32 g = FirstGPO[k] + 1; g <= LastGPO(k); ++g) {
        if (GPOs[size_t(g)].Placed || GPOs[size_t(g)].name == QString(QChar(255))) continue;
        AddGPO(g, k);
        GPOs[size_t(g)].Unlinked = true;
    }
    // The stored collapses, innermost first: an OU collapsed inside a
    // collapsed one keeps its own children, as when it was saved, so its
    // mark is written again at the next close.
    std::sort(collapsed_.begin(), collapsed_.end(), std::greater<>());
    for (qint32 i : collapsed_) ExcludeOUChildren(i);
    collapsed_.clear();
    AdjustLinks();
}

// Makes the box, icon, connecting line and the two still hidden child buttons of an OU. The
// horizontal places are final and depend on the depth, 300 twips a level; the vertical ones are
// provisional until VScroll1_Change stacks the rows.
void LinkDiag::AddOU(qint32 OUIndex, short DataSet) {
    if (!ValidOu(OUIndex) || size_t(OUIndex) >= OrgName.size() || OU[size_t(OUIndex)].Placed) return;
    OUEntry& ou = OU[size_t(OUIndex)];
    ou.Placed = true;
    // During a bulk load a stored collapse is merely noted, because the OU's children may not be
    // placed yet; LoadLinkDisplay applies it at the end. An OU added later is collapsed at once.
    if (marks_) {
        if (marks_->LinksHidden(ou)) ou.LinksHidden = true;
        if (marks_->ChildrenHidden(ou)) collapsed_.push_back(OUIndex);
    } else {
        DiagramMarkCache once;
        if (once.LinksHidden(ou)) ou.LinksHidden = true;
        if (once.ChildrenHidden(ou)) ExcludeOUChildren(OUIndex);
    }
    DiagramBox& box = OrgName[size_t(OUIndex)];
    box.Exists = box.Visible = true;
    box.Top = OrgTop;
    box.Width = OrgWidth;
    box.Height = OrgHeight;
    // The caption is the last part of the path: "A\B\C" shows as C. Without a backslash the whole
    // name is shown.
    const qsizetype slash = ou.name.lastIndexOf(QLatin1Char('\\'));
    box.Caption = slash < 0 ? ou.name : ou.name.mid(slash + 1);
    box.Left = OrgLeft + 300 * DiagramLevel(OUIndex, gLevels);
    Image1[size_t(OUIndex)] = {true, box.Left - 300, box.Top, true};
    DiagramLine& stub = OULinkH[size_t(OUIndex)];
    stub.Exists = true;
    stub.X2 = box.Left - 200;
    stub.X1 = stub.X2 - 300;
    Image2[size_t(OUIndex)] = {true, box.Left - 600, box.Top, false};
    Image3[size_t(OUIndex)] = {true, box.Left - 600, box.Top, false};
    // An OU that blocks policies from above gets a red caption; 255 has just the low byte set,
    // which Bgr reads as red.
    box.ForeColor = ou.GPOptions != 0 ? 255 : 0;
    const qint32 p = DiagramParent(OUIndex);
    if (p != 0) {
        // The first child placed gives its parent the vertical line at the children's left ends.
        // HasChildLine also decides whether the parent gets a plus or minus button and whether the
        // menu can hide its children.
        if (!OU[size_t(p)].HasChildLine) {
            OU[size_t(p)].HasChildLine = true;
            DiagramLine& line = OULinkV[size_t(p)];
            line.Exists = true;
            line.X1 = line.X2 = stub.X1;
        }
    } else if (ou.name == QLatin1String("[Domain]")) {
        // A domain root; sites and other bracketed roots keep their path.
        box.Caption = QStringLiteral("[Domain] ") + ou.Domain;
    }
    (void)DataSet;
}

// The order of entry in DiagramGPOs is the order of the boxes in the column, so GPOs appear in the
// order in which the connections first name them. FixHeight comes last because it needs the width
// and the finished caption.
void LinkDiag::AddGPO(qint32 GPOIndex, short DataSet) {
    if (!ValidGpo(GPOIndex) || size_t(GPOIndex) >= PolName.size() || GPOs[size_t(GPOIndex)].Placed) return;
    DiagramGPOs.push_back({DataSet, GPOIndex});
    GPOEntry& gpo = GPOs[size_t(GPOIndex)];
    gpo.Placed = true;
    DiagramBox& box = PolName[size_t(GPOIndex)];
    box.Exists = box.Visible = true;
    box.Left = PolLeft;
    box.Top = OrgTop;
    box.Width = PolWidth;
    box.Height = PolHeight;
    box.Caption = DomainPrefix(gpo.Domain) + gpo.name;
    FixHeight(box);
}

// Chooses one line or two for a caption. It is 270 high if the text fits on one line; otherwise it
// gets two lines, broken at a space where both halves fit, which the painter's word wrap then
// finds. Failing that, the caption itself is changed.
void LinkDiag::FixHeight(DiagramBox& Box) {
    // The caption is painted as it stands, so an "&" shows as itself; the
    // widths are those of the shown text.
    const qint32 w = Box.Width;
    const QString text = Box.Caption;
    if (TextWidth(text) < w) {
        Box.Height = 270;
        return;
    }
    Box.Height = 2 * TextHeight() + 100;
    for (qsizetype at = text.indexOf(QLatin1Char(' ')); at >= 0; at = text.indexOf(QLatin1Char(' '), at + 1))
        if (TextWidth(text.left(at)) < w && TextWidth(text.mid(at + 1)) < w) return;
    // No space gives two fitting halves, so the text is cut with a hyphen. If 10 characters and a
    // hyphen fit but 11 do not, i stops at 10 and the caption becomes the first 10, "- " and the
    // rest. The added space is what lets word wrap break there.
    for (qsizetype i = 1; i <= text.size(); ++i)
        if (TextWidth(text.left(i + 1) + QLatin1Char('-')) > w) {
            Box.Caption = text.left(i) + QStringLiteral("- ") + text.mid(i);
            return;
        }
}

void LinkDiag::AddLink(qint32 ConnectionIndex, short DataSet) {
    if (size_t(ConnectionIndex) >= Connector.size() || ConnectionIndex <= 0) return;
    ConnectionEntry& link = Connection[size_t(ConnectionIndex)];
    // A placeholder gives its container a box and no line.
    if (!ValidGpo(link.GPOSource) || !ValidOu(link.OUSource)) return;
    DiagramLine& line = Connector[size_t(ConnectionIndex)];
    // Drawn is set only after both ends have been checked, so code that finds it set may index
    // GPOs and OU with the link's ends.
    link.Drawn = true;
    line.Exists = true;
    // The start moves right by the same 300 twips a level as the OU's box, so that it stays at the
    // box's right side. The other end is the same for the whole GPO column.
    line.X1 = ConnectorX1 + 300 * DiagramLevel(link.OUSource, gLevels);
    line.X2 = ConnectorX2;
    if (link.LinkOptions & 1) {
        line.BorderStyle = 2;
        line.BorderWidth = 1;
    } else {
        line.BorderStyle = 1;
        line.BorderWidth = 2;
    }
    line.Visible = true;
    SetLinkColours(ConnectionIndex);
    (void)DataSet;
}

// The first rule that applies wins: a matched link is black, one whose GPO has a deny list red,
// one whose allow list lacks "Authenticated User" orange, and the rest green. A matched link
// therefore stays black even if its GPO denies someone.
void LinkDiag::SetLinkColours(qint32 ConnectionIndex) {
    if (ConnectionIndex <= 0 || size_t(ConnectionIndex) >= Connector.size()) return;
    const ConnectionEntry& link = Connection[size_t(ConnectionIndex)];
    if (!link.Drawn) return;
    const GPOEntry& gpo = GPOs[size_t(link.GPOSource)];
    qint32 colour = 49152;
    if (link.Matched)
        colour = 0;
    else if (!gpo.Denylist.isEmpty())
        colour = 255;
    else if (!gpo.Allowlist.contains(QLatin1String("Authenticated User")))
        colour = 33023;
    Connector[size_t(ConnectionIndex)].BorderColor = colour;
}

void LinkDiag::AdjustLinks() {
    AdjustLinksOf(0);
    AdjustLinksOf(1);
}

// Sets just the heights of the link ends, from boxes that must already be stacked. Both columns
// matter, so either scroll handler calls it after moving its boxes.
void LinkDiag::AdjustLinksOf(short k) {
    // Within a layout pass the ends are set once, when every column is placed.
    if (layingOut_) return;
    const size_t last = size_t(std::max<qint32>(0, LastLink(k)));
    for (size_t c = size_t(FirstConnection[k]) + 1; c <= last && c < Connector.size(); ++c) {
        const ConnectionEntry& link = Connection[c];
        if (!link.Displayed) continue;
        const DiagramBox& o = OrgName[size_t(link.OUSource)];
        const DiagramBox& p = PolName[size_t(link.GPOSource)];
        DiagramLine& line = Connector[c];
        // Spreads the links of an OU down its box in link order. With Top 1000, Height 400 and 3
        // links, the ends lie at 1100, 1200 and 1300. The + 1 keeps them off the box's edges and
        // the divisor above 0.
        line.Y1 =
            qint32(std::lround(o.Top + double(link.LinkOrder) * o.Height / (OU[size_t(link.OUSource)].Numlinks + 1)));
        line.Y2 = qint32(std::lround(p.Top + p.Height / 2.0));
    }
    Frame1[size_t(k)]->update();
}

// Places the tree lines from the present box tops, for hidden OUs too. For displayed OUs
// VScroll1_Change sets them again later in the same resize, with an offset of 100 instead of 200.
void LinkDiag::AdjustLeftBits() {
    for (size_t i = 1; i < OU.size() && i < OrgName.size(); ++i) {
        if (!OU[i].Placed || Bracketed(OU[i].name)) continue;
        DiagramLine& stub = OULinkH[i];
        stub.Y1 = stub.Y2 = OrgName[i].Top + 200;
        const qint32 p = DiagramParent(qint32(i));
        // A child hangs from its parent's vertical line, an OU without a parent from its data
        // set's trunk.
        DiagramLine& line = p != 0 ? OULinkV[size_t(p)] : OULinkV[TrunkIndex(DataSetOfOuIndex(qint32(i)))];
        line.Y1 = (p != 0 ? OrgName[size_t(p)].Top : OrgTop) + 200;
        line.Y2 = stub.Y1;
    }
}

// The :: is needed in these four: inside the class the plain name means the member, which would
// call itself without end.
void LinkDiag::ExcludeOUChildren(qint32 OUIndex) { ::ExcludeOUChildren(OUIndex); }
void LinkDiag::ReshowOUChildren(qint32 OUIndex) { ::ReshowOUChildren(OUIndex); }
void LinkDiag::CheckSame() { ::CheckSame(); }
void LinkDiag::SetChangeBelow(qint32 OUIndex, short DataSet) { ::SetChangeBelow(OUIndex, DataSet); }

// ---- Drawing and scrolling ----

void LinkDiag::HideShowEverything() {
    // Works out anew what is visible, from the model's collapse, hidden link and match flags:
    // first everything off, then on again link by link, then the buttons and column heights. It
    // moves no boxes, so a Form_Resize has to follow.
    if (OrgName.size() != OU.size()) return;
    for (size_t i = 1; i < OU.size(); ++i) {
        if (!OU[i].Placed) continue;
        OU[i].Displayed = false;
        // VScroll1_Change turns the line on again when it meets a displayed child, so an OU whose
        // children are collapsed shows no loose line.
        if (OU[i].HasChildLine) OULinkV[i].Visible = false;
    }
    for (size_t g = 1; g < GPOs.size(); ++g) GPOs[g].Displayed = false;
    const bool hideMatched = HideMatchedlinks->isChecked();
    // An OU comes into view through its connections, which is why a placeholder without a GPO
    // still counts here. A GPO is displayed if at least one of its links is, so hiding an OU's
    // links also hides GPOs linked nowhere else in view.
    for (size_t c = 1; c < Connection.size() && c < Connector.size(); ++c) {
        ConnectionEntry& link = Connection[c];
        const qint32 o = link.OUSource, g = link.GPOSource;
        if (!ValidOu(o)) continue;
        const bool hasGpo = ValidGpo(g);
        if (hasGpo) Connector[c].Visible = false;
        OUEntry& ou = OU[size_t(o)];
        // HiddenBy is 0 unless the OU lies in a collapsed branch; its links and box then stay off.
        if (ou.HiddenBy != 0) continue;
        ou.Displayed = true;
        QString tip;
        if (!ou.LinksHidden) {
            if (hasGpo && (!link.Matched || !hideMatched)) {
                Connector[c].Visible = true;
                link.Displayed = true;
                GPOs[size_t(g)].Displayed = true;
            }
            tip = ou.GPOptions != 0 ? QStringLiteral("Policies from above are blocked") : QString();
        } else {
            tip = ou.GPOptions != 0
                      ? QStringLiteral("Policies from above are blocked and Policies linked to this OU are hidden.")
                      : QStringLiteral("Policies linked to this OU are hidden.");
        }
        // In a comparison the found change comes first in the tip, followed by the note on
        // blocking or hidden links if there is one.
        if (!ou.ChangeText.isEmpty()) tip = ou.ChangeText + QStringLiteral(". ") + tip;
        OrgName[size_t(o)].ToolTipText = tip;
        SetOrgBackground(o, false);
    }
    // The loop gave the displayed boxes their plain colour, so the selected one is coloured again.
    // With nothing selected the index is 0 and the call does nothing.
    SetOrgBackground(CurrentOU, true);
    for (short k = 0; k <= 1; ++k) {
        // The 400 covers the top margin of 60 and one scroll step of 320. SetScrollRange rounds
        // the number of steps down, and this reserve is what still brings the last box fully into
        // the pane at the lowest position.
        OUColumnHeight[size_t(k)] = 400;
        for (qint32 i = FirstOU[k] + 1; i <= LastOU(k); ++i) {
            const OUEntry& ou = OU[size_t(i)];
            if (!ou.Placed) continue;
            Image2[size_t(i)].Visible = Image3[size_t(i)].Visible = false;
            const bool shown = ou.Displayed;
            OrgName[size_t(i)].Visible = OULinkH[size_t(i)].Visible = Image1[size_t(i)].Visible = shown;
            if (!shown) continue;
            // Plus if the children are collapsed, minus if they are open; the two buttons share
            // one place and never show together.
            if (ou.HasChildLine) (ChildrenCollapsed(i) ? Image2 : Image3)[size_t(i)].Visible = true;
            OUColumnHeight[size_t(k)] += OrgName[size_t(i)].Height + 50;
        }
        GPOColumnHeight[size_t(k)] = 400;
        for (qint32 g = FirstGPO[k] + 1; g <= LastGPO(k); ++g) {
            const GPOEntry& gpo = GPOs[size_t(g)];
            DiagramBox& box = PolName[size_t(g)];
            if (gpo.Displayed || gpo.Unlinked) {
                box.Visible = true;
                GPOColumnHeight[size_t(k)] += box.Height + 50;
                box.ToolTipText = gpo.ChangeText;
            } else if (gpo.Placed) {
                box.Visible = false;
            }
        }
    }
    for (LinkDiagPane* pane : Frame1) pane->update();
}

// Sizes the panes, then moves what depends on their width, then recomputes the scroll ranges and
// stacks both columns. Below 9000 twips of width or 4500 of height the panes keep their last size
// in that direction instead of shrinking further.
void LinkDiag::Form_Resize() {
    ResizeFormControls(Client, LayoutTable);
    const qint32 width = ClientWidth(), height = ClientHeight();
    if (width > 9000) {
        Panes[0].Width = width - 2 * Panes[0].Left;
        Panes[1].Width = Panes[0].Width;
        Panes[1].Left = Panes[0].Left;
        for (short k = 0; k <= 1; ++k)
            SetTwips(VScroll2[size_t(k)], Panes[0].Width - 300, 0, 255, Panes[size_t(k)].Height);
        // The GPO column keeps to the right edge: 400 twips leave room for the scroll bar, which
        // starts 300 from that edge. The links end 100 twips short of the boxes, hence the 500
        // below.
        for (size_t g = 1; g < GPOs.size() && g < PolName.size(); ++g)
            if (GPOs[g].Placed) PolName[g].Left = Panes[0].Width - PolName[g].Width - 400;
        for (size_t c = 1; c < Connection.size() && c < Connector.size(); ++c)
            if (Connection[c].Drawn) Connector[c].X2 = Panes[0].Width - PolWidth - 500;
        for (QLabel* source : Source)
            source->setGeometry(source->x(), source->y(), std::max(0, Px(width) - source->x()), source->height());
    }
    Label2->move(Px(Panes[0].Width - Label2->width() * TwipsPerPixel - 500), Label2->y());
    // The link ends follow once the columns are placed below.
    AdjustLeftBits();
    if (height > 4500) {
        // Both and Differences share the height between the two panes; Main and Alternate give it
        // to the one that shows.
        const bool two = ViewMode[2]->isChecked() || ViewMode[3]->isChecked();
        if (!two) {
            Panes[0].Height = Panes[1].Height = height - Panes[0].Top - 750;
            Horizontal->hide();
        } else {
            // The two panes share what remains after the header and 1250 twips for the gap and the
            // lower edge. With a height of 7330 and a top of 1080 that is 2500 for a pane; the
            // second starts at 3980, with the line at 3630 and its description at 3680 in the gap
            // between.
            Panes[0].Height = Panes[1].Height = (height - Panes[0].Top - 1250) / 2;
            Panes[1].Top = Panes[0].Top + Panes[0].Height + 400;
            HorizontalY = Panes[0].Top + Panes[0].Height + 50;
            // The line's length is the width less three times its left margin, so this test keeps
            // it above 0.
            if (3 * HorizontalX1 < width) {
                HorizontalX2 = width - 2 * HorizontalX1;
                SetTwips(Horizontal, HorizontalX1, HorizontalY - 15, HorizontalX2 - HorizontalX1, 30);
                Horizontal->show();
            }
            Source[1]->move(Source[1]->x(), Px(Panes[0].Top + Panes[0].Height + 100));
        }
        for (short k = 0; k <= 1; ++k) {
            const qint32 h = Panes[size_t(k)].Height;
            SetTwips(VScroll1[size_t(k)], 0, 0, 255, h);
            SetTwips(VScroll2[size_t(k)], Panes[0].Width - 300, 0, 255, h);
        }
    }
    PlacePanes();
    // The four calls below would otherwise set the link ends four times, partly from boxes not yet
    // placed. The flag holds that back and AdjustLinks does it once at the end.
    layingOut_ = true;
    CalcScrollValues(0);
    CalcScrollValues(1);
    CalcScrollValues2(0);
    CalcScrollValues2(1);
    layingOut_ = false;
    AdjustLinks();
}

namespace {
// One scroll step is 320 twips. A column of 3000 in a pane of 1935 leaves 1065, or 3 whole steps,
// so the range is 0 to 3, and a page is 5 steps, one less than fits. A column that fits hides the
// bar and returns it to 0.
void SetScrollRange(QScrollBar* bar, double columnHeight, qint32 paneHeight) {
    const double n = std::floor((columnHeight - paneHeight) / kStep);
    // Changing the range can also change the value, and its signal would start a layout in the
    // middle of this one. The callers run the change handler themselves afterwards.
    const QSignalBlocker quiet(bar);
    if (n >= 0) {
        bar->setVisible(true);
        bar->setRange(0, int(n));
        bar->setPageStep(std::max(1, RoundEven(double(paneHeight) / kStep - 1)));
        bar->setSingleStep(1);
    } else {
        bar->setVisible(false);
        bar->setValue(0);
        bar->setRange(0, 0);
    }
}
}  // namespace

void LinkDiag::CalcScrollValues(short Index) {
    const size_t k = Index == 1 ? 1 : 0;
    SetScrollRange(VScroll1[k], OUColumnHeight[k], Panes[k].Height);
    // Called directly, since the signals were blocked and the boxes have to be stacked even if the
    // bar's value stays the same.
    VScroll1_Change(short(k));
}

void LinkDiag::CalcScrollValues2(short Index) {
    const size_t k = Index == 1 ? 1 : 0;
    SetScrollRange(VScroll2[k], GPOColumnHeight[k], Panes[k].Height);
    VScroll2_Change(short(k));
}

// Stacks the displayed OU boxes from the top with gaps of 50 twips and lets the icon, buttons and
// tree lines follow. It is both the scroll handler and the layout step of Form_Resize.
void LinkDiag::VScroll1_Change(short Index) {
    const short k = Index == 1 ? 1 : 0;
    if (OrgName.size() != OU.size()) return;
    // At bar value 2 the first box starts at 60 - 640 = -580, above the pane, and the clipping
    // leaves it out.
    double y = kPaneTopMargin - double(kStep) * VScroll1[size_t(k)]->value();
    const double top = y;
    DiagramLine& trunk = OULinkV[TrunkIndex(k)];
    for (qint32 i = FirstOU[k] + 1; i <= LastOU(k); ++i) {
        if (!OU[size_t(i)].Displayed) continue;
        DiagramBox& box = OrgName[size_t(i)];
        const qint32 at = qint32(std::lround(y));
        box.Top = Image1[size_t(i)].Top = Image2[size_t(i)].Top = Image3[size_t(i)].Top = at;
        DiagramLine& stub = OULinkH[size_t(i)];
        stub.Y1 = stub.Y2 = at + 100;
        const qint32 p = DiagramParent(i);
        if (p != 0) {
            // Parents lie before their children, so the parent's Top is already the new one. Each
            // further child overwrites Y2, and the line ends at the last displayed one.
            DiagramLine& line = OULinkV[size_t(p)];
            line.Visible = true;
            line.Y1 = OrgName[size_t(p)].Top + 100;
            line.Y2 = stub.Y2;
        } else {
            // The trunk works the same way: it starts at the first row and ends at the last root
            // OU.
            trunk.Y1 = qint32(std::lround(top)) + 100;
            trunk.Y2 = stub.Y2;
        }
        y = std::round(y + box.Height + 50);
    }
    // Only this pane's boxes moved.
    AdjustLinksOf(k);
}

void LinkDiag::VScroll2_Change(short Index) {
    const short k = Index == 1 ? 1 : 0;
    if (PolName.size() != GPOs.size()) return;
    double y = kPaneTopMargin - double(kStep) * VScroll2[size_t(k)]->value();
    // The first pass stacks the GPOs with a visible link, the second puts the unlinked ones below
    // them. A GPO in neither group is invisible and keeps its old place.
    for (int pass = 0; pass <= 1; ++pass)
        for (size_t e = 1; e < DiagramGPOs.size(); ++e) {
            const DiagramGPOEntry& entry = DiagramGPOs[e];
            if (entry.DataSet != k) continue;
            const GPOEntry& gpo = GPOs[size_t(entry.GPOIndex)];
            if (pass == 0 ? !gpo.Displayed : !gpo.Unlinked) continue;
            DiagramBox& box = PolName[size_t(entry.GPOIndex)];
            box.Top = qint32(std::lround(y));
            y = std::round(y + box.Height + 50);
        }
    AdjustLinksOf(k);
}

// ---- Selection ----

void LinkDiag::SetOrgBackground(qint32 index, bool selected) {
    // Index 0, a bad index or an OU without a box is ignored, so callers need not test whether
    // something is selected.
    if (!ValidOu(index) || size_t(index) >= OrgName.size() || !OrgName[size_t(index)].Exists) return;
    // Selection wins over the grey of hidden links; deselecting an OU brings the grey back.
    OrgName[size_t(index)].BackColor =
        selected ? kSelectedColour : (OU[size_t(index)].LinksHidden ? kHiddenLinksColour : kWhite);
    for (LinkDiagPane* pane : Frame1) pane->update();
}

// Besides the colours this sets the OU menu to fit the selection. The menu part runs even if the
// index is unchanged, because Redraw calls it after the links or children were hidden or shown.
void LinkDiag::SetSelectedOU(qint32 index) {
    if (index != CurrentOU) {
        SetOrgBackground(CurrentOU, false);
        SetOrgBackground(index, true);
    }
    CurrentOU = index;
    const bool valid = ValidOu(index);
    HideLinks->setText(valid && OU[size_t(index)].LinksHidden ? QStringLiteral("Show Links")
                                                              : QStringLiteral("Hide Links"));
    // Without a child line there is nothing to collapse, so the item is disabled. Its text is not
    // mere decoration: HideChildren_Click reads it to choose the direction.
    if (valid && OU[size_t(index)].HasChildLine) {
        HideChildren->setEnabled(true);
        HideChildren->setText(ChildrenCollapsed(index) ? QStringLiteral("Show Child OU's")
                                                       : QStringLiteral("Hide Child OU's"));
    } else {
        HideChildren->setEnabled(false);
    }
}

// Makes the chosen links 5 wide and gives the others the width that AddLink gave them, 1 or 2, so
// no earlier selection has to be remembered.
void LinkDiag::SetLinkWidths(const std::function<bool(const ConnectionEntry&)>& selected) {
    for (size_t c = 1; c < Connection.size() && c < Connector.size(); ++c) {
        const ConnectionEntry& link = Connection[c];
        if (!link.Displayed) continue;
        Connector[c].BorderWidth = selected(link) ? 5 : (link.LinkOptions & 1) ? 1 : 2;
    }
    for (LinkDiagPane* pane : Frame1) pane->update();
}

// Selecting an OU removes the highlight from the GPO box but keeps CurrentGPOIndex, so the Policy
// menu still acts on the last GPO chosen.
void LinkDiag::OrgName_MouseDown(qint32 Index, int Button, int, double, double) {
    SetSelectedOU(Index);
    if (ValidGpo(CurrentGPOIndex) && size_t(CurrentGPOIndex) < PolName.size())
        PolName[size_t(CurrentGPOIndex)].BackColor = kWhite;
    SetLinkWidths([](const ConnectionEntry& c) { return c.OUSource == CurrentOU; });
    // The click position is taken out of popupAt_ as it is used. A call that did not come from a
    // mouse press has none and falls back to the cursor's place.
    if (Button == 2) OrgMenu->popup(std::exchange(popupAt_, std::nullopt).value_or(QCursor::pos()));
}

void LinkDiag::PolName_MouseDown(qint32 Index, int Button, int, double, double) {
    if (ValidGpo(CurrentGPOIndex) && size_t(CurrentGPOIndex) < PolName.size())
        PolName[size_t(CurrentGPOIndex)].BackColor = kWhite;
    if (ValidGpo(Index) && size_t(Index) < PolName.size()) PolName[size_t(Index)].BackColor = kSelectedColour;
    if (ValidOu(CurrentOU) && size_t(CurrentOU) < OrgName.size()) OrgName[size_t(CurrentOU)].BackColor = kWhite;
    CurrentGPOIndex = Index;
    SetLinkWidths([Index](const ConnectionEntry& c) { return c.GPOSource == Index; });
    if (Button == 2) PolMenu->popup(std::exchange(popupAt_, std::nullopt).value_or(QCursor::pos()));
}

void LinkDiag::OrgName_DblClick(qint32) { ShowOUInfo(); }

// Shows the current GPO's settings in the subset window. The index passed in is not used: a double
// click has already selected its box, and PolDetails_Click passes the current one anyway.
void LinkDiag::PolName_DblClick(qint32) {
    if (!ValidGpo(CurrentGPOIndex)) return;
    // The subset window takes its GPOs from this list of flags, so it is cleared to the model's
    // size before the one flag is set.
    GPOsToShow.assign(GPOs.size(), false);
    GPOsToShow[size_t(CurrentGPOIndex)] = true;
    // The index tells the data set. With FirstGPO[0] 0 and NumGPO[0] 12, GPOs 1 to 12 give 0 and
    // GPO 13 gives 1.
    ShowAltDataSet =
        (CurrentGPOIndex > FirstGPO[0] && CurrentGPOIndex <= FirstGPO[0] + NumGPO[0]) ? short(0) : short(1);
    SubsetCaption = GPOs[size_t(CurrentGPOIndex)].name;
    DomainViewCalls.ShowSubsetWindow();
}

// The one way to bring the window into line with the model after a change. The selection comes
// last, since its menu texts depend on the new state.
void LinkDiag::Redraw() {
    HideShowEverything();
    Form_Resize();
    SetSelectedOU(CurrentOU);
}

void LinkDiag::RunOUInfo() {
    // The flag is cleared first, so that if it is set afterwards the change was made while the
    // dialog was open. The dialog is destroyed before the redraw.
    LinkDiagRedraw = false;
    {
        OUInfo info(this);
        info.Load();
        ShowModal(&info);
    }
    if (LinkDiagRedraw) Redraw();
}

bool LinkDiag::OUSelected() {
    if (CurrentOU != 0) return true;
    MsgBox(QStringLiteral("You must select an OU"), vbOKOnly);
    return false;
}

bool LinkDiag::PolicySelected() {
    if (CurrentGPOIndex != 0) return true;
    MsgBox(QStringLiteral("You must select a Policy"), vbOKOnly);
    return false;
}

void LinkDiag::ShowOUInfo() {
    ShowAltDataSet = 0;
    RunOUInfo();
}

void LinkDiag::orgpol_Click() {
    if (OUSelected()) RunOUInfo();
}

void LinkDiag::HideLinks_Click() {
    if (!OUSelected()) return;
    if (ValidOu(CurrentOU)) OU[size_t(CurrentOU)].LinksHidden = !OU[size_t(CurrentOU)].LinksHidden;
    Redraw();
}

void LinkDiag::HideChildren_Click() {
    if (!OUSelected()) return;
    // The direction comes from the item's text as SetSelectedOU left it. Rewording that text so
    // that it no longer starts with "Hide" would turn this around.
    if (HideChildren->text().startsWith(QLatin1String("Hide")))
        ExcludeOUChildren(CurrentOU);
    else
        ReshowOUChildren(CurrentOU);
    Redraw();
}

// The plus button opens a branch and Image3 closes it; neither changes which OU is selected.
void LinkDiag::Image2_Click(qint32 Index) {
    ReshowOUChildren(Index);
    HideShowEverything();
    Form_Resize();
}

void LinkDiag::Image3_Click(qint32 Index) {
    ExcludeOUChildren(Index);
    HideShowEverything();
    Form_Resize();
}

void LinkDiag::PolDetails_Click() {
    if (!PolicySelected()) return;
    PolName_DblClick(CurrentGPOIndex);
}

void LinkDiag::EditPol_Click() {
    if (!PolicySelected()) return;
    DomainViewCalls.EditSelectedGPO();
}

void LinkDiag::PolProp_Click() {
    if (!PolicySelected()) return;
    ::ShowPolInfo(this);
}

void LinkDiag::ShowPolInfo() { ::ShowPolInfo(this); }

void LinkDiag::ViewTabList_Click() {
    ViewAllListFrm list(this);
    list.Load();
    ShowModal(&list);
}

void LinkDiag::ViewList_Click() {
    ViewListFrm list(this);
    list.Load();
    ShowModal(&list);
}

void LinkDiag::HideMatchedlinks_Click() {
    // The action has already turned its check mark over.
    ViewMode_Click(3);
}

// Switches between the main pane (0), the alternate pane (1), both (2) and both with differences
// (3); any other number counts as 0. Leaving Differences has to undo the comparison, entering it
// has to run one.
void LinkDiag::ViewMode_Click(short Index) {
    const short n = Index < 0 || Index > 3 ? 0 : Index;
    // Read before the loop below resets the check marks, otherwise the view being left could no
    // longer be told.
    const bool hadDifferences = ViewMode[3]->isChecked();
    for (short i = 0; i <= 3; ++i) ViewMode[size_t(i)]->setChecked(i == n);
    Frame1[0]->setVisible(n != 1);
    Frame1[1]->setVisible(n != 0);
    if (n == 1) {
        // Alone, the alternate pane takes the place of the main one. Form_Resize moves it down
        // again for a view with both panes.
        Panes[1].Top = Panes[0].Top;
        PlacePanes();
    }
    if (n != 3) {
        HideMatchedlinks->setEnabled(false);
        if (hadDifferences) {
            // The match flags feed both the colours and the visibility, so both are worked out
            // again once the marks are gone. This is skipped when no comparison was on show.
            ClearComparisonMarks();
            for (size_t c = 1; c < Connection.size(); ++c) SetLinkColours(qint32(c));
            HideShowEverything();
        }
        Form_Resize();
        return;
    }
    ::CheckSame();
    // Comes after the comparison, because it reads the match flags and change texts that depend on
    // it. It also runs when Hide Matched Links is switched, which passes through here with mode 3.
    HideShowEverything();
    HideMatchedlinks->setEnabled(true);
    for (size_t c = 1; c < Connection.size(); ++c)
        if (Connection[c].Drawn) SetLinkColours(qint32(c));
    Form_Resize();
}

QWidget* LinkDiagWindow(bool create) { return LoadedForm(TheLinkDiag, create); }

void UnloadLinkDiag() { CloseForm(TheLinkDiag); }

// Returning the registration constant ties the reset hook to this function, so a program that
// calls it also links in the hook.
bool LinkDiagResetLinked() { return kRegisteredLinkDiag; }
