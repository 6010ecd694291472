// Real vendor templates (Mozilla's Firefox templates, MPL 2.0, in
// tests/fixtures/firefox with their LICENSE; Samba's, from its Debian
// package) through a load, a save to a new folder and a reload: the model
// stays equal, the saved XML equals the original element by element but for
// what the writer's own rules change (the table below), and a second save
// writes the same bytes but for the date of the "Created on" comment.
#include "WriterTestSupport.h"

#include <QDir>
#include <QXmlStreamReader>

#include <functional>
#include <span>

using namespace writertest;

namespace {

QByteArray Firefox(const QString& relative) {
    QFile f(testworld::Fixture(QStringLiteral("firefox/") + relative));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return f.readAll();
}

// One element of a document: its path (each ancestor with its identifying
// attribute), its attributes and its text.
struct Element {
    QStringList path;
    QMap<QString, QString> attributes;
    QString text;
    QString Line() const {
        QStringList a;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) a << it.key() + "=" + it.value();
        return path.join(" > ") + " [" + a.join(" ") + "] {" + text + "}";
    }
};

QString Identity(const QString& name, const QMap<QString, QString>& attributes) {
    for (const char* id : {"name", "id", "refId", "prefix", "valueName", "key", "displayName"})
        if (attributes.contains(id)) return name + "(" + attributes.value(id) + ")";
    return name;
}

// Whitespace between elements and comments are not content; every element
// in document order.
std::vector<Element> Elements(const QByteArray& xml) {
    std::vector<Element> out;
    QXmlStreamReader r(xml);
    QStringList path;
    std::vector<size_t> open;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            Element e;
            for (const QXmlStreamAttribute& a : r.attributes())
                e.attributes.insert(a.qualifiedName().toString(), a.value().toString());
            path << Identity(r.name().toString(), e.attributes);
            e.path = path;
            out.push_back(e);
            open.push_back(out.size() - 1);
        } else if (r.isEndElement()) {
            path.removeLast();
            open.pop_back();
        } else if (r.isCharacters() && !r.isWhitespace() && !open.empty()) {
            out[open.back()].text += r.text().toString();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

// The changes the writer's rules make to a file it reads and writes back,
// each applied to the original before the comparison. Element order is not
// compared: the writer writes each section in the order of its tree walk.
struct Normalisation {
    const char* rule;
    // Null for a rule the comparison itself carries out.
    std::function<void(std::vector<Element>&, const QByteArray& admx)> apply;
};

QString Last(const Element& e) { return e.path.last().section('(', 0, 0); }

// Presentations nothing refers to are not written (an ADML file's
// presentations are written as the ADMX file's policies use them); every
// string is, used or not.
std::vector<Element> Referenced(const std::vector<Element>& elements, const QByteArray& admx) {
    const QString refs = QString::fromUtf8(admx);
    std::vector<Element> kept;
    for (const Element& e : elements) {
        const auto presentation =
            std::find_if(e.path.begin(), e.path.end(), [](const QString& p) { return p.startsWith("presentation("); });
        if (presentation != e.path.end() && !refs.contains("$(presentation." + presentation->mid(13).chopped(1) + ")"))
            continue;
        kept.push_back(e);
    }
    return kept;
}

const Normalisation kAdmxRules[] = {
    {"comments are the writer's own (its three header comments and one per section)", nullptr},
    {"whitespace between elements is the writer's own indentation", nullptr},
    {"the declaration is UTF-8 with a byte-order mark, whatever the file was", nullptr},
    {"the sections come in a fixed order, and their items in the order of the tree walk", nullptr},
    {"an empty supersededAdm is not written",
     [](std::vector<Element>& all, const QByteArray&) {
         std::erase_if(all, [](const Element& e) {
             return Last(e) == "supersededAdm" && e.attributes.value("fileName").isEmpty();
         });
     }},
    {"an enum or boolean without key is written with the policy's key, the key its value goes to",
     [](std::vector<Element>& all, const QByteArray&) {
         QString policyKey;
         for (Element& e : all) {
             if (Last(e) == "policy") policyKey = e.attributes.value("key");
             if ((Last(e) == "enum" || Last(e) == "boolean") && !e.attributes.contains("key") && !policyKey.isEmpty())
                 e.attributes.insert("key", policyKey);
         }
     }},
    {"a list's defaultKey is written as the key of each of its items that named none",
     [](std::vector<Element>& all, const QByteArray&) {
         for (const Element& list : all) {
             if (!list.attributes.contains("defaultKey")) continue;
             for (Element& item : all)
                 if (item.path.size() > list.path.size() && item.path.mid(0, list.path.size()) == list.path &&
                     !item.attributes.contains("key"))
                     item.attributes.insert("key", list.attributes.value("defaultKey"));
         }
         for (Element& e : all) {
             if (!e.attributes.contains("defaultKey")) continue;
             e.attributes.remove("defaultKey");
         }
         // The items' paths name them by their key now.
         for (Element& e : all)
             for (QString& p : e.path)
                 if (p.startsWith("item(")) p = "item";
     }},
};

const Normalisation kAdmlRules[] = {
    {"comments, whitespace, declaration and order as for the ADMX file", nullptr},
    {"presentations nothing refers to are not written",
     [](std::vector<Element>& all, const QByteArray& admx) { all = Referenced(all, admx); }},
    {"a textBox's empty label is not written",
     [](std::vector<Element>& all, const QByteArray&) {
         std::erase_if(all, [](const Element& e) {
             return Last(e) == "label" && e.text.isEmpty() && e.path.size() > 1 &&
                    e.path[e.path.size() - 2].startsWith("textBox");
         });
     }},
    {"xml:space is not kept (the text is kept as it is anyway)",
     [](std::vector<Element>& all, const QByteArray&) {
         for (Element& e : all) e.attributes.remove("xml:space");
     }},
};

QStringList Lines(std::vector<Element> elements, bool itemsByKey) {
    QStringList lines;
    for (Element& e : elements) {
        if (itemsByKey)
            for (QString& p : e.path)
                if (p.startsWith("item(")) p = "item";
        lines << e.Line();
    }
    lines.sort();
    return lines;
}

void ExpectSameElements(const QString& what, std::vector<Element> original, const std::vector<Element>& saved,
                        const QByteArray& admx, bool isAdmx) {
    for (const Normalisation& n : isAdmx ? std::span<const Normalisation>(kAdmxRules) : std::span(kAdmlRules))
        if (n.apply) n.apply(original, admx);
    const QStringList a = Lines(original, true), b = Lines(saved, true);
    EXPECT_TRUE(a == b) << what.toStdString() << "\n" << Difference(a, b).toStdString();
}

QByteArray Undated(QByteArray bytes) {
    return QString::fromUtf8(bytes)
        .replace(QRegularExpression("<!--Created on \\d\\d [A-Z][a-z][a-z] \\d{4} \\d\\d:\\d\\d:\\d\\d-->"),
                 "<!--Created on DATE-->")
        .toUtf8();
}

// Loads the folder, saves every named file into a second folder, reloads
// it there, saves again: the model, the elements and the bytes.
void RoundTrip(const QStringList& files, const QString& chosen, int loadErrorRows) {
    EditorTree editor;
    LoadFolder(editor, {chosen});
    const QStringList rows = ErrorRows();
    EXPECT_EQ(rows.size(), loadErrorRows) << rows.join("\n").toStdString();
    std::map<QString, QStringList> before;
    std::map<QString, std::pair<QByteArray, QByteArray>> originals;
    for (const QString& name : files) {
        before[name] = Blocks(FileNamed(name));
        originals[name] = {Disk(Folder + "\\" + name + ".admx"), Disk(Folder + "\\en-US\\" + name + ".adml")};
    }
    // To a new folder: the records point there.
    const QString saved = QStringLiteral("C:\\Saved\\PolicyDefinitions");
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        if (TemplateFiles[f].Folder == Folder) TemplateFiles[f].Folder = saved;
    testworld::Ui().Clear();
    for (const QString& name : files) ASSERT_TRUE(Save(editor, FileNamed(name))) << name.toStdString();
    EXPECT_EQ(testworld::Ui().MsgBoxTexts(), QStringList());
    std::map<QString, std::pair<QByteArray, QByteArray>> first;
    for (const QString& name : files) {
        first[name] = {Disk(saved + "\\" + name + ".admx"), Disk(saved + "\\en-US\\" + name + ".adml")};
        ExpectSameElements(name + ".admx", Elements(originals[name].first), Elements(first[name].first),
                           originals[name].first, true);
        ExpectSameElements(name + ".adml", Elements(originals[name].second), Elements(first[name].second),
                           originals[name].first, false);
    }

    // The reload from the new folder, with the files not saved beside the
    // saved ones, and a second save there.
    for (const QString& culture : {QString(), QStringLiteral("\\en-US")})
        for (const QString& entry : QDir(ToLinuxPath(Folder + culture)).entryList(QDir::Files))
            if (!QFileInfo::exists(ToLinuxPath(saved + culture) + "/" + entry))
                QFile::copy(ToLinuxPath(Folder + culture) + "/" + entry, ToLinuxPath(saved + culture) + "/" + entry);
    QDir(ToLinuxPath(Folder)).removeRecursively();
    QDir().rename(ToLinuxPath(saved), ToLinuxPath(Folder));
    // What the schema does not define is written back as read and told again.
    LoadFolder(editor, {chosen});
    QStringList rowsAgain = ErrorRows(), rowsFirst = rows;  // in the order of the written file
    rowsAgain.sort();
    rowsFirst.sort();
    EXPECT_EQ(rowsAgain, rowsFirst);
    for (const QString& name : files) {
        const QStringList after = Blocks(FileNamed(name));
        EXPECT_TRUE(after == before[name]) << name.toStdString() << "\n"
                                           << Difference(before[name], after).toStdString();
    }
    for (const QString& name : files) ASSERT_TRUE(Save(editor, FileNamed(name)));
    for (const QString& name : files) {
        EXPECT_EQ(Undated(Disk(Folder + "\\" + name + ".admx")), Undated(first[name].first)) << name.toStdString();
        EXPECT_EQ(Undated(Disk(Folder + "\\en-US\\" + name + ".adml")), Undated(first[name].second))
            << name.toStdString();
    }
}

TEST(RealTemplates, FirefoxRoundTrips) {
    for (const char* name : {"firefox", "mozilla"}) {
        Place(Folder + "\\" + name + ".admx", Firefox(QString(name) + ".admx"));
        Place(Folder + "\\en-US\\" + name + ".adml", Firefox(QString("en-US/") + name + ".adml"));
    }
    RoundTrip({"firefox", "mozilla"}, "firefox", 0);
    // What the templates rely on: lists numbered 1, 2, 3 and lists of expandable values.
    const QByteArray admx = Disk(Folder + "\\firefox.admx");
    EXPECT_EQ(admx.count("valuePrefix=\"\""), Firefox("firefox.admx").count("valuePrefix=\"\""));
    EXPECT_EQ(admx.count("expandable=\"true\""), Firefox("firefox.admx").count("expandable=\"true\""));
}

TEST(RealTemplates, SambaRoundTrips) {
    Place(Folder + "\\samba.admx", Installed("/usr/share/samba/admx/samba.admx"));
    Place(Folder + "\\en-US\\samba.adml", Installed("/usr/share/samba/admx/en-US/samba.adml"));
    Place(Folder + "\\windows.admx", FixtureBytes("catalogue/windows/windows.admx"));
    Place(Folder + "\\en-US\\windows.adml", FixtureBytes("catalogue/windows/en-US/windows.adml"));
    // Its lists carry a valueName, which the schema does not define.
    // Its lists' valueName, as Windows' own files carry it: kept, no row.
    RoundTrip({"samba"}, "samba", 0);
}

}  // namespace
