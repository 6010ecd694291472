/*
 * Builds the About dialog in its constructor and closes it as accepted when OK is clicked. The
 * caption follows the run-mode flags as they stand at construction, so a later change of mode does
 * not reach an open box. Centring waits for the show event, when the size set by the constructor
 * is in place.
 */
#include "startup/AboutFrm.h"

#include "foundation/WindowsMngmt.h"
#include "runstate/StartupState.h"
#include "startup/CentreOnScreen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

AboutFrm::AboutFrm(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(this)),
      Label2(new QLabel(this)),
      Command1(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("AboutFrm"));
    setWindowTitle(QStringLiteral("About"));
    // Quintal is tested first and wins if both flags are set; with neither set the caption is
    // Varnek.
    Label1->setText(QuintalMode       ? QStringLiteral("Quintal")
                    : SolvaneAutoMode ? QStringLiteral("Solvane")
                                      : QStringLiteral("Varnek"));
    QFont big = Label1->font();
    // Scales the label's own font, so a 10-point default becomes 16 points.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    Label1->setFont(big);
    Label2->setText(QStringLiteral("Version: %1.%2.%3")
                        .arg(OLTRANE_VERSION_MAJOR)
                        .arg(OLTRANE_VERSION_MINOR)
                        .arg(OLTRANE_VERSION_PATCH));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 0, Qt::AlignHCenter);
    layout->addWidget(Label2, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(Command1, 0, Qt::AlignHCenter);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &AboutFrm::Command1_Click);
    // The designed size: the layout's own would be too narrow for the caption.
    resize(DesignedWidth / TwipsPerPixel, DesignedHeight / TwipsPerPixel);
}

void AboutFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

void AboutFrm::Command1_Click() { accept(); }
