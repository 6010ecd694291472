#pragma once
// A main settings viewer on Preferences items read by the real reader from
// fixture files with the shipped property table, for the tests of the
// Preference Properties window and of tree printing.
#include "viewer/VarnekFrm.h"

#include "../acquisition/ModelBuilder.h"
#include "TestWorld.h"
#include "acquisition/LoadControl.h"
#include "acquisition/LoadDataSet.h"
#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Reports.h"
#include "platform/Paths.h"
#include "platform/Spreadsheet.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"
#include "runstate/StartupState.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace prefworld {

inline const QString GpoFolder = QStringLiteral("C:\\Pol\\{31B2F340-016D-11D2-945F-00C04FB984F9}");

// The rows the Preferences reader makes of a fixture file (or of bytes).
inline std::vector<SettingEntry> ReadPreferences(const QString& kind, const QByteArray& bytes,
                                                 const QString& side = QStringLiteral("User")) {
    const QString path = GpoFolder + QStringLiteral("\\") + side + QStringLiteral("\\Preferences\\") + kind +
                         QStringLiteral("\\") + kind + QStringLiteral(".xml");
    testworld::WriteFile(ToLinuxPath(path), bytes);
    NewSettings.assign(1, SettingEntry());
    CurrentExt = PreferencesExt;
    ProcessPreferences(path, 1);
    std::vector<SettingEntry> rows(NewSettings.begin() + 1, NewSettings.end());
    for (SettingEntry& r : rows) r.ExtInt = PreferencesExt;
    NewSettings.assign(1, SettingEntry());
    return rows;
}

inline QByteArray Fixture(const QString& kind) {
    QFile f(testworld::Fixture(QStringLiteral("preferences/") + kind + QStringLiteral(".xml")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << kind.toStdString();
    return f.readAll();
}

inline QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& text) {
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text) return node->child(i);
    return nullptr;
}

// The node at a path of texts ("User/Preferences/Drive Maps"); nullptr when absent.
inline QTreeWidgetItem* Node(QTreeWidget* tree, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == parts[0]) node = tree->topLevelItem(i);
    for (int p = 1; p < parts.size() && node; ++p) node = Child(node, parts[p]);
    return node;
}

inline QStringList Headers(const QTreeWidget* list) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << list->headerItem()->text(c);
    return out;
}

// Every row as its cells joined by " | ".
inline QStringList Rows(const QTreeWidget* list) {
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(r)->text(c);
        out << cells.join(QStringLiteral(" | "));
    }
    return out;
}

// A point on the row's first cell (the row may be wider than the list).
inline QPoint RowPoint(QTreeWidget* list, QTreeWidgetItem* row) {
    const QRect r = list->visualItemRect(row);
    return QPoint(r.x() + 4, r.center().y());
}

inline void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

// The print dialog's answer: the action runs on the shown dialog.
inline void OnPrintDialog(std::function<void(PrintMsgBox*)> action) {
    testworld::Ui().AnswerModal(
        [action](QDialog* d) {
            auto* box = qobject_cast<PrintMsgBox*>(d);
            EXPECT_NE(box, nullptr);
            if (!box) return 0;
            box->show();
            action(box);
            return box->result();
        },
        QStringLiteral("PrintMsgBox"));
}

// Save As into a text file (Linux path); the file's lines.
inline void SaveReportAs(const QString& linuxPath) {
    OnPrintDialog([](PrintMsgBox* box) { Click(box->OkCmd[1]); });
    testworld::Ui().AnswerFile(linuxPath);
}

inline QStringList FileLines(const QString& linuxPath) {
    QString text = QString::fromLatin1(testworld::ReadFile(linuxPath));
    if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

class PreferenceViewer : public testing::Test {
protected:
    void SetUp() override {
        testworld::WriteFile(testworld::World() + "/env", "LOGONSERVER=\\\\TESTPC\nCOMPUTERNAME=TESTPC\n");
        AddExtensionNames();
        model::NewModel(int(ExtDescriptor.size()) - 1);
        SetSpreadsheetOpening(false);
        const QString bin = testworld::Root() + "/bin";
        SetProgramFolder(bin);
        testworld::WriteFile(bin + "/Sample/GPOInfo.TXT", "x\r\n");
        testworld::WriteFile(bin + "/Sample/LinkInfo.TXT", "x\r\n");
        testworld::WriteFile(bin + "/PropertyFormat.txt",
                             testworld::ReadFile(testpaths::BinDir() + "/PropertyFormat.txt"));
        LoadPropertyFormat();
        ASSERT_GT(PropertyFormatCounts[24], 0) << "the shipped property table did not load";
    }

    // The main window on the sample path, data set 0 made of one GPO per
    // entry of gpos (its name and rows).
    VarnekFrm* OpenMain(const std::vector<std::pair<QString, std::vector<SettingEntry>>>& gpos) {
        auto& ui = testworld::Ui();
        ui.AnswerMsgBox(vbOK, "You are not connected to a Windows 2000, 2003 or 2008 Domain");
        ui.AnswerModal([](QDialog*) { return 0; }, "WizardRequest");
        ui.AnswerModal(
            [gpos](QDialog*) {
                for (const auto& [name, rows] : gpos) {
                    model::GpoSpec spec;
                    spec.name = name;
                    spec.domain = QStringLiteral("morvitdom");
                    spec.guid = QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}");
                    spec.rows = rows;
                    model::AddGpo(spec);
                }
                SetDataSetCounts(0);
                return 0;
            },
            "LoadingData");
        MainVarnekFrm = new VarnekFrm;
        MainVarnekFrm->Load();
        EXPECT_TRUE(ui.AllAnswered());
        return MainVarnekFrm.data();
    }

    // Clicks the node, then the row whose cells hold text, and returns the row.
    static QTreeWidgetItem* SelectRow(VarnekFrm* w, const QString& nodePath, const QString& text, short list = 0) {
        QTreeWidgetItem* node = Node(w->RegTree, nodePath);
        EXPECT_NE(node, nullptr) << nodePath.toStdString();
        if (!node) return nullptr;
        w->RegTree_NodeClick(node);
        QTreeWidget* prefs = w->PreferenceView[size_t(list)];
        for (int r = 0; r < prefs->topLevelItemCount(); ++r) {
            QTreeWidgetItem* item = prefs->topLevelItem(r);
            for (int c = 0; c < prefs->columnCount(); ++c)
                if (item->text(c) == text) {
                    QTest::mouseClick(prefs->viewport(), Qt::LeftButton, {}, RowPoint(prefs, item));
                    return item;
                }
        }
        ADD_FAILURE() << "no row holding " << text.toStdString() << " under " << nodePath.toStdString();
        return nullptr;
    }
};

}  // namespace prefworld
