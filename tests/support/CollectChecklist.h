#pragma once
// The collect-data checklist as the user leaves it to start a collect run:
// the folder typed, "Do not collect workstation data." ticked or not,
// Continue pressed. The screens' collect steps then read it for real.
#include "TestWorld.h"
#include "scanning/CollectData.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The answer alone, for a command that opens the checklist itself.
inline void AnswerCollectChecklist(const QString& folder, bool skipWorkstationData = false) {
    testworld::Ui().AnswerModal(
        [folder, skipWorkstationData](QDialog* d) {
            auto* c = qobject_cast<CollectData*>(d);
            EXPECT_TRUE(c);
            c->DirName->setText(folder);
            if (skipWorkstationData) c->Check1->click();
            QTest::mouseClick(c->Command1, Qt::LeftButton);
            return 0;
        },
        "CollectData");
}

inline CollectData* StartCollectChecklist(const QString& folder, bool skipWorkstationData = false) {
    AnswerCollectChecklist(folder, skipWorkstationData);
    ShowCollectDataModal();
    return CollectDataWindow();
}
