/*
 * Lists the supported-on definitions of the loaded templates in a sortable table. The constructor
 * builds the columns and then calls Form_Load, which restores the window position and adds one row
 * per SupportedArray element; done saves the position again.
 */
#include "policyeditor/ZSupported.h"

#include "foundation/WindowsMngmt.h"
#include "templatemodel/TemplateModel.h"

#include <QHeaderView>
#include <QTreeWidget>

ZSupported::ZSupported(QWidget* parent) : QDialog(parent), ListView1(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("ZSupported"));
    setWindowTitle(QStringLiteral("\"Supported Text\" Edit"));
    setSizeGripEnabled(true);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels(
        {QStringLiteral("RefID"), QStringLiteral("ADMXFile"), QStringLiteral("Count"), QStringLiteral("Text")});
    ListView1->setColumnWidth(0, 160);
    ListView1->setColumnWidth(1, 120);
    ListView1->setColumnWidth(2, 50);
    ListView1->header()->setStretchLastSection(true);
    // Qt counts header sections from 0 and the sort helper is given numbers from 1, so a click on
    // "Text", section 3, passes 4.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { SortListViewByColumn(ListView1, section + 1, 0); });
    resize(TwipsRect(0, 0, 9000, 5400).size());
    Form_Load();
}

void ZSupported::Form_Load() {
    RestoreFormPosition(this, QString());
    QList<QTreeWidgetItem*> rows;
    // Element 0 is skipped. The index goes into the row's user data, so a row can still be traced
    // to its element after sorting.
    for (size_t d = 1; d < SupportedArray.size(); ++d) {
        auto* row = new QTreeWidgetItem;
        row->setData(0, Qt::UserRole, qint32(d));
        const qint32 s = SupportedArray[d].DisplayName;
        // Without a valid string index and a non-empty ID, the RefID and file columns stay blank;
        // the row is still added.
        if (s > 0 && size_t(s) < StringTable.size() && !StringTable[size_t(s)].ID.isEmpty()) {
            row->setText(0, StringTable[size_t(s)].ID);
            const qint32 f = StringTable[size_t(s)].OwnerFile;
            if (f > 0 && size_t(f) < TemplateFiles.size()) row->setText(1, TemplateFiles[size_t(f)].Name);
        }
        row->setText(3, TemplateText(s));
        rows << row;
    }
    ListView1->addTopLevelItems(rows);
}

void ZSupported::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ListView1->setGeometry(rect().adjusted(6, 6, -6, -6));
}

void ZSupported::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}
