// The cross-file resolvers over a model of three files: a base file that
// others use through a prefix, a file that uses it, and a third one.
#include "AdmxTestSupport.h"

using namespace admxtest;

namespace {

qint32 AddString(qint32 file, const QString& id, const QString& text) {
    StringTable.push_back({id, text, {}, false, file});
    const qint32 n = qint32(StringTable.size()) - 1;
    TemplateFileEntry& f = TemplateFiles[size_t(file)];
    if (f.LastString < f.FirstString) f.FirstString = n;
    f.LastString = n;
    return n;
}

qint32 AddCategory(qint32 file, const QString& name) {
    Categories.emplace_back();
    Categories.back().Name = name;
    Categories.back().OwnerFile = file;
    const qint32 n = qint32(Categories.size()) - 1;
    TemplateFileEntry& f = TemplateFiles[size_t(file)];
    if (f.FirstCategory == 0)
        f.FirstCategory = n;
    else
        Categories[size_t(f.LastCategory)].NextOfFile = n;
    f.LastCategory = n;
    return n;
}

qint32 AddPresentation(qint32 file, const QString& id) {
    Presentations.emplace_back();
    Presentations.back().Id = id;
    const qint32 n = qint32(Presentations.size()) - 1;
    TemplateFileEntry& f = TemplateFiles[size_t(file)];
    if (f.FirstPresentation == 0)
        f.FirstPresentation = n;
    else
        Presentations[size_t(f.LastPresentation)].NextOfFile = n;
    f.LastPresentation = n;
    return n;
}

class Resolver : public ::testing::Test {
protected:
    qint32 base = 0, app = 0, other = 0;
    qint32 baseCat = 0, appCat = 0, shared = 0, appP = 0, appP2 = 0, otherP = 0;

    void SetUp() override {
        FreshModel();
        base = AddFile("base");
        app = AddFile("app");
        other = AddFile("other");
        for (qint32 f : {base, app, other}) {
            TemplateFiles[size_t(f)].FirstString = qint32(StringTable.size());
            TemplateFiles[size_t(f)].LastString = TemplateFiles[size_t(f)].FirstString - 1;
        }
        TemplateFiles[size_t(base)].Target = {base, "base", "Contoso.Policies.Base"};
        TemplateFiles[size_t(app)].Target = {app, "app", "Contoso.Policies.App"};
        TemplateFiles[size_t(app)].Using = {
            {}, {base, "b", "Contoso.Policies.Base"}, {0, "none", "Gone.Policies.Gone"}};
        AddString(base, "Prod", "Product");
        const qint32 maj = AddString(base, "Maj", "Major");
        const qint32 min = AddString(base, "Min", "Minor");
        const qint32 sharedText = AddString(base, "Shared", "Shared product");
        AddString(base, "Twice", "first");
        AddString(base, "TWICE", "second");
        baseCat = AddCategory(base, "BaseCat");
        appCat = AddCategory(app, "AppCat");
        // A definition, then a product whose display text has the same ID.
        TemplateFiles[size_t(base)].FirstSupported = qint32(SupportedArray.size());
        SupportedArray.emplace_back();
        SupportedArray.back().Name = "Shared";
        SupportedArray.back().OwnerFile = base;
        shared = qint32(SupportedArray.size()) - 1;
        TemplateFiles[size_t(base)].LastSupported = shared;
        SupportedOnProduct.push_back({base, sharedText, "P0", {{}}});
        SupportedOnProduct.push_back({base, 1, "P1", {{}, {maj, "M", 1, {{}, {min, "m", 2}}}}});
        appP = AddPresentation(app, "P");
        appP2 = AddPresentation(app, "p");
        otherP = AddPresentation(other, "P");
    }
};

TEST_F(Resolver, CategoriesThroughPrefixesOwnPrefixAndBareNames) {
    EXPECT_EQ(FindCategoryReference("b:basecat", app), baseCat);
    EXPECT_EQ(FindCategoryReference("APP:appcat", app), appCat);
    EXPECT_EQ(FindCategoryReference("AppCat", app), appCat);
    EXPECT_EQ(FindCategoryReference("BaseCat", app), 0);
    EXPECT_EQ(FindCategoryReference("", app), 0);
    // Names compare upper-cased, also where a letter grows ("\u00df" is "SS").
    const qint32 street = AddCategory(app, "Stra\u00dfe");
    const qint32 city = AddCategory(app, "\u00e9tage");
    EXPECT_EQ(FindCategoryReference("strasse", app), street);
    EXPECT_EQ(FindCategoryReference("app:STRA\u00dfE", app), street);
    EXPECT_EQ(FindCategoryReference("\u00c9TAGE", app), city);
    EXPECT_EQ(FindCategoryReference("etage", app), 0);
    // A using entry no loaded file provides: looked up in file 0, quietly.
    EXPECT_EQ(FindCategoryReference("none:BaseCat", app), 0);
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate prefix 'ZZ' referenced in ADMX File 'app'");
    EXPECT_EQ(FindCategoryReference("zz:AppCat", app), 0);
    // The file names its prefix in every reference: one box is enough.
    EXPECT_EQ(FindCategoryReference("zz:Other", app), 0);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(Resolver, SupportedOnPrefersTheDefinitionThenProductsAndVersions) {
    struct Case {
        QString ref;
        SupportedOnEntry expected;
    };
    const std::vector<Case> cases = {
        {"b:SHARED", {1, shared, 0, 0, 0}}, {"b:prod", {2, 0, 2, 0, 0}},   {"B:Maj", {3, 0, 2, 1, 0}},
        {"b:min", {4, 0, 2, 1, 1}},         {"base:Min", {4, 0, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref.toStdString());
        const SupportedOnEntry e = ResolveSupportedOnRef(c.ref, c.ref.startsWith("base") ? base : app);
        EXPECT_EQ(e.Kind, c.expected.Kind);
        EXPECT_EQ(e.SupportedOnIndex, c.expected.SupportedOnIndex);
        EXPECT_EQ(e.Product, c.expected.Product);
        EXPECT_EQ(e.Major, c.expected.Major);
        EXPECT_EQ(e.Minor, c.expected.Minor);
    }
    EXPECT_EQ(ResolveRows(), QStringList());
    // Failures are rows, never a box of their own.
    // Each row names the reference it missed and the policy that names it.
    EXPECT_EQ(ResolveSupportedOnRef("Shared", app, "AppPolicy").Kind, 0);
    EXPECT_EQ(ResolveSupportedOnRef("none:Shared", app, "AppPolicy").Kind, 0);
    EXPECT_EQ(ResolveSupportedOnRef("Shared", 0).Kind, 0);
    EXPECT_EQ(ResolveRows(),
              (QStringList{"Shared | app | Did not find reference to 'Shared' named by policy 'AppPolicy'",
                           "none:Shared | app | Did not find reference to 'none:Shared' named by policy 'AppPolicy'",
                           "Shared |  | Did not find reference to 'Shared'"}));
}

TEST_F(Resolver, PresentationsOfTheFileSearchedWhateverTheCursor) {
    PresentationCursor = otherP;
    EXPECT_EQ(ResolvePresentationRef("$(presentation.P)", app), appP);
    EXPECT_EQ(PresentationCursor, appP + 1);
    // Two of one id in a file: the first, unless the cursor names the second.
    EXPECT_EQ(ResolvePresentationRef("$(presentation.p)", app), appP2);
    // Asked for twice in a row: the first of the id, then (the cursor past
    // it) the second; with the cursor set on the second, the second.
    EXPECT_EQ(ResolvePresentationRef("$(presentation.P)", app), appP);
    EXPECT_EQ(ResolvePresentationRef("$(presentation.P)", app), appP2);
    PresentationCursor = appP2;
    EXPECT_EQ(ResolvePresentationRef("$(presentation.p)", app), appP2);
    // A file's chain that another file's record interrupts.
    const qint32 appR = AddPresentation(app, "R");
    EXPECT_EQ(ResolvePresentationRef("$(presentation.R)", app), appR);
    PresentationCursor = 0;
    EXPECT_EQ(ResolvePresentationRef("P", app), appP);
    EXPECT_EQ(ResolvePresentationRef("other:P", app), otherP);
    // The using entry's file has no such presentation: the referencing file's own.
    EXPECT_EQ(ResolvePresentationRef("b:P", app), appP);
    EXPECT_EQ(ResolvePresentationRef("$(presentation.other:P)", app), 0);
    testworld::Ui().AnswerMsgBox(vbOK, "Failed to resolve zz:Q");
    EXPECT_EQ(ResolvePresentationRef("zz:Q", app), 0);
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

TEST_F(Resolver, StringsByIdInTheFilesRange) {
    EXPECT_EQ(TemplateText(ResolveStringRef("$(string.twice)", base)), "first");
    EXPECT_EQ(FindStringByID(app, "Prod"), 0);
    EXPECT_EQ(FindStringByID(0, "Prod"), 0);
    EXPECT_EQ(ResolveStringRef("$(string.Prod)", app), 0);
    EXPECT_EQ(ResolveRows(), QStringList{"$(string.Prod) | app | Could not find String reference in ADML file"});
}

// The prefix is matched in any case, as Qt's case-insensitive comparison
// matches it (so the long s, which folds to s, still counts).
TEST_F(Resolver, StringReferencePrefixInAnyCase) {
    const std::pair<QString, bool> cases[] = {
        {"$(string.twice)", true},       {"$(STRING.twice)", true},  {"$(StRiNg.twice)", true},
        {"$(\u017Ftring.twice)", true},  {"$(strinq.twice)", false}, {"$(string", false},
        {"\u00e9(string.twice)", false}, {"string.twice", false},
    };
    for (const auto& [reference, resolves] : cases) {
        SCOPED_TRACE(reference.toStdString());
        ADMXResolveErrorRows.clear();
        const qint32 s = ResolveStringRef(reference, base);
        EXPECT_EQ(s != 0, resolves);
        if (resolves) {
            EXPECT_EQ(TemplateText(s), "first");
        }
        const QStringList rows = ResolveRows();
        EXPECT_EQ(rows.size(), resolves ? 0 : 1);
        if (!resolves) {
            EXPECT_TRUE(rows.value(0).contains("String references must start with")) << rows.value(0).toStdString();
        }
    }
}

// The reader resolves the parser's UTF-8 without making a text: every
// reference resolves to what its text resolves to, with the same report.
// Both in a file whose IDs are all ASCII and in one with an ID beyond it.
TEST_F(Resolver, StringReferenceAsBytesResolvesAsItsText) {
    AddString(base, "Stra\u00dfe", "street");
    const QString long200(200, QLatin1Char('L'));
    const QString long300(300, QLatin1Char('L'));
    for (qint32 f : {base, other}) {
        AddString(f, "", "no id");
        AddString(f, long200, "long");
        AddString(f, long300, "longer");
        // IDs ending on a word of eight bytes, and just past one.
        AddString(f, "abcdefgh", "eight");
        AddString(f, "ABCDEFGHIJKLMNOPq", "seventeen");
    }
    AddString(other, "Twice", "first");
    AddString(other, "twice", "second");
    AddString(other, "Maj", "major");
    const QString cases[] = {
        "$(string.twice)",
        "$(STRING.Prod)",
        "$(StRiNg.maj)x",
        "$(string.twice",
        "$(string.Missing)",
        "$(\u017Ftring.twice)",
        "$(strinq.twice)",
        "$(string",
        "$(string.",
        "$(string.)",
        "$(string.stra\u00dfe)",
        "$(string.STRASSE)",
        "$(string.twice\u00e9",
        "\u00e9(string.twice)",
        "$(string.abc\u00e9defghijklmnopqrstuvwxyz)",
        "$(string.abcdefghijklmnop\u00e9qrstuvwxyz)",
        "$(string." + long200 + ")",
        "$(string." + long300 + ")",
        "string.twice",
        "",
        "$(string.ABCDEFGH)",
        "$(string.abcdefgi)",
        "$(string.abcdefghijklmnopQ)",
        "$(string.abcdefghijklmnopr)",
        "$(string.abcdefghijklmnop)",
    };
    for (qint32 f : {base, other})
        for (const QString& reference : cases) {
            SCOPED_TRACE(reference.toStdString() + " in " + TemplateFiles[size_t(f)].Name.toStdString());
            ADMXResolveErrorRows.clear();
            const qint32 asText = ResolveStringRef(reference, f);
            const QStringList textRows = ResolveRows();
            ADMXResolveErrorRows.clear();
            const QByteArray utf8 = reference.toUtf8();
            EXPECT_EQ(ResolveStringRefUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), f), asText);
            EXPECT_EQ(ResolveRows(), textRows);
        }
    // The table shows what it covers: found, not found, refused.
    EXPECT_EQ(TemplateText(ResolveStringRefUtf8("$(string.stra\xc3\x9f"
                                                "e)",
                                                base)),
              "street");
    EXPECT_EQ(TemplateText(ResolveStringRefUtf8(("$(string." + long300 + ")").toStdString(), base)), "longer");
    EXPECT_EQ(ResolveStringRefUtf8("$(string.Prod)", app), 0);
    EXPECT_EQ(TemplateText(ResolveStringRefUtf8("$(string.TWICE)", other)), "first");
    EXPECT_EQ(TemplateText(ResolveStringRefUtf8("$(string.abcdefghijklmnopQ)", other)), "seventeen");
}

TEST(ResolverNames, UpperCasedEqualityAsTheUpperCasedCopiesGiveIt) {
    const std::tuple<QString, QString, bool> cases[] = {
        {"windows", "WINDOWS", true},
        {"Both", "BOTH", true},
        {"user", "USERS", false},
        {"a_1", "A_1", true},
        {"a", "b", false},
        {"", "", true},
        {"stra\u00dfe", "STRASSE", true},
        {"\u00e9t\u00e9", "\u00c9T\u00c9", true},
        {"\u00e9", "E", false},
    };
    for (const auto& [a, b, same] : cases) {
        EXPECT_EQ(SameUpperText(a, b), same) << a.toStdString() << " " << b.toStdString();
    }
}

}  // namespace
