// The analysis edition started as the program starts it: the program's own
// wiring, the start-up form with the keyword VARNEK, and the sample data of
// the program folder on a workstation outside any domain.
#include "StartOnSample.h"
#include "TestWorld.h"
#include "acquisition/GpoModel.h"
#include "acquisition/LoadingData.h"
#include "app/Wiring.h"
#include "platform/Paths.h"
#include "startup/Navigation.h"
#include "startup/ShowWarning.h"
#include "startup/base.h"
#include "viewer/VarnekFrm.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

TEST(ProgramStart, WithoutADomainTheAnalysisEditionOpensOnTheShippedSampleData) {
    const QString warning = StartVarnekOnSample();

    EXPECT_FALSE(warning.isEmpty());
    ASSERT_TRUE(MainVarnekFrm);
    VarnekFrm* w = MainVarnekFrm.data();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Varnek for Domain=morvitdom");
    // The sample's source in the program's terms, whatever folder it runs from.
    EXPECT_EQ(w->DescriptionText[0]->text(), "C:\\Program Files\\Oltrane\\Sample");
    ASSERT_GE(GPOs.size(), 2u);
    EXPECT_TRUE(GPOs[1].RootDirectory.startsWith("C:\\Program Files\\Oltrane\\Sample\\morvitdom\\"))
        << GPOs[1].RootDirectory.toStdString();
    // The whole sample with the readers' rows, in both data sets.
    EXPECT_EQ(NumGPO[0], 13);
    EXPECT_EQ(NumSettings[0], 142);
    EXPECT_EQ(NumSettings[1], NumSettings[0]);
    ASSERT_EQ(w->RegTree->topLevelItemCount(), 2);
    EXPECT_EQ(w->RegTree->topLevelItem(0)->text(0), "Machine");
    EXPECT_EQ(w->RegTree->topLevelItem(1)->text(0), "User");
    QStringList userExtensions;
    for (int i = 0; i < w->RegTree->topLevelItem(1)->childCount(); ++i)
        userExtensions << w->RegTree->topLevelItem(1)->child(i)->text(0);
    EXPECT_TRUE(userExtensions.contains("Preferences")) << userExtensions.join(", ").toStdString();
    EXPECT_TRUE(userExtensions.contains("Folder Redirection"));

    // The wiring goes with the per-test reset; the window it made goes here.
    delete MainVarnekFrm.data();
}
