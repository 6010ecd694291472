#pragma once
// Opens the settings viewer's main window on a workstation without a domain,
// as start-up does, with data set 0 built by the test while the load-status
// window is up (and copied into data set 1 by the window).
#include "../acquisition/ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/DomainInfo.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "acquisition/LoadingData.h"
#include "app/Wiring.h"
#include "foundation/OKGeneral.h"
#include "platform/Paths.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "startup/ShowWarning.h"
#include "startup/base.h"
#include "viewer/VarnekFrm.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTreeWidget>

#include <functional>
#include <initializer_list>

class VarnekWindowTest : public testing::Test {
protected:
    void SetUp() override {
        testworld::WriteFile(testworld::World() + "/env", "LOGONSERVER=\\\\TESTPC\nCOMPUTERNAME=TESTPC\n");
        AddExtensionNames();
        model::NewModel(int(ExtDescriptor.size()) - 1);
        SetProgramFolder(testworld::Root() + "/bin");
    }

    VarnekFrm* OpenMain(const std::function<void()>& fill) {
        testworld::WriteFile(testworld::Root() + "/bin/Sample/GPOInfo.TXT", "x\r\n");
        testworld::WriteFile(testworld::Root() + "/bin/Sample/LinkInfo.TXT", "x\r\n");
        auto& ui = testworld::Ui();
        ui.AnswerMsgBox(vbOK, "You are not connected to a Windows 2000, 2003 or 2008 Domain");
        ui.AnswerModal([](QDialog*) { return 0; }, "WizardRequest");
        ui.AnswerModal(
            [fill](QDialog*) {
                fill();
                SetDataSetCounts(0);
                return 0;
            },
            "LoadingData");
        MainVarnekFrm = new VarnekFrm;
        MainVarnekFrm->Load();
        EXPECT_TRUE(ui.AllAnswered());
        return MainVarnekFrm.data();
    }

    static SettingEntry Row(short side, short ext, const QString& key, const QString& name, const QString& value,
                            qint32 cls = -1) {
        return model::Row(side, ext, key, name, value, cls);
    }

    // A Preferences row's list of names or values, each followed by character 255.
    static QString Items(std::initializer_list<const char*> parts) {
        QString s;
        for (const char* p : parts) s += QString::fromUtf8(p) + QChar(0xFF);
        return s;
    }

    // The node at a path of texts ("Machine/Admin Template/Soft"); nullptr when absent.
    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& path) {
        const QStringList parts = path.split(QLatin1Char('/'));
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == parts[0]) node = tree->topLevelItem(i);
        for (int p = 1; p < parts.size() && node; ++p) {
            QTreeWidgetItem* next = nullptr;
            for (int c = 0; c < node->childCount(); ++c)
                if (node->child(c)->text(0) == parts[p]) next = node->child(c);
            node = next;
        }
        return node;
    }
};
