/*
 * Shows the WMI filters held in RPSWMIFilters and writes the user's unticked choices back into
 * those same records. The constructor folds records of equal text and data set into one row and
 * stores their indexes in the row's tag, which OK_Click unpacks. Between these two steps the
 * vector must keep its order, because the tags hold positions and not pointers. The outcome
 * reaches the caller only through that vector, as ShowRPSWMIWindow returns nothing.
 */
#include "rsop/RPSWMI.h"

#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "rsop/WmiFilterSimulation.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace {
// Column 0 keeps the row's tag under this role: record indexes as text, separated by bars, so
// records 3 and 7 give " 3| 7".
constexpr int TagRoleRPSWMI = Qt::UserRole;

// The record number at the start of a tag: decimal digits after blanks.
qint32 LeadingRecord(const QString& tag) {
    qsizetype i = 0;
    while (i < tag.size() && tag.at(i) == QLatin1Char(' ')) ++i;
    // Reading ends at the first non-digit, so " 3| 7" yields 3. Text without leading digits yields
    // 0, which OK_Click skips.
    qint64 n = 0;
    // 64 bits leave room for the step that crosses the limit, at most 2147483646 * 10 + 9; the
    // return then clamps it to the qint32 maximum.
    for (; i < tag.size() && tag.at(i).isDigit() && n < 0x7FFFFFFF; ++i) n = n * 10 + tag.at(i).digitValue();
    return qint32(std::min<qint64>(n, 0x7FFFFFFF));
}
}  // namespace

RPSWMI::RPSWMI(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QStringLiteral("The following WMI queries are used in the indicated Policies."), this)),
      Label4(
          new QLabel(QStringLiteral("Uncheck those which you wish to simulate a non match of the WMI query."), this)),
      Label2(new QLabel(QStringLiteral("Base Policies"), this)),
      Label3(new QLabel(QStringLiteral("Alternate Policies"), this)),
      ListView1{new QTreeWidget(this), new QTreeWidget(this)},
      Frame1(new QFrame(this)),
      OK(new QPushButton(QStringLiteral("OK"), Frame1)),
      Helper(new QPushButton(QStringLiteral("Help"), Frame1)) {
    setObjectName(QStringLiteral("RPSWMI"));
    setWindowTitle(QStringLiteral("WMI Selection"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    OK->setObjectName(QStringLiteral("OK"));
    Helper->setObjectName(QStringLiteral("Helper"));
    for (QTreeWidget* list : ListView1) {
        list->setObjectName(QStringLiteral("ListView1"));
        list->setRootIsDecorated(false);
        list->setHeaderLabels({QStringLiteral("WMI Query"), QStringLiteral("Policy")});
        ShowCutHeaderTips(list->header());
        list->header()->setSectionResizeMode(QHeaderView::Interactive);
        list->setColumnWidth(0, 300);
    }
    auto* buttons = new QHBoxLayout(Frame1);
    buttons->addWidget(OK);
    buttons->addWidget(Helper);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label4);
    layout->addWidget(Label2);
    layout->addWidget(ListView1[0], 1);
    layout->addWidget(Label3);
    layout->addWidget(ListView1[1], 1);
    layout->addWidget(Frame1, 0, Qt::AlignHCenter);
    resize(560, 420);
    // Comparing with a scanned workstation there is no alternate data set:
    // the base list takes the room of both.
    if (RPSShowActual) {
        // Rows of data set 1 would still go into the hidden list, but they stay ticked there, so
        // OK leaves their records alone.
        Label3->hide();
        ListView1[1]->hide();
    }
    // Follows resize, so the default size cannot overwrite a restored one.
    RestoreFormPosition(this, QString());

    // One row per filter text and data set; the text's first spelling and
    // GPO stand for the row, every record of it goes into the tag.
    std::array<QHash<QString, QTreeWidgetItem*>, 2> rows;
    // Slot 0 is skipped, which leaves 0 free to mean "no record" when a tag is read back.
    for (size_t i = 1; i < RPSWMIFilters.size(); ++i) {
        const RPSSubject& r = RPSWMIFilters[i];
        // In these records OUIndex carries the data set and picks the list; a record with any
        // other value gets no row.
        if (r.OUIndex < 0 || r.OUIndex > 1) continue;
        const size_t d = size_t(r.OUIndex);
        const QString key = r.Name.toUpper();
        const QString number = QLatin1Char(' ') + QString::number(i);
        // A repeated text only extends the tag: if record 7 matches the row of record 3, " 3"
        // becomes " 3| 7" and one tick governs both.
        if (QTreeWidgetItem* row = rows[d].value(key)) {
            row->setData(0, TagRoleRPSWMI, row->data(0, TagRoleRPSWMI).toString() + QLatin1Char('|') + number);
            continue;
        }
        auto* row = new QTreeWidgetItem(ListView1[d], {r.Name, r.OUPath});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
        row->setData(0, TagRoleRPSWMI, number);
        rows[d].insert(key, row);
    }
    connect(OK, &QPushButton::clicked, this, &RPSWMI::OK_Click);
    connect(Helper, &QPushButton::clicked, this, &RPSWMI::Helper_Click);
}

// Writes only for unticked rows; a ticked row leaves FirstGroup as it was, and does not reset an
// earlier -1.
void RPSWMI::OK_Click() {
    for (QTreeWidget* list : ListView1) {
        for (int n = 0; n < list->topLevelItemCount(); ++n) {
            const QTreeWidgetItem* row = list->topLevelItem(n);
            if (row->checkState(0) == Qt::Checked) continue;
            QString t = row->data(0, TagRoleRPSWMI).toString();
            while (!t.isEmpty()) {
                const qint32 k = LeadingRecord(t);
                if (k >= 1 && size_t(k) < RPSWMIFilters.size()) RPSWMIFilters[size_t(k)].FirstGroup = -1;
                // Cuts off the number just read together with its bar; with no bar left the text
                // becomes empty and the loop ends.
                const qsizetype bar = t.indexOf(QLatin1Char('|'));
                t = bar < 0 ? QString() : t.mid(bar + 1);
            }
        }
    }
    accept();
}

void RPSWMI::Helper_Click() { ShowHelp(0, false); }

// Accepting and rejecting both end here, so the position is saved whichever way the window closes.
void RPSWMI::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}

void ShowRPSWMIWindow() {
    RPSWMI dialog(QApplication::activeWindow());
    ShowModal(&dialog);
}
