#pragma once
// What the template editor window's tests share: the window of the edition
// under test, the fixtures placed in the world, and its tree and lists as
// texts.
#include "SaveDialogAnswers.h"
#include "TestWorld.h"
#include "acquisition/LoadControl.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXLoadError.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "editor/LoadMessages.h"
#include "editor/LoadingADMData.h"
#include "editor/ZADMXProperties.h"
#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "runstate/StartupState.h"
#include "startup/Navigation.h"
#include "templatemodel/TemplateModel.h"
#include "viewer/VarnekFrm.h"
#include "viewer/ViewerRoutines.h"
#include "writers/AdmSaveCalls.h"
#include "writers/ZConvertADMForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace editortest {

inline QByteArray FixtureBytes(const QString& relative) {
    QFile f(testworld::Fixture(relative));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

inline QString Place(const QString& winPath, const QByteArray& bytes) {
    testworld::WriteFile(ToLinuxPath(winPath), bytes);
    return winPath;
}

inline QByteArray Disk(const QString& winPath) { return testworld::ReadFile(ToLinuxPath(winPath)); }

inline const QString Store = QStringLiteral("C:\\Store");

// The GUID of the n-th test GPO: its folder name in SYSVOL.
inline QString TestGpoGuid(int n) {
    return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0'));
}

// A policy set's load runs in its status window: the answer runs the load
// the window's timer starts.
inline void AnswerSetLoad() {
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* status = qobject_cast<LoadingADMData*>(d);
            EXPECT_NE(status, nullptr);
            if (status) status->Timer1_Timer();
            return 1;
        },
        "LoadingADMData");
}

// Convert ADM to ADMX answered as a user would: the first listed file
// chosen, Convert pressed, the new file's properties window taken with OK.
inline void AnswerConvertFirstListed() {
    testworld::Ui().AnswerModal(
        [](QDialog* d) {
            auto* c = qobject_cast<ZConvertADMForm*>(d);
            EXPECT_NE(c, nullptr);
            if (!c || c->ListView1->topLevelItemCount() == 0) return 0;
            c->ListView1->topLevelItem(0)->setSelected(true);
            testworld::Ui().AnswerModal(
                [](QDialog* pd) {
                    auto* p = qobject_cast<ZADMXProperties*>(pd);
                    EXPECT_NE(p, nullptr);
                    if (p) QTest::mouseClick(p->Command1[0], Qt::LeftButton);
                    return pd->result();
                },
                "ZADMXProperties");
            c->ConvertIt->click();
            return d->result();
        },
        "ZConvertADMForm");
}

// The catalogue fixture (base, dep and alpha, which use base's namespace
// and categories) in the local ADMX folder.
inline void PlaceCatalogue(const QString& folder = Store) {
    for (const char* f :
         {"alpha.admx", "de-DE/alpha.adml", "base.admx", "en-US/base.adml", "dep.admx", "en-US/dep.adml"}) {
        QString win = QString::fromLatin1(f);
        win.replace(QLatin1Char('/'), QLatin1Char('\\'));
        Place(folder + "\\" + win, FixtureBytes("admx/catalogue/" + QString::fromLatin1(f)));
    }
}

inline qint32 FileRow(const QString& name) {
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        if (TemplateFiles[f].Name.compare(name, Qt::CaseInsensitive) == 0) return qint32(f);
    return 0;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallProgramWiring();
        ResetTemplateModel();
        ADMXDirectory = Store;
        DefaultLanguage = "en-US";
        QuintalMode = true;
        // Stand-ins that record what the save dialog's hooks would show.
        AdmSaveCalls.ShowTattooWarning = [this] { ++tattooWarnings; };
    }
    // The edition's window, loaded as the edition loads it.
    ZMainScreen& Window() {
        if (!TheZMainScreen) ZMainScreenWindow(true);
        return *TheZMainScreen;
    }
    // Tree nodes as "key text" lines, indented by depth.
    static QStringList Tree(const ZMainScreen& w) {
        QStringList out;
        for (QTreeWidgetItemIterator it(w.tree); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
            out << QString(depth * 2, QLatin1Char(' ')) + w.TreeHost->NodeKey(w.TreeHost->IdOf(*it)) + " " +
                       (*it)->text(0);
        }
        return out;
    }
    static QStringList Rows(const QTreeWidget* list) {
        QStringList out;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* i = list->topLevelItem(r);
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c) cells << i->text(c);
            out << cells.join("|") + (i->font(0).bold() ? "|bold" : "");
        }
        return out;
    }
    static void Click(ZMainScreen& w, const QString& key) {
        const TreeNodeId n = w.TreeHost->FindNode(key);
        ASSERT_NE(n, 0) << key.toStdString();
        w.tree_NodeClick(n);
    }
    // An .adm file placed at C:\Templates\<name>, opened through Add
    // Existing ADM File.
    QString OpenAdm(ZMainScreen& w, const QString& name, const QByteArray& bytes) {
        const QString path = Place("C:\\Templates\\" + name, bytes);
        testworld::Ui().AnswerFile(path);
        w.AddFile_Click();
        return path;
    }

    // The catalogue fixture's deliberate faults bring the report windows
    // and a box: the reports are left unshown and the box answered.
    static void CloseLoadReports() {
        testworld::Ui().SetLenientMsgBoxes(true);
        ADMXReports.ShowLoadErrors = [] {};
        ADMXReports.ShowResolveErrors = [] {};
        ADMXReports.ShowPlusError = [] {};
    }

    // What the "ADMX Load Messages" window of a load shows: its counts, its
    // messages, which report buttons it offers and the load errors its
    // button opens (each row's file and error text).
    struct ShownLoadMessages {
        QString Summary;
        QStringList Messages, LoadErrors;
        bool ResolveErrors = false, PlusFiles = false;
    };
    // The window answered as the user reads it: the load errors opened from
    // their button when it is offered, then OK.
    static void AnswerLoadMessages(ShownLoadMessages& into) {
        testworld::Ui().AnswerModal(
            [&into](QDialog* d) {
                auto* m = qobject_cast<LoadMessages*>(d);
                EXPECT_NE(m, nullptr);
                if (!m) return 0;
                into.Summary = m->Label1->text();
                for (int r = 0; r < m->List1->count(); ++r) into.Messages << m->List1->item(r)->text();
                into.ResolveErrors = !m->ResolveErrorsCmd->isHidden();
                into.PlusFiles = !m->PlusCmd->isHidden();
                if (!m->LoadErrorsCmd->isHidden()) {
                    testworld::Ui().AnswerModal(
                        [&into](QDialog* e) {
                            auto* window = qobject_cast<ADMXLoadError*>(e);
                            EXPECT_NE(window, nullptr);
                            if (!window) return 0;
                            for (int r = 0; r < window->ListView1->topLevelItemCount(); ++r)
                                into.LoadErrors << window->ListView1->topLevelItem(r)->text(0) + " " +
                                                       window->ListView1->topLevelItem(r)->text(1);
                            window->OKButton->click();
                            return 1;
                        },
                        "ADMXLoadError");
                    m->LoadErrorsCmd->click();
                }
                m->OKButton->click();
                return 1;
            },
            "LoadMessages");
    }

    int tattooWarnings = 0;
};

}  // namespace editortest
