/*
 * Each dump reads the global template model that the loaders fill, so a test normally calls
 * FreshModel, then ReadPair, then passes the returned file index to Dump. ReadPair writes both
 * files to disk, points the loaders at the new entry through CurrentFileIndex, and leaves the
 * records in the shared arrays. The error lists are global too, and are rendered whole by
 * ErrorRows and ResolveRows. Lists in the dumps are walked from slot 1, and an index of 0 means
 * none, so slot 0 never appears in the output.
 */
#pragma once
// What the ADMX reader tests share: template files placed in the test's
// world, the read of an ADML and ADMX pair as the loader does it, and text
// dumps of the records a file gave and of the report rows.
#include "TestWorld.h"
#include "admx/ADMLLanguages.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXResolve.h"
#include "admx/A_LoadADML.h"
#include "admx/A_LoadADMX.h"
#include "admx/ReaderDiscipline.h"
#include "platform/Paths.h"
#include "runstate/StartupState.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"

#include <gtest/gtest.h>

#include <QFile>

namespace admxtest {

// Kept in Windows form because the file entries store it that way; Place converts paths to the
// host form just before writing.
inline const QString Folder = QStringLiteral("C:\\PolicyDefinitions");

// A fixture that cannot be opened fails the test without stopping it: EXPECT_TRUE is not fatal, so
// the caller goes on with empty bytes.
inline QByteArray FixtureBytes(const QString& relative) {
    QFile f(testworld::Fixture(QStringLiteral("admx/") + relative));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

inline void Place(const QString& winPath, const QByteArray& bytes) {
    testworld::WriteFile(ToLinuxPath(winPath), bytes);
}

// A fresh model with no rows.
inline void FreshModel() {
    ResetTemplateModel();
    // The row functions list these vectors whole, so a row left by an earlier test would show up
    // in the next one's expected output.
    ADMXLoadErrorRows.clear();
    ADMXResolveErrorRows.clear();
    ClearResolveIndexes();
    PresentationCursor = 0;
    ADMLMode = 1;
}

// Appends an entry and returns its position, which is what OwnerFile is compared with in Dump.
// Only the four fields set here differ from a default entry. The reference f is valid only until
// TemplateFiles grows again.
inline qint32 AddFile(const QString& name, const QString& culture = QStringLiteral("en-US")) {
    TemplateFiles.emplace_back();
    TemplateFileEntry& f = TemplateFiles.back();
    f.Folder = Folder;
    f.Name = name;
    f.CultureFolder = culture;
    f.IsADMX = true;
    return qint32(TemplateFiles.size()) - 1;
}

// Places the pair and reads it: the ADML first, as the loader does.
inline qint32 ReadPair(const QString& name, const QByteArray& admx, const QByteArray& adml) {
    // Nothing is reset here, so several pairs can be read into one model and dumped separately by
    // index. AddFile's default culture has to agree with the en-US folder used below: name "a"
    // gives a.admx in Folder and a.adml in its en-US subfolder.
    const qint32 file = AddFile(name);
    Place(Folder + "\\" + name + ".admx", admx);
    Place(Folder + "\\en-US\\" + name + ".adml", adml);
    // The loaders take no arguments, so the current file and the mode must be set before either
    // call.
    CurrentFileIndex = file;
    ADMLMode = 1;
    LoadADMLFile();
    LoadADMXFile();
    return file;
}

// The brackets make an empty string visible as [] and show leading or trailing spaces. Line breaks
// are written as escapes so that a value cannot split a one-line record.
inline QString Q(const QString& s) {
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\\r\\n"));
    t.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    t.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('[') + t + QLatin1Char(']');
}
inline QString B(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }
inline QString S(qint32 index) { return Q(TemplateText(index)); }
// The sign is tested before the cast to size_t, since a negative type would turn into a huge
// index. A type outside the name table prints as its number, so -1 with value x gives -1:[x].
inline QString TypeValue(short type, const QString& value) {
    return (type >= 0 && size_t(type) < ValueTypeNames.size() ? ValueTypeNames[size_t(type)] : QString::number(type)) +
           QLatin1Char(':') + Q(value);
}
// Slot 0 of the type and value pairs is the on state, slot 1 the off state. Passing all strings to
// one arg call fills the markers in a single pass, so a % inside a value is not taken for a
// marker.
inline QString Action(qint32 i) {
    const ActionEntry& e = ActionList[size_t(i)];
    return QStringLiteral("    value key=%1 name=%2 on=%3 off=%4\n")
        .arg(Q(e.Key), Q(e.ValueName), TypeValue(e.ValueType[0], e.Value[0]), TypeValue(e.ValueType[1], e.Value[1]));
}

// PartType selects the array that Index points into; the same Index under another type would name
// an unrelated record.
inline QString DumpPart(const PartIndexEntry& pi) {
    const size_t i = size_t(pi.Index);
    switch (pi.PartType) {
        case PartText: return QStringLiteral("    TEXT %1\n").arg(Q(TextParts[i].Text));
        case PartEditText: {
            const EditTextPart& p = EditTextParts[i];
            return QStringLiteral(
                       "    EDITTEXT %1 ref=%2 key=%3 name=%4 expandable=%5 maxlen=%6 required=%7 default=%8 "
                       "multi=%9\n")
                .arg(Q(p.Text), p.RefId, Q(p.Key), Q(p.ValueName), B(p.ExpandableText), QString::number(p.MaxLen),
                     B(p.Required), Q(p.Default), B(p.MultiLine));
        }
        case PartListBox: {
            const ListBoxPart& p = ListBoxParts[i];
            return QStringLiteral("    LISTBOX %1 ref=%2 key=%3 prefix=%4 additive=%5 nosort=%6 explicit=%7\n")
                .arg(Q(p.Text), p.RefId, Q(p.Key), Q(p.ValuePrefix), B(p.Additive), B(p.NoSort), B(p.ExplicitValue));
        }
        case PartNumeric: {
            const NumericPart& p = NumericParts[i];
            // The first arg call has nine strings for %1 to %9, and the second fills the remaining
            // %10.
            return QStringLiteral(
                       "    NUMERIC %1 ref=%2 name=%3 spin=%4 default=%5 min=%6 max=%7 required=%8 text=%9 "
                       "long=%10\n")
                .arg(Q(p.Text), p.RefId, Q(p.ValueName), QString::number(p.Spin), Q(p.Default), p.Min, p.Max,
                     B(p.Required), B(p.TxtConvert))
                .arg(B(p.LongDecimal));
        }
        case PartCheckBox: {
            const CheckBoxPart& p = CheckBoxParts[i];
            QString out =
                QStringLiteral("    CHECKBOX %1 ref=%2 defchecked=%3\n").arg(Q(p.Text), p.RefId, B(p.DefChecked));
            // FirstAction 0 means no actions, hence the a > 0 test. Otherwise the run is half
            // open: first 5 with count 2 prints actions 5 and 6.
            for (qint32 a = p.FirstAction; a > 0 && a < p.FirstAction + p.NumActions; ++a) out += Action(a);
            return out;
        }
        case PartComboBox: {
            const ComboBoxPart& p = ComboBoxParts[i];
            // mid(1) drops the unused slot 0 before joining; with no suggestions the field prints
            // as [].
            return QStringLiteral(
                       "    COMBOBOX %1 ref=%2 key=%3 name=%4 nosort=%5 default=%6 suggestions=%7 maxlen=%8\n")
                .arg(Q(p.Text), p.RefId, Q(p.Key), Q(p.ValueName), B(p.NoSort), Q(p.Default),
                     Q(p.Suggestions.mid(1).join('|')), QString::number(p.MaxLen));
        }
        case PartDropDownList: {
            const DropDownListPart& p = DropDownListParts[i];
            QString out = QStringLiteral("    DROPDOWNLIST %1 ref=%2 required=%3 nosort=%4 default=%5\n")
                              .arg(Q(p.Text), p.RefId, B(p.Required), B(p.NoSort), QString::number(p.Default));
            for (size_t k = 1; k < p.KeyList.size(); ++k)
                out += QStringLiteral("      key %1 %2 %3\n")
                           .arg(QString::number(k), Q(p.KeyList[k].Key), Q(p.KeyList[k].ValueName));
            // Items is indexed by key first and by item second, so each item line collects one
            // value per key: with two keys, item 3 prints Items[1][3] and then Items[2][3].
            for (size_t r = 1; r < p.ItemNames.size(); ++r) {
                out += QStringLiteral("      item %1").arg(S(p.ItemNames[r]));
                for (size_t k = 1; k < p.KeyList.size(); ++k)
                    out += QLatin1Char(' ') + TypeValue(p.Items[k][r].ValueType, p.Items[k][r].Value);
                out += QLatin1Char('\n');
            }
            return out;
        }
        default: return QStringLiteral("    part %1\n").arg(pi.PartType);
    }
}

inline QString DumpPolicy(qint32 i) {
    const PolicyEntry& p = PolicyArray[size_t(i)];
    // Class and parent reference live in lists parallel to PolicyArray. Either may be shorter than
    // the array, in which case the field prints empty.
    QString out = QStringLiteral("policy %1 class=%2 parent=%3 key=%4 display=%5 explain=%6 supportedOn=%7\n")
                      .arg(p.Name, i < PolicyClasses.size() ? PolicyClasses[i] : QString(),
                           i < PolicyParentRefs.size() ? PolicyParentRefs[i] : QString(), Q(p.Key), S(p.DisplayName),
                           S(p.Explain), p.SupportedOnRef);
    for (qint32 a = p.FirstValue; a > 0 && a < p.FirstValue + p.NumValues; ++a) out += Action(a);
    // Parts are reached through PartIndex, which keeps parts of different types in one sequence;
    // the policy's own values come before them.
    for (qint32 k = p.FirstPart; k > 0 && k < p.FirstPart + p.NumParts; ++k) out += DumpPart(PartIndex[size_t(k)]);
    return out;
}

// Everything the file gave, in file order.
inline QString Dump(qint32 file) {
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    // Both string bounds are inclusive, hence the + 1: first 10 and last 14 count as 5 strings.
    QString out = QStringLiteral("file %1 rev=%2 schema=%3 superseded=%4 minrev=%5 adml=%6|%7 strings=%8\n")
                      .arg(f.Name, f.AdmxRevision, f.AdmxSchemaVersion, f.SupersededAdm, f.MinRequiredRevision,
                           f.AdmlDisplayName, f.AdmlDescription, QString::number(f.LastString - f.FirstString + 1));
    // Categories are chained per file and the chain ends at 0, so no owner test is needed, unlike
    // the arrays below that hold records of all files.
    for (qint32 c = f.FirstCategory; c > 0; c = Categories[size_t(c)].NextOfFile) {
        const CategoryEntry& e = Categories[size_t(c)];
        out += QStringLiteral("category %1 display=%2 explain=%3 parent=%4 seeAlso=%5 keywords=%6\n")
                   .arg(e.Name, S(e.DisplayName), S(e.Explain), e.ParentRef, Q(e.SeeAlso), Q(e.Keywords));
    }
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].OwnerFile == file) out += DumpPolicy(p);
    for (size_t d = 1; d < SupportedArray.size(); ++d) {
        const SupportedOnDefinition& e = SupportedArray[d];
        if (e.OwnerFile != file) continue;
        out += QStringLiteral("definition %1 display=%2\n").arg(e.Name, S(e.DisplayName));
        // Prints one line per block, even for a block with no entries. Ranges come before
        // references whatever their order in the source, so the dump does not show how the two
        // were mixed.
        auto blocks = [&out](const char* kind, const std::vector<SupportedOnBlock>& list) {
            for (size_t b = 1; b < list.size(); ++b) {
                out += QStringLiteral("  %1").arg(QString::fromLatin1(kind));
                for (size_t r = 1; r < list[b].Ranges.size(); ++r)
                    out += QStringLiteral(" range(%1,%2,%3)")
                               .arg(list[b].Ranges[r].Ref, list[b].Ranges[r].MinVersionIndex,
                                    list[b].Ranges[r].MaxVersionIndex);
                for (qsizetype r = 1; r < list[b].References.size(); ++r)
                    out += QStringLiteral(" ref(%1)").arg(list[b].References[r]);
                out += QLatin1Char('\n');
            }
        };
        // The or blocks are all printed before the and blocks, so their relative order is not
        // visible either.
        blocks("or", e.OrBlocks);
        blocks("and", e.AndBlocks);
    }
    for (size_t p = 1; p < SupportedOnProduct.size(); ++p) {
        const SupportedOnProductEntry& e = SupportedOnProduct[p];
        if (e.OwnerFile != file) continue;
        out += QStringLiteral("product %1 display=%2\n").arg(e.Name, S(e.DisplayName));
        for (size_t m = 1; m < e.Majors.size(); ++m) {
            out += QStringLiteral("  major %1 display=%2 index=%3\n")
                       .arg(e.Majors[m].Name, S(e.Majors[m].DisplayName), QString::number(e.Majors[m].VersionIndex));
            for (size_t n = 1; n < e.Majors[m].Minors.size(); ++n)
                out += QStringLiteral("    minor %1 display=%2 index=%3\n")
                           .arg(e.Majors[m].Minors[n].Name, S(e.Majors[m].Minors[n].DisplayName),
                                QString::number(e.Majors[m].Minors[n].VersionIndex));
        }
    }
    return out;
}

// "file | error text | level 1 > level 2 ...", one per load-error row.
inline QStringList ErrorRows() {
    // Rows are not filtered by file; after several reads the list covers all of them, in stored
    // order.
    QStringList rows;
    for (const ADMXLoadErrorRow& r : ADMXLoadErrorRows)
        rows.append(r.File + " | " + r.ErrorText + " | " + r.Levels.join(" > "));
    return rows;
}

// Gives "reference | file | error" for each resolve-error row, in stored order.
inline QStringList ResolveRows() {
    QStringList rows;
    for (const ADMXResolveErrorRow& r : ADMXResolveErrorRows)
        rows.append(r.Reference + " | " + r.FileName + " | " + r.Error);
    return rows;
}

// The tree below a node as text: one line per node, indented by depth,
// "key text image".
inline QString DumpTree(const TemplateTreeHost& host, TreeNodeId from) {
    QString out;
    // The starting node is itself printed, at depth 0. An explicit stack replaces recursion.
    std::vector<std::pair<TreeNodeId, int>> stack{{from, 0}};
    while (!stack.empty()) {
        // The pair is copied, not referenced, because pop_back destroys the element on the next
        // line.
        const auto [n, depth] = stack.back();
        stack.pop_back();
        out += QString(depth * 2, ' ') + host.NodeKey(n) + " " + host.NodeText(n) + " " +
               QString::number(host.NodeImage(n)) + "\n";
        std::vector<std::pair<TreeNodeId, int>> kids;
        for (TreeNodeId c = host.FirstChild(n); c; c = host.NextSibling(c)) kids.push_back({c, depth + 1});
        // Children are pushed in reverse so that the first one is on top. With children A and B, A
        // is popped next and its whole subtree is printed before B, which keeps the text in
        // display order.
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    return out;
}

}  // namespace admxtest
