#include "templatemodel/StringIndex.h"

#include <gtest/gtest.h>

#include <QStringList>

// Keys are hashed and compared eight units a step with the rest one at a
// time: every length around a step, with the letter that differs (or
// differs only in case) in each position, finds its own entry only.
TEST(StringIndex, KeysOfEveryLengthFindOnlyTheirOwnEntry) {
    StringIndex<int, true> upper;
    StringIndex<int> exact;
    QStringList keys;
    for (int length = 1; length <= 27; ++length)
        for (int at = 0; at < length; ++at) {
            QString key(length, QLatin1Char('m'));
            key[at] = QLatin1Char('q');
            keys << key;
        }
    for (int i = 0; i < keys.size(); ++i) {
        upper.Add(keys[i], i);
        exact.Add(keys[i], i);
    }
    ASSERT_EQ(upper.Size(), size_t(keys.size()));
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        const QString shouted = keys[i].toUpper();
        ASSERT_NE(upper.Find(shouted), nullptr);
        EXPECT_EQ(*upper.Find(shouted), i);
        ASSERT_NE(exact.Find(keys[i]), nullptr);
        EXPECT_EQ(*exact.Find(keys[i]), i);
        EXPECT_EQ(exact.Find(shouted), nullptr);
        // One unit past a letter's range is no letter: '{' is not '['.
        QString other = keys[i];
        other[other.size() - 1] = QLatin1Char('{');
        EXPECT_EQ(upper.Find(other), nullptr);
        EXPECT_EQ(upper.Find(QString(keys[i]).replace(QLatin1Char('q'), QLatin1Char('['))), nullptr);
    }
    // Beyond ASCII a key stands for its upper-cased text, in any block.
    const QString accented = QStringLiteral("policy_d\u00e9fini_long_enough_to_span");
    upper.Add(accented, -1);
    EXPECT_EQ(upper.ValueOf(accented.toUpper(), 0), -1);
    EXPECT_EQ(upper.ValueOf(QStringLiteral("POLICY_DEFINI_LONG_ENOUGH_TO_SPAN"), 0), 0);
    EXPECT_TRUE(upper.Remove(keys[5].toUpper()));
    EXPECT_EQ(upper.Find(keys[5]), nullptr);
    EXPECT_EQ(upper.ValueOf(keys[6], -2), 6);
}
