#pragma once
// What the part editor tests share: a fresh working set, a small extension
// table, a registry browser that answers as scripted, and the focus of a
// shown editor.
#include "../templatemodel/AdmTestSupport.h"

#include "admx/ADMXTree.h"
#include "foundation/OKGeneral.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace parttest {

inline const QString kGuid = QStringLiteral("{35378EAC-683F-11D2-A89A-00C04FBBCFA2}");

class PartEditorTest : public admtest::AdmTest {
protected:
    void SetUp() override {
        AdmTest::SetUp();
        ResetWorkingSet();
        ExtDescriptor.resize(1);
        ExtDescriptor.push_back(ExtDescriptorEntry{kGuid, QStringLiteral("Registry Settings")});
        ExtDescriptor.push_back(
            ExtDescriptorEntry{QStringLiteral("{827D319E-6EAC-11D2-A4EA-00C04F79F83A}"), QStringLiteral("Security")});
        DefaultRegKey = QStringLiteral("Software\\Policies\\Contoso");
        EditPartIndex = 0;
        EditPartTitle.clear();
        CancelFlag = VbTrue;
        WizardActive = false;
        ADMXEditing = false;
        QwordMultiLineSupport = false;
    }
    void TearDown() override {
        EditDialog.ShowRegistryBrowser = nullptr;
        WizardActive = false;
        AdmTest::TearDown();
    }
    // The next browse chooses this key and value (type RegBrowseNoValue: a key without values).
    void BrowseAnswers(const QString& key, const QString& valueName, qint32 type, const QString& data) {
        EditDialog.ShowRegistryBrowser = [=, this] {
            ++browses;
            seededKey = RegBrowseKey;
            RegBrowseKey = key;
            RegBrowseValueName = valueName;
            RegBrowseType = type;
            RegBrowseData = data;
            CancelFlag = 0;
        };
    }
    void BrowseCancels() {
        EditDialog.ShowRegistryBrowser = [this] {
            ++browses;
            CancelFlag = VbTrue;
        };
    }
    // Shows the window active, so that the focus a refusal gives can be read.
    static void ShowActive(QWidget* w) {
        w->show();
        QApplication::setActiveWindow(w);
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }

    int browses = 0;
    QString seededKey;
};

}  // namespace parttest
