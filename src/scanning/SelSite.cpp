/*
 * Asks the user for one site of data set 0 and hands its OU index to a hook. OfferSiteChoice
 * builds the dialog, fills the list and shows it only when at least one site was found. A row
 * carries its index as user data, which Command1_Click, reached by the button or a double click,
 * reads back and passes on before closing.
 */
#include "scanning/SelSite.h"

#include "acquisition/GpoModel.h"
#include "platform/Ui.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>

namespace {
const Qt::ItemDataRole kTagRoleSelSite = Qt::UserRole;
}

SelSite::SelSite(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelSite"));
    setWindowTitle(QStringLiteral("Form1"));
    setFixedSize(320, 250);
    Label1 = new QLabel(QStringLiteral("Select the site that the machine belongs to"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 10, 296, 20);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(12, 34, 296, 170);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(116, 214, 88, 26);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &SelSite::Command1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &SelSite::Command1_Click);
}

int SelSite::FillSites() {
    List1->clear();
    auto* any = new QListWidgetItem(QStringLiteral("-- Any other site --"));
    any->setData(kTagRoleSelSite, 0);
    List1->addItem(any);
    QSet<QString> seen;
    const qint32 first = FirstOU[0] + 1;
    // The range also stops at the end of OU: with FirstOU[0] 0, NumOU[0] 5 and four elements in
    // OU, i runs from 1 to 3.
    const qint32 last = std::min<qint64>(qint64(FirstOU[0]) + NumOU[0], qint64(OU.size()) - 1);
    for (qint32 i = first; i <= last; ++i) {
        const OUEntry& o = OU[size_t(i)];
        // Of several special entries with one name, the first index is kept.
        if (!o.Special || seen.contains(o.name)) continue;
        seen.insert(o.name);
        auto* row = new QListWidgetItem(o.name);
        row->setData(kTagRoleSelSite, i);
        List1->addItem(row);
    }
    List1->setCurrentRow(0);
    return int(seen.size());
}

void SelSite::Command1_Click() {
    const QListWidgetItem* row = List1->currentItem();
    StoreChosenSite(row ? row->data(kTagRoleSelSite).toInt() : 0);
    accept();
}

bool OfferSiteChoice(QWidget* parent) {
    SelSite dialog(parent);
    if (dialog.FillSites() == 0) return false;
    ShowModal(&dialog);
    return true;
}
