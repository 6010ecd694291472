// The template editor window's commands that bring template files into the
// model: open and create .adm files, choose local ADMX files, clear the
// tree, and the recently used files at the end of the File menu.
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "editor/LoadMessages.h"
#include "editor/MRUList.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZADMXfileForm.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/PolicyState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"
#include "templatemodel/TreeImages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTreeWidget>

namespace {
// The wait cursor while a load runs.
void Busy(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
}  // namespace

void ZMainScreen::EnsureADMGroupNodes(TreeNodeId& machine, TreeNodeId& user, bool storeParents) {
    machine = ADMNodesAdded ? TreeHost->FindNode(QStringLiteral("MA")) : 0;
    user = ADMNodesAdded ? TreeHost->FindNode(QStringLiteral("UA")) : 0;
    // A tree reset since takes the groups with it: they are made again.
    if (!machine || !user) {
        const TreeNodeId m = TreeHost->FindNode(QStringLiteral("M"));
        const TreeNodeId u = TreeHost->FindNode(QStringLiteral("U"));
        if (!machine)
            machine =
                TreeHost->AddNode(m, QStringLiteral("MA"), QStringLiteral("ADM Files"), ImageADMGroup, ImageADMGroup);
        if (!user)
            user =
                TreeHost->AddNode(u, QStringLiteral("UA"), QStringLiteral("ADM Files"), ImageADMGroup, ImageADMGroup);
        TreeHost->SetExpanded(m, true);
        TreeHost->SetExpanded(u, true);
        TreeHost->SetExpanded(machine, true);
        TreeHost->SetExpanded(user, true);
        ADMNodesAdded = true;
    }
    if (storeParents) {
        MachineFileParent = machine;
        UserFileParent = user;
    }
}

void ZMainScreen::OpenADMFile(const QString& path) {
    ADMAbortLoad = false;
    TreeNodeId machine = 0, user = 0;
    EnsureADMGroupNodes(machine, user, true);
    Busy(true);
    LoadADMFile(path, *TreeHost);
    SetAllImages(*TreeHost);
    Busy(false);
}

void ZMainScreen::AddFile_Click() {
    DebugLog(QStringLiteral("Adding An Exisitng Policy"));
    ADMXEditing = false;
    ADMAbortLoad = false;
    FileDialogRequest request;
    request.filter = QStringLiteral("ADM Files (.ADM)|*.ADM");
    const QString chosen = CurrentUi().GetOpenFileName(request);
    if (chosen.isEmpty()) return;
    // The dialog gives a path of this computer; the program keeps and shows
    // it in its own form (C:\dir\file.adm), which maps back to the same file.
    const QString inProgramForm = ProgramPathFromDialog(chosen);
    const QString path = inProgramForm.isEmpty() ? chosen : inProgramForm;
    CurrentFileName = path;
    DebugLog(QStringLiteral("Adding An Exisitng Policy:") + path);
    TreeHost->SetCaption(QStringLiteral("Quintal - ") + path);
    OpenADMFile(path);
    AddMRUList(path);
    Form_Resize();
}

void ZMainScreen::AddNew_Click() {
    DebugLog(QStringLiteral("Adding Empty ADM file"));
    TemplateFiles.emplace_back();
    const qint32 n = qint32(TemplateFiles.size()) - 1;
    TemplateFiles.back().Name = QStringLiteral("** New File **");
    TemplateFiles.back().Changed = true;
    TreeNodeId machine = 0, user = 0;
    EnsureADMGroupNodes(machine, user, false);
    const QString text = QStringLiteral("** New File **");
    const TreeNodeId m =
        TreeHost->AddNode(machine, QStringLiteral("MF-A") + QString::number(n), text, ImageFile, ImageFile);
    TreeHost->EnsureVisible(m);
    const TreeNodeId u =
        TreeHost->AddNode(user, QStringLiteral("UF-A") + QString::number(n), text, ImageFile, ImageFile);
    TreeHost->EnsureVisible(u);
}

void ZMainScreen::LoadADMXBut_Click() {
    ADMXEditing = true;
    const QString caption = windowTitle();
    // A folder's load may have many things to say, from its catalogue, the
    // files chosen and their reading: one window at its end.
    GatheredLoadMessages messages(this);
    LoadADMXCatalogue(TreeHost.get(), 2);
    {
        ZADMXfileForm chooser(this);
        chooser.AddMRUList = [this](const QString& path) { AddMRUList(path); };
        // A folder without ADMX files was named as the dialog loaded: an
        // empty list offers nothing to choose.
        if (chooser.ListView1->topLevelItemCount() == 0)
            CancelFlag = VbTrue;
        else
            ShowModal(&chooser);
    }
    if (CancelFlag) {
        // The catalogue's progress stood in the caption meanwhile.
        TreeHost->SetCaption(caption);
        return;
    }
    Busy(true);
    LoadMarkedADMXFiles(*TreeHost, QString(), false);
    Busy(false);
    TreeHost->SetCaption(QStringLiteral("Quintal"));
}

void ZMainScreen::ADMXProperties_Click() {
    ZADMXProperties dialog(SelectedADMXIndex, *TreeHost, this);
    ShowModal(&dialog);
}

void ZMainScreen::ClearIt_Click() {
    DebugLog(QStringLiteral("Clearing Loaded Policies"));
    if (!CommitChanges()) {
        CancelFlag = VbTrue;
        return;
    }
    CancelFlag = 0;
    ResetTemplateTree(*TreeHost);
    MachineFileParent = TreeHost->FindNode(QStringLiteral("M"));
    UserFileParent = TreeHost->FindNode(QStringLiteral("U"));
    for (size_t i = 1; i < TemplateFiles.size(); ++i) {
        TemplateFileEntry& f = TemplateFiles[i];
        f.ExplicitMark = 0;
        if (!f.IsADMX) f.Changed = false;
    }
    tree_NodeClick(TreeHost->FindNode(QStringLiteral("M")));
    LoadedFromGPO = false;
    EmptyActiveSettings();
    LoadADMXBut->setEnabled(true);
    SelectedCatIndex = 0;
    TreeHost->ADMXNodesAdded = false;
    ADMNodesAdded = false;
}

void ZMainScreen::CheckIfLoaded(qint32 policySet, bool& loaded) const {
    const TreeNodeId node = TreeHost->FindNode(QStringLiteral("MP-P") + QString::number(policySet));
    if (IsNodeValid(*TreeHost, node)) loaded = true;
}

// ---- The recently used files ----

void ZMainScreen::LoadMRUList() {
    SepMRU->setVisible(false);
    MRU[0]->setVisible(false);
    for (size_t i = 1; i < MRU.size(); ++i) {
        FileIt->removeAction(MRU[i]);
        // Its own click may be running.
        MRU[i]->deleteLater();
    }
    MRU.resize(1);
    const QStringList paths = ReadMRUList();
    if (paths.isEmpty()) return;
    SepMRU->setVisible(true);
    for (int i = 1; i <= paths.size(); ++i) {
        auto* item = new QAction(MRUCaption(paths[i - 1]), this);
        item->setObjectName(QStringLiteral("MRU"));
        item->setData(paths[i - 1]);
        FileIt->insertAction(sep45, item);
        connect(item, &QAction::triggered, this, [this, i] { MRU_Click(i); });
        MRU.push_back(item);
    }
}

void ZMainScreen::AddMRUList(const QString& path) {
    AddMRUPath(path);
    LoadMRUList();
}

void ZMainScreen::MRU_Click(int index) {
    if (index < 1 || size_t(index) >= MRU.size()) return;
    const QString path = MRU[size_t(index)]->data().toString();
    const bool found = RecordAndCheckMRUFile(path);
    LoadMRUList();
    if (!found) return;
    CurrentFileName = path;
    if (!IsADMXPath(path)) {
        OpenADMFile(path);
        return;
    }
    GatheredLoadMessages messages(this);
    OpenMRUADMXFile(*TreeHost, path, Busy);
}
