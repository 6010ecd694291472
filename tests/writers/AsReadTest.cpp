// What a store's real files hold and a save must give back as it was read:
// list entries that name their owner's own value, values a file left out,
// elements without registry meaning, attributes outside the schema, a
// presentation's spinner and texts of blanks or after a CDATA section; and
// files whose parent categories no loaded file defines.
#include "WriterTestSupport.h"

#include "RegistryWrites.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace writertest;

namespace {

void PlaceAsReadPair() {
    Place(Folder + "\\asread.admx", WriterFixture("asread/asread.admx"));
    Place(Folder + "\\en-US\\asread.adml", WriterFixture("asread/en-US/asread.adml"));
}

const PolicyEntry& AsReadPolicy(const QString& name) {
    for (qint32 p = 1; p <= PolicyCount; ++p)
        if (PolicyArray[size_t(p)].Name == name && !PolicyArray[size_t(p)].IsSplitCopy) return PolicyArray[size_t(p)];
    ADD_FAILURE() << name.toStdString();
    return PolicyArray[0];
}

// The policy's registry records, one line each: key, name, both sides.
QStringList AsReadRecords(const PolicyEntry& p) {
    QStringList out;
    for (qint32 i = p.FirstValue; i > 0 && i < p.FirstValue + p.NumValues; ++i) {
        const ActionEntry& a = ActionList[size_t(i)];
        out << QStringLiteral("%1|%2|%3:%4|%5:%6")
                   .arg(a.Key, a.ValueName)
                   .arg(a.ValueType[0])
                   .arg(a.Value[0])
                   .arg(a.ValueType[1])
                   .arg(a.Value[1]);
    }
    return out;
}

template <class Part>
const Part& AsReadPartOf(const PolicyEntry& p, short type, const std::vector<Part>& parts, const QString& refId) {
    for (qint32 k = p.FirstPart; k > 0 && k < p.FirstPart + p.NumParts; ++k)
        if (PartIndex[size_t(k)].PartType == type && parts[size_t(PartIndex[size_t(k)].Index)].RefId == refId)
            return parts[size_t(PartIndex[size_t(k)].Index)];
    ADD_FAILURE() << refId.toStdString();
    return parts[0];
}

QStringList AsReadErrorTexts() {
    QStringList out;
    for (const ADMXLoadErrorRow& r : ADMXLoadErrorRows) out << r.File + " | " + r.ErrorText;
    return out;
}

// Loaded, saved, loaded again and saved again: the model of the second load
// equals the first, the second save writes the bytes of the first.
TEST(AsRead, ListEntriesLeftOutValuesAndKeptElementsComeBackAsRead) {
    PlaceAsReadPair();
    EditorTree editor;
    LoadFolder(editor, {"asread"});
    // Attributes the schema does not define: one row each, none taken for a
    // defined one; those Microsoft's own files carry there (nosort on a
    // dropdownList, noSort on a checkBox) give none, and all come back as read.
    const QStringList rows = AsReadErrorTexts();
    EXPECT_EQ(rows.size(), 2) << rows.join("\n").toStdString();
    for (const char* name : {"maxvalue", "required"})
        EXPECT_EQ(rows.filter(QString::fromLatin1(name)).size(), 1) << name;

    // A list item naming the policy's own value stays an entry of its own.
    const PolicyEntry& own = AsReadPolicy("OwnAndLists");
    EXPECT_EQ(AsReadRecords(own),
              QStringList({"Software\\Policies\\AsRead|Mode|1:2|1:0",
                           "Software\\Policies\\AsRead|Mode|3:|2:", "Software\\Policies\\AsRead|Other|3:|1:7"}));
    const PolicyEntry& elements = AsReadPolicy("Elements");
    // An enum item's value list entry for the enum's own value stays an entry.
    const auto& level = AsReadPartOf(elements, PartDropDownList, DropDownListParts, "Level");
    EXPECT_EQ(level.KeyList.size(), 3u);
    if (level.Items.size() > 2 && level.Items[2].size() > 2) {
        EXPECT_EQ(level.Items[1][2].Value, "3");
        EXPECT_EQ(level.Items[2][2].Value, "255");
    }
    EXPECT_FALSE(level.NoSort);
    // So does a check box's true list entry for the box's own value.
    const auto& flag = AsReadPartOf(elements, PartCheckBox, CheckBoxParts, "Flag");
    EXPECT_EQ(flag.NumActions, 2);
    // maxvalue is no maxValue; spin="false" has no spinner whatever its step.
    EXPECT_EQ(AsReadPartOf(elements, PartNumeric, NumericParts, "Range").Max, QString());
    EXPECT_EQ(AsReadPartOf(elements, PartNumeric, NumericParts, "Range").Spin, 0);
    EXPECT_EQ(AsReadPartOf(elements, PartNumeric, NumericParts, "Still").Spin, 0);
    EXPECT_EQ(TemplateText(own.Explain), "Before the section and after it");
    EXPECT_EQ(TemplateText(elements.Explain), "   ");
    const QStringList before = Blocks(FileNamed("asread"));

    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("asread")));
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
    const QByteArray admx = Disk(Folder + "\\asread.admx"), adml = Disk(Folder + "\\en-US\\asread.adml");
    const char* admxHolds[] = {
        "<supersededAdm fileName=\"first.adm\" />",
        "<supersededAdm fileName=\"second.adm\" />",
        "<annotation application=\"Oltrane\" >A note on the file</annotation>",
        "<annotation application=\"Oltrane\" >A note on the category</annotation>",
        "<seeAlso >First place</seeAlso>",
        "<seeAlso >Second place</seeAlso>",
        "<keywords >alpha beta</keywords>",
        "<annotation application=\"Oltrane\" >A note on the policy</annotation>",
        "<seeAlso >Another policy</seeAlso>",
        "<seeAlso >A third policy</seeAlso>",
        "<keywords >gamma</keywords>",
        "maxvalue=\"9999\"",
        "required=\"true\"",
    };
    for (const char* text : admxHolds) EXPECT_TRUE(admx.contains(text)) << text;
    // Nothing the file left out, nothing taken for another attribute.
    for (const char* text : {"disabledValue", "falseValue", "maxValue", "value=\"0\""})
        EXPECT_FALSE(admx.contains(text)) << text;
    EXPECT_EQ(admx.count("valueName=\"Mode\""), 2);
    EXPECT_EQ(admx.count("valueName=\"Level\""), 2);
    EXPECT_EQ(admx.count("valueName=\"Flag\""), 2);
    const char* admlHolds[] = {
        "<annotation application=\"Oltrane\" >A note on the language file</annotation>",
        "nosort=\"true\"",
        "noSort=\"true\"",
        "spinStep=\"5\" spin=\"false\"",
        "refId=\"Still\" spin=\"false\"",
        "spinStep=\"0\"",
        "Before the section and after it",
        ">   </string>",
    };
    for (const char* text : admlHolds) EXPECT_TRUE(adml.contains(text)) << text;

    LoadFolder(editor, {"asread"});
    EXPECT_EQ(AsReadErrorTexts(), rows);
    const QStringList after = Blocks(FileNamed("asread"));
    EXPECT_TRUE(after == before) << Difference(before, after).toStdString();
    EXPECT_EQ(AsReadRecords(AsReadPolicy("OwnAndLists")), AsReadRecords(own));
    ASSERT_TRUE(Save(editor, FileNamed("asread")));
    auto withoutStamp = [](const QByteArray& bytes) {
        return QString::fromUtf8(bytes).remove(QRegularExpression("<!--Created on [^>]*-->"));
    };
    EXPECT_EQ(withoutStamp(Disk(Folder + "\\asread.admx")), withoutStamp(admx));
    EXPECT_EQ(withoutStamp(Disk(Folder + "\\en-US\\asread.adml")), withoutStamp(adml));
}

// A value the file gave is written; one it left out is written only once
// the user has changed it from what the reader left there.
// A file system's clock moves in ticks: a file saved and read again within
// one tick carries the date of the file it replaced. The rows of a file the
// program wrote are shown again at its next read all the same.
TEST(AsRead, AFileSavedWithinOneClockTickShowsItsRowsAgainAtTheNextLoad) {
    PlaceAsReadPair();
    const QByteArray admxPath = QFile::encodeName(ToLinuxPath(Folder + "\\asread.admx"));
    struct stat placed {};
    ASSERT_EQ(::stat(admxPath.constData(), &placed), 0);
    EditorTree editor;
    LoadFolder(editor, {"asread"});
    const QStringList rows = AsReadErrorTexts();
    ASSERT_EQ(rows.size(), 2) << rows.join("\n").toStdString();
    ASSERT_TRUE(Save(editor, FileNamed("asread")));
    const struct timespec sameTick[2] = {placed.st_atim, placed.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, admxPath.constData(), sameTick, 0), 0);
    LoadFolder(editor, {"asread"});
    EXPECT_EQ(AsReadErrorTexts(), rows);
}

TEST(AsRead, ALeftOutSideIsWrittenOnceChanged) {
    PlaceAsReadPair();
    EditorTree editor;
    LoadFolder(editor, {"asread"});
    const PolicyEntry& own = AsReadPolicy("OwnAndLists");
    ActionList[size_t(own.FirstValue)].Value[1] = QStringLiteral("5");
    ASSERT_TRUE(Save(editor, FileNamed("asread")));
    EXPECT_TRUE(Disk(Folder + "\\asread.admx").contains("<disabledValue >"));
    LoadFolder(editor, {"asread"});
    EXPECT_EQ(AsReadRecords(AsReadPolicy("OwnAndLists")).value(0), "Software\\Policies\\AsRead|Mode|1:2|1:5");
}

// Parents that no loaded file defines, and a policy that names none: the
// file is saved with them as read, and one message names them.
TEST(AsRead, UnresolvedParentsAreSavedAsReadWithOneMessage) {
    Place(Folder + "\\orphan.admx", WriterFixture("orphan/orphan.admx"));
    Place(Folder + "\\en-US\\orphan.adml", WriterFixture("orphan/en-US/orphan.adml"));
    EditorTree editor;
    LoadFolder(editor, {"orphan"});
    const QStringList before = Blocks(FileNamed("orphan"));
    testworld::Ui().Clear();
    ASSERT_TRUE(Save(editor, FileNamed("orphan")));
    const QStringList boxes = testworld::Ui().MsgBoxTexts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
    EXPECT_EQ(boxes[0],
              "'orphan' is saved with these parent categories as they were read, as no loaded file "
              "defines them:\r   category Lost: parent NoSuchParent\r   policy Orphaned: parent "
              "NoSuchCategory\r   policy Parentless: no parent category in the file");
    const QByteArray admx = Disk(Folder + "\\orphan.admx");
    EXPECT_TRUE(admx.contains("<parentCategory ref=\"NoSuchParent\" />"));
    EXPECT_TRUE(admx.contains("<parentCategory ref=\"NoSuchCategory\" />"));
    EXPECT_TRUE(admx.contains("<policy name=\"Parentless\""));
    EXPECT_EQ(admx.count("<parentCategory"), 3);
    EXPECT_TRUE(Disk(Folder + "\\en-US\\orphan.adml").contains("<presentation id=\"Parentless\" >"));
    LoadFolder(editor, {"orphan"});
    const QStringList after = Blocks(FileNamed("orphan"));
    EXPECT_TRUE(after == before) << Difference(before, after).toStdString();
}

// A store of real and hand-made files saved and loaded again: every policy
// writes on Enable and Disable what it wrote before, and a second save
// writes the bytes of the first.
TEST(AsRead, AStoreSavedAndReloadedWritesTheSameRegistryValues) {
    auto firefox = [](const QString& relative) {
        QFile f(testworld::Fixture(QStringLiteral("firefox/") + relative));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
        return f.readAll();
    };
    for (const char* name : {"firefox", "mozilla"}) {
        Place(Folder + "\\" + name + ".admx", firefox(QString(name) + ".admx"));
        Place(Folder + "\\en-US\\" + name + ".adml", firefox(QString("en-US/") + name + ".adml"));
    }
    Place(Folder + "\\samba.admx", Installed("/usr/share/samba/admx/samba.admx"));
    Place(Folder + "\\en-US\\samba.adml", Installed("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Folder + "\\windows.admx", FixtureBytes("catalogue/windows/windows.admx"));
    Place(Folder + "\\en-US\\windows.adml", FixtureBytes("catalogue/windows/en-US/windows.adml"));
    PlaceAsReadPair();
    Place(Folder + "\\orphan.admx", WriterFixture("orphan/orphan.admx"));
    Place(Folder + "\\en-US\\orphan.adml", WriterFixture("orphan/en-US/orphan.adml"));
    const QStringList files{"firefox", "mozilla", "samba", "windows", "asread", "orphan"};
    EditorTree editor;
    LoadFolder(editor, files);
    // Sorted: policies of one display name come in the order the file holds them.
    auto writesOf = [](const QString& name) {
        QStringList lines = registrywrites::Lines(FileNamed(name));
        lines.sort();
        return lines;
    };
    std::map<QString, QStringList> writes;
    qsizetype all = 0;
    for (const QString& name : files) all += (writes[name] = writesOf(name)).size();
    EXPECT_GT(all, 1000);
    // The policies whose parent did not resolve are compared too.
    EXPECT_FALSE(writes["orphan"].filter("User|Parentless|enable|part 1|").isEmpty())
        << writes["orphan"].join("\n").toStdString();
    EXPECT_FALSE(writes["orphan"].filter("Machine|Orphaned|enable|").isEmpty());
    for (const QString& name : files) ASSERT_TRUE(Save(editor, FileNamed(name))) << name.toStdString();
    std::map<QString, QString> saved;
    auto undated = [](const QByteArray& bytes) {
        return QString::fromUtf8(bytes).remove(QRegularExpression("<!--Created on [^>]*-->"));
    };
    for (const QString& name : files)
        saved[name] =
            undated(Disk(Folder + "\\" + name + ".admx")) + undated(Disk(Folder + "\\en-US\\" + name + ".adml"));

    LoadFolder(editor, files);
    for (const QString& name : files) {
        const QStringList after = writesOf(name);
        EXPECT_TRUE(after == writes[name]) << name.toStdString() << "\n"
                                           << Difference(writes[name], after).toStdString();
    }
    for (const QString& name : files) ASSERT_TRUE(Save(editor, FileNamed(name))) << name.toStdString();
    for (const QString& name : files)
        EXPECT_EQ(undated(Disk(Folder + "\\" + name + ".admx")) + undated(Disk(Folder + "\\en-US\\" + name + ".adml")),
                  saved[name])
            << name.toStdString();
}

}  // namespace
