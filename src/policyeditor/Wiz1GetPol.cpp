/*
 * Lists the GPOs that the template editor's base policy menu offers and turns the chosen row into
 * a template file for the wizard's first step. A row carries its GPOs index as item data, so
 * sorting the list cannot break that link. Confirming a row forms the GPO's ADM folder, searches
 * it, and writes folder, policy name and file name into Wiz1 before the dialog accepts. When no
 * template is found or none is picked, the dialog stays open for another choice.
 */
#include "policyeditor/Wiz1GetPol.h"

#include "acquisition/GpoModel.h"
#include "foundation/MyFileHandlerOK.h"
#include "platform/Ui.h"
#include "policyeditor/TemplateWizardHooks.h"
#include "policyeditor/Wiz1.h"
#include "policyeditor/Wiz1GetADM.h"
#include "templatemodel/EditDialogHelpers.h"
#include "templatemodel/TemplateTree.h"

#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {
constexpr int kGpoRole = Qt::UserRole;
}

Wiz1GetPol::Wiz1GetPol(Wiz1& step)
    : WizChooser(&step, QStringLiteral("Wiz1GetPol"), QStringLiteral("Select Policy"), HelpContext, QSize(6240, 4560)),
      step_(step) {
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Domain"), QStringLiteral("Policy")});
    ListView1->setGeometry(TwipsRect(120, 120, 6000, 3480));
    ListView1->setColumnWidth(0, 1800 / TwipsPerPixel);
    AddButtons(TwipsRect(1260, 3720, 3720, 480));
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &Wiz1GetPol::ListView1_ColumnClick);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &Wiz1GetPol::ListView1_DblClick);
    // Runs last in the constructor because it measures the finished controls and fills ListView1.
    Form_Load();
}

void Wiz1GetPol::Form_Load() {
    layout_ = {LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100),
               LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0)};
    CaptureFormLayout(this, layout_);
    move(step_.pos() + QPoint(300 / TwipsPerPixel, 300 / TwipsPerPixel));
    KeepFormOnScreen(this);
    auto addRow = [this](const QString& domain, const WizardBaseEntry& e) {
        auto* row = new QTreeWidgetItem(ListView1, {domain, e.Caption});
        row->setData(0, kGpoRole, e.Tag);
    };
    // When base menu 1 is hidden there are no domains to tell apart: the rows come from list 0 and
    // the Domain column shrinks to nothing. Otherwise each visible menu from 1 to 4 adds its rows
    // under its own caption.
    if (!TemplateWizardCalls.DomBaseVisible(1)) {
        ListView1->setColumnWidth(0, 0);
        for (const WizardBaseEntry& e : TemplateWizardCalls.BaseEntries(0))
            if (e.Visible && !e.Tag.isEmpty()) addRow(QString(), e);
    } else {
        for (int k = 1; k <= 4; ++k) {
            if (!TemplateWizardCalls.DomBaseVisible(k)) continue;
            const QString domain = TemplateWizardCalls.DomBaseCaption(k);
            for (const WizardBaseEntry& e : TemplateWizardCalls.BaseEntries(k))
                if (!e.Tag.isEmpty()) addRow(domain, e);  // a placeholder names no GPO
        }
    }
}

QString Wiz1GetPol::ADMFolderOf(qint32 gpo) {
    // Slot 0 of GPOs names no policy, so with five elements only 1 to 4 pass.
    if (gpo < 1 || size_t(gpo) >= GPOs.size()) return QString();
    const GPOEntry& g = GPOs[size_t(gpo)];
    // A folder relative to the program's current folder would be a guess.
    if (g.RootDirectory.isEmpty() || !IsGuidForm(g.GUID)) return QString();
    // Avoids a doubled backslash: both "C:\Pol" and "C:\Pol\" give "C:\Pol\", then the GUID, then
    // "\ADM".
    if (g.RootDirectory.endsWith(QLatin1Char('\\'))) return g.RootDirectory + g.GUID + QStringLiteral("\\ADM");
    return g.RootDirectory + QLatin1Char('\\') + g.GUID + QStringLiteral("\\ADM");
}

void Wiz1GetPol::CloseIt_Click() {
    QTreeWidgetItem* row = ListView1->currentItem();
    // A tree can keep a current row that is no longer selected, so both are required.
    if (!row || !row->isSelected()) return;
    bool ok = false;
    const qint32 gpo = row->data(0, kGpoRole).toString().toInt(&ok);
    if (!ok || gpo < 1 || size_t(gpo) >= GPOs.size()) return;
    EditorGPOIndex = gpo;
    const QString folder = ADMFolderOf(gpo);
    const QString name = GPOs[size_t(gpo)].name;
    const QString first = folder.isEmpty() ? QString() : MyDir1(folder + QStringLiteral("\\*.adm"));
    step_.WizDirName = folder;
    step_.WizPolName = name;
    if (first.isEmpty()) {
        MsgBox(QStringLiteral("No ADM template could be read for the Policy '") + name + QStringLiteral("' in ") +
                   (folder.isEmpty() ? QStringLiteral("its folder, which is not known") : folder),
               vbOKOnly);
        return;
    }
    // The empty argument continues the search begun above. A second match means the user has to
    // choose; otherwise the first name is taken as it is.
    if (!MyDir1(QString()).isEmpty()) {
        Wiz1GetADM chooser(step_, this);
        ShowModal(&chooser);
        if (step_.WizFileName.isEmpty()) return;
    } else {
        step_.WizFileName = first;
    }
    if (TemplateTreeHost* tree = TemplateWizardCalls.Tree()) {
        MachineFileParent = tree->FindNode(QStringLiteral("M"));
        UserFileParent = tree->FindNode(QStringLiteral("U"));
    }
    accept();
}

void Wiz1GetPol::ListView1_ColumnClick(int column) { ListView1->sortItems(column, Qt::AscendingOrder); }

void Wiz1GetPol::ListView1_DblClick() { CloseIt_Click(); }
