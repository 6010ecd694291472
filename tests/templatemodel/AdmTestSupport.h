/*
 * The dump functions read the global model tables and turn them into plain text that a test can
 * compare or search. DumpModel follows each category into its two policy chains, DumpPolicy goes
 * on to a policy's values and parts, and DumpPart picks the typed array that holds the part. The
 * one-based tables are read from entry 1, and index 0 ends a policy chain. AdmTest resets the
 * shared model and builds a new tree before each test; its Load writes a file into the test world
 * and parses it into that tree, while clicks and error dialogs are recorded for later checks.
 */
#pragma once
// What the template-model tests share: a headless host tree, the fixtures
// copied into the world, and a text dump of the model and of the tree.
#include "TestWorld.h"
#include "app/Wiring.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "runstate/StartupState.h"
#include "templatemodel/ADMParser.h"
#include "templatemodel/ADMReader.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "templatemodel/ZShowError.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTreeWidget>

#include <memory>

// The folder of the .adm fixtures; a folder of other tests may name its own.
#ifndef ADM_FIXTURES
#define ADM_FIXTURES testpaths::Tests(QStringLiteral("templatemodel/fixtures"))
#endif

namespace admtest {

inline QByteArray FixtureBytes(const QString& name) {
    QFile f(ADM_FIXTURES + QStringLiteral("/") + name);
    // EXPECT is used because ASSERT needs a function that returns void. If the file does not open,
    // the failure names the fixture and the test runs on with empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Writes bytes at a Windows path of the world; returns the path.
inline QString Place(const QString& winPath, const QByteArray& bytes) {
    testworld::WriteFile(ToLinuxPath(winPath), bytes);
    return winPath;
}

// An .adm text as the system's code page writes it, lines ended by CR LF.
inline QByteArray Ansi(const QString& text) { return ToCodePage(text); }

// Starts with the byte order mark FF FE, then copies the UTF-16 units as they lie in memory, which
// is little-endian order on a little-endian machine. The size counts units, so it is doubled for
// bytes: "A" becomes FF FE 41 00.
inline QByteArray Utf16LE(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

inline QString Flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }
// The brackets make empty texts and outer spaces visible in a dump. A CR LF pair is written as the
// four characters \r\n so that the record stays on one line; a lone CR or LF passes unchanged.
inline QString Q(const QString& s) {
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\\r\\n"));
    return QLatin1Char('[') + t + QLatin1Char(']');
}
// Side 0 is the value for "on" and side 1 the value for "off", as Action prints them. The stored
// type serves directly as an index into ValueTypeNames.
inline QString Value(const ActionEntry& e, int side) {
    return ValueTypeNames[size_t(e.ValueType[size_t(side)])] + QLatin1Char(':') + Q(e.Value[size_t(side)]);
}
inline QString Action(qint32 i) {
    const ActionEntry& e = ActionList[size_t(i)];
    // The strings go in through one arg call, which fills its markers in a single pass, so a
    // percent sign and digit inside a key or value is not taken for a marker.
    return QStringLiteral("      value %1 key=%2 name=%3 on=%4 off=%5\n")
        .arg(i)
        .arg(Q(e.Key), Q(e.ValueName), Value(e, 0), Value(e, 1));
}

// PartType selects the array and Index the record in it, so the same Index can mean different
// parts under different types.
inline QString DumpPart(const PartIndexEntry& pi) {
    QString out;
    const size_t i = size_t(pi.Index);
    switch (pi.PartType) {
        case PartCheckBox: {
            const CheckBoxPart& p = CheckBoxParts[i];
            out += QStringLiteral("    CHECKBOX %1 defchecked=%2 clientext=%3\n")
                       .arg(Q(p.Text), Flag(p.DefChecked), Q(p.ClientExt));
            // A part's actions are one unbroken run in ActionList: FirstAction 5 with NumActions 2
            // prints records 5 and 6, and a count of 0 prints none.
            for (qint32 a = p.FirstAction; a < p.FirstAction + p.NumActions; ++a) out += Action(a);
            break;
        }
        case PartComboBox: {
            const ComboBoxPart& p = ComboBoxParts[i];
            // This overload of arg takes at most nine strings, so the suggestions, the tenth, need
            // a second call. Their entry 0 is dropped by mid(1); entries 1 and 2 holding a and b
            // print as [a|b].
            out += QStringLiteral(
                       "    COMBOBOX %1 key=%2 name=%3 required=%4 nosort=%5 oem=%6 expandable=%7 maxlen=%8 "
                       "default=%9 suggestions=%10\n")
                       .arg(Q(p.Text), Q(p.Key), Q(p.ValueName), Flag(p.Required), Flag(p.NoSort), Flag(p.OEMConvert),
                            Flag(p.ExpandableText), QString::number(p.MaxLen), Q(p.Default))
                       .arg(Q(p.Suggestions.mid(1).join(QLatin1Char('|'))));
            break;
        }
        case PartEditText: {
            const EditTextPart& p = EditTextParts[i];
            out += QStringLiteral(
                       "    EDITTEXT %1 key=%2 name=%3 required=%4 expandable=%5 maxlen=%6 default=%7 "
                       "clientext=%8\n")
                       .arg(Q(p.Text), Q(p.Key), Q(p.ValueName), Flag(p.Required), Flag(p.ExpandableText),
                            QString::number(p.MaxLen), Q(p.Default), Q(p.ClientExt));
            break;
        }
        case PartNumeric: {
            const NumericPart& p = NumericParts[i];
            out += QStringLiteral("    NUMERIC %1 key=%2 name=%3 min=%4 max=%5 spin=%6 default=%7 required=%8 txt=%9\n")
                       .arg(Q(p.Text), Q(p.Key), Q(p.ValueName), Q(p.Min), Q(p.Max), QString::number(p.Spin),
                            Q(p.Default), Flag(p.Required), Flag(p.TxtConvert));
            break;
        }
        case PartDropDownList: {
            const DropDownListPart& p = DropDownListParts[i];
            out += QStringLiteral("    DROPDOWNLIST %1 required=%2 nosort=%3 default=%4\n")
                       .arg(Q(p.Text), Flag(p.Required), Flag(p.NoSort), QString::number(p.Default));
            // Items is a grid with a row for each key and a column for each item name, both
            // counted from 1. Two keys and three items give two row lines of three values each.
            // The grid must be at least that large, as nothing here checks its bounds.
            for (size_t k = 1; k < p.KeyList.size(); ++k) {
                out += QStringLiteral("      row %1 key=%2 name=%3:")
                           .arg(k)
                           .arg(Q(p.KeyList[k].Key), Q(p.KeyList[k].ValueName));
                for (size_t it = 1; it < p.ItemNames.size(); ++it)
                    out += QLatin1Char(' ') + ValueTypeNames[size_t(p.Items[k][it].ValueType)] + QLatin1Char(':') +
                           Q(p.Items[k][it].Value);
                out += QLatin1Char('\n');
            }
            for (size_t it = 1; it < p.ItemNames.size(); ++it)
                out += QStringLiteral("      item %1 %2\n").arg(it).arg(Q(TemplateText(p.ItemNames[it])));
            break;
        }
        case PartListBox: {
            const ListBoxPart& p = ListBoxParts[i];
            out += QStringLiteral("    LISTBOX %1 key=%2 prefix=%3 additive=%4 nosort=%5 explicit=%6\n")
                       .arg(Q(p.Text), Q(p.Key), Q(p.ValuePrefix), Flag(p.Additive), Flag(p.NoSort),
                            Flag(p.ExplicitValue));
            break;
        }
        case PartText: out += QStringLiteral("    TEXT %1\n").arg(Q(TextParts[i].Text)); break;
        // An unknown type is written into the dump, so it shows up as a difference in the compared
        // text.
        default: out += QStringLiteral("    ? type %1\n").arg(pi.PartType);
    }
    return out;
}

inline QString DumpPolicy(qint32 p) {
    const PolicyEntry& e = PolicyArray[size_t(p)];
    QString out = QStringLiteral("  policy %1 %2 key=%3 owner=%4 supported=%5 clientext=%6\n")
                      .arg(p)
                      .arg(Q(TemplateText(e.DisplayName)), Q(e.Key), QString::number(e.OwnerFile),
                           Q(GetSupportedOnText(p)), Q(e.ClientExt));
    if (e.Explain) out += QStringLiteral("    explain %1\n").arg(Q(TemplateText(e.Explain)));
    // Values and parts are both runs given by a first index and a count. Parts go through
    // PartIndex, which keeps the policy's order even when neighbours are of different types.
    for (qint32 v = e.FirstValue; v < e.FirstValue + e.NumValues; ++v) out += Action(v);
    for (qint32 k = e.FirstPart; k < e.FirstPart + e.NumParts; ++k) out += DumpPart(PartIndex[size_t(k)]);
    return out;
}

// Every category with its policy chains, then the strings, supportedOn
// definitions, files and special strings.
inline QString DumpModel() {
    QString out;
    for (size_t c = 1; c < Categories.size(); ++c) {
        const CategoryEntry& e = Categories[c];
        out += QStringLiteral("category %1 key=%2 owner=%3 explain=%4\n")
                   .arg(c)
                   .arg(Q(e.Key), QString::number(e.OwnerFile), Q(TemplateText(e.Explain)));
        // Each category has one chain for each of the two policy classes. The order printed is
        // that of the NextPolicy links, not of the records, and the links must reach 0 for the
        // loop to end.
        for (int cls = 0; cls < 2; ++cls)
            for (qint32 p = e.FirstPolicy[size_t(cls)]; p != 0; p = PolicyArray[size_t(p)].NextPolicy)
                out += DumpPolicy(p);
    }
    // These are the model's own counters. A policy that was counted but linked into no chain
    // therefore shows as a mismatch with the lines above.
    out += QStringLiteral("counts policies=%1 values=%2 parts=%3 strings=%4\n")
               .arg(PolicyCount)
               .arg(ActionCount)
               .arg(PartIndexCount)
               .arg(StringTable.size() - 1);
    for (size_t s = 1; s < SupportedArray.size(); ++s)
        out += QStringLiteral("supported %1 %2 owner=%3\n")
                   .arg(s)
                   .arg(Q(TemplateText(SupportedArray[s].DisplayName)), QString::number(SupportedArray[s].OwnerFile));
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        out +=
            QStringLiteral("file %1 %2 gpo=%3\n").arg(f).arg(Q(TemplateFiles[f].Name)).arg(TemplateFiles[f].GPOIndex);
    for (size_t s = 1; s < ADMSpecialStrings.size(); ++s)
        out += QStringLiteral("special %1=%2 %3\n")
                   .arg(ADMSpecialStrings[s].Name, Q(ADMSpecialStrings[s].Value), Q(ADMSpecialStrings[s].File));
    return out;
}

// Key, text and image of every node, depth first, indented by level.
inline QString DumpTree(const TemplateTreeHost& host) {
    QString out;
    std::vector<std::pair<TreeNodeId, int>> pending;
    std::vector<TreeNodeId> roots;
    // Starts at the node with key M and takes only the siblings after it, so a root placed before
    // M would not be dumped.
    for (TreeNodeId r = host.FindNode(QStringLiteral("M")); r; r = host.NextSibling(r)) roots.push_back(r);
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) pending.push_back({*it, 0});
    while (!pending.empty()) {
        // The pair is copied, not bound by reference, because pop_back destroys the entry on the
        // next line.
        const auto [n, depth] = pending.back();
        pending.pop_back();
        out += QString(depth * 2, QLatin1Char(' ')) + host.NodeKey(n) + QLatin1Char(' ') + Q(host.NodeText(n)) +
               QStringLiteral(" image=") + QString::number(host.NodeImage(n)) + QLatin1Char('\n');
        std::vector<TreeNodeId> children;
        for (TreeNodeId c = host.FirstChild(n); c; c = host.NextSibling(c)) children.push_back(c);
        // Children are pushed last to first, so the first comes off the stack first. Its whole
        // subtree is then printed before its next sibling, with two more spaces of indent for each
        // level.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({*it, depth + 1});
    }
    return out;
}

// The display names of the policies in the model, in record order.
inline QStringList PolicyNames() {
    QStringList names;
    for (qint32 p = 1; p <= PolicyCount; ++p) names << TemplateText(PolicyArray[size_t(p)].DisplayName);
    return names;
}

class AdmTest : public ::testing::Test {
protected:
    // The order matters: the tree host needs the widget, and the tree reset needs the host. The
    // click handler is set before that reset, so a click raised during it is recorded as well.
    void SetUp() override {
        InstallProgramWiring();
        ResetTemplateModel();
        treeWidget = std::make_unique<QTreeWidget>();
        host = std::make_unique<TemplateTreeWidget>(treeWidget.get());
        host->onNodeClick = [this](TreeNodeId n) { clicked << host->NodeKey(n); };
        ResetTemplateTree(*host);
    }
    // Answers the next "Load Error" dialog: records what it shows, then
    // runs the action (a click) and closes it as a click would.
    struct Shown {
        QString processing, token, expected;
        QStringList lines;
        QString selected;
    };
    // Call this before the load that is expected to fail. A given act has to close the dialog
    // itself, since OK is clicked only when there is none.
    void AnswerLoadError(std::function<void(ZShowError&)> act = {}) {
        testworld::Ui().AnswerModal(
            [this, act](QDialog* d) {
                auto* e = qobject_cast<ZShowError*>(d);
                EXPECT_NE(e, nullptr);
                // EXPECT does not leave the function, so a dialog of another class must be turned
                // away here before its fields are read.
                if (!e) return 0;
                // The texts are copied before the action runs, so they show the dialog as it
                // opened.
                Shown s{e->Label6->text(), e->Label1->text(), e->Label4->text(), {}, {}};
                for (int i = 0; i < e->List1->count(); ++i) s.lines << e->List1->item(i)->text();
                if (e->List1->currentItem()) s.selected = e->List1->currentItem()->text();
                shown.push_back(s);
                if (act)
                    act(*e);
                else
                    e->OK->click();
                return e->result();
            },
            QStringLiteral("ZShowError"));
    }
    // Returns the full Windows path, which a test can compare with the name the model keeps for
    // the file.
    QString Load(const QString& name, const QByteArray& bytes) {
        const QString path = Place(QStringLiteral("C:\\Templates\\") + name, bytes);
        LoadADMFile(path, *host);
        return path;
    }

    // Members are destroyed in reverse order, so the host goes before the widget it points to.
    // Keep the widget declared first.
    std::unique_ptr<QTreeWidget> treeWidget;
    std::unique_ptr<TemplateTreeWidget> host;
    QStringList clicked;
    std::vector<Shown> shown;
};

}  // namespace admtest
