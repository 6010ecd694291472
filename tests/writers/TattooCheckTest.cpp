/*
 * Checks for which registry keys CheckTattooKey raises the global TattooFlag. The first test runs
 * a table of keys, and since the flag is shared and a call does not lower it, each row sets it to
 * false beforehand. The second test makes three calls without a reset between them to pin that
 * behaviour down.
 */
#include "writers/SaveADMX.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

TEST(TattooCheck, KeysInsideAndOutsideThePolicyBranches) {
    struct Case {
        const char* key;
        bool raises;
    };
    // One character before the branch passes, be it a backslash or an x, but the three of "ab\"
    // raise the flag.
    const Case cases[] = {
        {"", false},
        {"   ", false},
        {"Software\\Policies\\Contoso", false},
        {"\\Software\\Policies\\Contoso", false},
        {"  software\\policies\\x  ", false},
        {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", false},
        {"xSoftware\\Microsoft\\Windows\\CurrentVersion\\Policies", false},
        {"HKLM\\Software\\Policies\\Contoso", true},
        {"Software\\Classes\\CLSID", true},
        {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
        {"ab\\Software\\Policies", true},
        // Only the first occurrence counts.
        {"Software\\Classes\\Software\\Policies", true},
    };
    for (const Case& c : cases) {
        TattooFlag = false;
        CheckTattooKey(QString::fromLatin1(c.key));
        EXPECT_EQ(TattooFlag, c.raises) << c.key;
    }
}

TEST(TattooCheck, AKeyInsideNeverClearsARaisedFlag) {
    TattooFlag = false;
    CheckTattooKey(QStringLiteral("Software\\Classes"));
    CheckTattooKey(QStringLiteral("Software\\Policies\\X"));
    CheckTattooKey(QString());
    EXPECT_TRUE(TattooFlag);
}
