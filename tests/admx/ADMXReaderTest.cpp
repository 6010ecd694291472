// The ADMX and ADML readers over real-shaped files and small cases of the
// vocabulary: the records they give and the load-error rows with their paths.
#include "AdmxTestSupport.h"

#include <map>

#include "foundation/OKMsgfile.h"

using namespace admxtest;

namespace {

// Feeds ADMX and ADML texts through the readers and checks the records, load-error rows and
// resolution rows they leave in global tables. A typical test clears those tables with FreshModel,
// reads a pair with ReadPair and then looks at a text dump or straight at the part tables; tests
// on this fixture get the first clearing from SetUp, the others call it themselves. Where the two
// loaders are called by hand, the ADML is loaded before the ADMX. The last tests call the
// comparison, raw-value and report routines directly, without a file.
class ADMXReader : public ::testing::Test {
protected:
    void SetUp() override { FreshModel(); }
};

// Wraps the policies in a complete ADMX with the policy-definitions namespace as its default. The
// second text goes between policyNamespaces and policies, which is where a case puts its
// supportedOn element.
QByteArray Admx(const QString& policies, const QString& beforePolicies = QString()) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<policyDefinitions revision=\"1.0\" "
                           "schemaVersion=\"1.0\" xmlns=\"http://schemas.microsoft.com/GroupPolicy/2006/07/"
                           "PolicyDefinitions\">\n<policyNamespaces><target prefix=\"t\" namespace=\"T.T\"/>"
                           "</policyNamespaces>\n") +
            beforePolicies + QStringLiteral("<policies>") + policies +
            QStringLiteral("</policies>\n</policyDefinitions>\n"))
        .toUtf8();
}

// Wraps strings and presentations in a complete ADML whose root, unlike that of Admx, declares no
// namespace. Both tables are written even when their texts are empty, so a case without strings
// still has an empty stringTable.
QByteArray Adml(const QString& strings, const QString& presentations = QString(), const QString& header = QString()) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<policyDefinitionResources revision=\"1.0\" "
                           "schemaVersion=\"1.0\">") +
            header + QStringLiteral("<resources><stringTable>") + strings +
            QStringLiteral("</stringTable><presentationTable>") + presentations +
            QStringLiteral("</presentationTable></resources></policyDefinitionResources>\n"))
        .toUtf8();
}

TEST_F(ADMXReader, ARealShapedPairGivesEveryRecord) {
    const qint32 file = ReadPair("contoso", FixtureBytes("contoso.admx"), FixtureBytes("en-US/contoso.adml"));
    // The stored dump is compared whole, so a change to Dump's format calls for a new contoso.dump
    // as well as new lines in the cases below.
    EXPECT_EQ(Dump(file), QString::fromUtf8(FixtureBytes("contoso.dump")));
    EXPECT_EQ(ErrorRows(), QStringList());
    EXPECT_EQ(ResolveRows(), QStringList());
    EXPECT_TRUE(TemplateFiles[size_t(file)].HasQwordOrMulti);
    EXPECT_GT(TemplateFiles[size_t(file)].FileDate, 40000.0);
    EXPECT_EQ(TemplateFiles[size_t(file)].AdmxXmlns, PolicyDefinitionsNamespace);
}

// Each case: ADMX policies (and what stands before them), ADML strings and
// presentations, the lines the dump must hold and the load-error rows.
struct VocabularyCase {
    const char* name;
    QString policies;
    QString before;
    QString strings;
    QString presentations;
    // Each is looked for with a line feed added, so the end of the line has to match exactly while
    // its start may be left out. Other lines of the dump are not looked at.
    QStringList dumpHas;
    // Compared whole and in order, so an empty list means that the case may give no row at all.
    QStringList rows;
};

TEST_F(ADMXReader, VocabularyCasesGiveTheirRecordsAndRows) {
    // An opening tag left unfinished: a case adds attributes and then closes it with a slash or
    // goes on with children.
    const QString p = "<policy name=\"P\" class=\"User\" key=\"K\" ";
    // The rows show two forms of path. A bad attribute or text ends the path at the element that
    // holds it, as in policyDefinitions > policies > policy - P, while an unexpected child ends it
    // at the parent with an open separator, as in policyDefinitions > policies > with a blank
    // after it. A level carries the element's name or id once that is read. A policy with its own
    // valueName starts as on=Numeric:[1] off=Numeric:[0], and list entries start as Undefined.
    const std::vector<VocabularyCase> cases = {
        {"unknown attribute after the name",
         p + "bogus=\"1\" valueName=\"V\"/>",
         {},
         {},
         {},
         {"    value key=[K] name=[V] on=Numeric:[1] off=Numeric:[0]"},
         {"t.admx | Unexpected Attribute for 'policy' - bogus | policyDefinitions > policies > policy - P"}},
        {"unknown element with descendants, a comment, and the next policy read",
         "<!-- note --><extra a=\"1\"><b><c><d>deep</d></c></b></extra>" + p + "valueName=\"V\"/>",
         {},
         {},
         {},
         {"policy P class=User parent= key=[K] display=[] explain=[] supportedOn="},
         {"t.admx | Unexpected Child Node - extra | policyDefinitions > policies > "}},
        {"values of a policy without valueName change no record",
         p + "valueName=\"V\"/>" +
             "<policy name=\"Q\" key=\"K2\"><enabledValue><decimal value=\"7\"/></enabledValue>"
             "<enabledList><item key=\"L\" valueName=\"W\"/></enabledList></policy>",
         {},
         {},
         {},
         {"    value key=[K] name=[V] on=Numeric:[1] off=Numeric:[0]",
          "    value key=[L] name=[W] on=Undefined:[] off=Undefined:[]"},
         {"t.admx | Value Without valueName In Policy - enabledValue | policyDefinitions > policies > policy - Q > "}},
        {"text where the element takes none, and none inside elements",
         p + "presentation=\"$(presentation.X)\"><elements>stray<list id=\"L\">odd</list></elements></policy>",
         {},
         {},
         "<presentation id=\"X\"><listBox refId=\"L\">Items</listBox></presentation>",
         {"    LISTBOX [Items] ref=L key=[] prefix=[] additive=0 nosort=0 explicit=0"},
         {"t.admx | Unexpected Text - odd | policyDefinitions > policies > policy - P > elements > list - L"}},
        {"key after valueName reaches the policy's value; a list item for the own value stays an entry",
         "<policy name=\"P\" valueName=\"V\" key=\"K\"><enabledList><item key=\"K\" valueName=\"V\"><value>"
         "<string>s</string></value></item><item key=\"k\" valueName=\"V\"/></enabledList></policy>",
         {},
         {},
         {},
         {"    value key=[K] name=[V] on=Numeric:[1] off=Numeric:[0]",
          "    value key=[K] name=[V] on=String:[s] off=Undefined:[]",
          "    value key=[k] name=[V] on=Undefined:[] off=Undefined:[]"},
         {}},
        {"a value attribute on an item: passed over in an enabled list, named in a boolean's true list",
         "<policy name=\"P\" valueName=\"V\" key=\"K\"><enabledList><item key=\"L\" valueName=\"W\" "
         "value=\"x\"/></enabledList><elements><boolean id=\"b\" valueName=\"B\"><trueList><item key=\"T\" "
         "valueName=\"U\" value=\"y\"/></trueList></boolean></elements></policy>",
         {},
         {},
         {},
         {"    value key=[L] name=[W] on=Undefined:[] off=Undefined:[]"},
         {"t.admx | Unexpected Attribute for 'item' - value | policyDefinitions > policies > policy - P > elements "
          "> boolean - b > trueList > item"}},
        {"supportedOn vocabulary under the wrong names",
         p + "/>",
         "<supportedOn a=\"1\"><definitions><Definition name=\"X\"/><definition name=\"D\" id=\"i\"><or><range "
         "ref=\"r\">t</range><reference/></or></definition></definitions></supportedOn>",
         {},
         {},
         {"definition D display=[]", "  or range(r,,) ref()"},
         {"t.admx | Unexpected Attribute for 'supportedOn' - a | policyDefinitions > supportedOn",
          "t.admx | Unexpected Child Node - Definition | policyDefinitions > supportedOn > definitions > ",
          "t.admx | Unexpected Attribute for 'definition' - id | policyDefinitions > supportedOn > definitions > "
          "definition",
          "t.admx | Unexpected Text - t | policyDefinitions > supportedOn > definitions > definition > or > range"}},
        {"an element id that no part has, and a text shown as a combo box",
         p + "presentation=\"$(presentation.X)\"><elements><decimal id=\"none\"/><text id=\"C\" valueName=\"N\" "
             "maxLength=\"99999\"/></elements></policy>",
         {},
         {},
         "<presentation id=\"X\"><comboBox refId=\"c\"><label>Pick</label></comboBox></presentation>",
         {"    COMBOBOX [Pick] ref=c key=[] name=[N] nosort=0 default=[] suggestions=[] maxlen=99999"},
         {}},
        {"ADML oddities: a comment between texts, an attribute on displayName, a text nodes in annotation",
         p + "displayName=\"$(string.S)\"/>",
         {},
         "<string id=\"S\">first<!-- c -->second</string><string>no id</string>",
         "<presentation id=\"X\"><comboBox refId=\"c\" nosort=\"true\"/><dropdownList refId=\"d\" oSort=\"TRUE\" "
         "defaultItem=\"-1\"/></presentation>",
         {"policy P class=User parent= key=[K] display=[second] explain=[] supportedOn="},
         {"t.adml | Unexpected Attribute for 'comboBox' - nosort | policyDefinitionResources > resources > "
          "presentationTable > presentation - X > comboBox - c"}},
        {"a table of plain strings: a text split by a CDATA section, entities, an empty string; then a row's path",
         p + "displayName=\"$(string.S)\" explainText=\"$(string.E)\" presentation=\"$(presentation.X)\"/>",
         {},
         "<string id=\"E\"></string><string id=\"S\">one <![CDATA[<two>]]> &amp; three</string>",
         "<presentation id=\"X\"><comboBox refId=\"c\" nosort=\"true\"/></presentation>",
         {"policy P class=User parent= key=[K] display=[one <two> & three] explain=[] supportedOn="},
         {"t.adml | Unexpected Attribute for 'comboBox' - nosort | policyDefinitionResources > resources > "
          "presentationTable > presentation - X > comboBox - c"}},
        {"CDATA sections with only a blank between them, after a '[' of the text: the blank is the string's",
         p + "displayName=\"$(string.S)\"/>",
         {},
         "<string id=\"S\">[1]<![CDATA[a]]> <![CDATA[b]]></string>",
         {},
         {"policy P class=User parent= key=[K] display=[[1]a b] explain=[] supportedOn="},
         {}},
        {"a string with a second attribute: the table is walked and the attribute named",
         p + "displayName=\"$(string.S)\"/>",
         {},
         "<string id=\"A\">a</string><string id=\"S\" lang=\"x\">shown</string>",
         {},
         {"policy P class=User parent= key=[K] display=[shown] explain=[] supportedOn="},
         {"t.adml | Unexpected Attribute for 'string' - lang | policyDefinitionResources > resources > "
          "stringTable > string - S"}},
        {"an element inside a string: named, and the string keeps its text",
         p + "displayName=\"$(string.S)\"/>",
         {},
         "<string id=\"S\">kept<b>bold</b></string>",
         {},
         {"policy P class=User parent= key=[K] display=[kept] explain=[] supportedOn="},
         {"t.adml | Unexpected Child Node - b | policyDefinitionResources > resources > stringTable > string - S > "}},
    };
    for (const VocabularyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case has to clear the records and rows of
        // the one before.
        FreshModel();
        const qint32 file = ReadPair("t", Admx(c.policies, c.before), Adml(c.strings, c.presentations));
        const QString dump = Dump(file);
        // The added line feed keeps a line ending in supportedOn= from matching a policy that does
        // have a supportedOn text.
        for (const QString& line : c.dumpHas) EXPECT_TRUE(dump.contains(line + "\n")) << dump.toStdString();
        EXPECT_EQ(ErrorRows(), c.rows);
    }
}

// The attributes Microsoft's own templates carry outside the schema give no
// row and are kept as read; the same names elsewhere, or in another case,
// still give one.
TEST_F(ADMXReader, AttributesOfMicrosoftsTemplatesAreKeptWithoutARow) {
    struct Case {
        const char* element;    // the ADMX element; @ where the attribute goes when it is the ADMX's
        const char* control;    // the ADML control; @ where the attribute goes when it is the ADML's
        const char* attribute;  // name="value"
        // Tells whether the attribute must be reported. It is expected among the kept parts either
        // way.
        bool row;
    };
    // Stands where an enum element has its # mark. It is kept apart because the enum cases share
    // it and their own texts stay short that way.
    const QString item = "<item displayName=\"x\"><value><decimal value=\"1\"/></value></item>";
    const Case cases[] = {
        {"<list id=\"e\" key=\"K\\L\"/>", "<listBox refId=\"e\"@>L</listBox>", "required=\"true\"", false},
        {"<enum id=\"e\">#</enum>", "<dropdownList refId=\"e\"@>L</dropdownList>", "oSort=\"true\"", false},
        {"<enum id=\"e\">#</enum>", "<dropdownList refId=\"e\"@>L</dropdownList>", "nosort=\"true\"", false},
        {"<boolean id=\"e\"/>", "<checkBox refId=\"e\"@>L</checkBox>", "noSort=\"true\"", false},
        {"<decimal id=\"e\"/>", "<decimalTextBox refId=\"e\"@>L</decimalTextBox>", "defaultvalue=\"4\"", false},
        {"<list id=\"e\" key=\"K\\L\"@/>", "<listBox refId=\"e\">L</listBox>", "valueName=\"V\"", false},
        // Not what the shipped files carry there: still named.
        {"<list id=\"e\" key=\"K\\L\"/>", "<listBox refId=\"e\"@>L</listBox>", "oSort=\"true\"", true},
        {"<decimal id=\"e\"/>", "<decimalTextBox refId=\"e\"@>L</decimalTextBox>", "defaultValues=\"4\"", true},
        {"<text id=\"e\"/>", "<textBox refId=\"e\"@><label>L</label></textBox>", "noSort=\"true\"", true},
        {"<list id=\"e\" key=\"K\\L\"@/>", "<listBox refId=\"e\">L</listBox>", "valuename=\"V\"", true},
    };
    for (const Case& c : cases) {
        const QString attribute = QString::fromLatin1(c.attribute);
        SCOPED_TRACE(attribute.toStdString() + " " + c.control);
        FreshModel();
        // The kept attributes are gathered below from the whole of KeptParts, so one left by the
        // previous case would show up as a second entry.
        ClearTemplateKept();
        QString element = QString::fromLatin1(c.element), control = QString::fromLatin1(c.control);
        // The item goes in first, then the attribute at the @ mark with a blank before it:
        // refId="e"@ becomes refId="e" required="true". Only one of the two texts has the mark, so
        // the other comes through unchanged.
        element.replace("#", item);
        element.replace("@", " " + attribute);
        control.replace("@", " " + attribute);
        ReadPair("t",
                 Admx("<policy name=\"P\" class=\"User\" key=\"K\" displayName=\"$(string.S)\" "
                      "presentation=\"$(presentation.X)\"><elements>" +
                      element + "</elements></policy>"),
                 Adml("<string id=\"S\">s</string><string id=\"x\">x</string>",
                      "<presentation id=\"X\">" + control + "</presentation>"));
        // The part before the equals sign, so required="true" gives required, the form in which a
        // row names it.
        const QString name = attribute.left(attribute.indexOf('='));
        const QStringList rows = ErrorRows();
        // A fatal check, because rows[0] is read below when a row is expected.
        ASSERT_EQ(rows.size(), c.row ? 1 : 0) << rows.join("\n").toStdString();
        if (c.row) {
            EXPECT_TRUE(rows[0].contains("Unexpected Attribute for '") && rows[0].contains("' - " + name + " | "))
                << rows[0].toStdString();
        }
        // Kept as read for the save, with its value.
        QStringList kept;
        // Both sides are gathered into one list, so the comparison also fails if an attribute is
        // kept twice or under both files.
        for (const auto& [key, part] : KeptParts)
            for (const KeptAttributes* list : {&part.AdmxExtra, &part.AdmlExtra})
                for (const KeptAttribute& a : *list) kept << a.first + "=\"" + a.second + "\"";
        // Holds for the reported attributes too: a row does not cost the attribute its place in
        // what is kept for the save.
        EXPECT_EQ(kept, QStringList{attribute});
    }
}

TEST_F(ADMXReader, ResolutionRowsOfElementsAndStrings) {
    // Each reference fails in its own way: plain is no reference at all, $(string.) has an empty
    // id, missing has no control, and b meets two checkboxes whose ids differ only in case. The
    // last decimal has to resolve without a row: its sharp s upper-cases to SS and its accented e
    // to the capital one, which gives the refId of the text box.
    const qint32 file =
        ReadPair("t",
                 Admx("<policy name=\"P\" key=\"K\" displayName=\"plain\" explainText=\"$(string.)\" "
                      "presentation=\"$(presentation.X)\"><elements><decimal id=\"missing\"/><boolean id=\"b\"/>"
                      // Ids that are the same only once upper-cased beyond ASCII resolve too.
                      "<decimal id=\"stra\xC3\x9F\xC3\xA9\"/></elements></policy>"),
                 Adml("<string id=\"a\">A</string>",
                      "<presentation id=\"X\"><checkBox refId=\"b\">1</checkBox><checkBox refId=\"B\">2</checkBox>"
                      "<decimalTextBox refId=\"STRASS\xC3\x89\">3</decimalTextBox></presentation>"));
    // String rows carry the reference as written and the file's name. Element rows carry the
    // upper-cased id and leave the file column empty. The order is that of the policy's
    // attributes, then of its elements.
    EXPECT_EQ(ResolveRows(), (QStringList{"plain | t | String references must start with '$(STRING.'",
                                          "$(string.) | t | Could not find String reference in ADML file",
                                          "MISSING |  | Unable to Locate the Presentation entry ",
                                          "B |  | Duplicate Presentation entries"}));
    // The duplicate fills the last of the two.
    EXPECT_TRUE(Dump(file).contains("    CHECKBOX [2] ref=B defchecked=0\n    value key=[K]"));
}

TEST_F(ADMXReader, AnUnknownElementTenThousandLevelsDeepIsPassedOver) {
    // Ten thousand open tags followed by as many closing ones. A reader that called itself once
    // for each level could run out of stack here, so the skipping has to work at any depth.
    QString deep;
    for (int i = 0; i < 10000; ++i) deep += "<n>";
    for (int i = 0; i < 10000; ++i) deep += "</n>";
    const qint32 file =
        ReadPair("t", Admx("<policy name=\"A\" key=\"K\"><x>" + deep + "</x></policy><policy name=\"B\" key=\"K\"/>"),
                 Adml(QString()));
    // One row names x; the n elements below it are passed over without rows of their own.
    EXPECT_EQ(ErrorRows(),
              QStringList{"t.admx | Unexpected Child Node - x | policyDefinitions > policies > policy - A > "});
    // Policy B stands after the deep element, so finding it shows that the skipping stopped at the
    // right end tag.
    EXPECT_TRUE(Dump(file).contains("policy B "));
    // A reported row deeper than the path keeps its first twenty levels.
    LogADMXLoadError("m", 30, "d");
    EXPECT_EQ(ADMXLoadErrorRows.back().Levels.size(), MaxPathLevel);
}

TEST_F(ADMXReader, TheCultureFolderComesFromTheFileOrTheDefaultLanguage) {
    DefaultLanguage = "fr-FR";
    // With an empty culture given to AddFile, the folder is taken from DefaultLanguage, here
    // fr-FR.
    CurrentFileIndex = AddFile("a", QString());
    Place(Folder + "\\fr-FR\\a.adml", Adml("<string id=\"s\">fr</string>"));
    LoadADMLFile();
    EXPECT_EQ(TemplateFiles[size_t(CurrentFileIndex)].CultureFolder, "fr-FR");
    // The string's id is s and the lookup asks for S, so ids are found whatever their letter case.
    EXPECT_EQ(TemplateText(FindStringByID(CurrentFileIndex, "S")), "fr");
    CurrentFileIndex = AddFile("b");
    // DefaultLanguage is still fr-FR here, so reading from de-DE shows that the file's own
    // fallback culture comes before it. back() is the file just added.
    TemplateFiles.back().FallbackCulture = "de-DE";
    Place(Folder + "\\de-DE\\b.adml", Adml("<string id=\"s\">de</string>"));
    LoadADMLFile();
    EXPECT_EQ(TemplateFiles.back().CultureFolder, "de-DE");
    EXPECT_EQ(TemplateText(FindStringByID(CurrentFileIndex, "s")), "de");
}

TEST_F(ADMXReader, MissingAndDamagedFilesReadNothingWithAMessage) {
    // The answers are queued in the order of the loads below, the ADML's message first and the
    // ADMX's second.
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate file C:\\PolicyDefinitions\\en-US\\gone.adml");
    testworld::Ui().AnswerMsgBox(vbOK, "Unable to locate file C:\\PolicyDefinitions\\gone.admx");
    CurrentFileIndex = AddFile("gone");
    LoadADMLFile();
    LoadADMXFile();
    // The flag decides whether a report names the .admx or the .adml, so it has to be off again
    // even when the file was not there to read.
    EXPECT_FALSE(ReadingADMX);
    // Two answers, because each of the two damaged files gives a message of its own.
    testworld::Ui().AnswerMsgBox(vbOK, "Doesn't Parse");
    testworld::Ui().AnswerMsgBox(vbOK, "Doesn't Parse");
    // The ADMX breaks off inside a policy's tag and the ADML before its root is closed.
    const qint32 file =
        ReadPair("bad", "<policyDefinitions><policies><policy name=\"x\"", "<policyDefinitionResources>");
    EXPECT_EQ(PolicyCount, 0);
    // An empty range is written as a last index one below the first, so a loop from FirstString to
    // LastString runs no rounds.
    EXPECT_EQ(TemplateFiles[size_t(file)].LastString, TemplateFiles[size_t(file)].FirstString - 1);
    // Damage is told by the message alone; load-error rows are for files that parse but hold
    // something unexpected.
    EXPECT_EQ(ErrorRows(), QStringList());
    EXPECT_TRUE(testworld::Ui().AllAnswered());
}

}  // namespace

namespace {

TEST(ADMXReload, AfterAnUnloadAndAReloadEachProductIsOwnedOnce) {
    FreshModel();
    const qint32 file = ReadPair("contoso", FixtureBytes("contoso.admx"), FixtureBytes("en-US/contoso.adml"));
    UnloadTemplateFile(file);
    // The unloaded file keeps its index, and the loaders work on CurrentFileIndex, so the reload
    // fills the same file entry again.
    CurrentFileIndex = file;
    LoadADMLFile();
    LoadADMXFile();
    int owned = 0, definitions = 0;
    // Each comparison adds 1 or 0, and the loops start at 1 because entry 0 is not a real record.
    for (size_t p = 1; p < SupportedOnProduct.size(); ++p) owned += SupportedOnProduct[p].OwnerFile == file;
    for (size_t d = 1; d < SupportedArray.size(); ++d) definitions += SupportedArray[d].OwnerFile == file;
    // Entry 0, the product of the first load and that of the second make three. Unloading leaves
    // the old entry in place without its owner, which is why one is owned and the reference below
    // resolves to 2.
    EXPECT_EQ(SupportedOnProduct.size(), 3u);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(definitions, 1);
    // The reloaded file resolves to its new product.
    EXPECT_EQ(ResolveSupportedOnRef("ContosoApp", file).Product, 2);
}

}  // namespace

namespace {

// Presentation controls in the base language: what each gives its part.
TEST(ADMLPresentations, ControlsGiveTheirPartsInDocumentOrder) {
    struct Case {
        const char* name;
        QString controls;
        QString elements;
        QString parts;
    };
    // A textBox joins its own text and its label with a carriage return, so A and B give A\rB,
    // while in a comboBox the second label replaces the first. The defaultItem -1 names no item
    // and reads as 0, and defaultChecked="1" also gives 0, since only the word true counts as
    // true. The list box's refId L finds the element id l. Controls without an element still give
    // their parts, with the key and name of an element left empty.
    const std::vector<Case> cases = {
        {"text, textBox, text keep their order; a textBox joins its text and label",
         "<text>one</text><textBox refId=\"e\">A<label>B</label></textBox><text>two</text>", "",
         "    TEXT [one]\n"
         "    EDITTEXT [A\\rB] ref=e key=[] name=[] expandable=0 maxlen=0 required=0 default=[] multi=0\n"
         "    TEXT [two]\n"},
        {"a comboBox keeps its second label", "<comboBox refId=\"c\"><label>x</label><label>y</label></comboBox>", "",
         "    COMBOBOX [y] ref=c key=[] name=[] nosort=0 default=[] suggestions=[] maxlen=0\n"},
        {"spin alone, and a defaultItem that names no item",
         "<decimalTextBox refId=\"n\" spin=\"true\">N</decimalTextBox><dropdownList refId=\"d\" "
         "defaultItem=\"-1\">D</dropdownList><checkBox refId=\"b\" defaultChecked=\"1\">B</checkBox>",
         "",
         "    NUMERIC [N] ref=n name=[] spin=1 default=[] min= max= required=0 text=0 long=0\n"
         "    DROPDOWNLIST [D] ref=d required=0 nosort=0 default=0\n"
         "      key 1 [K] []\n"
         "    CHECKBOX [B] ref=b defchecked=0\n"},
        {"an element's key written before its id still fills the part", "<listBox refId=\"L\">L</listBox>",
         "<list key=\"LK\" id=\"l\"/>", "    LISTBOX [L] ref=L key=[LK] prefix=[] additive=0 nosort=0 explicit=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshModel();
        // Built without the Admx helper: no XML declaration, no namespace and no policyNamespaces,
        // so the shortest form of a file has to read as well.
        const QByteArray admx =
            ("<policyDefinitions><policies><policy name=\"P\" key=\"K\" presentation=\"$(presentation.X)\"><elements>" +
             c.elements + "</elements></policy></policies></policyDefinitions>")
                .toUtf8();
        const QByteArray adml =
            ("<policyDefinitionResources><resources><presentationTable><presentation id=\"X\">" + c.controls +
             "</presentation></presentationTable></resources></policyDefinitionResources>")
                .toUtf8();
        ReadPair("t", admx, adml);
        // The first line of the dump describes the policy itself. Cutting just after the first
        // line feed leaves the parts alone for the comparison.
        const QString policy = DumpPolicy(1);
        EXPECT_EQ(policy.mid(policy.indexOf('\n') + 1), c.parts);
        EXPECT_EQ(ErrorRows(), QStringList());
    }
}

// A decimal element's bounds are kept as the numbers they lead with: a
// plain number as written, any other form as the number it reads as.
TEST(ADMXDecimal, BoundsAreKeptAsTheNumbersTheyLeadWith) {
    // The fourth and fifth pairs stand on either side of the 64-bit limit: 9999999999999999999
    // fits an unsigned number and stays, while 18446744073709551616 is one past the largest and is
    // held at 18446744073709551615. Leading zeros, blanks and a plus sign fall away, a minus
    // stays, 1.6 is rounded to 2, 12abc keeps its leading digits, and a text without any gives 0.
    const std::pair<QString, QString> cases[] = {
        {"5", "5"},
        {"0", "0"},
        {"3600", "3600"},
        {"9999999999999999999", "9999999999999999999"},
        {"18446744073709551616", "18446744073709551615"},
        {"007", "7"},
        {" 12", "12"},
        {"+4", "4"},
        {"-3", "-3"},
        {"1.6", "2"},
        {"12abc", "12"},
        {"abc", "0"},
    };
    for (const auto& [written, kept] : cases) {
        SCOPED_TRACE(written.toStdString());
        FreshModel();
        // The same text goes into both attributes, so each pair checks the lower and the upper
        // bound at once.
        const QByteArray admx =
            ("<policyDefinitions><policies><policy name=\"P\" key=\"K\" presentation=\"$(presentation.X)\">"
             "<elements><decimal id=\"n\" valueName=\"N\" minValue=\"" +
             written + "\" maxValue=\"" + written + "\"/></elements></policy></policies></policyDefinitions>")
                .toUtf8();
        ReadPair("t", admx,
                 "<policyDefinitionResources><resources><presentationTable><presentation id=\"X\">"
                 "<decimalTextBox refId=\"n\">N</decimalTextBox></presentation></presentationTable></resources>"
                 "</policyDefinitionResources>");
        // Entry 0 is unused, so one numeric part makes two entries. The check is fatal because
        // entry 1 is read next.
        ASSERT_EQ(NumericParts.size(), 2u);
        EXPECT_EQ(NumericParts[1].Min, kept);
        EXPECT_EQ(NumericParts[1].Max, kept);
    }
}

// A value list's item names its key column by key and value name, letter
// case aside (QString's case-insensitive compare, also beyond ASCII): a
// pair met again is the column it got first; the enum's own value is not
// one of them.
TEST(ADMXEnum, AKeyMetAgainInOtherLettersIsItsFirstColumn) {
    const struct {
        const char* first;
        const char* again;
        size_t keys;  // KeyList entries: the unused 0, the list's own, then one per new pair
    } cases[] = {
        {"<item key=\"Soft\\A\" valueName=\"v\">", "<item key=\"SOFT\\a\" valueName=\"V\">", 3},
        {"<item key=\"Soft\\A\" valueName=\"v\">", "<item key=\"Soft\\B\" valueName=\"v\">", 4},
        {"<item key=\"K\xC3\xBC\" valueName=\"\xC3\xA9\">", "<item key=\"K\xC3\x9C\" valueName=\"\xC3\x89\">", 3},
        {"<item key=\"Q\" valueName=\"v\">", "<item key=\"Q\" valueName=\"vv\">", 4},
        // The list's own pair (the policy's key and the enum's valueName) is no
        // entry's column: an item naming it gets a column of its own.
        {"<item key=\"k\" valueName=\"v\">", "<item key=\"Q\" valueName=\"v\">", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.again);
        FreshModel();
        // Two items each have a value list of one entry. The first gives its pair the value 5, the
        // second gives its pair 6, so the place of the 6 tells which column the second pair was
        // given.
        const QByteArray admx =
            QByteArray(
                "<policyDefinitions><policies><policy name=\"P\" key=\"K\" "
                "presentation=\"$(presentation.X)\"><elements><enum id=\"d\" valueName=\"V\">"
                "<item displayName=\"$(string.i1)\"><value><decimal value=\"1\"/></value><valueList>") +
            c.first +
            "<value><decimal value=\"5\"/></value></item></valueList></item>"
            "<item displayName=\"$(string.i1)\"><value><decimal value=\"2\"/></value><valueList>" +
            c.again +
            "<value><decimal value=\"6\"/></value></item></valueList></item>"
            "</enum></elements></policy></policies></policyDefinitions>";
        ReadPair("t", admx,
                 "<policyDefinitionResources><resources><stringTable><string id=\"i1\">one</string></stringTable>"
                 "<presentationTable><presentation id=\"X\"><dropdownList refId=\"d\">D</dropdownList>"
                 "</presentation></presentationTable></resources></policyDefinitionResources>");
        ASSERT_EQ(DropDownListParts.size(), 2u);
        const DropDownListPart& d = DropDownListParts[1];
        EXPECT_EQ(d.KeyList.size(), c.keys);
        // The pair met last is in the last column. With 3 entries that is column 2, shared with
        // the first item; with 4 it is column 3, new for this pair. Column 1 is the list's own.
        const size_t again = c.keys - 1;
        ASSERT_GT(d.Items.size(), again);
        ASSERT_GT(d.Items[again].size(), 2u);
        // Row 2 is the second item, as rows count from 1.
        EXPECT_EQ(d.Items[again][2].Value, "6");
    }
}

// A drop-down list's items fill a table of key columns by item rows: every
// column has a row per item, including the columns a value list adds past
// the first ten, and a cell no value names is undefined.
TEST(ADMXEnum, EveryKeyColumnHasARowPerItem) {
    FreshModel();
    // Twelve pairs, K1 with a1 up to K12 with a12, holding the values 11 to 22. Twelve is enough
    // to go past the ten columns a table starts with.
    QString keys;
    for (int k = 1; k <= 12; ++k)
        keys += QStringLiteral("<item key=\"K%1\" valueName=\"a%1\"><value><decimal value=\"%2\"/></value></item>")
                    .arg(k)
                    .arg(10 + k);
    // The four items cover the kinds of value: a number, a text with the twelve pairs, a delete,
    // and a number whose value list names K12 again. That last one has to land in the column K12
    // already has.
    const QByteArray admx =
        ("<policyDefinitions><policies><policy name=\"P\" key=\"K\" presentation=\"$(presentation.X)\"><elements>"
         "<enum id=\"d\" valueName=\"V\">"
         "<item displayName=\"$(string.i1)\"><value><decimal value=\"1\"/></value></item>"
         "<item displayName=\"$(string.i2)\"><value><string>two</string></value><valueList>" +
         keys +
         "</valueList></item>"
         "<item displayName=\"$(string.i3)\"><value><delete/></value></item>"
         "<item displayName=\"$(string.i4)\"><value><decimal value=\"4\"/></value><valueList>"
         "<item key=\"K12\" valueName=\"a12\"><value><string>x</string></value></item></valueList></item>"
         "</enum></elements></policy></policies></policyDefinitions>")
            .toUtf8();
    const QByteArray adml =
        "<policyDefinitionResources><resources><stringTable><string id=\"i1\">one</string><string "
        "id=\"i2\">two</string><string id=\"i3\">three</string><string id=\"i4\">four</string></stringTable>"
        "<presentationTable><presentation id=\"X\"><dropdownList refId=\"d\">D</dropdownList></presentation>"
        "</presentationTable></resources></policyDefinitionResources>";
    ReadPair("t", admx, adml);
    EXPECT_EQ(ErrorRows(), QStringList());
    ASSERT_EQ(DropDownListParts.size(), 2u);
    const DropDownListPart& d = DropDownListParts[1];
    // The unused entry 0, the list's own key at 1 and the twelve pairs at 2 to 13. A fifteenth
    // entry would mean that the fourth item's K12 had been taken for a new pair.
    ASSERT_EQ(d.KeyList.size(), 14u);
    // Row 0 is unused, so four items give five names, and the last name is at 4.
    ASSERT_EQ(d.ItemNames.size(), 5u);
    EXPECT_EQ(S(d.ItemNames[4]), "[four]");
    ASSERT_GE(d.Items.size(), d.KeyList.size());
    // The cells that hold a value, by column and row: the list's own value of each item in column
    // 1, and the text x that item 4 gives to K12 in column 13. Cells not in the map have to be
    // undefined.
    std::map<std::pair<size_t, size_t>, QString> written = {
        {{1, 1}, "N:1"}, {{1, 2}, "S:two"}, {{1, 3}, "D:"}, {{1, 4}, "N:4"}, {{13, 4}, "S:x"}};
    // Pair number n is in column n + 1 and has the value 10 + n, so column k holds 9 + k in row 2:
    // K1 gives 11 in column 2, and K12 gives 22 in column 13.
    for (size_t k = 2; k <= 13; ++k) written[{k, 2}] = "N:" + QString::number(9 + k);
    // Walks the columns of the table, not the keys, because there may be more columns than keys
    // and the spare ones need their rows too.
    for (size_t k = 0; k < d.Items.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(d.Items[k].size(), 5u);
        for (size_t r = 1; r < 5; ++r) {
            const DropListItem& cell = d.Items[k][r];
            const auto hit = written.find({k, r});
            if (hit == written.end()) {
                // The unused column 0 keeps the type 0 in a table that an enum has filled, while
                // an empty cell of another column has the undefined type.
                EXPECT_EQ(cell.ValueType, k == 0 ? 0 : TypeUndefined) << r;
                EXPECT_TRUE(cell.Value.isEmpty()) << r;
                continue;
            }
            // One letter for each type that a case writes. An unknown type becomes a question
            // mark, which matches no expected text.
            const char kind = cell.ValueType == TypeNumeric  ? 'N'
                              : cell.ValueType == TypeString ? 'S'
                              : cell.ValueType == TypeDelete ? 'D'
                                                             : '?';
            // The value of a delete cell is left out of the comparison, since its type alone says
            // what it does.
            EXPECT_EQ(QString(QLatin1Char(kind)) + ':' + (kind == 'D' ? QString() : cell.Value), hit->second) << r;
        }
    }
}

// A drop-down list that no enum element fills (none there, one without
// items, one naming another part) still gets its table: ten key columns
// past the first, an item row and the row before it, every cell undefined.
TEST(ADMXEnum, AListNoEnumFillsGetsAnUndefinedTable) {
    const QString cases[] = {
        QString(),
        QStringLiteral("<enum id=\"d\" valueName=\"V\"/>"),
        QStringLiteral("<enum id=\"other\" valueName=\"V\"><item displayName=\"$(string.i1)\"><value>"
                       "<decimal value=\"1\"/></value></item></enum>"),
    };
    for (const QString& elements : cases) {
        SCOPED_TRACE(elements.toStdString());
        FreshModel();
        // Policy Q names the same presentation as P but has no elements, so its copy of the list
        // is never touched by an enum in any of the three cases.
        const QByteArray admx =
            ("<policyDefinitions><policies><policy name=\"P\" key=\"K\" presentation=\"$(presentation.X)\">"
             "<elements>" +
             elements +
             "</elements></policy><policy name=\"Q\" key=\"K\" presentation=\"$(presentation.X)\"/>"
             "</policies></policyDefinitions>")
                .toUtf8();
        const QByteArray adml =
            "<policyDefinitionResources><resources><stringTable><string id=\"i1\">one</string></stringTable>"
            "<presentationTable><presentation id=\"X\"><dropdownList refId=\"d\">D</dropdownList></presentation>"
            "</presentationTable></resources></policyDefinitionResources>";
        ReadPair("t", admx, adml);
        // Both policies' copies: the second has no elements at all.
        ASSERT_EQ(DropDownListParts.size(), 3u);
        for (size_t p = 1; p <= 2; ++p) {
            SCOPED_TRACE(p);
            const DropDownListPart& d = DropDownListParts[p];
            // Just the unused entry 0: the enum of the third case does have an item, but its id
            // names another part, so the item adds no name here.
            EXPECT_EQ(d.ItemNames, std::vector<qint32>{0});
            ASSERT_EQ(d.KeyList.size(), 2u);
            EXPECT_EQ(d.KeyList[1].Key, "K");
            // Column 0 and ten more, the size a table starts with.
            ASSERT_EQ(d.Items.size(), 11u);
            for (const std::vector<DropListItem>& column : d.Items) {
                // One row and the unused row 0 before it, even though there is no item.
                ASSERT_EQ(column.size(), 2u);
                for (const DropListItem& cell : column) {
                    // Column 0 is undefined here as well, unlike in a table that an enum has
                    // filled, where it has the type 0.
                    EXPECT_EQ(cell.ValueType, TypeUndefined);
                    EXPECT_TRUE(cell.Value.isEmpty());
                }
            }
        }
    }
}

TEST(ADMXExplain, LineBreaksBecomeCarriageReturnAndLineFeed) {
    // A lone line feed becomes a pair and a pair stays one. A lone carriage return depends on the
    // rest of the text: beside a lone line feed it is completed too, so a\nb\r gives a\r\nb\r\n,
    // but in a text without any line feed, such as a\rb, it stays as it is. The long texts repeat
    // these cases with the breaks 20 or more units in.
    const std::pair<QString, QString> cases[] = {
        {"a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\rb"},
        {"\nx", "\r\nx"},
        {"a\r\nb\nc", "a\r\nb\r\nc"},
        {"a\nb\r", "a\r\nb\r\n"},
        // Long enough that the line ends fall in the blocks a scan takes at once.
        {QString(20, 'a') + "\r\n" + QString(20, 'b') + "\n", QString(20, 'a') + "\r\n" + QString(20, 'b') + "\r\n"},
        {QString(20, 'a') + "\r\n" + QString(20, 'b'), QString(20, 'a') + "\r\n" + QString(20, 'b')},
        {QString(20, 'a') + "\r" + QString(20, 'b'), QString(20, 'a') + "\r" + QString(20, 'b')},
        {QString(20, 'a') + "\r" + QString(20, 'b') + "\nc", QString(20, 'a') + "\r\n" + QString(20, 'b') + "\r\nc"},
    };
    for (const auto& [text, expected] : cases) {
        FreshModel();
        QString escaped = text;
        // An XML parser turns a literal carriage return into a line feed before the reader sees
        // it. Written as a character reference it comes through unchanged.
        escaped.replace("\r", "&#13;");
        ReadPair("t",
                 "<policyDefinitions><policies><policy name=\"P\" explainText=\"$(string.E)\"/></policies>"
                 "</policyDefinitions>",
                 ("<policyDefinitionResources><resources><stringTable><string id=\"E\">" + escaped +
                  "</string></stringTable></resources></policyDefinitionResources>")
                     .toUtf8());
        EXPECT_EQ(GetPolicyExplain(1), expected) << Q(text).toStdString();
    }
}

// The usual text holds line feeds only, often several, side by side and at
// either end.
TEST(ADMXExplain, EveryLineFeedOfALineFeedOnlyText) {
    // These texts hold no carriage return, so they need no escaping and each line feed gains one.
    // In the text with 15 letters the line feeds are at units 15, 31 and 32: for blocks of 16
    // units that is the last unit of two blocks and the first of the next. The 300 short lines
    // give more line feeds than a scan keeps, so the remaining ones have to be found in another
    // way.
    const std::pair<QString, QString> cases[] = {
        {"one\n\ntwo\nthree", "one\r\n\r\ntwo\r\nthree"},
        {"\n\nx", "\r\n\r\nx"},
        {"end\n", "end\r\n"},
        {QString(300, 'x') + "\n" + QString(300, 'y') + "\n", QString(300, 'x') + "\r\n" + QString(300, 'y') + "\r\n"},
        {"no break", "no break"},
        // Line feeds at the last and first unit of the blocks a scan takes at once.
        {QString(15, 'x') + "\n" + QString(15, 'y') + "\n\nz",
         QString(15, 'x') + "\r\n" + QString(15, 'y') + "\r\n\r\nz"},
        // More line feeds than the scan keeps the places of.
        {QString("ab\n").repeated(300) + "c", QString("ab\r\n").repeated(300) + "c"},
    };
    for (const auto& [text, expected] : cases) {
        FreshModel();
        ReadPair("t",
                 "<policyDefinitions><policies><policy name=\"P\" explainText=\"$(string.E)\"/></policies>"
                 "</policyDefinitions>",
                 ("<policyDefinitionResources><resources><stringTable><string id=\"E\">" + text +
                  "</string></stringTable></resources></policyDefinitionResources>")
                     .toUtf8());
        EXPECT_EQ(GetPolicyExplain(1), expected) << Q(text).toStdString();
    }
}

}  // namespace

namespace {

// Ids and flags compare as their upper-cased texts, ASCII or not.
TEST(ReaderDiscipline, UpperCasedComparisons) {
    // The second text is already in upper case, and only the first is converted. The brace and the
    // bracket differ by the same bit as a small and a capital letter, so clearing that bit in
    // every character would wrongly make them equal. The sharp s becomes SS, so six characters can
    // equal seven and differing lengths do not settle the answer. Its literal is split because the
    // e after it would be read as another hexadecimal digit.
    const struct {
        QString text, upper;
        bool equal;
    } cases[] = {
        {"ab_1", "AB_1", true},
        {"Ab", "AB", true},
        {"ab", "ABC", false},
        {"", "", true},
        {"a{", "A[", false},
        {QString::fromUtf8("stra\xC3\x9F"
                           "e"),
         "STRASSE", true},
        {QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xC3\x89"), true},
    };
    for (const auto& c : cases) EXPECT_EQ(UpperEquals(c.text, c.upper), c.equal) << Q(c.text).toStdString();
    for (const char* yes : {"true", "TRUE", "tRuE"}) EXPECT_TRUE(IsTrueText(yes)) << yes;
    // Blanks are not trimmed, and neither 1 nor yes counts as true.
    for (const char* no : {"", "tru", "true ", " true", "1", "yes", "truee"}) EXPECT_FALSE(IsTrueText(no)) << no;
    // The same test on the parser's bytes agrees with the text's, whatever
    // the characters (a dotless i upper-cases to I, a long s to S).
    for (const char* v : {"true", "TrUe", "", "tru", "truee", "true ", "1", "tr\xC4\xB1ue", "\xC5\xBFtrue",
                          "true\xCC\x81", "TRUE\xC3\xA9"})
        EXPECT_EQ(IsTrueText(RawValue(v)), IsTrueText(QString::fromUtf8(v))) << v;
}

TEST(ReaderDiscipline, RawValuesGiveTheWalksTexts) {
    // A value looked at reuses one buffer; a copy taken of it keeps its text.
    const QString first = RawValue("$(string.First)").Transient();
    // Kept as a reference to the shared buffer, while the first value was copied out. If the copy
    // did not hold its own text, this call would change it and the next check would fail.
    const QString& second = RawValue("$(string.Second)").Transient();
    EXPECT_EQ(first, "$(string.First)");
    EXPECT_EQ(second, "$(string.Second)");
    EXPECT_EQ(RawValue("caf\xC3\xA9").Transient(), QString::fromUtf8("caf\xC3\xA9"));
    // An empty value gives a null text and not just an empty one, in both ways of reading it.
    EXPECT_TRUE(RawValue("").Transient().isNull());
    EXPECT_TRUE(RawValue("").Text().isNull());
    // A short value met again is one text; a long one is made each time.
    const QString key = RawValue("Software\\Policies\\Kept").Text();
    // Tests for the same storage, not for equal characters. key has to stay alive until here,
    // since the sharing is checked against it.
    EXPECT_TRUE(RawValue("Software\\Policies\\Kept").Text().isSharedWith(key));
    const std::string longValue(200, 'x');
    // Only the characters are compared for the long value, because nothing is shared for it.
    EXPECT_EQ(RawValue(longValue.c_str()).Text(), QString(200, QLatin1Char('x')));

    // Local names as bytes follow LocalName's rule.
    SchemaPrefix = "pd";
    // The names try the edges of the rule: the prefix with nothing after its colon, the prefix
    // without a colon, longer names that begin or end with it, and no name at all. The byte form
    // is compared with the text form, which is taken as the rule.
    for (const char* name : {"pd:policy", "pd:", "pd", "pdx:policy", "policy", "xpd:policy", ""})
        EXPECT_EQ(QString::fromUtf8(LocalName(std::string_view(name))), LocalName(QString::fromUtf8(name))) << name;
    // This prefix is one character but two bytes in UTF-8, so a byte form that cut by the number
    // of characters would leave part of it in front of policy.
    SchemaPrefix = QString::fromUtf8("\xC3\xA9");
    EXPECT_EQ(LocalName(std::string_view("\xC3\xA9:policy")), "policy");
    // Without a prefix nothing is cut, so pd:policy stays whole. Clearing it also keeps the global
    // from reaching later tests.
    SchemaPrefix.clear();
    EXPECT_EQ(LocalName(std::string_view("pd:policy")), "pd:policy");
}

TEST(ADMXLoadErrors, TheReportRoutinesWriteTheirTextsWithThePath) {
    FreshModel();
    CurrentFileIndex = AddFile("f");
    // Selects the file name in the rows: the three reports made while it is on name f.admx, and
    // the one made after it is switched off names f.adml.
    ReadingADMX = true;
    SetPathLevel(1, "policyDefinitions");
    SetPathLevel(2, "policies");
    // The return-code report takes no code as an argument; it reads this global and puts the 9
    // between its brackets.
    XMLReturnCode = 9;
    // The first argument of each report is the depth of the path to write. 2 gives
    // policyDefinitions > policies, and 1 stops at policyDefinitions although the second level is
    // still set.
    ReportUnexpectedReturnCode(2);
    ReportUnexpectedTerminator(2, "other");
    ReportUnexpectedText(1, "t");
    ReadingADMX = false;
    // The attribute's report takes the element's name from the path at its level, so level 2 gives
    // 'policies' without the caller passing it.
    ReportUnexpectedAttribute(2, "a");
    // The return-code row has no detail of its own, so its hyphen is followed by a blank and the
    // separator. The rows come in the order of the calls.
    EXPECT_EQ(ErrorRows(),
              (QStringList{"f.admx | Unexpected Return code from GetNextXMLINFO(9) -  | policyDefinitions > policies",
                           "f.admx | Unexpected Element Terminator - other | policyDefinitions > policies",
                           "f.admx | Unexpected Text - t | policyDefinitions",
                           "f.adml | Unexpected Attribute for 'policies' - a | policyDefinitions > policies"}));
    // Three rows name f.admx, but the list of files has it once.
    EXPECT_EQ(ADMXLoadErrorFiles(), (QStringList{"f.admx", "f.adml"}));
}

}  // namespace
