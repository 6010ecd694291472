// The settings viewer's three views (Main, Alternate, Compare), the splitter
// between the tree and the lists, the mouse pointer shapes and the resize
// that applies the layout table.
#include "viewer/VarnekFrm.h"

#include "platform/PlatformState.h"
#include "startup/Navigation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

#include <cmath>

namespace {
// Layout table entries, in the order the window declares them.
constexpr size_t kList0 = 0, kList1 = 1, kLabel0 = 2, kLabel1 = 3, kTree = 4;

// In the compare view each list's label begins with the list's role, "Base
// data set:" or "Alternate data set:", in bold before the data set's own
// description; the description's text stays as it is, indented past the role.
void ShowDataSetRole(QLabel* description, const QString& role, bool shown) {
    auto* label = description->findChild<QLabel*>(QStringLiteral("DataSetRole"), Qt::FindDirectChildrenOnly);
    if (!shown) {
        if (label) label->hide();
        description->setIndent(-1);
        return;
    }
    if (!label) {
        label = new QLabel(role, description);
        label->setObjectName(QStringLiteral("DataSetRole"));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    label->adjustSize();
    label->move(0, (description->height() - label->height()) / 2);
    description->setIndent(label->width() + 4);
    label->show();
}

Qt::CursorShape ShapeOf(short pointer) {
    switch (pointer) {
        case 9: return Qt::SizeHorCursor;
        case 11: return Qt::WaitCursor;
        default: return Qt::ArrowCursor;
    }
}

// The screen pointer: one override cursor of our own on the application's
// stack, replaced on each change and taken away again for 0. Pointers that
// others push and pop in pairs (the hourglass of a rebuild) sit above it.
bool screenPointerSet = false;

void SetScreenPointer(short pointer) {
    if (pointer == 0) {
        if (screenPointerSet) QApplication::restoreOverrideCursor();
        screenPointerSet = false;
        return;
    }
    if (screenPointerSet)
        QApplication::changeOverrideCursor(QCursor(ShapeOf(pointer)));
    else
        QApplication::setOverrideCursor(QCursor(ShapeOf(pointer)));
    screenPointerSet = true;
}

// A pointer left set is taken off the application's stack with the rest of the state.
const bool kRegisteredVarnekFrmLayout = (AddPlatformResetHook([] { SetScreenPointer(0); }), true);

int ButtonOf(const QMouseEvent* e) {
    switch (e->button() == Qt::NoButton ? Qt::MouseButton(int(e->buttons()) & 7) : e->button()) {
        case Qt::LeftButton: return 1;
        case Qt::RightButton: return 2;
        case Qt::MiddleButton: return 4;
        default: return 0;
    }
}

int ShiftOf(const QMouseEvent* e) {
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (e->modifiers() & Qt::ControlModifier) shift |= 2;
    if (e->modifiers() & Qt::AltModifier) shift |= 4;
    return shift;
}

// Hands the mouse events of the client area and of the four lists to the
// window's handlers, in twips.
class MouseRelay : public QObject {
public:
    MouseRelay(VarnekFrm* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease) return false;
        const auto* e = static_cast<QMouseEvent*>(event);
        const double x = e->position().x() * TwipsPerPixel, y = e->position().y() * TwipsPerPixel;
        const int button = ButtonOf(e), shift = ShiftOf(e);
        if (watched == form_->Client) {
            if (t == QEvent::MouseButtonPress)
                form_->Form_MouseDown(button, shift, x, y);
            else if (t == QEvent::MouseMove)
                form_->Form_MouseMove(button, shift, x, y);
            else
                form_->Form_MouseUp(button, shift, x, y);
            return false;
        }
        if (watched == form_->RegTree->viewport()) {
            if (t == QEvent::MouseButtonPress)
                form_->RegTree_MouseDown(button, shift, x, y);
            else if (t == QEvent::MouseMove)
                form_->RegTree_MouseMove(button, shift, x, y);
            return false;
        }
        for (short k = 0; k <= 1; ++k) {
            if (watched == form_->ListView1[size_t(k)]->viewport()) {
                if (t == QEvent::MouseMove)
                    form_->ListView1_MouseMove(k, button, shift, x, y);
                else if (t == QEvent::MouseButtonRelease)
                    form_->ListView1_MouseUp(k, button, shift, x, y);
            } else if (watched == form_->PreferenceView[size_t(k)]->viewport()) {
                if (t == QEvent::MouseMove)
                    form_->PreferenceView_MouseMove(k, button, shift, x, y);
                else if (t == QEvent::MouseButtonRelease)
                    form_->PreferenceView_MouseUp(k, button, shift, x, y);
            }
        }
        return false;
    }

private:
    VarnekFrm* form_;
};
}  // namespace

void VarnekFrm::ConnectLayoutControls() {
    auto* relay = new MouseRelay(this);
    // Moves without a button pressed must reach the handlers too: they show
    // the size pointer over the splitter strip.
    Client->setMouseTracking(true);
    Client->installEventFilter(relay);
    RegTree->viewport()->setMouseTracking(true);
    RegTree->viewport()->installEventFilter(relay);
    for (short k = 0; k <= 1; ++k)
        for (QTreeWidget* list : {ListView1[size_t(k)], PreferenceView[size_t(k)]}) {
            list->viewport()->setMouseTracking(true);
            list->viewport()->installEventFilter(relay);
        }
}

void VarnekFrm::SetWindowPointer(short shape) {
    MousePointer = shape;
    if (shape == 11 || shape == 9)
        setCursor(ShapeOf(shape));
    else
        unsetCursor();
}

// ---- The three views ----

void VarnekFrm::MarkView(short view) {
    ViewLoaded->setChecked(view == 0);
    ViewAlt->setChecked(view == 1);
    ViewBoth->setChecked(view == 2);
    SetVisible(0, view != 1);
    SetVisible(1, view != 0);
}

void VarnekFrm::FinishView(bool both) {
    HideMatching->setVisible(both);
    SearchSameName->setVisible(both);
    ShowData();
    Form_Resize();
    CheckDataIntegrity();
}

void VarnekFrm::ViewLoaded_Click() {
    MarkView(0);
    for (short k = 0; k <= 1; ++k) ShowDataSetRole(DescriptionText[size_t(k)], QString(), false);
    if (LayoutTable.size() > kTree) {
        LayoutTable[kList0].BaseHeight = FullListHeight;
        LayoutTable[kList0].HeightShare = 100;
    }
    FinishView(false);
}

void VarnekFrm::ViewAlt_Click() {
    MarkView(1);
    for (short k = 0; k <= 1; ++k) ShowDataSetRole(DescriptionText[size_t(k)], QString(), false);
    if (LayoutTable.size() > kTree) {
        // The alternate list takes the base list's place and full height.
        LayoutTable[kList1].BaseTop = LayoutTable[kList0].BaseTop;
        LayoutTable[kList1].BaseHeight = FullListHeight;
        LayoutTable[kList1].TopShare = 0;
        LayoutTable[kList1].HeightShare = 100;
        LayoutTable[kLabel1].BaseTop = LayoutTable[kLabel0].BaseTop;
        LayoutTable[kLabel1].TopShare = 0;
    }
    FinishView(false);
}

void VarnekFrm::ViewBoth_Click() {
    MarkView(2);
    ShowDataSetRole(DescriptionText[0], QStringLiteral("Base data set:"), true);
    ShowDataSetRole(DescriptionText[1], QStringLiteral("Alternate data set:"), true);
    if (LayoutTable.size() > kTree) {
        // The base list in the upper half, the alternate one below it; every
        // value is taken from the base list, so choosing Compare again gives
        // the same layout.
        FormLayoutEntry& base = LayoutTable[kList0];
        FormLayoutEntry& alt = LayoutTable[kList1];
        base.BaseHeight = qint32(std::nearbyint(FullListHeight / 2.0 - 100));
        base.HeightShare = 50;
        // The alternate list starts below its label, so the list never
        // covers the label's text, and ends where the full list ends.
        FormLayoutEntry& label = LayoutTable[kLabel1];
        label.BaseTop = qint32(std::nearbyint(FullListHeight / 2.0)) + base.BaseTop;
        label.TopShare = 50;
        alt.BaseTop = label.BaseTop + label.BaseHeight + 2 * TwipsPerPixel;
        alt.BaseHeight = base.BaseTop + FullListHeight - alt.BaseTop;
        alt.TopShare = 50;
        alt.HeightShare = 50;
    }
    FinishView(true);
}

void VarnekFrm::HideMatching_Click() {
    ScopedWaitCursor busy;
    LoadTreeview();
    // The rebuilt tree has no current node, so no list may keep the rows of
    // the node shown before.
    for (QTreeWidget* list : {ListView1[0], ListView1[1], PreferenceView[0], PreferenceView[1]}) list->clear();
    BaseValueLab->clear();
}

void VarnekFrm::SearchSameName_Click() { ShowData(); }

// ---- The split between tree and lists ----

void VarnekFrm::ResetSplit(short Percent) {
    if (LayoutTable.size() <= kTree) return;
    for (short e = 0; e <= 3; ++e) SetWidth(e, Percent);
    FormLayoutEntry& tree = LayoutTable[kTree];
    const double W = tree.BaseClientWidth;
    tree.WidthShare = Percent;
    tree.BaseWidth = qint32(std::nearbyint(W * Percent * 15 / 100 - 200));
    Form_Resize();
    SetWindowPointer(0);
    SetScreenPointer(0);
    SplitterDragging = false;
}

void VarnekFrm::SetWidth(short Entry, short Percent) {
    if (Entry < 0 || size_t(Entry) >= LayoutTable.size()) return;
    FormLayoutEntry& e = LayoutTable[size_t(Entry)];
    const double W = e.BaseClientWidth;
    e.LeftShare = Percent;
    e.WidthShare = 100 - Percent;
    e.BaseWidth = qint32(std::nearbyint((100 - Percent) * W * 15 / 100 - 200));
    e.BaseLeft = qint32(std::nearbyint(W * Percent * 15 / 100 + 100));
}

void VarnekFrm::Form_MouseMove(int Button, int Shift, double X, double Y) {
    const double treeRight = double(RegTree->x() + RegTree->width()) * TwipsPerPixel;
    const double listLeft = double(ListView1[0]->x()) * TwipsPerPixel;
    SetWindowPointer(X > treeRight && X < listLeft ? 9 : CurrentPointer);
}

void VarnekFrm::Form_MouseDown(int Button, int Shift, double X, double Y) {
    if (MousePointer != 9) return;
    SplitterDragging = true;
    SplitterStartX = qint32(std::nearbyint(X));
    SetScreenPointer(9);
}

void VarnekFrm::Form_MouseUp(int Button, int Shift, double X, double Y) {
    if (SplitterDragging && !LayoutTable.empty()) {
        const double outerWidth = double(frameGeometry().width()) * TwipsPerPixel;
        const double d = outerWidth > 0 ? std::nearbyint((X - SplitterStartX) * 100 / outerWidth) : 0;
        double P = std::nearbyint(d + LayoutTable[kList0].LeftShare);
        if (P < 10) P = 10;
        if (P > 80) P = 80;
        ResetSplit(short(P));
    }
    SplitterDragging = false;
    SetWindowPointer(0);
    SetScreenPointer(0);
}

void VarnekFrm::RegTree_MouseDown(int Button, int Shift, double X, double Y) {
    // A press that makes another node current shows it at once; the click
    // that ends the press must not show it a second time.
    pressSelections_ = treeSelections_;
    if (Button != 2) return;
    const QPoint at(int(std::lround(X / TwipsPerPixel)), int(std::lround(Y / TwipsPerPixel)));
    QTreeWidgetItem* node = RegTree->itemAt(at);
    // Beside the nodes the click does nothing.
    if (!IsTreeNode(node)) return;
    RegTree_NodeClick(node);
    flotMenu->popup(RegTree->viewport()->mapToGlobal(at));
}

void VarnekFrm::RegTree_MouseMove(int Button, int Shift, double X, double Y) {
    if (SplitterDragging) {
        SetWindowPointer(9);
        return;
    }
    SetWindowPointer(CurrentPointer);
    SetScreenPointer(CurrentPointer);
}

void VarnekFrm::ListView1_MouseMove(short Index, int Button, int Shift, double x, double y) {
    SetWindowPointer(CurrentPointer);
    SetScreenPointer(CurrentPointer);
}

void VarnekFrm::PreferenceView_MouseMove(short Index, int Button, int Shift, double x, double y) {
    SetWindowPointer(CurrentPointer);
    SetScreenPointer(CurrentPointer);
}

void VarnekFrm::ListView1_MouseUp(short Index, int Button, int Shift, double x, double y) { SetWindowPointer(0); }

void VarnekFrm::PreferenceView_MouseUp(short Index, int Button, int Shift, double x, double y) { SetWindowPointer(0); }

void VarnekFrm::Form_Resize() {
    if (LayoutTable.empty()) return;
    ResizeFormControls(this, LayoutTable);
    // The Preferences lists lie exactly over the settings lists.
    for (short k = 0; k <= 1; ++k) PreferenceView[size_t(k)]->setGeometry(ListView1[size_t(k)]->geometry());
    if (GlobalNode) BaseValueLab->setText(FitLabelText(Buildname(GlobalNode), BaseValueLab));
}
