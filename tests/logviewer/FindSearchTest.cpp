// The log viewer's find: its fast ASCII search gives QStringMatcher's
// case-insensitive answer for every message, also where a character beyond
// ASCII folds onto an ASCII letter, and the window's Find First / Find Next
// find the rows that answer says.
#include "TestWorld.h"
#include "logviewer/EnvLogFrm.h"
#include "logviewer/FindText.h"
#include "logviewer/LogLines.h"
#include "logviewer/LogRules.h"
#include "logviewer/LogTree.h"

#include <gtest/gtest.h>

#include <random>

#include <QLineEdit>
#include <QPushButton>
#include <QStringMatcher>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {
bool MatcherFinds(const QString& search, const QString& message) {
    return QStringMatcher(search, Qt::CaseInsensitive).indexIn(message) >= 0;
}

// The fast search alone must never decide a message against QStringMatcher,
// and must decide every ASCII message itself.
void ExpectSameAnswer(const QString& search, const QString& message) {
    const bool expected = MatcherFinds(search, message);
    const auto where = [&] { return (search + " in [" + message + "]").toStdString(); };
    EXPECT_EQ(MessageFinder(search).In(message), expected) << where();
    if (!IsAscii(search)) return;
    const AsciiFoldSearch::Found f = AsciiFoldSearch(search).In(message);
    if (IsAscii(message)) {
        EXPECT_NE(f, AsciiFoldSearch::Found::Unsure) << where();
    }
    if (f != AsciiFoldSearch::Found::Unsure) {
        EXPECT_EQ(f == AsciiFoldSearch::Found::Yes, expected) << where();
    }
}
}  // namespace

TEST(FindSearch, HostileMessagesGiveQStringMatchersAnswer) {
    // Searches as the window makes them: upper-cased.
    const QStringList searches = {"",   "S",   "K",    "I",     "POLICY", "AAB",   "ABAB",   "SS",
                                  "KK", "GPO", "{31B", "A{B}C", "XYZZY",  "ÉCOLE", "STRASSE"};
    const QStringList messages = {
        "",
        "policy",
        "Policy at the start",
        "at the end: POLICY",
        "pol",  // shorter than the search
        "aaaab",
        "aaab aab",
        "abaabab",
        "ss",
        "kk",
        QString::fromUtf16(u"\u017F"),  // long s folds onto s
        QString::fromUtf16(u"\u017Fs"),
        QString::fromUtf16(u"\u212A"),  // Kelvin sign folds onto k
        QString::fromUtf16(u"\u212Ak lines"),
        QString::fromUtf16(u"\u0130"),       // capital I with dot
        QString::fromUtf16(u"\u0131"),       // dotless i
        QString::fromUtf16(u"poli\u0107y"),  // a letter beyond ASCII that folds onto none
        QString::fromUtf16(u"Po\u212Ficy"),
        QString::fromUtf16(u"gpo \u00E9cole"),
        QString::fromUtf16(u"\u00C9COLE"),
        QString::fromUtf16(u"Stra\u00DFe strasse"),
        QString::fromUtf16(u"\U0001F600 policy \U00010400"),  // surrogate pairs
        QString::fromUtf16(u"{31B2F340-016D-11D2-945F-00C04FB984F9} a{b}c"),
        "xyzzy",
        "XYZZ",
    };
    for (const QString& s : searches)
        for (const QString& m : messages) ExpectSameAnswer(s, m);
}

TEST(FindSearch, RandomMessagesOverFoldingLettersGiveQStringMatchersAnswer) {
    // Short texts over a few letters, some of them beyond ASCII folding onto
    // ASCII ones, so that matches, near matches and skips over those letters
    // all occur often.
    const char16_t alphabet[] = u"aAbBsSkKiI \u017F\u212A\u0130\u0131\u00E9";
    const int letters = int(std::size(alphabet)) - 1;
    std::mt19937 random(20261215);
    const auto text = [&](int most, int firstLetters) {
        QString t;
        for (int n = int(random() % unsigned(most + 1)); n > 0; --n)
            t += QChar(alphabet[random() % unsigned(firstLetters)]);
        return t;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString search = text(5, 11).toUpper();  // ASCII letters and blank
        ExpectSameAnswer(search, text(14, letters));
        if (HasFailure()) break;
    }
}

TEST(FindSearch, FindFirstAndNextFollowTheFoldedAnswer) {
    EnvLogFrm w;
    w.Timer1->stop();
    LogRules.assign(1, LogRule());
    BuildHashTable();
    LogLines.assign(1, LogLine());
    const QStringList messages = {
        "Starting policy processing",
        QString::fromUtf16(u"Checking \u212Aerberos tickets"),  // Kelvin sign: matches "kerberos"
        "nothing here",
        "KERBEROS ticket renewed",
        QString::fromUtf16(u"Kerbero\u017F"),  // long s: matches too
        "kerbero",                             // the search is longer
        QString::fromUtf16(u"kerb\u00E9ros"),  // no match
    };
    for (const QString& m : messages) {
        LogLine l;
        l.RunKind = 1;
        l.SetCol(3, m);
        LogLines.push_back(l);
    }
    w.Processtext();
    w.SSTab1->setCurrentIndex(4);
    ASSERT_EQ(w.ListModels[4]->rowCount(), messages.size());

    QTest::keyClicks(w.Text1, "kerberos");
    QTest::mouseClick(w.FindCmd[0], Qt::LeftButton);
    EXPECT_EQ(w.TabSelectedRow[4], 2);
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{2});
    EXPECT_EQ(w.ListView1[4]->currentIndex().row(), 1);
    QTest::mouseClick(w.FindCmd[1], Qt::LeftButton);
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{4});
    QTest::mouseClick(w.FindCmd[1], Qt::LeftButton);
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{5});
    testworld::Ui().AnswerMsgBox(vbOK, "Text not found");
    QTest::mouseClick(w.FindCmd[1], Qt::LeftButton);
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{5});
    // Find First starts over from the first row.
    QTest::mouseClick(w.FindCmd[0], Qt::LeftButton);
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{2});
    // An empty search finds the first row, as the matcher does.
    w.Text1->clear();
    QTest::mouseClick(w.FindCmd[0], Qt::LeftButton);
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{1});
    // A search beyond ASCII goes to the matcher alone.
    QTest::keyClicks(w.Text1, QString::fromUtf16(u"b\u00C9r"));
    QTest::mouseClick(w.FindCmd[0], Qt::LeftButton);
    EXPECT_EQ(w.SelectedRows(4), std::vector<qint32>{7});
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}
