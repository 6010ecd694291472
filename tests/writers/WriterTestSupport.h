#pragma once
// What the writer tests share: a PolicyDefinitions folder of the test's
// world loaded as the editor loads it, a save of one of its files, and the
// model of a file as text blocks in a fixed order, so that two loads compare
// item by item whatever order the files held them in.
#include "../admx/AdmxTestSupport.h"
#include "admx/ADMXCatalogue.h"
#include "admx/ADMXLoad.h"
#include "admx/ADMXTree.h"
#include "templatemodel/TemplateTreeWidget.h"
#include "writers/SaveADMX.h"

#include <QRegularExpression>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace writertest {

using namespace admxtest;

inline QByteArray Installed(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString() << " (scripts/deps installs samba)";
    return f.readAll();
}

inline QByteArray WriterFixture(const QString& relative) {
    QFile f(testworld::Fixture(QStringLiteral("writers/") + relative));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

// The hand-made pair with every element kind, and the base file it uses.
inline void PlaceEvery() {
    Place(Folder + "\\every.admx", WriterFixture("every/every.admx"));
    Place(Folder + "\\en-US\\every.adml", WriterFixture("every/en-US/every.adml"));
    Place(Folder + "\\base.admx", WriterFixture("every/base.admx"));
    Place(Folder + "\\en-US\\base.adml", WriterFixture("every/en-US/base.adml"));
}

inline QByteArray Disk(const QString& winPath) { return testworld::ReadFile(ToLinuxPath(winPath)); }

// The editor's tree over a real tree control.
struct EditorTree {
    QTreeWidget widget;
    TemplateTreeWidget tree{&widget};
};

inline qint32 FileNamed(const QString& name) {
    for (size_t i = 1; i < TemplateFiles.size(); ++i)
        if (TemplateFiles[i].Name.compare(name, Qt::CaseInsensitive) == 0) return qint32(i);
    return 0;
}

// A fresh model of the folder with the named files chosen (and what they
// need), loaded with every box answered by its default; the report windows
// are not wired, their rows stay for the test.
inline void LoadFolder(EditorTree& editor, const QStringList& chosen) {
    FreshModel();
    CatalogueLoaded = {};
    ADMXDirectory = Folder;
    QwordMultiLineSupport = true;
    ADMXEditing = true;
    testworld::Ui().SetLenientMsgBoxes(true);
    ResetTemplateTree(editor.tree);
    LoadADMXCatalogue(&editor.tree, 2);
    for (const QString& name : chosen) {
        const qint32 f = FileNamed(name);
        ASSERT_NE(f, 0) << name.toStdString();
        ASSERT_TRUE(MarkADMXFileNeeded(f, true)) << name.toStdString();
    }
    LoadMarkedADMXFiles(editor.tree, QString(), false);
}

inline bool Save(EditorTree& editor, qint32 file, qint32 mode = 1, qint32 language = 0) {
    SaveFileIndex = file;
    ADMLMode = mode;
    SaveLanguageIndex = language;
    ResetWrittenFlags();
    const bool saved = SaveADMX(editor.tree);
    ADMLMode = 1;
    return saved;
}

// What the shared dump leaves out: the attributes kept as read, the
// references kept unresolved, the keys of parts and client extensions.
inline QString ExtraFields(qint32 file) {
    QString out;
    for (qint32 c = TemplateFiles[size_t(file)].FirstCategory; c > 0; c = Categories[size_t(c)].NextOfFile) {
        const CategoryEntry& e = Categories[size_t(c)];
        out += QStringLiteral("kept of category %1 key=%2 refs=%3|%4\n")
                   .arg(e.Name, Q(e.Key), e.DisplayNameRef, e.ExplainRef);
    }
    for (qint32 p = 1; p <= PolicyCount; ++p) {
        const PolicyEntry& policy = PolicyArray[size_t(p)];
        if (policy.OwnerFile != file) continue;
        out += QStringLiteral("kept of policy %1 ext=%2 refs=%3|%4\n")
                   .arg(policy.Name, policy.ClientExt, policy.DisplayNameRef, policy.ExplainRef);
        for (qint32 k = policy.FirstPart; k > 0 && k < policy.FirstPart + policy.NumParts; ++k) {
            const PartIndexEntry& pi = PartIndex[size_t(k)];
            const size_t i = size_t(pi.Index);
            if (pi.PartType == PartListBox)
                out += QStringLiteral("  list %1 prefixset=%2 expandable=%3 ext=%4\n")
                           .arg(ListBoxParts[i].RefId, B(ListBoxParts[i].ValuePrefixSet), B(ListBoxParts[i].Expandable),
                                ListBoxParts[i].ClientExt);
            else if (pi.PartType == PartEditText)
                out += QStringLiteral("  text %1 soft=%2 maxStrings=%3 height=%4 dialog=%5 ext=%6\n")
                           .arg(EditTextParts[i].RefId, B(EditTextParts[i].Soft), EditTextParts[i].MaxStrings,
                                EditTextParts[i].DefaultHeight, B(EditTextParts[i].ShowAsDialog),
                                EditTextParts[i].ClientExt);
            else if (pi.PartType == PartNumeric)
                out += QStringLiteral("  decimal %1 key=%2 soft=%3 ext=%4\n")
                           .arg(NumericParts[i].RefId, Q(NumericParts[i].Key), B(NumericParts[i].Soft),
                                NumericParts[i].ClientExt);
            else if (pi.PartType == PartComboBox)
                out += QStringLiteral("  combo %1 soft=%2 required=%3 expandable=%4 ext=%5\n")
                           .arg(ComboBoxParts[i].RefId, B(ComboBoxParts[i].Soft), B(ComboBoxParts[i].Required),
                                B(ComboBoxParts[i].ExpandableText), ComboBoxParts[i].ClientExt);
            else if (pi.PartType == PartCheckBox)
                out += QStringLiteral("  boolean %1 ext=%2\n").arg(CheckBoxParts[i].RefId, CheckBoxParts[i].ClientExt);
            else if (pi.PartType == PartDropDownList)
                out += QStringLiteral("  enum %1 ext=%2\n")
                           .arg(DropDownListParts[i].RefId, DropDownListParts[i].ClientExt);
        }
    }
    return out;
}

// The file's items, one block each, sorted: a block is a line that starts
// an item and the indented lines under it.
inline QStringList Blocks(qint32 file) {
    const TemplateFileEntry& f = TemplateFiles[size_t(file)];
    QString dump = Dump(file);
    dump += QStringLiteral("target %1 %2\n").arg(f.Target.Prefix, f.Target.Namespace);
    for (size_t u = 1; u < f.Using.size(); ++u)
        dump += QStringLiteral("using %1 %2\n").arg(f.Using[u].Prefix, f.Using[u].Namespace);
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].OwnerFile == file)
            dump +=
                QStringLiteral("presentation of %1 class %2: %3\n")
                    .arg(PolicyArray[size_t(p)].Name, PolicyClasses.value(p), PolicyArray[size_t(p)].PresentationRef);
    dump += QStringLiteral("resources fallback=%1 culture=%2\n").arg(f.FallbackCulture, f.CultureFolder);
    dump += ExtraFields(file);
    QStringList blocks;
    for (const QString& line : dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char(' ')) && !blocks.isEmpty())
            blocks.back() += QLatin1Char('\n') + line;
        else
            blocks.append(line);
    }
    // The string count of the file line: strings nothing refers to are not written.
    if (!blocks.isEmpty()) blocks.front().remove(QRegularExpression(QStringLiteral(" strings=\\d+")));
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// Lines of a that b lacks and of b that a lacks, for a readable failure.
inline QString Difference(const QStringList& a, const QStringList& b) {
    QString out;
    int shown = 0;
    for (const QString& s : a)
        if (!b.contains(s) && shown++ < 6) out += QStringLiteral("- ") + s + QLatin1Char('\n');
    shown = 0;
    for (const QString& s : b)
        if (!a.contains(s) && shown++ < 6) out += QStringLiteral("+ ") + s + QLatin1Char('\n');
    return out;
}

}  // namespace writertest
