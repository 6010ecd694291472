#include "domainviews/LinkDiagDialog.h"

#include "acquisition/GpoModel.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/PrintMsgBox.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

LinkDiagDialog::LinkDiagDialog(QWidget* parent, const QString& name, int helpContext, qint32 widthTwips,
                               qint32 heightTwips)
    : FormEvents(parent), HelpContext(helpContext) {
    setObjectName(name);
    setSizeGripEnabled(true);
    // Placed by hand: the layout table moves and stretches the controls.
    resize(widthTwips / TwipsPerPixel, heightTwips / TwipsPerPixel);
}

void LinkDiagDialog::Form_Unload() { SaveFormPosition(this, QString()); }

void LinkDiagDialog::UnloadOnce() {
    if (!loaded_ || unloaded_) return;
    unloaded_ = true;
    Form_Unload();
}

void LinkDiagDialog::done(int result) {
    UnloadOnce();
    QDialog::done(result);
}

void LinkDiagDialog::closeEvent(QCloseEvent* event) {
    UnloadOnce();
    QDialog::closeEvent(event);
}

void LinkDiagDialog::Form_Resize() { ResizeFormControls(this, LayoutTable); }
void LinkDiagDialog::Form_Activate() { ShowHelp(HelpContext, true); }

LinkListFrm::LinkListFrm(QWidget* parent, const QString& name, int helpContext, const QStringList& headers)
    : LinkDiagDialog(parent, name, helpContext, 10500, 6000) {
    setWindowTitle(QStringLiteral("All Policies and Links"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels(headers);
    ListView1->setGeometry(4, 4, width() - 8, height() - 48);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry((width() - 250) / 2, height() - 40, 250, 36);
    Helper = MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"), QRect(2, 5, 78, 26));
    PrintIt = MakeCommandButton(Frame1, QStringLiteral("PrintIt"), QStringLiteral("Print"), QRect(86, 5, 78, 26));
    CloseIt = MakeCommandButton(Frame1, QStringLiteral("CloseIt"), QStringLiteral("Close"), QRect(170, 5, 78, 26));
    connect(Helper, &QPushButton::clicked, this, [this] { Helper_Click(); });
    connect(PrintIt, &QPushButton::clicked, this, [this] { PrintIt_Click(); });
    connect(CloseIt, &QPushButton::clicked, this, [this] { CloseIt_Click(); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { ListView1_ColumnClick(logical + 1); });
}

void LinkListFrm::Form_Load() {
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0));
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
    FillRows();
    // The designed widths cut a long GPO name or status: every column fits
    // its rows, the last ones reached by the scroll bar at the opening size.
    FitColumnsToContents(ListView1);
    SetListViewSort(ListView1, 1, 0);
}

void LinkListFrm::Form_Unload() { SaveFormPosition(this, QString()); }
void LinkListFrm::CloseIt_Click() { done(0); }
void LinkListFrm::Helper_Click() { ShowHelp(HelpContext, false); }

void LinkListFrm::PrintIt_Click() {
    CaptureListView(ListView1, false);
    ShowPrintDialog(QStringLiteral("Linkview"), false);
}

void LinkListFrm::ListView1_ColumnClick(int Column) { SortListViewByColumn(ListView1, Column, 0); }

void LinkListFrm::ForEachBaseLink(
    const std::function<void(const ConnectionEntry& link, const OUEntry& ou, const GPOEntry& gpo)>& row) {
    const qint32 last = std::min<qint32>(FirstConnection[0] + NumConnection[0], qint32(Connection.size()) - 1);
    for (qint32 c = FirstConnection[0] + 1; c <= last; ++c) {
        const ConnectionEntry& link = Connection[size_t(c)];
        // Placeholders carry no GPO and give no row.
        if (link.GPOSource < 1 || size_t(link.GPOSource) >= GPOs.size()) continue;
        if (link.OUSource < 1 || size_t(link.OUSource) >= OU.size()) continue;
        row(link, OU[size_t(link.OUSource)], GPOs[size_t(link.GPOSource)]);
    }
}
