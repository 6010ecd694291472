/*
 * Runs Registry.pol bytes through the reader and compares the setting rows, extension marks and
 * message texts that come out. Most PolReader tests assemble an image with pol::File and give it
 * to ParsePolBytes through Parse, which hands back the message and a copy of the rows. The
 * LoadDotPolfile tests instead write the image under a Windows-style path and look at NewSettings,
 * GPOs and the scripted message boxes. All of this state is global, so each test calls FreshModel
 * first. Row 0 of PolFileSettings and NewSettings is a placeholder, which is why expected sizes
 * there are one more than the number of entries.
 */
#include "readers/PolReader.h"

#include "PolBuilder.h"
#include "TestWorld.h"
#include "acquisition/LoadControl.h"
#include "foundation/sid.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "readers/ReadFrame.h"
#include "runstate/ExtensionTable.h"

#include <gtest/gtest.h>

using pol::File;
using pol::Sz;
using pol::U16;
using pol::U32;

namespace {

// Folder name of the GPO in the test paths; the Machine or User folder directly below it decides
// the side a file belongs to.
const QString kGpo = QStringLiteral("{31B2F340-016D-11D2-945F-00C04FB984F9}");
// Begins with no prefix that belongs to another extension, so its rows are expected under
// AdminTemplateExt whichever list a parse gets.
const QString kKey = QStringLiteral("Software\\Policies\\Contoso");

// Puts the global state back to one empty GPO with no settings. The extension names must come
// first, because the model arrays are sized from the highest index of ExtDescriptor. The tests
// then address the GPO as number 1.
void FreshModel() {
    AddExtensionNames();
    CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
    AddGpoEntry();
    // One default entry fills slot 0, so a size of 1 means that no setting was read.
    NewSettings.assign(1, SettingEntry{});
    ResetPolFileSettings();
    // The parser raises this flag when it meets a damaged character, and a raised flag would make
    // a later check for false fail.
    ExtendedCharsFound = false;
    CurrentExt = AdminTemplateExt;
    CurrentSide = 0;
}

QString GuidPolReaderTest(short ext) { return ExtDescriptor[size_t(ext)].GUID; }
// Puts each extension's GUID in its own square brackets with nothing between them, in the order
// given. This is the list that decides which extensions may claim keys.
QString List(std::initializer_list<short> exts) {
    QString list;
    for (const short e : exts) list += QLatin1Char('[') + GuidPolReaderTest(e) + QLatin1Char(']');
    return list;
}

// The rows a parse leaves, after the parse's message.
struct Parsed {
    // Empty when the whole file was read without complaint; a message does not mean that rows is
    // empty.
    QString message;
    std::vector<SettingEntry> rows;
};
// Clears the shared rows first, so the result holds this parse alone, and copies them without the
// placeholder: rows[0] is PolFileSettings[1]. The reset has to leave that placeholder in place, or
// begin() + 1 would pass the end. The GPO number is fixed at 1. Because the rows are a copy, a
// result stays valid after the next Parse.
Parsed Parse(const QByteArray& bytes, short side = 0, const QString& list = QString()) {
    ResetPolFileSettings();
    Parsed p;
    p.message = ParsePolBytes(bytes, 1, side, list);
    p.rows.assign(PolFileSettings.begin() + 1, PolFileSettings.end());
    return p;
}

// Writes to the Linux place the Windows path maps to, but returns the Windows path, since that is
// the form LoadDotPolfile takes and the message box shows.
QString WritePol(const QString& win, const QByteArray& bytes) {
    testworld::WriteFile(ToLinuxPath(win), bytes);
    return win;
}

}  // namespace

TEST(PolReader, EveryValueTypeGivesItsTypeAndValueText) {
    FreshModel();
    // Little-endian 1 in eight bytes. A REG_QWORD is shown as its bytes in file order, not as a
    // number, hence "01 00 00 ..." below.
    QByteArray qword(8, '\0');
    qword[0] = 1;
    struct Case {
        QString name;
        quint32 type;
        QByteArray data;
        QString typeText;
        QString value;
    };
    // A string holding one zero character. The REG_MULTI_SZ case needs it: its data is a, 0, b, 0,
    // 0 and the expected value a, 0, b, 0, so only the final zero, the one that closes the list,
    // is dropped.
    const QString zero(QChar(0));
    // Points that are easy to miss: a delete name turns a REG_SZ into "Delete" but leaves a
    // REG_DWORD as "Dword"; binary and REG_NONE data give an empty value; the largest DWORD is
    // shown unsigned, not as -1; the space after "String(Expand)" belongs to the text; and "Empty"
    // has size 0, without even a terminator.
    const Case cases[] = {
        {QStringLiteral("Nothing"), REG_NONE, QByteArray("abc"), QStringLiteral("None"), QString()},
        {QStringLiteral("Text"), REG_SZ, Sz(QStringLiteral("hello")), QStringLiteral("String"),
         QStringLiteral("hello")},
        {QStringLiteral("Lines"), REG_SZ, Sz(QStringLiteral("a\r\nb")), QStringLiteral("String"),
         QStringLiteral("a<CR><LF>b")},
        {QStringLiteral("**del.Gone"), REG_SZ, Sz(QStringLiteral(" ")), QStringLiteral("Delete"), QStringLiteral(" ")},
        {QStringLiteral("**DelVals."), REG_SZ, Sz(QString()), QStringLiteral("Delete"), QString()},
        {QStringLiteral("**del.Number"), REG_DWORD, U32(3), QStringLiteral("Dword"), QStringLiteral("3")},
        {QStringLiteral("Path"), REG_EXPAND_SZ, Sz(QStringLiteral("%SystemRoot%\\x")),
         QStringLiteral("String(Expand) "), QStringLiteral("%SystemRoot%\\x")},
        {QStringLiteral("Blob"), REG_BINARY, QByteArray("\x01\x02", 2), QStringLiteral("Binary"), QString()},
        {QStringLiteral("Max"), REG_DWORD, U32(0xFFFFFFFFu), QStringLiteral("Dword"), QStringLiteral("4294967295")},
        {QStringLiteral("List"), REG_MULTI_SZ, U16(QStringLiteral("a") + zero + QStringLiteral("b") + zero + zero),
         QStringLiteral("REG_MULTI_SZ"), QStringLiteral("a") + zero + QStringLiteral("b") + zero},
        {QStringLiteral("Big"), REG_QWORD, qword, QStringLiteral("QWord"), QStringLiteral("01 00 00 00 00 00 00 00")},
        {QStringLiteral("Empty"), REG_SZ, QByteArray(), QStringLiteral("String"), QString()},
    };
    // All cases share one file, so a value that consumes too many or too few bytes also spoils the
    // rows after it.
    File file;
    for (const Case& c : cases) file.Entry(kKey, c.name, c.type, c.data);
    const Parsed p = Parse(file.Bytes(), 1);
    EXPECT_EQ(p.message, QString());
    // Must stop the test on a mismatch, because the loop indexes rows by case number.
    ASSERT_EQ(p.rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SettingEntry& r = p.rows[i];
        EXPECT_EQ(r.Name, cases[i].name);
        EXPECT_EQ(r.Type, cases[i].typeText) << cases[i].name.toStdString();
        EXPECT_EQ(r.Value, cases[i].value) << cases[i].name.toStdString();
        EXPECT_EQ(r.KeyPath, kKey);
        // Class and UserMach both carry the side given to Parse, here 1.
        EXPECT_EQ(r.Class, 1);
        EXPECT_EQ(r.UserMach, 1);
        EXPECT_EQ(r.ExtInt, AdminTemplateExt);
        EXPECT_EQ(r.GPOSource, 1);
    }
}

TEST(PolReader, TextsOutsideLatin1AreDecodedWhole) {
    FreshModel();
    // One character but two UTF-16 units, D83D and DE00, stored as the bytes 3D D8 00 DE. The
    // reader must keep the two together as a valid pair.
    const QString smile = QString::fromUcs4(U"\U0001F600", 1);
    // keyA and keyB have the same length and differ only in their last character, so the second
    // row shows that the whole key is compared and decoded, not taken over from the entry before.
    const QString keyA = QStringLiteral("Software\\Policies\\Отдел\\中");
    const QString keyB = QStringLiteral("Software\\Policies\\Отдел\\文");
    File file;
    file.String(keyA, QStringLiteral("Ωmega"), QStringLiteral("Łukasz ") + smile + QStringLiteral(" é€"));
    file.Dword(keyB, QStringLiteral("Zähler"), 7);
    const Parsed p = Parse(file.Bytes());
    EXPECT_EQ(p.message, QString());
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].KeyPath, keyA);
    EXPECT_EQ(p.rows[0].Name, QStringLiteral("Ωmega"));
    EXPECT_EQ(p.rows[0].Value, QStringLiteral("Łukasz ") + smile + QStringLiteral(" é€"));
    EXPECT_EQ(p.rows[1].KeyPath, keyB);
    EXPECT_EQ(p.rows[1].Name, QStringLiteral("Zähler"));
    // Characters beyond Latin-1 and a complete surrogate pair are valid text and must not raise
    // the warning.
    EXPECT_FALSE(ExtendedCharsFound);

    // A lone surrogate is no character: shown as U+FFFD, and the load warns.
    File broken;
    // D800 is a high surrogate with no low one after it; the letters on both sides must survive
    // the replacement.
    broken.String(kKey, QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B"), QStringLiteral("v"));
    const Parsed q = Parse(broken.Bytes());
    EXPECT_EQ(q.message, QString());
    ASSERT_EQ(q.rows.size(), 1u);
    EXPECT_EQ(q.rows[0].Name, QStringLiteral("A\uFFFDB"));
    EXPECT_TRUE(ExtendedCharsFound);
    ExtendedCharsFound = false;
}

TEST(PolReader, ASemicolonInsideATextIsPartOfIt) {
    FreshModel();
    // An extension force-list: every value name holds an ID, ";" and an address.
    const QString key = QStringLiteral("Software\\Policies\\Browser\\ExtensionInstallForcelist");
    // Odd entries get a key ending in ";odd", so the key changes at each step and the separator
    // occurs in key, name and value alike. Only the terminating zero may end a key or a name, and
    // only the size may end the data; a reader that split at ";" would cut all three.
    const QString path = WritePol(QStringLiteral("C:\\Pol\\") + kGpo + QStringLiteral("\\Machine\\Registry.pol"), [&] {
        File file;
        for (int i = 0; i < 40; ++i)
            file.String(key + (i % 2 ? QStringLiteral(";odd") : QString()),
                        QStringLiteral("abcdefghijklmnop%1;https://example.com/update2/crx").arg(i),
                        QStringLiteral("v;%1;").arg(i));
        return file.Bytes();
    }());
    // LoadDotPolfile takes the extension to load for from this global, not from a parameter.
    CurrentExt = AdminTemplateExt;
    LoadDotPolfile(path, 1, List({AdminTemplateExt}));
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
    // Forty entries and the placeholder.
    ASSERT_EQ(NewSettings.size(), 41u);
    for (int i = 0; i < 40; ++i) {
        // Entry i stands in row i + 1, so file order is checked together with the texts.
        const SettingEntry& r = NewSettings[size_t(i) + 1];
        EXPECT_EQ(r.KeyPath, key + (i % 2 ? QStringLiteral(";odd") : QString()));
        EXPECT_EQ(r.Name, QStringLiteral("abcdefghijklmnop%1;https://example.com/update2/crx").arg(i));
        EXPECT_EQ(r.Value, QStringLiteral("v;%1;").arg(i));
    }
}

TEST(PolReader, RepeatedKeysKeepEachEntrysOwnText) {
    FreshModel();
    const QString pair = QString::fromUcs4(U"\U0001F600", 1);
    // A low surrogate with no high one before it; it is expected back as U+FFFD each time the key
    // occurs, not just the first time.
    const QString lone = QStringLiteral("Software\\") + QChar(0xDC00) + QStringLiteral("x");
    struct Case {
        QString key;
        QString name;
        QString expectedKey;
    };
    // Runs of one key, keys of one length differing in one letter or only
    // in case, and texts beyond ASCII, in the order written.
    const Case cases[] = {
        {QStringLiteral("Software\\Policies\\A"), QStringLiteral("1"), QStringLiteral("Software\\Policies\\A")},
        {QStringLiteral("Software\\Policies\\A"), QStringLiteral("2"), QStringLiteral("Software\\Policies\\A")},
        {QStringLiteral("Software\\Policies\\B"), QStringLiteral("3"), QStringLiteral("Software\\Policies\\B")},
        {QStringLiteral("software\\policies\\b"), QStringLiteral("4"), QStringLiteral("software\\policies\\b")},
        {QStringLiteral("Software\\Policies\\B"), QStringLiteral("5"), QStringLiteral("Software\\Policies\\B")},
        {QStringLiteral("Software\\Отдел"), QStringLiteral("Zähler"), QStringLiteral("Software\\Отдел")},
        {QStringLiteral("Software\\Отдел"), QStringLiteral("é"), QStringLiteral("Software\\Отдел")},
        {QStringLiteral("Software\\") + pair, pair, QStringLiteral("Software\\") + pair},
        {lone, QStringLiteral("6"), QStringLiteral("Software\\\uFFFDx")},
        {lone, QStringLiteral("7"), QStringLiteral("Software\\\uFFFDx")},
        {QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Safer"), QStringLiteral("8"),
         QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Safer")},
        {QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Saver"), QStringLiteral("9"),
         QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Saver")},
        // Keys met again after others keep their text and their extension.
        {QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Safer"), QStringLiteral("10"),
         QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Safer")},
        {QStringLiteral("software\\policies\\b"), QStringLiteral("11"), QStringLiteral("software\\policies\\b")},
        {lone, QStringLiteral("12"), QStringLiteral("Software\\\uFFFDx")},
    };
    File file;
    // The name doubles as the value, so a row that mixes up two entries shows in either column.
    for (const Case& c : cases) file.String(c.key, c.name, c.name);
    // Only EFSRecoveryExt is listed, yet keys outside its prefixes still go to AdminTemplateExt,
    // which is not in the list.
    const Parsed p = Parse(file.Bytes(), 0, List({EFSRecoveryExt}));
    EXPECT_EQ(p.message, QString());
    ASSERT_EQ(p.rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(p.rows[i].KeyPath, cases[i].expectedKey) << i;
        EXPECT_EQ(p.rows[i].Name, cases[i].name) << i;
        EXPECT_EQ(p.rows[i].Value, cases[i].name) << i;
    }
    // Rows 10 and 12 hold the key ending in "Safer", row 11 the equally long one ending in
    // "Saver". Only the first matches the prefix, so the extension must change at row 11 and
    // change back at row 12. Row 13 is the lower-case key met again and belongs to the templates.
    EXPECT_EQ(p.rows[10].ExtInt, EFSRecoveryExt);
    EXPECT_EQ(p.rows[11].ExtInt, AdminTemplateExt);
    EXPECT_EQ(p.rows[12].ExtInt, EFSRecoveryExt);
    EXPECT_EQ(p.rows[13].ExtInt, AdminTemplateExt);
    EXPECT_TRUE(ExtendedCharsFound);
    ExtendedCharsFound = false;
}

// Files of GPO after GPO repeat their keys: a key read before still goes
// to the extension the list of this parse gives it, and still counts as a
// damaged character.
TEST(PolReader, KeysReadBeforeFollowEachParse) {
    FreshModel();
    const QString safer = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Safer\\");
    File file;
    file.String(safer + QStringLiteral("Rules"), QStringLiteral("A"), QStringLiteral("1"));
    file.String(safer + QChar(0xDC00), QStringLiteral("B"), QStringLiteral("2"));
    // The same bytes serve all three parses, so only the list can cause a difference.
    const QByteArray bytes = file.Bytes();
    struct Case {
        QString list;
        short ext;
    };
    // Goes from one list to the other and back, so that an extension remembered from either
    // earlier parse would show.
    const Case cases[] = {
        {List({EFSRecoveryExt}), EFSRecoveryExt},
        {List({AdminTemplateExt}), AdminTemplateExt},
        {List({EFSRecoveryExt}), EFSRecoveryExt},
    };
    for (const Case& c : cases) {
        // Cleared before each parse, so the warning has to come from this reading of the damaged
        // key and cannot be left from the round before.
        ExtendedCharsFound = false;
        const Parsed p = Parse(bytes, 0, c.list);
        ASSERT_EQ(p.rows.size(), 2u);
        EXPECT_EQ(p.rows[0].ExtInt, c.ext) << c.list.toStdString();
        EXPECT_EQ(p.rows[1].ExtInt, c.ext) << c.list.toStdString();
        // The replaced character is part of the key in each round, whichever extension the key
        // goes to.
        EXPECT_EQ(p.rows[1].KeyPath, safer + QChar(0xFFFD));
        EXPECT_TRUE(ExtendedCharsFound);
    }
    ExtendedCharsFound = false;
}

// GPO after GPO holds the same entries: read again, in another file or
// under another key, an entry gives the rows of its first reading, with the
// key, the account names and the damaged-character warning of this one.
TEST(PolReader, EntriesReadBeforeFollowEachRead) {
    FreshModel();
    const QString safer = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Safer");
    const QString account = QStringLiteral("*S-1-5-21-9-8-7-1500");
    // Add returns the index of the record, kept here so that the account can be renamed before the
    // third round. The account ending in 1501 is never added and is therefore expected as its SID,
    // without the leading "*".
    const int record = SidNameCache.Add(account, QStringLiteral("CORP\\first"));
    const QByteArray semi = U16(QStringLiteral(";"));
    // Builds one entry whose size field says 2 while its data is four bytes, the letter x and its
    // zero. The reader has to step over the two uncounted bytes to find the "]".
    const auto outside = [&](const QString& key) {
        // The string's terminator outside its size, another entry after it.
        return U16(QStringLiteral("[")) + Sz(key) + semi +
               File::Value(QStringLiteral("Out"), REG_SZ, Sz(QStringLiteral("x")), 2) + U16(QStringLiteral("]"));
    };
    // Nine brackets with one value each and a tenth with two give the eleven rows expected below.
    // Text and Flag occur under both keys, so an entry's content repeats while its key and
    // extension differ.
    File file;
    file.String(kKey, QStringLiteral("Text"), QStringLiteral("two\r\nlines"));
    file.String(safer, QStringLiteral("Text"), QStringLiteral("two\r\nlines"));
    file.Dword(kKey, QStringLiteral("Flag"), 1);
    file.String(kKey, QStringLiteral("Accounts"), account + QStringLiteral(",*S-1-5-21-9-8-7-1501"));
    file.String(kKey, QStringLiteral("Bad") + QChar(0xD800), QStringLiteral("v"));
    file.Entry(kKey, QStringLiteral("Odd"), 99, QByteArray("xyz"));
    // This entry and the next agree in key, name, type, stated size and counted data. They differ
    // only in what follows: here a zero character and then "]", there "]" at once. Reusing the
    // length of the first for the second would skip its bracket.
    file.Raw(outside(kKey));
    file.Entry(kKey, QStringLiteral("Out"), REG_SZ, U16(QStringLiteral("x")));
    file.Dword(safer, QStringLiteral("Flag"), 1);
    // Two values in one bracket of the key.
    file.Raw(U16(QStringLiteral("[")) + Sz(safer) + semi + File::Value(QStringLiteral("Flag"), REG_DWORD, U32(1)) +
             semi + File::Value(QStringLiteral("Text"), REG_SZ, Sz(QStringLiteral("two\r\nlines"))) +
             U16(QStringLiteral("]")));
    const QByteArray bytes = file.Bytes();

    // Round 0 reads the entries for the first time, round 1 repeats them unchanged, and round 2
    // repeats them after the account got another name.
    for (int round = 0; round < 3; ++round) {
        // The file's bytes do not change, so the new name can only appear if accounts are resolved
        // at each reading and not kept with the entry's text.
        if (round == 2) SidNameCache.SetName(size_t(record), QStringLiteral("CORP\\renamed"));
        ExtendedCharsFound = false;
        const Parsed p = Parse(bytes, 1, List({EFSRecoveryExt}));
        // The unknown type has to be reported again in each round, also when its entry has been
        // read before. The text has no "terminated" part, because reading went on to the end.
        EXPECT_EQ(p.message, QStringLiteral("Incorrect Datatype ( 99).")) << round;
        ASSERT_EQ(p.rows.size(), 11u) << round;
        const QString named = round == 2 ? QStringLiteral("CORP\\renamed") : QStringLiteral("CORP\\first");
        // The expected rows in file order. The last two come from the bracket with two values and
        // share its key.
        const struct {
            QString key, name, type, value;
            short ext;
        } want[] = {
            {kKey, "Text", "String", "two<CR><LF>lines", AdminTemplateExt},
            {safer, "Text", "String", "two<CR><LF>lines", EFSRecoveryExt},
            {kKey, "Flag", "Dword", "1", AdminTemplateExt},
            {kKey, "Accounts", "String", named + QStringLiteral(",S-1-5-21-9-8-7-1501"), AdminTemplateExt},
            {kKey, QStringLiteral("Bad\uFFFD"), "String", "v", AdminTemplateExt},
            {kKey, "Odd", "Type 99", QString(), AdminTemplateExt},
            {kKey, "Out", "String", "x", AdminTemplateExt},
            {kKey, "Out", "String", "x", AdminTemplateExt},
            {safer, "Flag", "Dword", "1", EFSRecoveryExt},
            {safer, "Flag", "Dword", "1", EFSRecoveryExt},
            {safer, "Text", "String", "two<CR><LF>lines", EFSRecoveryExt},
        };
        for (size_t i = 0; i < std::size(want); ++i) {
            const SettingEntry& r = p.rows[i];
            EXPECT_EQ(r.KeyPath, want[i].key) << round << " " << i;
            EXPECT_EQ(r.Name, want[i].name) << round << " " << i;
            EXPECT_EQ(r.Type, want[i].type) << round << " " << i;
            EXPECT_EQ(r.Value, want[i].value) << round << " " << i;
            EXPECT_EQ(r.ExtInt, want[i].ext) << round << " " << i;
            EXPECT_EQ(r.UserMach, 1) << round << " " << i;
        }
        EXPECT_TRUE(ExtendedCharsFound) << round;
    }

    // Under another extension list the kept entries' keys go where it says.
    const Parsed admin = Parse(bytes, 1, List({AdminTemplateExt}));
    ASSERT_EQ(admin.rows.size(), 11u);
    // The Safer keys are included: with EFSRecoveryExt no longer listed they fall back to the
    // templates.
    for (const SettingEntry& r : admin.rows) EXPECT_EQ(r.ExtInt, AdminTemplateExt) << r.Name.toStdString();

    // The entry without its lone surrogate warns of nothing, however often read.
    const QByteArray clean = File().String(kKey, QStringLiteral("Text"), QStringLiteral("two\r\nlines")).Bytes();
    ExtendedCharsFound = false;
    // at(0) throws when there is no row, so a failed parse ends the test instead of reading past
    // the end of the vector.
    EXPECT_EQ(Parse(clean).rows.at(0).Value, QStringLiteral("two<CR><LF>lines"));
    EXPECT_FALSE(ExtendedCharsFound);

    // A string whose terminator lies outside its size, at the end of a file.
    const Parsed last = Parse(File().Raw(outside(kKey)).Bytes());
    // Here the uncounted zero and the "]" are the last bytes of the file; looking ahead for the
    // terminator must not be reported as an unexpected end.
    EXPECT_EQ(last.message, QString());
    ASSERT_EQ(last.rows.size(), 1u);
    EXPECT_EQ(last.rows[0].Value, QStringLiteral("x"));
    // The name cache is global too; cutting it back to its first record removes the account added
    // above.
    SidNameCache.resize(1);
}

TEST(PolReader, EachValueConsumesExactlyItsSize) {
    FreshModel();
    File file;
    // A two-byte REG_DWORD, a string of odd size, a second value after ";".
    file.Entry(kKey, QStringLiteral("Short"), REG_DWORD, QByteArray("\x02\x01", 2));
    // Seven bytes: three whole characters and one left over. The odd byte is consumed with the
    // data but adds nothing to the text.
    file.Entry(kKey, QStringLiteral("Odd"), REG_SZ, U16(QStringLiteral("abc")) + QByteArray("\x01", 1));
    // After a value's data a ";" opens another value of the same key, where "]" would end the
    // entry.
    file.Raw(U16(QStringLiteral("[")) + Sz(kKey) + U16(QStringLiteral(";")) +
             File::Value(QStringLiteral("First"), REG_DWORD, U32(1)) + U16(QStringLiteral(";")) +
             File::Value(QStringLiteral("Second"), REG_SZ, Sz(QStringLiteral("two"))) + U16(QStringLiteral("]")));
    // A writer that leaves the terminator outside the size.
    file.Raw(U16(QStringLiteral("[")) + Sz(kKey) + U16(QStringLiteral(";")) +
             File::Value(QStringLiteral("Outside"), REG_SZ, Sz(QStringLiteral("x")), 2) + U16(QStringLiteral("]")));
    // An ordinary entry at the end shows that the reader is still in step after all the unusual
    // sizes before it.
    file.Dword(kKey, QStringLiteral("Last"), 42);
    const Parsed p = Parse(file.Bytes());
    EXPECT_EQ(p.message, QString());
    ASSERT_EQ(p.rows.size(), 6u);
    // The bytes 02 01 are little-endian 0x0102, which is 2 + 256 = 258. The two bytes a full DWORD
    // would have count as zero.
    EXPECT_EQ(p.rows[0].Value, QStringLiteral("258"));
    EXPECT_EQ(p.rows[1].Value, QStringLiteral("abc"));
    EXPECT_EQ(p.rows[2].Name, QStringLiteral("First"));
    EXPECT_EQ(p.rows[3].Name, QStringLiteral("Second"));
    // The second value has no key of its own in the file and takes that of its bracket.
    EXPECT_EQ(p.rows[3].KeyPath, kKey);
    EXPECT_EQ(p.rows[3].Value, QStringLiteral("two"));
    EXPECT_EQ(p.rows[4].Value, QStringLiteral("x"));
    EXPECT_EQ(p.rows[5].Name, QStringLiteral("Last"));
    EXPECT_EQ(p.rows[5].Value, QStringLiteral("42"));
}

TEST(PolReader, DamagedFilesStopWithTheReasonAndKeepWhatWasRead) {
    FreshModel();
    // A valid header and one whole entry, 94 bytes in all. Most cases append their damage to it,
    // so one row must survive; good.mid(8) is the same entry without the eight header bytes.
    const QByteArray good = File().Dword(kKey, QStringLiteral("Good"), 1).Bytes();
    const QByteArray open = U16(QStringLiteral("["));
    const QByteArray semi = U16(QStringLiteral(";"));
    // Closes the message of each case here, since all of them stop the reading.
    const QString end = Cr + QStringLiteral("File processing terminated.");
    // A complete second entry except that U+4E2D stands where "]" belongs. Its high byte is 4E,
    // not zero, which is reported differently from a wrong plain character.
    const QByteArray wide =
        good + open + Sz(kKey) + semi + File::Value(QStringLiteral("N"), REG_DWORD, U32(5)) + U16(QStringLiteral("中"));
    struct Case {
        const char* what;
        QByteArray bytes;
        size_t rows;
        QString message;
    };
    // A row counts as soon as its data is read, so a missing or wrong closing bracket still leaves
    // two. Locations differ by case: a wrong plain character gives the offset after it, a wide one
    // the offset where it starts. The misplaced "x" stands at 94 and is reported at 96; the wide
    // character stands at 172 and is reported there. The oversized binary uses 0xFFFFFFF0 because
    // Value takes 0xFFFFFFFF to mean the real data size.
    const Case cases[] = {
        {"signature", QByteArray("PRex") + U32(1) + good.mid(8), 0,
         QStringLiteral("Incorrect signature (PRex).") + end},
        {"short file", QByteArray("PR"), 0, QStringLiteral("Incorrect signature (PR).") + end},
        {"version", File(2).Dword(kKey, QStringLiteral("Good"), 1).Bytes(), 0,
         QStringLiteral("Incorrect Version (2).") + end},
        {"version cut", QByteArray("PReg\x01", 5), 0,
         QStringLiteral("Unexpected end of file when loading a DWord.") + end},
        {"key cut", good + open + U16(QStringLiteral("Software")), 1,
         QStringLiteral("Unexpected end of file when loading a character.") + end},
        {"name without its zero at the end of the file", good + open + Sz(kKey) + semi + U16(QStringLiteral("Na;me")),
         1, QStringLiteral("Unexpected end of file when loading a character.") + end},
        {"no \";\" after the key's zero", good + open + Sz(kKey) + U16(QStringLiteral("t")), 1,
         QStringLiteral("Expected \";\". Found \"t\".") + Cr + QStringLiteral("Location =") +
             Str(good.size() + 2 + Sz(kKey).size() + 2) + QStringLiteral(".") + end},
        {"type cut", good + open + Sz(kKey) + semi + Sz(QStringLiteral("N")) + semi + QByteArray("\x04\x00", 2), 1,
         QStringLiteral("Unexpected end of file when loading a DWord.") + end},
        {"string longer than the file",
         good + open + Sz(kKey) + semi + File::Value(QStringLiteral("N"), REG_SZ, QByteArray("ab"), 100), 1,
         QStringLiteral("Unexpected end of file when loading a character.") + end},
        {"binary longer than the file",
         good + open + Sz(kKey) + semi + File::Value(QStringLiteral("N"), REG_BINARY, QByteArray("ab"), 0xFFFFFFF0u), 1,
         QStringLiteral("Unexpected end of file when loading binary data.") + end},
        {"no closing bracket", good + open + Sz(kKey) + semi + File::Value(QStringLiteral("N"), REG_DWORD, U32(5)), 2,
         QStringLiteral("Unexpected end of file when loading a character.") + end},
        {"misplaced character", good + U16(QStringLiteral("x")), 1,
         QStringLiteral("Expected \"[\". Found \"x\".") + Cr + QStringLiteral("Location =") + Str(good.size() + 2) +
             QStringLiteral(".") + end},
        {"wide character after the data", wide, 2,
         QStringLiteral("2nd byte is non zero. Location =") + Str(wide.size() - 2) + QStringLiteral(".") + end},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.bytes);
        // These are EXPECT checks, so the remaining cases still run after one fails; the case's
        // label tells them apart.
        EXPECT_EQ(p.rows.size(), c.rows) << c.what;
        EXPECT_EQ(p.message, c.message) << c.what;
    }
}

TEST(PolReader, AnEntryOfAnUnknownTypeIsShownAndTheRestIsRead) {
    FreshModel();
    File file;
    file.Dword(kKey, QStringLiteral("Before"), 1);
    // Type 5 is a real registry type that the reader does not interpret. It is handled like the
    // invented type 99: the row shows the number and an empty value.
    file.Entry(kKey, QStringLiteral("Odd"), REG_DWORD_BIG_ENDIAN, U32(9));
    file.Entry(kKey, QStringLiteral("Stranger"), 99, QByteArray("xyz"));
    file.Dword(kKey, QStringLiteral("After"), 2);
    const Parsed p = Parse(file.Bytes());
    // Two entries have unknown types, but only the first, 5, is named.
    EXPECT_EQ(p.message, QStringLiteral("Incorrect Datatype ( 5)."));
    ASSERT_EQ(p.rows.size(), 4u);
    EXPECT_EQ(p.rows[1].Type, QStringLiteral("Type 5"));
    EXPECT_EQ(p.rows[1].Value, QString());
    EXPECT_EQ(p.rows[2].Type, QStringLiteral("Type 99"));
    EXPECT_EQ(p.rows[3].Name, QStringLiteral("After"));

    // Through the file: one box, naming the file, that does not claim the
    // reading stopped.
    const QString path =
        WritePol(QStringLiteral("C:\\Pol\\") + kGpo + QStringLiteral("\\Machine\\Registry.pol"), file.Bytes());
    // The answer is scripted before the load, with the exact text expected: the parser's message,
    // then the file name in quotes.
    testworld::Ui().AnswerMsgBox(
        vbOK, QStringLiteral("Incorrect Datatype ( 5).") + Cr + QStringLiteral("filename:\"") + path + DQ);
    // The Parse above left its rows in the shared store; they must be gone before the file is
    // loaded.
    ResetPolFileSettings();
    CurrentExt = AdminTemplateExt;
    LoadDotPolfile(path, 1, List({AdminTemplateExt}));
    EXPECT_EQ(NewSettings.size(), 5u);
    ASSERT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
    EXPECT_FALSE(testworld::Ui().MsgBoxTexts().front().contains(QStringLiteral("terminated")));
}

TEST(PolReader, KeysGoToTheFirstExtensionWhosePrefixBeginsThem) {
    FreshModel();
    struct Case {
        const char* key;
        QString list;
        short ext;
    };
    // A prefix counts only while its extension is in the list, and both key and list are compared
    // without regard to case. Psched shows the rule from both sides: it goes to QoSSchedulerExt
    // when that is listed, but to AdminTemplateExt when only EnterpriseQoSExt is. WirelessExt
    // claims no key even when listed.
    const Case cases[] = {
        {"Software\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers", List({EFSRecoveryExt}), EFSRecoveryExt},
        {"SOFTWARE\\policies\\microsoft\\windows\\safer", List({EFSRecoveryExt}).toLower(), EFSRecoveryExt},
        {"Software\\Policies\\Microsoft\\Windows\\Safer\\CodeIdentifiers", List({AdminTemplateExt}), AdminTemplateExt},
        {"Software\\Policies\\Microsoft\\SystemCertificates\\EFS", List({EFSRecoveryExt}), EFSRecoveryExt},
        {"Software\\Policies\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMapKey",
         List({IEKeyManagementExt}), IEKeyManagementExt},
        {"Software\\Policies\\Microsoft\\Windows NT\\DiskQuota", List({DiskQuotaExt}), DiskQuotaExt},
        {"Software\\Policies\\Microsoft\\Windows\\Psched", List({QoSSchedulerExt}), QoSSchedulerExt},
        {"Software\\Policies\\Microsoft\\Windows\\Psched", List({EnterpriseQoSExt}), AdminTemplateExt},
        {"Software\\Policies\\Microsoft\\Windows\\QOS\\App", List({EnterpriseQoSExt}), EnterpriseQoSExt},
        {"Software\\Policies\\PolicyPak\\Apps", List({PolicyPakExt}), PolicyPakExt},
        {"Software\\Policies\\Microsoft\\Wireless", List({WirelessExt}), AdminTemplateExt},
        {"Software\\Policies\\Contoso", QString(), AdminTemplateExt},
    };
    for (const Case& c : cases) EXPECT_EQ(PolKeyExtension(QString::fromLatin1(c.key), c.list), c.ext) << c.key;
}

TEST(PolReader, PrefixesAndDeleteNamesCompareByCaseFolding) {
    FreshModel();
    // Letters beyond ASCII that fold to the prefix's letters still match
    // (long s, Kelvin sign); texts cut short or changed after the shared
    // part do not.
    struct KeyCase {
        QString key;
        short listed;
        short ext;
    };
    // U+017F folds to "s" and U+212A to "k", so both match although their code units differ from
    // the prefix's. In the last four, the key ends before the prefix does, has "é" where the
    // prefix has "y", or uses "/" for the backslash; each goes to the templates.
    const KeyCase keys[] = {
        {QStringLiteral("\u017Foftware\\Policies\\PolicyPak\\Apps"), PolicyPakExt, PolicyPakExt},
        {QStringLiteral("Software\\Policies\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\u212Aey"),
         IEKeyManagementExt, IEKeyManagementExt},
        {QStringLiteral("software\\policies\\microsoft\\windows nt\\diskquota\\x"), DiskQuotaExt, DiskQuotaExt},
        {QStringLiteral("Software\\Policie"), PolicyPakExt, AdminTemplateExt},
        {QStringLiteral("Software\\Policies\\"), PolicyPakExt, AdminTemplateExt},
        {QStringLiteral("Software\\Policies\\Polic\u00e9Pak"), PolicyPakExt, AdminTemplateExt},
        {QStringLiteral("Software/Policies/PolicyPak"), PolicyPakExt, AdminTemplateExt},
    };
    for (const KeyCase& c : keys) EXPECT_EQ(PolKeyExtension(c.key, List({c.listed})), c.ext) << c.key.toStdString();

    struct NameCase {
        QString name;
        const char* type;
    };
    // Two rules meet here. "**delvals." must be the whole name, so a trailing "x" makes it an
    // ordinary string, while "**del." need only begin the name. Without its dot "**DEL" is no
    // delete name, and "É" does not fold to "e".
    const NameCase names[] = {
        {QStringLiteral("**DELVALS."), "Delete"},      {QStringLiteral("**delvals."), "Delete"},
        {QStringLiteral("**DELVAL\u017F."), "Delete"}, {QStringLiteral("**DELVALS.x"), "String"},
        {QStringLiteral("**DEL"), "String"},           {QStringLiteral("**D\u00c9L.x"), "String"},
        {QStringLiteral("**Del.x"), "Delete"},
    };
    File file;
    for (const NameCase& c : names) file.String(kKey, c.name, QStringLiteral("v"));
    const Parsed p = Parse(file.Bytes(), 1);
    ASSERT_EQ(p.rows.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(p.rows[i].Type, QString::fromLatin1(names[i].type)) << names[i].name.toStdString();
}

TEST(LoadDotPolfile, EmptyAndHeaderOnlyFiles) {
    FreshModel();
    // The folder path, not a side number; its User part is what makes the marks below appear under
    // side index 1.
    const QString side = QStringLiteral("C:\\Pol\\") + kGpo + QStringLiteral("\\User\\");
    // No file and an empty file: nothing read, nothing marked.
    LoadDotPolfile(side + QStringLiteral("Registry.pol"), 1, List({AdminTemplateExt}));
    WritePol(side + QStringLiteral("Registry.pol"), QByteArray());
    LoadDotPolfile(side + QStringLiteral("Registry.pol"), 1, List({AdminTemplateExt}));
    // Listed stays false for both files, which keeps "no policy file" apart from "a policy file
    // without entries".
    EXPECT_FALSE(GPOs[1].ExtSettings[1][size_t(AdminTemplateExt)].Listed);
    EXPECT_EQ(NewSettings.size(), 1u);

    // The header alone: present, with no rows and no message.
    WritePol(side + QStringLiteral("Registry.pol"), File().Bytes());
    LoadDotPolfile(side + QStringLiteral("Registry.pol"), 1, List({AdminTemplateExt}));
    EXPECT_TRUE(GPOs[1].ExtSettings[1][size_t(AdminTemplateExt)].Listed);
    EXPECT_EQ(GPOs[1].ExtSettings[1][size_t(AdminTemplateExt)].Count, 0);
    // The Machine side must not be marked by a file of the User side.
    EXPECT_FALSE(GPOs[1].ExtSettings[0][size_t(AdminTemplateExt)].Listed);
    EXPECT_EQ(NewSettings.size(), 1u);
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(LoadDotPolfile, EachFileGivesItsOwnEntriesWhateverWasReadBefore) {
    FreshModel();
    // Files of falling and rising sizes, one after the other, as a load reads them.
    const int sizes[] = {40, 3, 1, 0, 25};
    // Each file lies in a numbered folder of its own. After the one with 40 entries, the one with
    // 3 must give just 3 rows; bytes left over from a larger file would show up as extra ones. The
    // size 0 is a bare header and leaves only the placeholder.
    for (size_t f = 0; f < std::size(sizes); ++f) {
        const QString path = QStringLiteral("C:\\Pol\\%1\\").arg(f) + kGpo + QStringLiteral("\\Machine\\Registry.pol");
        File file;
        for (int e = 0; e < sizes[f]; ++e)
            file.String(kKey, QStringLiteral("V%1").arg(e), QStringLiteral("file %1").arg(f));
        WritePol(path, file.Bytes());
        ResetPolFileSettings();
        // Empties the results as well, so the counts below belong to this file alone.
        NewSettings.assign(1, SettingEntry{});
        CurrentExt = AdminTemplateExt;
        LoadDotPolfile(path, 1, List({AdminTemplateExt}));
        ASSERT_EQ(NewSettings.size(), size_t(sizes[f]) + 1) << f;
        for (int e = 0; e < sizes[f]; ++e) {
            EXPECT_EQ(NewSettings[size_t(e) + 1].Name, QStringLiteral("V%1").arg(e));
            // The value carries the file's number, so a row left from another file is noticed even
            // though names and key repeat.
            EXPECT_EQ(NewSettings[size_t(e) + 1].Value, QStringLiteral("file %1").arg(f));
        }
    }
    EXPECT_TRUE(testworld::Ui().Prompts().empty());
}

TEST(LoadDotPolfile, OneParsePerSideSharedOutByKey) {
    FreshModel();
    // The GPO lies below a folder called "User": its Machine file stays Machine.
    const QString path =
        QStringLiteral("C:\\Users\\User\\Archive\\corp\\") + kGpo + QStringLiteral("\\Machine\\Registry.pol");
    File file;
    // File order is A, S, Q, P. PolicyPakExt is left out of the list below, so P belongs to the
    // templates.
    file.Dword(kKey, QStringLiteral("A"), 1);
    file.Dword(QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Safer"), QStringLiteral("S"), 2);
    file.Dword(QStringLiteral("Software\\Policies\\Microsoft\\Windows\\QOS"), QStringLiteral("Q"), 3);
    file.Dword(QStringLiteral("Software\\Policies\\PolicyPak"), QStringLiteral("P"), 4);
    WritePol(path, file.Bytes());
    const QString list = List({AdminTemplateExt, EFSRecoveryExt, WirelessExt, EnterpriseQoSExt});
    // Calls the loader once per extension on the same file, with CurrentExt set before each call.
    // A call adds only the rows of its own extension, so the result is grouped by extension: A and
    // P, then S, nothing for WirelessExt, then Q.
    for (const short ext : {AdminTemplateExt, EFSRecoveryExt, WirelessExt, EnterpriseQoSExt}) {
        CurrentExt = ext;
        LoadDotPolfile(path, 1, list);
    }
    ASSERT_EQ(NewSettings.size(), 5u);
    const QString names[] = {QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("S"), QStringLiteral("Q")};
    const short exts[] = {AdminTemplateExt, AdminTemplateExt, EFSRecoveryExt, EnterpriseQoSExt};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(NewSettings[i + 1].Name, names[i]);
        EXPECT_EQ(NewSettings[i + 1].ExtInt, exts[i]);
        EXPECT_EQ(NewSettings[i + 1].Class, 0);
        EXPECT_EQ(NewSettings[i + 1].UserMach, 0);
    }
    // Index 0 is the Machine side. WirelessExt is marked as listed although it received no row,
    // because the file exists.
    const auto& machine = GPOs[1].ExtSettings[0];
    EXPECT_EQ(machine[size_t(AdminTemplateExt)].Count, 2);
    EXPECT_EQ(machine[size_t(EFSRecoveryExt)].Count, 1);
    EXPECT_TRUE(machine[size_t(WirelessExt)].Listed);
    EXPECT_EQ(machine[size_t(WirelessExt)].Count, 0);
    EXPECT_EQ(machine[size_t(EnterpriseQoSExt)].Count, 1);

    // A damaged file is reported once, however many extensions share it.
    ResetPolFileSettings();
    NewSettings.assign(1, SettingEntry{});
    // Replaces the file already read at the same path; the rows of the first reading were cleared
    // above, so the loader has to read it again.
    WritePol(path, QByteArray("XXXXXXXX"));
    testworld::Ui().AnswerMsgBox(vbOK, QStringLiteral("Incorrect signature (XXXX).") + Cr +
                                           QStringLiteral("File processing terminated.") + Cr +
                                           QStringLiteral("filename:\"") + path + DQ);
    for (const short ext : {AdminTemplateExt, EFSRecoveryExt}) {
        CurrentExt = ext;
        LoadDotPolfile(path, 1, list);
    }
    EXPECT_EQ(NewSettings.size(), 1u);
    // Two extensions asked for the file, but only the first request may bring up the box.
    EXPECT_EQ(testworld::Ui().MsgBoxTexts().size(), 1);
}

TEST(LoadDotPolfile, TheTemplateEditorGetsEveryEntryWithItsExtension) {
    FreshModel();
    const QString path = QStringLiteral("C:\\Pol\\") + kGpo + QStringLiteral("\\User\\registry.pol");
    File file;
    file.Dword(kKey, QStringLiteral("A"), 1);
    file.Dword(QStringLiteral("Software\\Policies\\Microsoft\\SystemCertificates\\EFS"), QStringLiteral("C"), 2);
    file.Dword(QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Safer"), QStringLiteral("S"), 3);
    file.Dword(QStringLiteral("Software\\Policies\\Microsoft\\Windows\\QOS"), QStringLiteral("Q"), 4);
    file.Dword(QStringLiteral("Software\\Policies\\PolicyPak"), QStringLiteral("P"), 5);
    file.Dword(QStringLiteral("Software\\Policies\\Microsoft\\Windows NT\\DiskQuota"), QStringLiteral("D"), 6);
    file.Dword(QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Psched"), QStringLiteral("K"), 7);
    WritePol(path, file.Bytes());
    // Three slots stand for old rows that the editor's load has to replace, not extend.
    PolFileSettings.resize(3);  // left from an earlier GPO
    // Takes no extension list and returns the rows of one file with the placeholder in front,
    // which is why the loop below starts at 1.
    const std::vector<SettingEntry> kept = LoadDotPolfileForEditor(path, 1);
    // Templates set values under the certificate, Safer, QoS and vendor
    // keys too: none is dropped, and each keeps the extension it belongs to.
    QStringList got;
    for (size_t i = 1; i < kept.size(); ++i) got << kept[i].Name + QLatin1Char(':') + QString::number(kept[i].ExtInt);
    auto n = [](short ext) { return QString::number(ext); };
    // File order is kept. Certificate, Safer, QoS and PolicyPak keys carry their own extension,
    // whereas the disk quota and Psched keys count as templates here, unlike in a parse whose list
    // names their extensions.
    EXPECT_EQ(got, QStringList({"A:" + n(AdminTemplateExt), "C:" + n(EFSRecoveryExt), "S:" + n(EFSRecoveryExt),
                                "Q:" + n(EnterpriseQoSExt), "P:" + n(PolicyPakExt), "D:" + n(AdminTemplateExt),
                                "K:" + n(AdminTemplateExt)}));
    ASSERT_EQ(kept.size(), 8u);
    EXPECT_EQ(kept[7].Class, 1);
    // Seven entries and the placeholder: the stale slots are gone.
    EXPECT_EQ(PolFileSettings.size(), 8u);
    // The editor's load leaves the model alone: it adds no settings and, as the next check shows,
    // marks no extension as listed.
    EXPECT_EQ(NewSettings.size(), 1u);
    EXPECT_FALSE(GPOs[1].ExtSettings[1][size_t(AdminTemplateExt)].Listed);
}
