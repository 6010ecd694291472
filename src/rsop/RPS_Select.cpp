/*
 * Lets the user pick containers, a site and group memberships for an assumed machine and user in
 * each of two data sets, and turns them into the what-if selection. Form_Load and LoadCombos fill
 * the controls from the current selection, and each change of a container or site refills the
 * group lists of its data set. RPSGroupLists remembers ticks across those refills, so
 * BuildRpsSubjectLists has to run before a view is cleared. SetResults writes RPSSelection and
 * RPSGroupNames; RPSSelectionValid tells whether they count, which stays true after Apply but only
 * lasts for the preview under View Resultant Policies.
 */
#include "rsop/RPS_Select.h"

#include "acquisition/GpoModel.h"
#include "foundation/HelpTopics.h"
#include "foundation/ListColumns.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "rsop/RPSGPOsUsed.h"
#include "rsop/VarnekBas.h"
#include "rsop/WhatIfSelection.h"
#include "rsop/WmiFilterSimulation.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kNoSelection = QStringLiteral("-- No Selection --");

// An empty choice and the "-- No Selection --" entry both give 0, so callers have a single value
// for "nothing chosen".
qint32 ChosenData(const QComboBox* combo) { return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt(); }

// Index 0 and indexes beyond the OU table give an empty path.
QString DisplayPath(qint32 index) {
    return index > 0 && size_t(index) < OU.size() ? OU[size_t(index)].name : QString();
}
}  // namespace

RPS_Select::RPS_Select(QWidget* parent)
    : QDialog(parent),
      SSTab1(new QTabWidget(this)),
      Frame1(new QFrame(this)),
      CloseIt(new QPushButton(QStringLiteral("Apply"), Frame1)),
      CanIt(new QPushButton(QStringLiteral("Cancel"), Frame1)),
      ViewResults(new QPushButton(QStringLiteral("View Resultant Policies"), Frame1)),
      Helper(new QPushButton(QStringLiteral("Help"), Frame1)) {
    setObjectName(QStringLiteral("RPS_Select"));
    setWindowTitle(QStringLiteral("Select PC/User Combination "));
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    CloseIt->setObjectName(QStringLiteral("CloseIt"));
    CanIt->setObjectName(QStringLiteral("CanIt"));
    ViewResults->setObjectName(QStringLiteral("ViewResults"));
    Helper->setObjectName(QStringLiteral("Helper"));
    static const char* const kSource[] = {"Select the OU's for the Machine and the User using the Main Source",
                                          "Select the OU's for the Machine and the User using the Alternate Source"};
    // Each pass appends two combos, two group lists and one site combo. The machine of data set 1
    // is therefore at 2 in Combo1 and ListView1, while its site is at 1 in ComboSite.
    for (int ds = 0; ds <= 1; ++ds) {
        auto* page = new QWidget(SSTab1);
        auto* grid = new QGridLayout(page);
        auto* heading = new QLabel(QString::fromLatin1(kSource[ds]), page);
        auto* groupsHeading =
            new QLabel(QStringLiteral("Select the Group Membership of the Machine and the User"), page);
        auto* site = new QComboBox(page);
        site->setObjectName(QStringLiteral("ComboSite"));
        ComboSite.push_back(site);
        auto* siteLabel = new QLabel(QStringLiteral("Machine Site"), page);
        grid->addWidget(heading, 0, 0, 1, 2);
        for (int side = 0; side <= 1; ++side) {
            auto* ouLabel = new QLabel(side == 0 ? QStringLiteral("Machine OU") : QStringLiteral("User OU"), page);
            auto* combo = new QComboBox(page);
            combo->setObjectName(QStringLiteral("Combo1"));
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(20);
            auto* groupLabel = new QLabel(
                side == 0 ? QStringLiteral("Machine Group membership") : QStringLiteral("User Group membership"), page);
            auto* list = new QTreeWidget(page);
            list->setObjectName(QStringLiteral("ListView1"));
            list->setRootIsDecorated(false);
            list->setHeaderLabels({QStringLiteral("Group Membership")});
            ShowCutHeaderTips(list->header());
            Combo1.push_back(combo);
            ListView1.push_back(list);
            Label1.push_back(ouLabel);
            Label2.push_back(groupLabel);
            grid->addWidget(ouLabel, 1, side);
            grid->addWidget(combo, 2, side);
            grid->addWidget(groupLabel, 6, side);
            grid->addWidget(list, 7, side);
        }
        site->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        site->setMinimumContentsLength(20);
        grid->addWidget(siteLabel, 3, 0);
        grid->addWidget(site, 4, 0);
        grid->addWidget(groupsHeading, 5, 0, 1, 2);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(7, 1);
        // The site label follows the two container labels of its page, so Label1 runs in threes: 0
        // to 2 for the first data set, 3 to 5 for the second.
        Label1.push_back(siteLabel);
        SSTab1->addTab(page, ds == 0 ? QStringLiteral("Main Source") : QStringLiteral(" Alternate Source"));
    }
    // k = data set * 2 + side: the combos and lists were made in that order.
    auto* buttons = new QHBoxLayout(Frame1);
    for (QPushButton* b : {CloseIt, CanIt, ViewResults, Helper}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1, 1);
    layout->addWidget(Frame1, 0, Qt::AlignRight);
    resize(640, 480);

    // The handlers ignore changes made while loading_ is set; otherwise filling a combo would
    // rebuild the group lists from half-loaded controls.
    for (int k = 0; k < 4; ++k)
        connect(Combo1[size_t(k)], &QComboBox::currentIndexChanged, this, [this, k] {
            if (!loading_) Combo1_Click(k);
        });
    for (int ds = 0; ds <= 1; ++ds)
        connect(ComboSite[size_t(ds)], &QComboBox::currentIndexChanged, this, [this, ds] {
            if (!loading_) ComboSite_Click(ds);
        });
    connect(CloseIt, &QPushButton::clicked, this, &RPS_Select::CloseIt_Click);
    connect(CanIt, &QPushButton::clicked, this, &RPS_Select::CanIt_Click);
    connect(ViewResults, &QPushButton::clicked, this, &RPS_Select::ViewResults_Click);
    connect(Helper, &QPushButton::clicked, this, &RPS_Select::Helper_Click);
    Form_Load();
}

// Resets the remembered ticks and the site combos before LoadCombos, which only appends sites and
// relies on the "-- No Selection --" entry being at index 0.
void RPS_Select::Form_Load() {
    RestoreFormPosition(this, QString());
    // Each list keeps one blank entry in slot 0, so that index 0 can mean "not found" in
    // BuildRpsSubjectLists.
    for (auto& list : RPSGroupLists) list.assign(1, GroupEntry());
    loading_ = true;
    for (QComboBox* site : ComboSite) {
        site->clear();
        site->addItem(kNoSelection, 0);
        site->setCurrentIndex(0);
    }
    loading_ = false;
    LoadCombos();
}

// Restores the previous selection in three steps for each data set: choose the containers and
// site, let Combo1_Click offer the matching groups, then tick the subject's own. The ticks must
// come last, because Combo1_Click recreates the rows.
void RPS_Select::LoadCombos() {
    for (int ds = 0; ds <= 1; ++ds) {
        const RpsDataSetOffer offer = OfferedContainers(ds);
        loading_ = true;
        bool subjectChosen[2] = {false, false};
        for (int side = 0; side <= 1; ++side) {
            const size_t k = size_t(ds * 2 + side);
            ListView1[k]->clear();
            QComboBox* combo = Combo1[k];
            combo->clear();
            const qint32 wanted = RPSSelection[size_t(ds)][size_t(side)].OUIndex;
            int chosen = -1;
            for (const RpsOfferedContainer& c : offer.Containers) {
                if (c.Index == wanted) chosen = combo->count();
                combo->addItem(c.Text, c.Index);
            }
            // A container no longer linked chooses nothing.
            combo->setCurrentIndex(chosen);
            subjectChosen[side] = chosen >= 0;
        }
        QComboBox* site = ComboSite[size_t(ds)];
        const qint32 wantedSite = RPSSelection[size_t(ds)][2].OUIndex;
        for (const RpsOfferedContainer& s : offer.Sites) {
            // A site already in the combo is not added twice.
            if (site->findData(s.Index) >= 0) continue;
            site->addItem(s.Text, s.Index);
            if (s.Index == wantedSite) site->setCurrentIndex(site->count() - 1);
        }
        loading_ = false;
        // The handlers were muted while loading, so the refill is started here once. One call
        // covers both sides of the data set, and it is skipped when neither a container nor a site
        // is chosen.
        if (subjectChosen[0] || subjectChosen[1] || site->currentIndex() > 0) Combo1_Click(ds * 2);
        // The subjects' own groups, spelled as the selection has them.
        for (int side = 0; side <= 1; ++side) {
            if (!subjectChosen[side]) continue;
            const RPSSubject& subject = RPSSelection[size_t(ds)][size_t(side)];
            QSet<QString> names;
            // The names lie just after FirstGroup: FirstGroup 2 and GroupCount 3 read the entries
            // 3, 4 and 5. The bounds checks keep slot 0 and anything past the end out.
            for (qint32 g = subject.FirstGroup + 1;
                 g <= subject.FirstGroup + subject.GroupCount && g >= 1 && size_t(g) < RPSGroupNames.size(); ++g)
                names.insert(RPSGroupNames[size_t(g)]);
            QTreeWidget* list = ListView1[size_t(ds * 2 + side)];
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (names.contains(list->topLevelItem(i)->text(0)))
                    list->topLevelItem(i)->setCheckState(0, Qt::Checked);
        }
    }
    // The alternate page can be opened only if NumConnection[1] is above zero; its controls are
    // filled either way.
    SSTab1->setTabEnabled(1, NumConnection[1] > 0);
}

// Brings the remembered lists in line with the ticks now on screen, for all four views. Only names
// present in a view are added or removed. A group that the current container does not offer keeps
// its entry and is ticked again when a later choice offers it.
void RPS_Select::BuildRpsSubjectLists() {
    for (int k = 0; k < 4; ++k) {
        std::vector<GroupEntry>& list = RPSGroupLists[size_t(RpsGroupListIndex(k / 2, k % 2))];
        QHash<QString, qint32> at;  // upper-cased name -> first index
        // Runs backwards from the last entry to 1, so for names that differ only in case the
        // lowest index is inserted last and wins. Slot 0 is never entered.
        for (size_t i = list.size(); i-- > 1;) at.insert(list[i].Name.toUpper(), qint32(i));
        const QTreeWidget* view = ListView1[size_t(k)];
        for (int n = 0; n < view->topLevelItemCount(); ++n) {
            const QTreeWidgetItem* item = view->topLevelItem(n);
            const QString upper = item->text(0).toUpper();
            // 0 stands for "not remembered", which works because slot 0 holds no group.
            const qint32 pos = at.value(upper, 0);
            const bool ticked = item->checkState(0) == Qt::Checked;
            if (ticked && pos == 0) {
                GroupEntry e;
                e.Name = item->text(0);
                list.push_back(e);
                at.insert(upper, qint32(list.size()) - 1);
            } else if (!ticked && pos != 0) {
                // The last entry takes the place of the one unticked.
                const size_t last = list.size() - 1;
                at.remove(upper);
                if (size_t(pos) != last) {
                    list[size_t(pos)] = list[last];
                    at.insert(list[size_t(pos)].Name.toUpper(), pos);
                }
                list.pop_back();
            }
        }
    }
}

// Appends to the views without clearing them; Combo1_Click does that first. Both containers and
// the site go into the offer, so a change to any of them calls for refilling both sides.
void RPS_Select::FillGroups(int ds) {
    const RpsGroupOffer offer =
        OfferedGroups(ds, ChosenData(Combo1[size_t(ds * 2)]), ChosenData(Combo1[size_t(ds * 2 + 1)]),
                      ChosenData(ComboSite[size_t(ds)]));
    for (int side = 0; side <= 1; ++side) {
        QSet<QString> ticked;
        // Compared in upper case, so a tick survives if the new offer spells the group differently
        // in case.
        for (const GroupEntry& e : RPSGroupLists[size_t(RpsGroupListIndex(ds, side))]) ticked.insert(e.Name.toUpper());
        QTreeWidget* view = ListView1[size_t(ds * 2 + side)];
        QList<QTreeWidgetItem*> items;
        for (const QString& name : side == 0 ? offer.Machine : offer.User) {
            auto* item = new QTreeWidgetItem({name});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, ticked.contains(name.toUpper()) ? Qt::Checked : Qt::Unchecked);
            items << item;
        }
        // The rows are created without a parent and handed over together; from here the view owns
        // them.
        view->addTopLevelItems(items);
    }
}

// The order matters: the ticks are collected first, because clearing the views would lose those
// made since the last collection. Indexes 0 and 1 belong to data set 0, 2 and 3 to data set 1.
void RPS_Select::Combo1_Click(int Index) {
    BuildRpsSubjectLists();
    const int ds = Index > 1 ? 1 : 0;
    ListView1[size_t(ds * 2)]->clear();
    ListView1[size_t(ds * 2 + 1)]->clear();
    FillGroups(ds);
}

// Passes the machine combo's index of the same data set, so site 1 becomes index 2; Combo1_Click
// uses it only to find the data set.
void RPS_Select::ComboSite_Click(int Index) { Combo1_Click(Index * 2); }

// Rebuilds RPSGroupNames from slot 1 and gives each subject a run of it. If the first machine has
// two ticks and its user three, the machine gets FirstGroup 0 and GroupCount 2 (slots 1 and 2),
// the user FirstGroup 2 and GroupCount 3 (slots 3 to 5).
void RPS_Select::SetResults() {
    RPSGroupNames.assign(1, QString());
    for (int ds = 0; ds <= 1; ++ds) {
        for (int side = 0; side <= 1; ++side) {
            const size_t k = size_t(ds * 2 + side);
            RPSSubject& s = RPSSelection[size_t(ds)][size_t(side)];
            // Machine and user get the same fixed name, as the dialog chooses containers and
            // groups but no actual account.
            s.Name = QStringLiteral("Ficticious");
            // No container chosen: the subject receives only the site's links.
            s.OUIndex = ChosenData(Combo1[k]);
            s.OUPath = DisplayPath(s.OUIndex);
            // Taken before any name is appended, so it points at the slot before the subject's
            // first name; with no ticks GroupCount becomes 0.
            s.FirstGroup = qint32(RPSGroupNames.size()) - 1;
            const QTreeWidget* view = ListView1[k];
            for (int n = 0; n < view->topLevelItemCount(); ++n)
                if (view->topLevelItem(n)->checkState(0) == Qt::Checked)
                    RPSGroupNames.push_back(view->topLevelItem(n)->text(0));
            s.GroupCount = qint32(RPSGroupNames.size()) - 1 - s.FirstGroup;
        }
        // Element 2 is the data set's site. Only its container index and path are set here.
        RPSSubject& site = RPSSelection[size_t(ds)][2];
        site.OUIndex = ChosenData(ComboSite[size_t(ds)]);
        site.OUPath = DisplayPath(site.OUIndex);
    }
}

// SetResults has to run before the copy, so that the records handed over are those now on screen.
void RPS_Select::CloseIt_Click() {
    RPSSelectionValid = true;
    SetResults();
    CopySelectionRecords(RPSSelection, RPSSavedSelection, RPSGroupNames, RPSSavedGroupNames);
    accept();
}

// Clears only the flag; RPSSelection and RPSGroupNames are left as they stand.
void RPS_Select::CanIt_Click() {
    RPSSelectionValid = false;
    reject();
}

// Previews the current choices without applying them: the selection counts as valid only while the
// window is open, and CopySelectionRecords is not called.
void RPS_Select::ViewResults_Click() {
    SetResults();
    // A full copy and not a reference, because unticking a WMI filter changes the records in
    // place.
    const std::vector<RPSSubject> filters = RPSWMIFilters;
    RPSSelectionValid = true;
    {
        // The inner block destroys the window before the flag and the filters are put back.
        RPSGPOsUsed window(this);
        ShowModal(&window);
    }
    RPSSelectionValid = false;
    // The WMI choices made there are dropped.
    RPSWMIFilters = filters;
}

void RPS_Select::Helper_Click() { ShowHelp(HelpContext, false); }

void RPS_Select::Form_Activate() { ShowHelp(HelpContext, true); }

bool RPS_Select::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QDialog::event(event);
}

// Apply and Cancel both arrive here through accept and reject, so the position is saved in either
// case.
void RPS_Select::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}

// Returns no result; what was chosen is found in RPSSelectionValid and RPSSelection afterwards.
void ShowRPSSelect() {
    RPS_Select dialog(QApplication::activeWindow());
    ShowModal(&dialog);
}
