#include "foundation/SameText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QString U(const char16_t* text) { return QString::fromUtf16(text); }

std::string Shown(const QString& s) { return s.toUtf8().toStdString(); }

// Calls take(form, kind) with the text in every form it has: UTF-16, UTF-8
// and, when each of its characters is one, Latin-1.
template <class Take>
void ForEachForm(const QString& text, Take take) {
    take(text, "UTF-16");
    take(QStringView(text), "UTF-16 view");
    const QByteArray utf8 = text.toUtf8();
    take(QUtf8StringView(utf8), "UTF-8");
    bool latin1 = true;
    for (QChar c : text) latin1 = latin1 && c.unicode() < 0x100;
    if (!latin1) return;
    const QByteArray bytes = text.toLatin1();
    take(QLatin1StringView(bytes), "Latin-1");
}

struct Case {
    QString a, b;
    bool exact, folded, upper;
};

}  // namespace

// Each rule answers what Qt's own expression answers, in every pair of
// forms: equal characters, equal under case folding, the first upper-cased
// being the second.
TEST(SameText, EveryRuleInEveryFormAnswersAsQtDoes) {
    const QString key = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU");
    const Case cases[] = {
        {"", "", true, true, true},
        {"", "a", false, false, false},
        {"a", "", false, false, false},
        {"true", "TRUE", false, true, true},
        {"TRUE", "true", false, true, false},
        {"TRUE", "TRUE", true, true, true},
        {"abc", "abd", false, false, false},
        {"ab", "abc", false, false, false},
        {"abc", "ab", false, false, false},
        {"a{", "A[", false, false, false},
        // Longer than the eight units told at a time, differing early, late or in case only.
        {key, key, true, true, false},
        {key, key.toUpper(), false, true, true},
        {key, QString(key).replace("Microsoft", "microsoft"), false, true, false},
        {key, QString(key).replace("Policies", "Pxlicies"), false, false, false},
        {key, key.left(key.size() - 1) + "V", false, false, false},
        {key.toLower(), key.toUpper(), false, true, true},
        {key.toUpper() + U(u"\u00E9"), key.toUpper() + U(u"\u00C9"), false, true, true},
        // Beyond ASCII: Latin-1, German sharp s, Turkish i, Greek sigma,
        // the Kelvin and micro signs, the long s, a pair of surrogates.
        {U(u"\u00E9"), U(u"\u00C9"), false, true, true},
        {U(u"\u00C9"), U(u"\u00E9"), false, true, false},
        {U(u"na\u00EFve"), U(u"na\u00EFve"), true, true, false},
        {U(u"stra\u00DFe"), "STRASSE", false, false, true},
        {U(u"stra\u00DFe"), U(u"STRA\u00DFE"), false, true, false},
        {U(u"\u00DF"), U(u"\u1E9E"), false, true, false},
        {U(u"\u0130"), "i", false, false, false},
        {"i", U(u"\u0130"), false, false, false},
        {U(u"\u0131"), "I", false, false, true},
        {U(u"\u03C2"), U(u"\u03A3"), false, true, true},
        {U(u"\u03C2"), U(u"\u03C3"), false, true, false},
        {U(u"\u212A"), "k", false, true, false},
        {"k", U(u"\u212A"), false, true, false},
        {U(u"\u00B5"), U(u"\u03BC"), false, true, false},
        {U(u"\u017Ftrue"), "STRUE", false, true, true},
        {U(u"\u017F"), "s", false, true, false},
        {U(u"\U00010428"), U(u"\U00010400"), false, true, true},
        {U(u"ab\u00E9"), "ab", false, false, false},
        {"ab", U(u"\u00E9"), false, false, false},
    };
    for (const Case& c : cases) {
        const std::string pair = Shown(c.a) + " / " + Shown(c.b);
        // The table is Qt's answer.
        ASSERT_EQ(c.a == c.b, c.exact) << pair;
        ASSERT_EQ(c.a.compare(c.b, Qt::CaseInsensitive) == 0, c.folded) << pair;
        ASSERT_EQ(c.a.toUpper() == c.b, c.upper) << pair;
        ForEachForm(c.a, [&](const auto& a, const char* aKind) {
            ForEachForm(c.b, [&](const auto& b, const char* bKind) {
                const std::string where = pair + " (" + aKind + " / " + bKind + ")";
                EXPECT_EQ(SameText(a, b), c.exact) << where;
                EXPECT_EQ(SameNoCase(a, b), c.folded) << where;
                EXPECT_EQ(UpperEquals(a, b), c.upper) << where;
            });
        });
    }
}

// UTF-8 bytes are the characters QString::fromUtf8 makes of them, a broken
// sequence included.
TEST(SameText, Utf8BytesAreTheCharactersTheyDecodeTo) {
    const struct {
        const char* utf8;
        QString text;
        bool exact, folded;
    } cases[] = {
        {"\xC3\xA9", U(u"\u00E9"), true, true}, {"\xC3\xA9", U(u"\u00C9"), false, true},
        {"\xC3\xA9", "ab", false, false},       {"ab", U(u"\u00E9"), false, false},
        {"\xFF", U(u"\uFFFD"), true, true},     {"a\xC3", U(u"a\uFFFD"), true, true},
        {"A\xC3", U(u"a\uFFFD"), false, true},  {"\xC3", "a", false, false},
    };
    for (const auto& c : cases) {
        const QByteArray bytes(c.utf8);
        ASSERT_EQ(QString::fromUtf8(bytes) == c.text, c.exact) << c.utf8;
        EXPECT_EQ(SameText(QUtf8StringView(bytes), c.text), c.exact) << c.utf8;
        EXPECT_EQ(SameText(c.text, QUtf8StringView(bytes)), c.exact) << c.utf8;
        EXPECT_EQ(SameNoCase(QUtf8StringView(bytes), c.text), c.folded) << c.utf8;
        EXPECT_EQ(SameNoCase(c.text, QUtf8StringView(bytes)), c.folded) << c.utf8;
    }
}
