// The policy sets of the template editor: the Show Base/Alternate Policies
// menus, loading a set's templates with its registry settings, and unloading.
#include "acquisition/DomainInfo.h"
#include "acquisition/GpoModel.h"
#include "admx/ADMXTree.h"
#include "editor/AuditAll.h"
#include "editor/LoadMessages.h"
#include "editor/LoadingADMData.h"
#include "editor/PolicySets.h"
#include "editor/ShowADMErrors.h"
#include "editor/ViewRegKeysFrm.h"
#include "editor/ZMainScreen.h"
#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "foundation/OptionCodes.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Reports.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "readers/PolReader.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/PolicySetLoader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"
#include "viewer/ViewerRoutines.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString TagOf(const QAction* entry) { return entry ? entry->data().toString() : QString(); }

// The GPOs index a Tag names; 0 for an empty or odd one.
qint32 PolicySetOfTag(const QString& tag) { return tag.trimmed().toInt(); }

// The root directory of a live load: the UNC path of a domain's Policies folder.
bool IsLiveSysvolRoot(const QString& root) {
    const QString upper = root.toUpper();
    return upper.contains(QLatin1String("\\SYSVOL\\")) && upper.startsWith(QLatin1String("\\\\")) &&
           upper.endsWith(QLatin1String("\\POLICIES\\"));
}
}  // namespace

// ---- Building the menus ----

QAction* ZMainScreen::NewPolicySetEntry(QMenu* menu, const QString& name, short, QAction* before) {
    auto* entry = new QAction(menu);
    entry->setObjectName(name);
    entry->setCheckable(true);
    menu->insertAction(before, entry);
    return entry;
}

void ZMainScreen::BuildPolicySetMenus() {
    // The fixed entries: 1 of the flat lists, 0 of each group's list.
    loadbase.assign(2, nullptr);
    loadAlt.assign(2, nullptr);
    loadbase[1] = NewPolicySetEntry(loadA, QStringLiteral("loadbase"), 1, nullptr);
    loadbase[1]->setText(QStringLiteral("aa"));
    loadAlt[1] = NewPolicySetEntry(loadb, QStringLiteral("loadAlt"), 1, nullptr);
    loadAlt[1]->setText(QStringLiteral("bb"));
    connect(loadbase[1], &QAction::triggered, this, [this] { loadbase_Click(1); });
    connect(loadAlt[1], &QAction::triggered, this, [this] { loadAlt_Click(1); });
    for (int d = 1; d <= 4; ++d) {
        DomBase[size_t(d)] = loadA->addMenu(QStringLiteral("DomBase"));
        DomBase[size_t(d)]->setObjectName(QStringLiteral("DomBase%1").arg(d));
        DomBase[size_t(d)]->menuAction()->setVisible(false);
        DomAlt[size_t(d)] = loadb->addMenu(QStringLiteral("DomAlt"));
        DomAlt[size_t(d)]->setObjectName(QStringLiteral("DomAlt%1").arg(d));
        DomAlt[size_t(d)]->menuAction()->setVisible(false);
        aa[size_t(d)].assign(1, NewPolicySetEntry(DomBase[size_t(d)], QStringLiteral("aa%1").arg(d), 0, nullptr));
        aa[size_t(d)][0]->setText(QStringLiteral("aa%1").arg(d));
        bb[size_t(d)].assign(1, NewPolicySetEntry(DomAlt[size_t(d)], QStringLiteral("bb%1").arg(d), 0, nullptr));
        bb[size_t(d)][0]->setText(QStringLiteral("bb%1").arg(d));
        connect(aa[size_t(d)][0], &QAction::triggered, this, [this, d] { GroupEntry_Click(aa, d, 0); });
        connect(bb[size_t(d)][0], &QAction::triggered, this, [this, d] { GroupEntry_Click(bb, d, 0); });
    }
    ShowActiveTemp->setCheckable(true);
    ShowActiveTemp->setChecked(true);
}

void ZMainScreen::LoadPoliciesQuick() { ::LoadPoliciesQuick(); }

void ZMainScreen::LoadmenuKeys() {
    // Entries of an earlier build go; the fixed ones stay.
    auto trim = [](std::vector<QAction*>& list, size_t keep) {
        while (list.size() > keep) {
            delete list.back();
            list.pop_back();
        }
    };
    trim(loadbase, 2);
    trim(loadAlt, 2);
    for (int d = 1; d <= 4; ++d) {
        trim(aa[size_t(d)], 1);
        trim(bb[size_t(d)], 1);
    }
    FillPolicySetMenu(0);
    FillPolicySetMenu(1);
}

void ZMainScreen::FillPolicySetMenu(short dataSet) {
    QMenu* menu = dataSet == 0 ? loadA : loadb;
    std::vector<QAction*>& flat = dataSet == 0 ? loadbase : loadAlt;
    std::array<QMenu*, 5>& groups = dataSet == 0 ? DomBase : DomAlt;
    std::array<std::vector<QAction*>, 5>& lists = dataSet == 0 ? aa : bb;
    const QString flatName = dataSet == 0 ? QStringLiteral("loadbase") : QStringLiteral("loadAlt");
    const QString groupName = dataSet == 0 ? QStringLiteral("aa%1") : QStringLiteral("bb%1");

    // A rebuild starts from the first build's state, so no fixed entry keeps
    // the Tag, mark or place of a policy set this build does not give it.
    auto clearFixed = [](QAction* entry) {
        entry->setData(QVariant());
        entry->setChecked(false);
    };
    clearFixed(flat[1]);
    flat[1]->setVisible(true);
    for (int d = 1; d <= 4; ++d) {
        clearFixed(lists[size_t(d)][0]);
        groups[size_t(d)]->menuAction()->setVisible(false);
    }

    const PolicySetMenuList list = BuildPolicySetMenuList(dataSet, ShowActiveTemp->isChecked());
    menu->setEnabled(!list.Entries.empty());
    menu->menuAction()->setEnabled(!list.Entries.empty());
    if (list.Entries.empty()) return;

    auto fill = [this](QAction* entry, qint32 policySet) {
        entry->setText(GPOs[size_t(policySet)].name);
        entry->setData(QString::number(policySet));
        bool loaded = false;
        CheckIfLoaded(policySet, loaded);
        entry->setChecked(loaded);
    };
    if (list.Groups.size() > 1) {
        for (qsizetype g = 0; g < list.Groups.size(); ++g) {
            const size_t d = size_t(g + 1);
            groups[d]->setTitle(list.Groups[g]);
            groups[d]->menuAction()->setVisible(true);
            std::vector<QAction*>& entries = lists[d];
            for (const PolicySetMenuEntry& e : list.Entries) {
                if (size_t(e.Group) != d) continue;
                QAction* entry = entries.front();
                if (!TagOf(entry).isEmpty()) {
                    const short index = short(entries.size());
                    entry = NewPolicySetEntry(groups[d], groupName.arg(d), index, nullptr);
                    const int group = int(d);
                    if (dataSet == 0)
                        connect(entry, &QAction::triggered, this,
                                [this, group, index] { GroupEntry_Click(aa, group, index); });
                    else
                        connect(entry, &QAction::triggered, this,
                                [this, group, index] { GroupEntry_Click(bb, group, index); });
                    entries.push_back(entry);
                }
                fill(entry, e.PolicySet);
            }
        }
        flat[1]->setVisible(false);
        return;
    }
    for (const PolicySetMenuEntry& e : list.Entries) {
        QAction* entry = flat[1];
        if (!TagOf(entry).isEmpty()) {
            const short index = short(flat.size());
            entry = NewPolicySetEntry(menu, flatName, index, groups[1]->menuAction());
            if (dataSet == 0)
                connect(entry, &QAction::triggered, this, [this, index] { loadbase_Click(index); });
            else
                connect(entry, &QAction::triggered, this, [this, index] { loadAlt_Click(index); });
            flat.push_back(entry);
        }
        fill(entry, e.PolicySet);
    }
}

// ---- Choosing an entry ----

void ZMainScreen::LoadAllADMS_For_Policy(QAction* entry, const QString& suffix) {
    if (!entry) return;
    const qint32 n = PolicySetOfTag(TagOf(entry));
    // The tree decides, not the mark: a mark can be stale after a rebuild,
    // and loading a shown set again would double its branches.
    bool shown = false;
    if (n > 0) CheckIfLoaded(n, shown);
    if (shown) {
        const TreeNodeId files = TreeHost->FindNode(QStringLiteral("MA-P") + QString::number(n));
        for (TreeNodeId child = files ? TreeHost->FirstChild(files) : 0; child && IsNodeValid(*TreeHost, child);
             child = TreeHost->NextSibling(child)) {
            const QString key = TreeHost->NodeKey(child);
            const qsizetype at = key.indexOf(QLatin1String("-A"));
            const qint32 file = at < 0 ? 0 : qint32(DecodeNodeKey(key).file);
            if (file > 0 && size_t(file) < TemplateFiles.size() && TemplateFiles[size_t(file)].Changed) {
                MsgBox(QStringLiteral("Changes are outstanding for at least one ADM file in this Policy. You must "
                                      "save these changes before proceeding"),
                       vbOKOnly);
                entry->setChecked(true);
                return;
            }
        }
        for (const QString& key : {QStringLiteral("MP-P"), QStringLiteral("UP-P")}) {
            const TreeNodeId node = TreeHost->FindNode(key + QString::number(n));
            if (node) TreeHost->RemoveNode(node);
        }
        entry->setChecked(false);
    } else if (n > 0 && size_t(n) < GPOs.size()) {
        EditorGPOIndex = n;
        LoadADMs(QString(), true, suffix);
        EditorGPOIndex = 0;
        LoadedFromGPO = true;
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        bool loaded = false;
        CheckIfLoaded(n, loaded);
        entry->setChecked(loaded);
    } else {
        entry->setChecked(false);
    }
    for (const QString& root : {QStringLiteral("M"), QStringLiteral("U")}) {
        const TreeNodeId node = TreeHost->FindNode(root);
        if (node) TreeHost->SetExpanded(node, true);
    }
}

void ZMainScreen::loadbase_Click(short index) {
    if (index < 1 || size_t(index) >= loadbase.size()) return;
    ADMXEditing = false;
    LoadAllADMS_For_Policy(loadbase[size_t(index)], QString());
    SetAllImages(*TreeHost);
}

void ZMainScreen::loadAlt_Click(short index) {
    if (index < 1 || size_t(index) >= loadAlt.size()) return;
    ADMXEditing = false;
    LoadAllADMS_For_Policy(loadAlt[size_t(index)], QStringLiteral(" - Alternate"));
    SetAllImages(*TreeHost);
}

void ZMainScreen::GroupEntry_Click(std::array<std::vector<QAction*>, 5>& lists, int group, short index) {
    if (group < 1 || group > 4 || index < 0 || size_t(index) >= lists[size_t(group)].size()) return;
    LoadAllADMS_For_Policy(lists[size_t(group)][size_t(index)], QString());
}

void ZMainScreen::ShowActiveTemp_Click() {
    // The entry is checkable: the menu has already inverted its mark.
    LoadmenuKeys();
}

void ZMainScreen::CloseGPO_Click() {
    // The View-via-ADM window sits in its modal host: closing that ends it.
    if (window() != this) {
        window()->close();
        return;
    }
    close();
}

void ZMainScreen::FloatUnloadThisPolicy_Click() {
    const QString key = TreeHost->NodeKey(SelectedNode);
    const qsizetype at = key.indexOf(QLatin1String("-P"));
    const qint32 n = at < 0 ? 0 : key.mid(at + 2).toInt();
    if (n <= 0) return;
    // The entries are collected first: a click may rebuild nothing, but it
    // changes marks, and each entry of the set is run once.
    std::vector<std::pair<int, short>> hits;  // 0 loadbase, 1 loadAlt, 2-5 aa, 6-9 bb
    auto scan = [&](const std::vector<QAction*>& list, int which, size_t from) {
        for (size_t i = from; i < list.size(); ++i)
            if (list[i] && !TagOf(list[i]).isEmpty() && PolicySetOfTag(TagOf(list[i])) == n)
                hits.push_back({which, short(i)});
    };
    scan(loadbase, 0, 1);
    scan(loadAlt, 1, 1);
    for (int d = 1; d <= 4; ++d) scan(aa[size_t(d)], 1 + d, 0);
    for (int d = 1; d <= 4; ++d) scan(bb[size_t(d)], 5 + d, 0);
    for (const auto& [which, index] : hits) {
        if (which == 0) {
            loadbase_Click(index);
        } else if (which == 1) {
            loadAlt_Click(index);
        } else if (which <= 5) {
            GroupEntry_Click(aa, which - 1, index);
        } else {
            GroupEntry_Click(bb, which - 5, index);
        }
    }
}

// ---- The task wizard's view of the base lists ----

int ZMainScreen::BaseListUBound(short list) const {
    // The entries in use: a fixed entry without a policy set does not count,
    // so an empty list is below its lower bound.
    if (list == 0) return loadbase.size() > 1 && !TagOf(loadbase[1]).isEmpty() ? int(loadbase.size()) - 1 : 0;
    if (list >= 1 && list <= 3) {
        const auto& entries = aa[size_t(list + 1)];
        return !entries.empty() && !TagOf(entries[0]).isEmpty() ? int(entries.size()) - 1 : -1;
    }
    return -1;
}

QString ZMainScreen::BaseListCaption(short list, int element) const {
    const QAction* entry = nullptr;
    if (list == 0 && element >= 1 && size_t(element) < loadbase.size()) entry = loadbase[size_t(element)];
    if (list >= 1 && list <= 3 && element >= 0 && size_t(element) < aa[size_t(list + 1)].size())
        entry = aa[size_t(list + 1)][size_t(element)];
    return entry ? entry->text() : QString();
}

void ZMainScreen::BaseList_Click(short list, int element) {
    if (list == 0) {
        loadbase_Click(short(element));
    } else if (list >= 1 && list <= 3) {
        GroupEntry_Click(aa, list + 1, short(element));
    }
}

// ---- Loading a set ----

void ZMainScreen::LoadADMSettings(qint32 policySet, const QString& side) {
    if (policySet < 0 || size_t(policySet) >= GPOs.size()) return;
    const GPOEntry& gpo = GPOs[size_t(policySet)];
    const QString path = gpo.RootDirectory + gpo.GUID + QLatin1Char('\\') + side + QStringLiteral("\\registry.pol");
    const std::vector<SettingEntry> entries = LoadDotPolfileForEditor(path, 0);
    ActiveSettings.reserve(ActiveSettings.size() + entries.size());
    for (size_t i = 1; i < entries.size(); ++i) {
        ActiveSetting a;
        a.Setting = entries[i];
        a.PolicySet = policySet;
        ActiveSettings.push_back(std::move(a));
    }
}

bool ZMainScreen::LoadADMs(const QString& folder, bool makeNodes, const QString& suffix) {
    const qint32 n = EditorGPOIndex;
    if (n < 1 || size_t(n) >= GPOs.size()) return false;
    const GPOEntry& gpo = GPOs[size_t(n)];
    const QString set = QString::number(n);
    if (makeNodes) {
        const QString text = DomainPrefixByIndex(FindDomainIndex(gpo.Domain)) + gpo.name + suffix;
        const TreeNodeId mx = TreeHost->ADMXNodesAdded ? TreeHost->FindNode(QStringLiteral("MX")) : 0;
        const TreeNodeId ux = TreeHost->ADMXNodesAdded ? TreeHost->FindNode(QStringLiteral("UX")) : 0;
        MachineFileParent =
            TreeHost->AddNode(TreeHost->FindNode(QStringLiteral("M")), QStringLiteral("MP-P") + set, text, 9, 9, mx);
        UserFileParent =
            TreeHost->AddNode(TreeHost->FindNode(QStringLiteral("U")), QStringLiteral("UP-P") + set, text, 9, 9, ux);
    }
    const QString& root = gpo.RootDirectory;
    if (!folder.isEmpty()) {
        ADMLoadFolder = folder;
    } else if (root.isEmpty()) {
        ADMLoadFolder = gpo.GUID + QStringLiteral("\\ADM");
    } else if (root.endsWith(QLatin1Char('\\'))) {
        ADMLoadFolder = root + gpo.GUID + QStringLiteral("\\ADM");
    } else {
        ADMLoadFolder = root + QLatin1Char('\\') + gpo.GUID + QStringLiteral("\\ADM");
    }
    ADMLoadPattern = QStringLiteral("*.adm");
    ADMLoadCaption = (ShowActiveOnly ? QStringLiteral("Active components of Adm Templates for '")
                                     : QStringLiteral("Adm Templates for '")) +
                     gpo.name + QLatin1Char('\'');
    ADMAbortLoad = false;

    // The last pass's rows go before the new set's settings are read: they
    // hold texts of the old settings and model, and the new records laid out
    // in the gaps between those texts would lie scattered, costing every
    // later pass over them.
    ManagedKeys.assign(1, ManagedKey());
    ManagedKeyPaths.assign(1, ManagedKey());
    ActiveIndexBuilt = false;
    if (IsLiveSysvolRoot(root) && !ViewViaADMMode) {
        // A set shown before and unloaded since leaves its rows behind: they
        // go, or their first copy would take every match and the new rows
        // would all be listed as orphans.
        ActiveSettings.erase(std::remove_if(ActiveSettings.begin() + 1, ActiveSettings.end(),
                                            [n](const ActiveSetting& a) { return a.PolicySet == n; }),
                             ActiveSettings.end());
        ActiveSettingsStart = qint32(ActiveSettings.size());
        // A folder closed to the user has no file to read: the set's load
        // says so once.
        if (FolderAccess(ToLinuxPath(root + gpo.GUID)) != 70) {
            LoadADMSettings(n, QStringLiteral("Machine"));
            LoadADMSettings(n, QStringLiteral("User"));
        }
    } else {
        ActiveSettings.assign(1, ActiveSetting());
        ActiveSettingsStart = 1;
        // The rows of every extension that reads Registry.pol, as a live
        // set's file gives them: templates set values under the
        // certificate, Safer, QoS and vendor keys too.
        for (int side = 0; side < 2; ++side) {
            const std::vector<ExtRange>& ranges = gpo.ExtSettings[size_t(side)];
            for (size_t ext = 1; ext < ranges.size(); ++ext) {
                if (!IsRegistryPolExtension(short(ext))) continue;
                const ExtRange& range = ranges[ext];
                for (qint32 r = range.First + 1; r <= range.First + range.Count; ++r) {
                    if (r < 1 || size_t(r) >= Settings.size()) continue;
                    ActiveSetting a;
                    a.Setting = Settings[size_t(r)];
                    a.Setting.ExtInt = EditorPolKeyExtension(a.Setting.KeyPath);
                    a.SettingRow = r;
                    a.PolicySet = n;
                    ActiveSettings.push_back(std::move(a));
                }
            }
        }
    }
    DebugLog(QStringLiteral("Loading ADM files for a Policy"));

    {
        // The set's load reads its data set's whole PolicyDefinitions
        // folder: what it has to say comes in one window at its end.
        GatheredLoadMessages messages(this);
        LoadingADMData status(*TreeHost, this);
        ShowModal(&status);
    }

    for (TreeNodeId node : {MachineFileParent, UserFileParent}) {
        const TreeNodeId parent = IsNodeValid(*TreeHost, node) ? TreeHost->Parent(node) : 0;
        if (parent) RefreshSubtreeImages(*TreeHost, parent);
    }

    ShowADMErrors orphans(*this, this);
    for (size_t i = size_t(std::max(ActiveSettingsStart, 1)); i < ActiveSettings.size(); ++i)
        if (!ActiveSettings[i].Matched) orphans.AddRow(qint32(i));
    const bool found = orphans.RowCount() > 0;
    if (found && AuditAllRunning && AuditOrphanReport) {
        // The batch audit reports the orphans instead of showing them.
        CaptureListView(orphans.ListView1, false);
        AppendReportToFile(AuditReportFolder + QStringLiteral("\\orphan.TXT"), 2, AuditDomain, AuditPolicyName);
    } else if (found) {
        if (ViewViaADMMode) {
            orphans.EditCmd_Click();
            MsgBox(QStringLiteral("Note: There are active Registry keys that are not reflected in the ADM file.") + Cr +
                       Cr + QStringLiteral("Additional ADM Entries have been created to display them"),
                   vbOKOnly);
        } else {
            ShowModal(&orphans);
        }
        for (const QString& r : {QStringLiteral("M"), QStringLiteral("U")}) {
            const TreeNodeId node = TreeHost->FindNode(r);
            if (node) RefreshSubtreeImages(*TreeHost, node);
        }
    }
    if (ShowActiveOnly) ClearOutEmptyNodes();
    const TreeNodeId machine = TreeHost->FindNode(QStringLiteral("M"));
    tree_NodeClick(machine);
    TreeHost->SetSelected(machine);
    return found;
}

// ---- The View-via-ADM window ----

namespace {
// The private copies of a set's .adm files that later views show.
QString UsedADMFolder(const GPOEntry& gpo) {
    if (gpo.RootDirectory.isEmpty()) return gpo.GUID + QStringLiteral("\\ADM-Used");
    if (gpo.RootDirectory.endsWith(QLatin1Char('\\')))
        return WorkFolder + gpo.Domain + QLatin1Char('-') + gpo.GUID + QStringLiteral("-Used");
    return gpo.RootDirectory + QLatin1Char('\\') + gpo.GUID + QStringLiteral("-Used");
}
}  // namespace

void ZMainScreen::ViewViaADMLoad() {
    ViewViaADMFirstFile = TemplateFiles.size();
    if (EditorGPOIndex < 1 || size_t(EditorGPOIndex) >= GPOs.size()) return;
    if (!IgnoreADMX) {
        LoadADMs(QString(), false, QString());
        return;
    }
    const QString used = UsedADMFolder(GPOs[size_t(EditorGPOIndex)]);
    if (!MyDir1(used, true).isEmpty()) {
        LoadADMs(used, false, QString());
        return;
    }
    if (LoadADMs(QString(), false, QString())) return;
    // The copies go into a folder beside it that takes the name only once
    // every copy is written: a later view never trusts a partial copy.
    const QString partial = used + QStringLiteral(".partial");
    if (PathEntryExists(ToLinuxPath(partial))) RemoveDirectoryTree(partial, QStringLiteral("*.*"), MayExist, 0, false);
    MakeDirLogged(partial);
    bool complete = PathEntryExists(ToLinuxPath(partial));
    std::vector<qint32> files;
    for (QTreeWidgetItemIterator it(tree); *it && complete; ++it) {
        const QString key = TreeHost->NodeKey(TreeHost->IdOf(*it));
        if (!key.startsWith(QLatin1Char('M'))) continue;
        const DecodedNodeKey d = DecodeNodeKey(key);
        if (d.nodeType != NodeTemplateFile || d.file < 1 || size_t(d.file) >= TemplateFiles.size()) continue;
        const TemplateFileEntry& f = TemplateFiles[size_t(d.file)];
        if (f.IsADMX) continue;
        // The file as it was read: the view's tree holds only its active
        // part, and a copy written from it would lose the rest.
        const QString target = partial + QLatin1Char('\\') + f.Name.mid(f.Name.lastIndexOf(QLatin1Char('\\')) + 1);
        complete = CopyFileReplacing(ToLinuxPath(f.Name), ToLinuxPath(target)) == 0;
    }
    if (complete && MoveFileOrFolder(ToLinuxPath(partial), ToLinuxPath(used)) == 0) return;
    if (PathEntryExists(ToLinuxPath(partial))) RemoveDirectoryTree(partial, QStringLiteral("*.*"), MayExist, 0, false);
    MsgBox(QStringLiteral("The copies of the templates could not be kept in '") + used +
               QStringLiteral("'; the next view reads the policy's own templates again."),
           vbOKOnly);
}

void ZMainScreen::SelectChosenSetting() {
    const qint32 policy = TargetPolicy;
    if (policy < 1 || size_t(policy) >= PolicyArray.size()) return;
    if (TargetActiveSetting < 1 || size_t(TargetActiveSetting) >= ActiveSettings.size()) return;
    const short side = ActiveSettings[size_t(TargetActiveSetting)].Setting.UserMach == 1 ? 1 : 0;
    // The category whose chain of that class holds the policy.
    qint32 category = 0;
    for (size_t c = 1; c < Categories.size() && category == 0; ++c) {
        size_t steps = 0;
        for (qint32 p = Categories[c].FirstPolicy[size_t(side)];
             p > 0 && size_t(p) < PolicyArray.size() && steps++ < PolicyArray.size();
             p = PolicyArray[size_t(p)].NextPolicy)
            if (p == policy) {
                category = qint32(c);
                break;
            }
    }
    if (category == 0) return;
    const QString key = (side == 1 ? QStringLiteral("UC") : QStringLiteral("MC")) + QString::number(category) +
                        QStringLiteral("-A") + QString::number(PolicyArray[size_t(policy)].OwnerFile) +
                        QStringLiteral("-P") + QString::number(EditorGPOIndex);
    const TreeNodeId node = TreeHost->FindNode(key);
    if (!IsNodeValid(*TreeHost, node)) return;
    TreeHost->SetSelected(node);
    TreeHost->EnsureVisible(node);
    tree_NodeClick(node);
    for (int r = 0; r < PolView->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = PolView->topLevelItem(r);
        if (row->data(0, Qt::UserRole).toInt() != policy) continue;
        PolView->setCurrentItem(row);
        PolView_ItemClick(row);
        return;
    }
}

void ShowViewViaADMWindow() {
    // The second window sits in a dialog of its own, so it is modal over the
    // analysis edition like any other dialog.
    QDialog host(QApplication::activeWindow());
    host.setObjectName(QStringLiteral("ViewViaADMScreen"));
    auto* window = new ZMainScreen(&host);
    window->setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window);
    QObject::connect(window, &QWidget::windowTitleChanged, &host, &QWidget::setWindowTitle);
    host.resize(window->size());
    ViewViaADMScreen = window;
    window->Load();
    ShowModal(&host);
    window->Form_Unload();
    ViewViaADMScreen = nullptr;
}
