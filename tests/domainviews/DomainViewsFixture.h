#pragma once
// The domain views over a real main settings viewer, opened as start-up
// opens it on a workstation without a domain, with the program's wiring of
// the domain views.
#include "../viewer/OpenVarnek.h"
#include "acquisition/DomainInfo.h"
#include "app/Wiring.h"
#include "domainviews/GPOSelect.h"
#include "domainviews/SubsetHandOver.h"
#include "startup/Navigation.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

class DomainViewsTest : public VarnekWindowTest {
protected:
    void SetUp() override {
        VarnekWindowTest::SetUp();
        InstallViewerWiring();
        InstallDomainViewsWiring();
        ConfigureDomains();
    }
    // The fixture GPOs' domain CORP is the first configured one, SALES the
    // second (the main viewer's start reads the domain list afresh).
    static void ConfigureDomains() {
        DomainInfo.resize(3);
        DomainInfo[1].Domain = "CORP";
        DomainInfo[2].Domain = "SALES";
    }
    void TearDown() override { delete MainVarnekFrm.data(); }

    // Screen 1 through the main viewer's navigation bar.
    static GPOSelect* ShowList() {
        ConfigureDomains();
        QTest::mouseClick(MainVarnekFrm->HotPadCmd[1], Qt::LeftButton);
        return static_cast<GPOSelect*>(GPOSelectWindow(false));
    }

    static QStringList Names(const QTreeWidget* list) {
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
        return names;
    }
    static QTreeWidgetItem* RowNamed(const QTreeWidget* list, const QString& name) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name) return list->topLevelItem(i);
        return nullptr;
    }

    // What a subset window showed while it was up.
    struct SubsetSeen {
        bool opened = false;
        QString title;
        bool editEnabled = false;
        bool altView = false;
        QStringList nodes;  // the key paths below each extension ("Soft/A")
    };
    // The next modal window is a subset window; what it shows goes to seen.
    static void ExpectSubsetWindow(SubsetSeen& seen) {
        testworld::Ui().AnswerModal([&seen](QDialog* d) {
            auto* v = d->findChild<VarnekFrm*>();
            EXPECT_TRUE(v) << "not a settings viewer window";
            if (!v) return 0;
            seen.opened = true;
            seen.title = d->windowTitle();
            seen.editEnabled = v->EditPol->isEnabled();
            seen.altView = v->ViewAlt->isChecked();
            for (int s = 0; s < v->RegTree->topLevelItemCount(); ++s) {
                QTreeWidgetItem* side = v->RegTree->topLevelItem(s);
                for (int e = 0; e < side->childCount(); ++e) {
                    std::vector<std::pair<QTreeWidgetItem*, QString>> stack{{side->child(e), QString()}};
                    while (!stack.empty()) {
                        auto [node, path] = stack.back();
                        stack.pop_back();
                        if (node->childCount() == 0 && !path.isEmpty()) seen.nodes << path;
                        for (int c = 0; c < node->childCount(); ++c)
                            stack.push_back(
                                {node->child(c), (path.isEmpty() ? QString() : path + "/") + node->child(c)->text(0)});
                    }
                }
            }
            seen.nodes.sort();
            return 0;
        });
    }
};
