#include "wizard/Wizard.h"

#include "acquisition/DomainInfo.h"
#include "domainviews/GPOSelect.h"
#include "domainviews/LinkDiag.h"
#include "foundation/HelpTopics.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "runstate/TaskWizardState.h"
#include "scanning/CheckPropTime.h"
#include "scanning/CheckSynch.h"
#include "scanning/GrpPol.h"
#include "startup/Navigation.h"
#include "startup/SetUp.h"
#include "startup/StartupSettings.h"
#include "startup/TaskTopics.h"
#include "viewer/VarnekFrm.h"
#include "wizard/SelWorkstation.h"
#include "wizard/WizardHooks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kTagRole = Qt::UserRole;

const TaskTopic* TopicRow(int r) { return r >= 0 && size_t(r) < TaskTopics.size() ? &TaskTopics[size_t(r)] : nullptr; }

// The top-left corner of the part of the screen windows may use, so the
// window is not put under a panel at the screen's very corner.
void TopLeft(QWidget* w) {
    if (!w) return;
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    w->move(screen ? screen->availableGeometry().topLeft() : QPoint(0, 0));
}

// The main screens as the actions show them: modeless, loading first.
GPOSelect* ShowGPOSelect() {
    auto* w = static_cast<GPOSelect*>(GPOSelectWindow(true));
    RestoreAndShowForm(w);
    return w;
}
LinkDiag* ShowLinkDiag() {
    auto* w = static_cast<LinkDiag*>(LinkDiagWindow(true));
    RestoreAndShowForm(w);
    TopLeft(w);
    return w;
}
GrpPol* ShowGrpPolTopLeft() {
    auto* w = static_cast<GrpPol*>(GrpPolWindow(true));
    if (!GrpPolLoaded || !w->isVisible()) RestoreAndShowForm(w);
    TopLeft(w);
    return w;
}
VarnekFrm* ShowViewer() {
    auto* v = static_cast<VarnekFrm*>(MainScreens[0].Window(true));
    RestoreAndShowForm(v);
    TopLeft(v);
    return v;
}
VarnekFrm* ShowResultant() {
    auto* r = static_cast<VarnekFrm*>(MainScreens[3].Window(true));
    if (!r) return nullptr;
    r->ScreenType = 1;
    RestoreAndShowForm(r);
    return r;
}

// The first of the editor's base-policy lists whose highest element index
// is at least minimum; -1 when none is.
short FirstBaseList(int minimum) {
    for (short list = 0; list <= 3; ++list)
        if (WizardTemplateCalls.BaseListUBound(list) >= minimum) return list;
    return -1;
}
void LoadBaseList(short list) {
    MsgBox(QStringLiteral("Loading ADM Templates for '") + WizardTemplateCalls.BaseListCaption(list, 1) +
               QStringLiteral("'"),
           vbOKOnly);
    WizardTemplateCalls.BaseList_Click(list, 1);
}

// The workstation results screen's lists of scanned and of not yet scanned
// machines: empty list 0 ends "Show wrong" and "Policy Summary".
bool HaveScannedMachines(GrpPol* g) {
    if (g->List1[0]->count() > 0) return true;
    MsgBox(QStringLiteral("There are no scanned machines. You must first scan some machines"), vbOKOnly);
    return false;
}
void AllCorrectIfEmpty(GrpPol* g) {
    if (g->List1[0]->count() == 0) MsgBox(QStringLiteral("All scanned machines have correct policies"), vbOKOnly);
}

// The first visible box of the diagram's column as the user sees it drawn:
// the topmost, and of boxes level with it the leftmost; -1 when none is.
qint32 FirstVisibleBox(const std::vector<DiagramBox>& boxes) {
    qint32 first = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const DiagramBox& b = boxes[i];
        if (!b.Exists || !b.Visible) continue;
        if (first < 0 || b.Top < boxes[size_t(first)].Top ||
            (b.Top == boxes[size_t(first)].Top && b.Left < boxes[size_t(first)].Left))
            first = qint32(i);
    }
    return first;
}

// Ticks the given rows (1-based) of a GPO list tab.
void TickRows(QTreeWidget* list, std::initializer_list<int> rows) {
    for (int r : rows)
        if (r >= 1 && r <= list->topLevelItemCount()) list->topLevelItem(r - 1)->setCheckState(0, Qt::Checked);
}

// Goes down from an "Admin Template" node along first children, handing
// each keyed node to the viewer until it offers View Via ADM.
bool DescendToTemplate(VarnekFrm* v, QTreeWidgetItem* node) {
    for (; node; node = node->childCount() > 0 ? node->child(0) : nullptr) {
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
        v->RegTree->scrollToItem(node);
        if (VarnekFrm::NodeKey(node).isEmpty()) continue;
        v->RegTree_NodeClick(node);
        if (v->ViewViaADM->isEnabled()) {
            v->ViewViaADM_Click();
            return true;
        }
    }
    return false;
}

void ViewViaAdm() {
    VarnekFrm* v = ShowViewer();
    if (!v) return;
    // Both sides are searched alike: a User-side template is as good as a
    // Machine-side one.
    for (const QString& rootKey : {QStringLiteral("B0"), QStringLiteral("C0")}) {
        for (int i = 0; i < v->RegTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* root = v->RegTree->topLevelItem(i);
            if (VarnekFrm::NodeKey(root) != rootKey) continue;
            for (int c = 0; c < root->childCount(); ++c)
                if (root->child(c)->text(0) == QLatin1String("Admin Template") && DescendToTemplate(v, root->child(c)))
                    return;
        }
    }
    MsgBox(QStringLiteral("Sorry... The policies that are loaded do not contain an ADM entry"), vbOKOnly);
}

void LinkBoxProperties(bool ou) {
    LinkDiag* d = ShowLinkDiag();
    if (!d) return;
    const qint32 i = FirstVisibleBox(ou ? d->OrgName : d->PolName);
    if (i < 0) {
        MsgBox(
            ou ? QStringLiteral("Could not find an OU to display") : QStringLiteral("Could not find a GPO to display"),
            vbOKOnly);
        return;
    }
    if (ou) {
        d->OrgName_MouseDown(i, 0, 0, 0, 0);
        d->orgpol_Click();
    } else {
        d->PolName_MouseDown(i, 0, 0, 0, 0);
        d->PolProp_Click();
    }
}

void PolicySubset() {
    GPOSelect* s = ShowGPOSelect();
    VarnekFrm* v = static_cast<VarnekFrm*>(MainScreens[0].Window(true));
    QTreeWidget* base = s->ListView1[0];
    const int n = base->topLevelItemCount();
    if (n == 0) {
        MsgBox(QStringLiteral("There are no policies loaded for display"), vbOKOnly);
    } else if (n == 1) {
        MsgBox(QStringLiteral("There is only one policy loaded for display"), vbOKOnly);
    } else {
        MsgBox(n == 2 ? QStringLiteral("I will display the first policy only")
                      : QStringLiteral("I will display the first two policies"),
               vbOKOnly);
        s->Selector_Click(2);
        if (n == 2)
            TickRows(base, {1});
        else
            TickRows(base, {1, 2});
        if (v) v->HideMatching->setChecked(false);
        s->ApplyIt_Click();
        if (v) v->ViewLoaded_Click();
    }
    TopLeft(v);
}

void CompareTwoPolicies() {
    GPOSelect* s = ShowGPOSelect();
    VarnekFrm* v = static_cast<VarnekFrm*>(MainScreens[0].Window(true));
    if (s->ListView1[0]->topLevelItemCount() == 0) {
        MsgBox(QStringLiteral("There are no policies loaded for display"), vbOKOnly);
    } else if (s->ListView1[1]->topLevelItemCount() < 2) {
        MsgBox(QStringLiteral("We require at least two policies in the Alternate set"), vbOKOnly);
    } else {
        s->Selector_Click(2);
        TickRows(s->ListView1[0], {1});
        s->Selector_Click(6);
        TickRows(s->ListView1[1], {2});
        if (v) v->HideMatching->setChecked(false);
        MsgBox(QStringLiteral("Comparing the first and second policies"), vbOKOnly);
        s->ApplyIt_Click();
        if (v) v->ViewBoth_Click();
    }
    TopLeft(s);
    TopLeft(v);
}

void ActiveTemplate(bool audit) {
    WizardTemplateCalls.Show();
    if (audit && WizardTemplateCalls.TreeNodeCount() >= 3) {
        WizardTemplateCalls.Showaudit_Click();
        return;
    }
    const short list = FirstBaseList(audit ? 2 : 1);
    if (list < 0) {
        MsgBox(audit ? QStringLiteral("Sorry.. There are no policies loaded that contain Active ADM Templates")
                     : QStringLiteral(
                           "Sorry.. There are no policies loaded that contain Administrative template settings"),
               vbOKOnly);
        return;
    }
    LoadBaseList(list);
    if (audit) WizardTemplateCalls.Showaudit_Click();
}

struct Action {
    const char* key;
    bool needsDomain;
    void (*run)();
};

const Action kActions[] = {
    {"Show Print", false,
     [] {
         MsgBox(QStringLiteral("I will export the GPO Descriptions"), vbOKOnly);
         const bool wasLoaded = GPOSelectLoaded;
         GPOSelect* s = wasLoaded ? static_cast<GPOSelect*>(GPOSelectWindow(true)) : ShowGPOSelect();
         s->PrintCmd_Click(0);
         if (!wasLoaded) UnloadGPOSelect();
     }},
    {"Auto Help", false,
     [] {
         SetUp settings(QApplication::activeWindow());
         ShowModal(&settings);
     }},
    {"add Domains", true,
     [] {
         SetUp settings(QApplication::activeWindow());
         settings.SSTab1->setCurrentWidget(settings.DomainsPage);
         ShowModal(&settings);
     }},
    {"Repl Check", true,
     [] {
         auto* c = static_cast<CheckSynch*>(CheckSynchWindow(true));
         RestoreAndShowForm(c);
         c->CheckSynchBut_Click(0);
     }},
    {"Single Repl Check", true,
     [] {
         const bool wasLoaded = CheckSynchLoaded;
         if (!wasLoaded) RestoreAndShowForm(CheckSynchWindow(true));
         ShowCheckPropTime(true);
         if (!wasLoaded) UnloadCheckSynch();
     }},
    {"Scan single workstation", true,
     [] {
         ShowGrpPolTopLeft();
         SelWorkstation dialog(QApplication::activeWindow());
         ShowModal(&dialog);
     }},
    {"Scan All", true,
     [] {
         GrpPol* g = ShowGrpPolTopLeft();
         for (short k = 0; k <= 1; ++k) {
             QListWidget* list = g->List1[size_t(k)];
             for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(true);
             g->Scan_Click(k);
         }
     }},
    {"Show wrong", true,
     [] {
         GrpPol* g = ShowGrpPolTopLeft();
         if (!HaveScannedMachines(g)) return;
         g->remMatched->setChecked(false);
         g->remMatched_Click();
         AllCorrectIfEmpty(g);
     }},
    {"Policy Summary", true,
     [] {
         GrpPol* g = ShowGrpPolTopLeft();
         if (!HaveScannedMachines(g)) return;
         g->SummaryButton_Click();
         AllCorrectIfEmpty(g);
     }},
    {"Link Overview", false, [] { ShowLinkDiag(); }},
    {"Security Links", false, [] { ShowLinkDiag()->ViewList_Click(); }},
    {"All Links", false, [] { ShowLinkDiag()->ViewTabList_Click(); }},
    {"OU Properties", false, [] { LinkBoxProperties(true); }},
    {"GPO Properties", false, [] { LinkBoxProperties(false); }},
    {"Policy", false, [] { ShowViewer(); }},
    {"Policy Search", false,
     [] {
         const QString text = InputBox(QStringLiteral("Enter a search string")).value_or(QString());
         auto* v = static_cast<VarnekFrm*>(MainScreens[0].Window(true));
         v->Text1->setText(text);
         if (v->Text1->text().isEmpty()) {
             MsgBox(QStringLiteral("Search aborted"), vbOKOnly);
             return;
         }
         ShowViewer();
         v->FindFirst_Click();
     }},
    {"Policy Subset", false, PolicySubset},
    {"Save Policies", false, [] { ShowViewer()->SaveConfig_Click(); }},
    {"Compare Policies", false,
     [] {
         VarnekFrm* v = ShowViewer();
         v->HideMatching->setChecked(false);
         v->ViewBoth_Click();
     }},
    {"Compare 2 Policies", false, CompareTwoPolicies},
    {"View Template", false,
     [] {
         WizardTemplateCalls.Show();
         WizardTemplateCalls.AddFile_Click();
     }},
    {"View ADMX Template", false,
     [] {
         WizardTemplateCalls.Show();
         WizardTemplateCalls.LoadADMXBut_Click();
     }},
    {"View Active Template", false, [] { ActiveTemplate(false); }},
    {"Audit Template", false, [] { ActiveTemplate(true); }},
    {"Template Wizard", false,
     [] {
         WizardTemplateCalls.Show();
         WizardTemplateCalls.TempWiz_Click();
     }},
    {"Resultant Settings", false, [] { ShowResultant(); }},
    {"RPS Selections", false,
     [] {
         if (VarnekFrm* r = ShowResultant()) r->SelGroups_Click();
     }},
    {"Policy Order", false,
     [] {
         if (VarnekFrm* r = ShowResultant()) r->ResPol_Click();
     }},
    {"View Via ADM", false, ViewViaAdm},
};

// Notes the top-level windows that are shown or raised while it exists,
// leaving out the wizard, pop-ups and tool tips.
class ShownWindowWatch : public QObject {
public:
    explicit ShownWindowWatch(QWidget* wizard) : wizard_(wizard) { qApp->installEventFilter(this); }
    ~ShownWindowWatch() override { qApp->removeEventFilter(this); }
    ShownWindowWatch(const ShownWindowWatch&) = delete;
    ShownWindowWatch& operator=(const ShownWindowWatch&) = delete;

    // The last of them still open.
    QWidget* Last() const {
        for (auto it = seen_.crbegin(); it != seen_.crend(); ++it)
            if (*it && (*it)->isVisible() && !((*it)->windowState() & Qt::WindowMinimized)) return it->data();
        return nullptr;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::ZOrderChange) return false;
        auto* w = qobject_cast<QWidget*>(object);
        if (!w || !w->isWindow() || w == wizard_) return false;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
        seen_.erase(std::remove(seen_.begin(), seen_.end(), QPointer<QWidget>(w)), seen_.end());
        seen_.emplace_back(w);
        // A modal window holds the action until it closes: it comes to the
        // front as soon as it is up.
        if (event->type() == QEvent::Show && w->isModal())
            QTimer::singleShot(0, w, [w] {
                w->raise();
                w->activateWindow();
            });
        return false;
    }

private:
    QWidget* wizard_;
    std::vector<QPointer<QWidget>> seen_;
};

// Clears the running flag however the action ends.
struct RunningFlag {
    RunningFlag() { TaskWizardRunning = true; }
    ~RunningFlag() { TaskWizardRunning = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;
};

}  // namespace

QString SupportContact() {
    bool locked = false;
    const QString contact = ReadSetting(QStringLiteral("Support Contact"), locked);
    return contact.isEmpty() ? QStringLiteral("your Oltrane support contact") : contact;
}

Wizard::Wizard(QWidget* parent)
    : QDialog(parent),
      TreeView1(new QTreeWidget(this)),
      RichTextBox1(new QTextBrowser(this)),
      HelpBut(new QPushButton(QStringLiteral("More Help"), this)),
      DoIt(new QPushButton(QStringLiteral("Do It For me"), this)),
      Command3(new QPushButton(QStringLiteral("Close"), this)) {
    setObjectName(QStringLiteral("Wizard"));
    setWindowTitle(QStringLiteral("Varnek Wizard"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    TreeView1->setHeaderHidden(true);
    // Long topic texts scroll sideways rather than being cut.
    TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeView1->header()->setStretchLastSection(false);
    RichTextBox1->setReadOnly(true);
    RichTextBox1->setOpenLinks(false);
    // The tree and the page share the width by a splitter the user can move;
    // both widen with the window.
    auto* panes = new QSplitter(Qt::Horizontal, this);
    panes->setObjectName(QStringLiteral("Panes"));
    panes->setChildrenCollapsible(false);
    panes->addWidget(TreeView1);
    panes->addWidget(RichTextBox1);
    panes->setStretchFactor(0, 1);
    panes->setStretchFactor(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(HelpBut);
    buttons->addWidget(DoIt);
    buttons->addStretch(1);
    buttons->addWidget(Command3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panes, 1);
    layout->addLayout(buttons);
    resize(DesignedWidth / TwipsPerPixel, DesignedHeight / TwipsPerPixel);

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeView1_NodeClick(node); });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node) TreeView1_NodeClick(node);
    });
    connect(HelpBut, &QPushButton::clicked, this, &Wizard::HelpBut_Click);
    connect(DoIt, &QPushButton::clicked, this, &Wizard::DoIt_Click);
    connect(Command3, &QPushButton::clicked, this, &Wizard::Command3_Click);
    Form_Load();
}

void Wizard::Form_Load() {
    BuildTaskTopics();
    LoadData();
    PlaceAtBottomRight();
}

void Wizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The frame is known only once the window is up.
    if (!placed_) {
        placed_ = true;
        PlaceAtBottomRight();
    }
}

void Wizard::PlaceAtBottomRight() {
    // Bottom right of the screen, clear of both edges.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize frame = frameGeometry().size().expandedTo(size());
        move(area.right() + 1 - frame.width() - EdgeGap / TwipsPerPixel,
             area.bottom() + 1 - frame.height() - EdgeGap / TwipsPerPixel);
    }
}

bool Wizard::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QDialog::event(event);
}

void Wizard::Form_Activate() { ShowHelp(HelpContext, true); }

void Wizard::LoadData() {
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, QStringList{QStringLiteral("Varnek Wizard")});
    root->setData(0, kTagRole, 0);
    QTreeWidgetItem* heading = root;
    for (size_t r = 1; r < TaskTopics.size(); ++r) {
        const TaskTopic& t = TaskTopics[r];
        auto* node = new QTreeWidgetItem(t.IsHeading ? root : heading, QStringList{t.TopicText});
        node->setData(0, kTagRole, int(r));
        node->setToolTip(0, t.TopicText);
        if (t.IsHeading) heading = node;
    }
    root->setExpanded(true);
    TreeView1_NodeClick(root);
    TreeView1->setCurrentItem(root);
}

bool Wizard::CheckWin2KDomain() {
    if (!GetUserDnsDomain().isEmpty()) return true;
    MsgBox(QStringLiteral("This feature is only available if you are connected to a Windows 2000, 2003 or 2008 domain"),
           vbOKOnly);
    return false;
}

void Wizard::TreeView1_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    WizardTopic = short(node->data(0, kTagRole).toInt());
    const TaskTopic* t = TopicRow(WizardTopic);
    HelpBut->setEnabled(t && t->HelpContext != 0);
    DoIt->setEnabled(t && !t->ActionKey.isEmpty());
    RichTextBox1->clear();
    if (!t) return;
    QFile page(LinuxProgramFolder() + QStringLiteral("/wizard/") + t->PageName + QStringLiteral(".html"));
    if (page.open(QIODevice::ReadOnly)) RichTextBox1->setHtml(QString::fromUtf8(page.readAll()));
}

void Wizard::HelpBut_Click() {
    if (const TaskTopic* t = TopicRow(WizardTopic)) ShowHelp(t->HelpContext, false);
}

void Wizard::Command3_Click() { close(); }

QStringList Wizard::ActionKeys() {
    QStringList keys;
    for (const Action& a : kActions) keys << QString::fromLatin1(a.key);
    return keys;
}

void Wizard::DoIt_Click() {
    const TaskTopic* t = TopicRow(WizardTopic);
    RunAction(t ? t->ActionKey : QString());
}

void Wizard::RunAction(const QString& key) {
    const RunningFlag running;
    if (key.isEmpty()) return;
    const QString wanted = key.toUpper();
    for (const Action& a : kActions) {
        if (QString::fromLatin1(a.key).toUpper() != wanted) continue;
        if (a.needsDomain && !CheckWin2KDomain()) return;
        // The screen the action shows or raises last comes to the front when
        // it is done, over this window even when it fills the screen.
        ShownWindowWatch watch(this);
        a.run();
        if (QWidget* shown = watch.Last()) {
            shown->raise();
            shown->activateWindow();
        }
        return;
    }
    MsgBox(QStringLiteral("Cannot locate action instructions") + QStringLiteral("\r\r") +
               QStringLiteral("Please inform ") + SupportContact(),
           vbOKOnly);
}

Wizard* ShowTaskWizardWindow() {
    if (!TheWizard) TheWizard = new Wizard;
    TheWizard->show();
    TheWizard->raise();
    TheWizard->activateWindow();
    return TheWizard.data();
}

void ShowTaskWizard() { ShowTaskWizardWindow(); }
