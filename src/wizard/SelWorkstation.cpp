#include "wizard/SelWorkstation.h"

#include "platform/Ui.h"
#include "scanning/GrpPol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
GrpPol* Results() { return static_cast<GrpPol*>(GrpPolWindow(false)); }
}  // namespace

SelWorkstation::SelWorkstation(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QStringLiteral("Select Workstation to be scanned"), this)),
      List1(new QListWidget(this)),
      Command1(new QPushButton(QStringLiteral("OK"), this)),
      Command2(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("SelWorkstation"));
    setWindowTitle(QStringLiteral("Select Workstation"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(List1, 1);
    layout->addLayout(buttons);
    resize(300, 320);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &SelWorkstation::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &SelWorkstation::Command2_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &SelWorkstation::Command1_Click);
    Form_Load();
}

void SelWorkstation::Form_Load() {
    GrpPol* g = Results();
    if (!g) return;
    for (QListWidget* list : {g->List1[0], g->List1[1]}) {
        for (int i = 0; i < list->count(); ++i) {
            List1->addItem(list->item(i)->text());
            list->item(i)->setSelected(false);
        }
    }
}

void SelWorkstation::Command1_Click() {
    const QString chosen =
        List1->currentItem() && List1->currentItem()->isSelected() ? List1->currentItem()->text() : QString();
    if (GrpPol* g = Results(); g && !chosen.isEmpty()) {
        for (short k = 0; k <= 1; ++k) {
            QListWidget* list = g->List1[size_t(k)];
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->text() != chosen) continue;
                list->item(i)->setSelected(true);
                g->Scan_Click(k);
                accept();
                return;
            }
        }
    }
    MsgBox(QStringLiteral("Unable to locate Machine name"), vbOKOnly);
}

void SelWorkstation::Command2_Click() { reject(); }
