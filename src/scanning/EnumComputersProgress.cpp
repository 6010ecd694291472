/*
 * Runs a blocking directory enumeration inside a timer handler and shows its running count. The
 * first showEvent calls Form_Load, which starts a 10 ms one-shot timer; the handler passes
 * EnumerateComputers a callback to ShowCount, then accepts the dialog. The loaded_ and ran_ flags
 * keep a second show or timeout from starting the work again.
 */
#include "scanning/EnumComputersProgress.h"

#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "scanning/Workstations.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

EnumComputersProgress::EnumComputersProgress(QWidget* parent)
    : QDialog(parent), Label1(new QLabel(this)), Label2(new QLabel(this)), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("EnumComputersProgress"));
    setWindowTitle(QStringLiteral("Reading Computer Accounts"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label1->setText(QStringLiteral("Reading the computer accounts of the domain from the directory..."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    resize(460, 90);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &EnumComputersProgress::Timer1_Timer);
}

void EnumComputersProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!loaded_) Form_Load();
}

void EnumComputersProgress::Form_Load() {
    loaded_ = true;
    move(int(std::lround(2000.0 / TwipsPerPixel)), int(std::lround(2000.0 / TwipsPerPixel)));
    // Element 0 is a placeholder, so the closing count is the size less one: 6 elements mean 5
    // computers.
    ADComputers.assign(1, ADComputer());
    Timer1->start();
}

void EnumComputersProgress::ShowCount(qint32 count) {
    Label2->setText(Str(qint64(count)) + QStringLiteral(" computers found on '") + DomainStructure +
                    QStringLiteral("' "));
    // Draws at once, because an ordinary update would wait for the event loop, which the
    // enumeration holds up.
    Label2->repaint();
}

void EnumComputersProgress::Timer1_Timer() {
    Timer1->stop();
    if (ran_) return;
    ran_ = true;
    ShowCount(0);
    EnumerateComputers(DomainStructure, [this](qint32 count) { ShowCount(count); });
    ShowCount(qint32(ADComputers.size()) - 1);
    accept();
}
