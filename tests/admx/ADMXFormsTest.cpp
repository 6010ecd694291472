// The forms real files come in: encodings with and without byte-order mark,
// the policy-definitions namespace as default, bound to a prefix or absent,
// and a declared encoding that plays no part. Each reads to the same records.
#include "AdmxTestSupport.h"

#include <QRegularExpression>

using namespace admxtest;

namespace {

QByteArray Utf16LE(const QString& text, bool mark) {
    QByteArray bytes = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// Every element of the text written with the prefix, the default binding
// turned into the prefix's.
QString Prefixed(QString text, const QString& prefix) {
    text.replace(QRegularExpression(QStringLiteral("<(/?)([A-Za-z])")), QStringLiteral("<\\1") + prefix + ":\\2");
    text.replace(QStringLiteral("xmlns=\""), QStringLiteral("xmlns:") + prefix + "=\"");
    // The CDATA section of the fixture holds markup that is text.
    text.replace("<" + prefix + ":mode>", "<mode>");
    return text;
}

QString WithoutNamespace(QString text) {
    text.replace(QStringLiteral(" xmlns=\"") + PolicyDefinitionsNamespace + "\"", QString());
    return text;
}

struct Form {
    const char* name;
    std::function<QByteArray(const QString&)> encode;
    QString expectedXmlns;
};

TEST(ADMXForms, EveryEncodingAndNamespaceFormReadsToTheSameRecords) {
    const QString admx = QString::fromUtf8(FixtureBytes("contoso.admx"));
    const QString adml = QString::fromUtf8(FixtureBytes("en-US/contoso.adml"));
    const QString golden = QString::fromUtf8(FixtureBytes("contoso.dump"));
    const QString ns = PolicyDefinitionsNamespace;
    const std::vector<Form> forms = {
        {"UTF-8 with a mark", [](const QString& t) { return QByteArray("\xEF\xBB\xBF") + t.toUtf8(); }, ns},
        {"UTF-16LE with a mark", [](const QString& t) { return Utf16LE(t, true); }, ns},
        {"UTF-16LE without a mark", [](const QString& t) { return Utf16LE(t, false); }, ns},
        {"encoding=\"unicode\" declared",
         [](const QString& t) {
             QString u = t;
             u.replace("encoding=\"utf-8\"", "encoding=\"unicode\"");
             return Utf16LE(u, true);
         },
         ns},
        {"namespace bound to a prefix", [](const QString& t) { return Prefixed(t, "pd").toUtf8(); }, ns},
        {"no namespace", [](const QString& t) { return WithoutNamespace(t).toUtf8(); }, QString()},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        FreshModel();
        const qint32 file = ReadPair("contoso", form.encode(admx), form.encode(adml));
        EXPECT_EQ(Dump(file), golden);
        EXPECT_EQ(ErrorRows(), QStringList());
        EXPECT_EQ(ResolveRows(), QStringList());
        EXPECT_EQ(TemplateFiles[size_t(file)].AdmxXmlns, form.expectedXmlns);
        EXPECT_EQ(TemplateFiles[size_t(file)].AdmlXmlns, form.expectedXmlns);
    }
}

TEST(ADMXForms, ElementsOfAnotherNamespaceStayUnexpected) {
    FreshModel();
    QString admx = Prefixed(QString::fromUtf8(FixtureBytes("contoso.admx")), "pd");
    // One policy in a namespace of its own, and a root bound to a wrong one.
    admx.replace("<pd:policy name=\"TurnOn\"", "<other:policy xmlns:other=\"urn:other\" name=\"TurnOn\"");
    admx.replace("</pd:policy>\n    <pd:policy name=\"Mode\"", "</other:policy>\n    <pd:policy name=\"Mode\"");
    const qint32 file = ReadPair("contoso", admx.toUtf8(),
                                 Prefixed(QString::fromUtf8(FixtureBytes("en-US/contoso.adml")), "pd").toUtf8());
    EXPECT_FALSE(Dump(file).contains("policy TurnOn"));
    EXPECT_TRUE(Dump(file).contains("policy Mode"));
    EXPECT_EQ(ErrorRows(), QStringList{"contoso.admx | Unexpected Child Node - other:policy | policyDefinitions > "
                                       "policies > "});

    FreshModel();
    QString wrong = Prefixed(QString::fromUtf8(FixtureBytes("contoso.admx")), "pd");
    wrong.replace("xmlns:pd=\"" + PolicyDefinitionsNamespace + "\"", "xmlns:pd=\"urn:wrong\"");
    const qint32 second = ReadPair("contoso", wrong.toUtf8(), FixtureBytes("en-US/contoso.adml"));
    EXPECT_EQ(PolicyCount, 0);
    EXPECT_EQ(TemplateFiles[size_t(second)].FirstCategory, 0);
    EXPECT_EQ(ErrorRows(), QStringList{"contoso.admx | Unexpected Child Node - pd:policyDefinitions | "});
}

}  // namespace
