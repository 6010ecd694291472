/*
 * Lists who each linked GPO applies to or is denied to, one row per account. FillRows visits the
 * base links, splits the GPO's allow and deny lists with Accounts, and adds the collected rows to
 * the tree at the end. A GPO linked to several containers repeats its accounts under each of them,
 * and one with both lists empty gives no row.
 */
#include "domainviews/ViewListFrm.h"

#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"

#include <QTreeWidget>

#include <algorithm>

namespace {
// The accounts of a ";"-separated list: an empty one between two ";" is a
// row of its own, a ";" at the end gives none.
QStringList Accounts(const QString& list) {
    // "A;;B;" splits into A, an empty part, B and another empty part; only the last one is
    // dropped, which leaves three rows.
    QStringList parts = list.split(QLatin1Char(';'));
    // Splitting an empty list gives one empty part, so this also keeps a GPO without accounts from
    // getting a blank row.
    if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
    return parts;
}
}  // namespace

ViewListFrm::ViewListFrm(QWidget* parent)
    : LinkListFrm(parent, QStringLiteral("ViewListFrm"), HelpContextNumber,
                  {QStringLiteral("Organisational Unit"), QStringLiteral("Policy"), QStringLiteral("Security Group"),
                   QStringLiteral("Apply/Deny")}) {
    const int widths[] = {3600, 3300, 3000, 1200};
    for (int c = 0; c < 4; ++c) ListView1->setColumnWidth(c, widths[c] / TwipsPerPixel);
}

void ViewListFrm::FillRows() {
    const QColor red(255, 0, 0);
    QList<QTreeWidgetItem*> rows;
    ForEachBaseLink([&](const ConnectionEntry&, const OUEntry& ou, const GPOEntry& gpo) {
        const QString where = DomainPrefix(ou.Domain) + ou.name;
        for (const QString& account : Accounts(gpo.Allowlist))
            rows.append(new QTreeWidgetItem(QStringList{where, gpo.name, account, QStringLiteral("Apply")}));
        for (const QString& account : Accounts(gpo.Denylist)) {
            auto* row = new QTreeWidgetItem(QStringList{where, gpo.name, account, QStringLiteral("Deny")});
            for (int col = 0; col < 4; ++col) row->setForeground(col, red);
            rows.append(row);
        }
    });
    ListView1->addTopLevelItems(rows);
}
