// The pool that reads and parses XML files on worker threads: each file
// taken from it loads exactly as LoadXMLFile loads it on the caller's thread.
#include "TestWorld.h"
#include "foundation/XMLParseAhead.h"
#include "platform/Paths.h"
#include "platform/ScriptedUi.h"
#include "platform/Workers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QtEndian>

namespace {

QString Place(const QString& winPath, const QByteArray& bytes) {
    testworld::WriteFile(ToLinuxPath(winPath), bytes);
    return winPath;
}

QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    QByteArray units(text.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(text.utf16(), text.size(), units.data());
    else
        qToLittleEndian<char16_t>(text.utf16(), text.size(), units.data());
    return out + units;
}

// What a load shows and gives: its result, the boxes it opened and every
// step of the walk.
QStringList Outcome(XMLWalker& walker, const QString& failure) {
    QStringList out{"result: " + failure};
    out << testworld::Ui().MsgBoxTexts();
    testworld::Ui().Clear();
    for (int n = 0; n < 10000; ++n) {
        const short code = GetNextXMLInfo(walker);
        QString line = QString::number(code) + " " + XMLNodeName + " " + XMLNodeText;
        for (size_t a = 1; a < XMLAttributes.size(); ++a)
            line += " " + XMLAttributes[a].Name + "=" + XMLAttributes[a].Value;
        out << line;
        if (code == XMLEndOfDocument) break;
    }
    return out;
}

// More files than the pool holds parsed at once, of every kind a load meets.
QStringList PlaceFiles() {
    const QString doc =
        QStringLiteral("<?xml version=\"1.0\"?>\r\n<root a=\"%1\">\r\n<item b=\"x\">text %1</item></root>");
    QStringList files;
    for (int n = 0; n < 40; ++n) {
        const QString name = QStringLiteral("C:\\Data\\f%1.xml").arg(n);
        switch (n % 8) {
            case 0: files << Place(name, doc.arg(n).toUtf8()); break;
            case 1: files << Place(name, "\xEF\xBB\xBF" + doc.arg(n).toUtf8()); break;
            case 2: files << Place(name, Utf16(doc.arg(n), false)); break;
            case 3: files << Place(name, Utf16(doc.arg(n), true)); break;
            case 4: files << Place(name, doc.arg(n).toUtf8().replace("</item>", "\r\n</itm>")); break;  // line 4
            case 5: files << Place(name, QByteArray()); break;
            case 6: files << name; break;  // missing from an existing folder
            case 7:
                QDir().mkpath(ToLinuxPath(name));
                files << name;
                break;  // a folder: cannot be opened
        }
    }
    return files;
}

TEST(XMLParseAhead, EachFileTakenLoadsAsOnTheCallersThread) {
    testworld::Ui().SetLenientMsgBoxes(true);
    const QStringList files = PlaceFiles();
    std::vector<QStringList> alone;
    XMLWalker walker;
    for (const QString& f : files) alone.push_back(Outcome(walker, LoadXMLFile(walker, f)));

    // With workers, and on a system that refuses every thread (the loader parses them all).
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        WorkerThreadsRefused = refused;
        XMLParseAhead pool(4);
        for (const QString& f : files) pool.Add(f, ToLinuxPath(f), false);
        XMLWalker pooled;
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_EQ(Outcome(pooled, LoadXMLFile(pooled, files[i], &pool)), alone[size_t(i)])
                << files[i].toStdString();
    }
    // What the table covers: a walk, a box with the line, a failure told.
    EXPECT_EQ(alone[0].value(1), "1 xml  version=1.0");
    EXPECT_EQ(alone[4].value(1),
              "Input File \"C:\\Data\\f4.xml\" Doesn't Parse\rReason: Start-end tags mismatch\rLine: 4");
    EXPECT_TRUE(alone[7].value(0).startsWith("result: Error code ")) << alone[7].value(0).toStdString();
}

// A file queued with the bytes read before (as a loader does to name an
// unreadable file early): the pool parses those bytes, whatever the file
// holds by then, and the load is the one the read would have given.
TEST(XMLParseAhead, AFileReadFirstLoadsFromTheBytesRead) {
    testworld::Ui().SetLenientMsgBoxes(true);
    const QStringList files = PlaceFiles();
    std::vector<QStringList> alone;
    XMLWalker walker;
    for (const QString& f : files) alone.push_back(Outcome(walker, LoadXMLFile(walker, f)));

    XMLParseAhead pool(4);
    for (const QString& f : files) pool.Add(f, ToLinuxPath(f), false, ReadXMLFile(ToLinuxPath(f)));
    for (qsizetype i = 0; i < files.size(); ++i)
        if (i % 8 <= 5) Place(files[i], "<changed/>");
    XMLWalker pooled;
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(Outcome(pooled, LoadXMLFile(pooled, files[i], &pool)), alone[size_t(i)]) << files[i].toStdString();
}

TEST(XMLParseAhead, TakingAFileDropsThoseBeforeItAndAFileNotQueuedIsNotTaken) {
    const QString doc = QStringLiteral("<r n=\"%1\"/>");
    QStringList files;
    for (int n = 0; n < 6; ++n) files << Place(QStringLiteral("C:\\Data\\g%1.xml").arg(n), doc.arg(n).toUtf8());
    XMLParseAhead pool(2);
    for (const QString& f : files) pool.Add(f, ToLinuxPath(f), false);
    pool.Add(files[1], ToLinuxPath(files[1]), false);  // the same file again, later

    // Not queued: nothing is dropped.
    EXPECT_FALSE(pool.Take("C:\\Data\\other.xml").has_value());
    std::optional<ParsedXMLFile> first = pool.Take(files[0]);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->Result, ParsedXMLFile::Outcome::Parsed);
    // g1 and g2 are dropped by taking g3; the later g1 is still queued.
    std::optional<ParsedXMLFile> third = pool.Take(files[3]);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->Result, ParsedXMLFile::Outcome::Parsed);
    EXPECT_EQ(QString::fromUtf8(third->Document->FirstChild().FirstAttribute().RawValue()), "3");
    EXPECT_FALSE(pool.Take(files[2]).has_value());
    std::optional<ParsedXMLFile> again = pool.Take(files[1]);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(QString::fromUtf8(again->Document->FirstChild().FirstAttribute().RawValue()), "1");
    EXPECT_FALSE(pool.Take(files[5]).has_value());  // behind the one just taken
    pool.Dispose(std::move(first->Document));
    pool.Dispose(nullptr);
    // g4 and g5 are left untaken: the pool drops them when it goes.
}

}  // namespace
