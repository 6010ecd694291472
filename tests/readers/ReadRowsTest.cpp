#include "readers/ReadFrame.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

TEST(ReadRows, SideComesFromTheGpoFolderNotFromFoldersAboveIt) {
    struct Case {
        const char* path;
        short current;
        short side;
    };
    const Case cases[] = {
        {"C:\\Sample\\dom\\{31B2F340-016D-11D2-945F-00C04FB984F9}\\Machine\\Scripts\\scripts.ini", 1, 0},
        {"C:\\Users\\User\\Archive\\dom\\{31B2F340-016D-11D2-945F-00C04FB984F9}\\Machine\\Registry.pol", 1, 0},
        {"\\\\dc\\Sysvol\\d\\Policies\\{31B2F340-016D-11D2-945F-00C04FB984F9}\\USER\\Registry.pol", 0, 1},
        {"C:\\Machine\\templates\\User\\Registry.pol", 0, 1},
        {"C:\\templates\\Registry.pol", 1, 1},
        {"C:\\templates\\Registry.pol", 0, 0},
        // The side folder right after the last GUID wins over later ones.
        {"C:\\x\\{31B2F340-016D-11D2-945F-00C04FB984F9}\\User\\Machine\\f.xml", 0, 1},
        {"C:/a/{31B2F340-016D-11D2-945F-00C04FB984F9}/User/{6AC1786C-016F-11D2-945F-00C04FB984F9}/Machine/f", 1, 0},
        // A GUID without a side after it: the last side folder anywhere.
        {"C:\\User\\{31B2F340-016D-11D2-945F-00C04FB984F9}\\Scripts\\scripts.ini", 0, 1},
        {"C:\\{31B2F340-016D-11D2-945F-00C04FB984F9}\\Machine\\{6AC1786C-016F-11D2-945F-00C04FB984F9}\\x\\User\\f", 0,
         1},
        {"C:\\Machine\\{31B2F340-016D-11D2-945F-00C04FB984F9}", 1, 0},
        {"C:\\{31B2F340-016D-11D2-945F-00C04FB984F9}\\x\\f", 1, 1},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        CurrentSide = c.current;
        EXPECT_EQ(SideOfPath(QString::fromLatin1(c.path)), c.side) << c.path;
    }
    CurrentSide = 0;
}

TEST(ReadRows, RowsTakeTheReaderStateAndReservedCharactersGo) {
    CurrentExt = 3;
    CurrentSide = 1;
    SettingEntry& row = AppendSettingRow(7);
    EXPECT_EQ(row.GPOSource, 7);
    EXPECT_EQ(row.ExtInt, 3);
    EXPECT_EQ(row.Class, 2);
    EXPECT_EQ(row.UserMach, 1);
    EXPECT_EQ(NewSettings.size(), 2u);
    EXPECT_EQ(RemoveReservedChars(QString::fromUtf8("a\xc3\xbe"
                                                    "b\xc3\xbf"
                                                    "c")),
              QStringLiteral("abc"));
    CurrentExt = 0;
    CurrentSide = 0;
}

// Long texts are looked at several characters at a time: a reserved
// character goes wherever it stands, and its neighbours in value stay.
TEST(ReadRows, ReservedCharactersGoAtEveryPlaceOfALongText) {
    const QString plain = QStringLiteral("abcdefghijklmnopq");
    for (const char16_t reserved : {char16_t(0xFE), char16_t(0xFF)}) {
        for (qsizetype at = 0; at < plain.size(); ++at) {
            QString text = plain;
            text[at] = QChar(reserved);
            QString expected = plain;
            expected.remove(at, 1);
            EXPECT_EQ(RemoveReservedChars(text), expected) << int(reserved) << " at " << at;
        }
    }
    for (const char16_t kept : {char16_t(0xFD), char16_t(0x1FE), char16_t(0x1FF), char16_t(0xFFFE), char16_t(0xFFFF)}) {
        QString text = plain;
        text[9] = QChar(kept);
        EXPECT_EQ(RemoveReservedChars(text), text) << int(kept);
    }
}

// The look for characters 254 and 255 reads texts in blocks of eight and
// four: each length and place, and the units that differ from them in one
// bit, must give the right answer.
TEST(ReadRows, ReservedCharactersAreFoundAtEveryPlaceOfEveryLength) {
    for (qsizetype n = 0; n <= 25; ++n) {
        const QString plain(n, QLatin1Char('a'));
        EXPECT_FALSE(HoldsReservedChars(plain)) << n;
        for (qsizetype at = 0; at < n; ++at) {
            for (const char16_t unit : {u'\u00FE', u'\u00FF', u'\u00FD', u'\u01FF', u'\u00EF', u'\u017F'}) {
                QString text = plain;
                text[at] = QChar(unit);
                const bool reserved = unit == 0xFE || unit == 0xFF;
                EXPECT_EQ(HoldsReservedChars(text), reserved) << n << " " << at << " " << int(unit);
                QString stripped = text;
                StripReservedChars(stripped);
                EXPECT_EQ(stripped.size(), reserved ? n - 1 : n);
            }
        }
    }
}
