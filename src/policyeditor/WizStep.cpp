/*
 * Builds the picture and advice label the wizard's steps have in common, shows a step's help topic
 * and places the next window. A derived step passes its size in twips, moves the advice label if
 * it needs another shape and adds its own controls with Button.
 */
#include "policyeditor/WizStep.h"

#include "foundation/HelpTopics.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "templatemodel/EditDialogHelpers.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {
constexpr int kOffsetPixels = 300 / TwipsPerPixel;
}

WizStep::WizStep(QWidget* parent, const QString& objectName, const QString& caption, int helpContext, int widthTwips,
                 int heightTwips)
    : QDialog(parent), helpContext_(helpContext) {
    setObjectName(objectName);
    setWindowTitle(caption);
    // Steps may live on the stack, as Wiz6 does in the part step, and deletion by Qt at close
    // would then free them twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(TwipsRect(0, 0, widthTwips, heightTwips).size());
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(TwipsRect(120, 120, 720, 720));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(720 / TwipsPerPixel));
    // Starts at 960 and is 1200 narrower than the window, which leaves 240 twips free at the
    // right.
    WizAdvice = MakeWrappedLabel(this, "WizAdvice", QString(), TwipsRect(960, 120, widthTwips - 1200, 1800));
    WizAdvice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QPushButton* WizStep::Button(const QString& name, const QString& text, int left, int top, int width) {
    return MakeCommandButton(this, name, text, TwipsRect(left, top, width, 375));
}

void WizStep::SetAdvice(const QStringList& lines) { WizAdvice->setText(lines.join(CrLf)); }

void WizStep::Helper_Click() { ShowHelp(helpContext_, false); }

bool WizStep::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ShowHelp(helpContext_, true);
    return QDialog::event(e);
}

void WizStep::PlaceNext(QWidget* next, bool copySize) const {
    if (copySize) next->resize(size());
    // A maximized or minimized window's position is no useful starting point, so the next window
    // then keeps its own and is merely held on the screen.
    if (windowState() == Qt::WindowNoState) next->move(pos() + QPoint(kOffsetPixels, kOffsetPixels));
    KeepFormOnScreen(next);
}

void PlaceBelowRight(QWidget* window, const QWidget* beside) {
    // Unlike PlaceNext this ignores the state of the other window and does not change the size.
    // Without a window to sit beside, only the screen check is made.
    if (beside) window->move(beside->pos() + QPoint(kOffsetPixels, kOffsetPixels));
    KeepFormOnScreen(window);
}
