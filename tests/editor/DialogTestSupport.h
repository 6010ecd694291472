#pragma once
// What the tests of the template editor's dialogs share: a PolicyDefinitions
// fixture placed as the local ADMX folder and catalogued, a headless tree,
// and the rows of a list as texts.
#include "TestWorld.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "app/Wiring.h"
#include "foundation/OKGeneral.h"
#include "foundation/OptionCodes.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTreeWidget>

namespace dlgtest {

inline const QString Store = QStringLiteral("C:\\Store");

inline QByteArray AdmxFixture(const QString& relative) {
    QFile f(testworld::Fixture(QStringLiteral("admx/") + relative));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

inline void Place(const QString& winPath, const QByteArray& bytes) {
    testworld::WriteFile(ToLinuxPath(winPath), bytes);
}

// The .admx files of a fixture folder and their culture folders' .adml
// files (not the folders below those), placed in winFolder.
inline void PlaceFolder(const QString& fixture, const QString& winFolder) {
    const QString root = testworld::Fixture(QStringLiteral("admx/") + fixture);
    for (const QString& name : QDir(root).entryList({QStringLiteral("*.admx")}, QDir::Files))
        Place(winFolder + "\\" + name, AdmxFixture(fixture + "/" + name));
    for (const QString& culture : QDir(root).entryList({QStringLiteral("?\?-?\?")}, QDir::Dirs))
        for (const QString& name : QDir(root + "/" + culture).entryList({QStringLiteral("*.adml")}, QDir::Files))
            Place(winFolder + "\\" + culture + "\\" + name, AdmxFixture(fixture + "/" + culture + "/" + name));
}

inline qint32 Row(const QString& name) {
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        if (TemplateFiles[f].Name == name) return qint32(f);
    return 0;
}

// Each row's columns joined by "|".
inline QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << item->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

inline QStringList Headers(const QTreeWidget* list) {
    QStringList headers;
    for (int c = 0; c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
    return headers;
}

// At the window's opening size every caption and button text fits its
// control and every control lies inside its parent: nothing is cut.
inline void ExpectNothingCut(QWidget* window) {
    window->show();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        // The window's own controls and those of its frames; not the parts
        // Qt builds inside a list or a box.
        if (!w->isVisibleTo(window) || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        if (parent != window && !parent->objectName().startsWith("Frame")) continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
        const std::string what = (w->objectName() + " \"" + text + "\"").toStdString();
        EXPECT_TRUE(parent->rect().contains(w->geometry())) << what;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (text.isEmpty()) continue;
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << what;
                // A word longer than the line is cut, not wrapped.
                for (const QString& word : text.split(' '))
                    EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->width()) << what;
            } else
                EXPECT_LE(label->sizeHint().width(), label->width()) << what;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + 8, button->width()) << what;
            EXPECT_LE(button->fontMetrics().height(), button->height()) << what;
        }
    }
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallProgramWiring();
        ResetTemplateModel();
        ADMXDirectory = Store;
        DefaultLanguage = QStringLiteral("en-US");
        QwordMultiLineSupport = false;
        ADMXEditing = false;
        QDir().mkpath(ToLinuxPath(Environ(QStringLiteral("temp")) + "\\Varnek"));
        // The loader's report windows are the loader's own tests' concern.
        ADMXReports.ShowLoadErrors = [] {};
        ADMXReports.ShowResolveErrors = [] {};
        ADMXReports.ShowPlusError = [] {};
        host = std::make_unique<TemplateTreeWidget>(&widget);
        ResetTemplateTree(*host);
    }
    // Places the fixture folder as the local ADMX folder and catalogues it.
    void Catalogue(const QString& fixture) {
        PlaceFolder(fixture, Store);
        LoadADMXCatalogue(host.get(), 2);
    }
    // Marks the files (explicitly chosen) and loads them into the tree; the
    // loader's notes on the fixture's deliberate faults are not looked at.
    void LoadFiles(const QStringList& names) {
        for (const QString& n : names) EXPECT_TRUE(MarkADMXFileNeeded(Row(n), true)) << n.toStdString();
        Quietly([&] { LoadMarkedADMXFiles(*host, QString(), false); });
    }
    static void Quietly(const std::function<void()>& act) {
        testworld::Ui().SetLenientMsgBoxes(true);
        act();
        testworld::Ui().SetLenientMsgBoxes(false);
    }

    QTreeWidget widget;
    std::unique_ptr<TemplateTreeWidget> host;
};

}  // namespace dlgtest
