// Samba's own template (Debian's samba.admx and its en-US samba.adml, beside
// the small Windows base it refers to) with a
// German translation made for the test from the English file: its text
// boxes, check boxes, decimals and list boxes open in both panels, a save of
// every policy unchanged writes the translation back as it was, and edits
// land in the German file alone.
#include "ZADMLEditTestSupport.h"

#include <pugixml.hpp>

#include <sstream>

using namespace admledittest;

namespace {

const char* const kKinds[] = {"textBox", "checkBox", "decimalTextBox", "listBox"};

// The English file with "DE " before every string and every part's text.
QByteArray GermanOf(const QByteArray& english) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(english.constData(), size_t(english.size())));
    const pugi::xml_node resources = doc.child("policyDefinitionResources").child("resources");
    auto prefix = [](pugi::xml_node n) {
        const std::string text = std::string("DE ") + n.child_value();
        n.text().set(text.c_str());
    };
    for (pugi::xml_node s : resources.child("stringTable").children("string")) prefix(s);
    for (pugi::xml_node p : resources.child("presentationTable").children("presentation"))
        for (pugi::xml_node e : p.children()) prefix(QByteArray(e.name()) == "textBox" ? e.child("label") : e);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

// Every part of the presentation table: id, element, refId, text, defaults; sorted.
QStringList PresentationRows(const QByteArray& adml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(adml.constData(), size_t(adml.size())));
    QStringList rows;
    for (pugi::xml_node p :
         doc.child("policyDefinitionResources").child("resources").child("presentationTable").children("presentation"))
        for (pugi::xml_node e : p.children())
            rows << QStringLiteral("%1 %2 %3 [%4] %5 %6 %7")
                        .arg(QString::fromUtf8(p.attribute("id").value()), QString::fromUtf8(e.name()),
                             QString::fromUtf8(e.attribute("refId").value()),
                             QString::fromUtf8(QByteArray(e.name()) == "textBox" ? e.child_value("label")
                                                                                 : e.child_value()),
                             QString::fromUtf8(e.attribute("defaultChecked").value()),
                             QString::fromUtf8(e.attribute("defaultValue").value()),
                             QString::fromUtf8(e.attribute("spinStep").value()));
    // The writer orders presentations by its own walk of the tree.
    rows.sort();
    return rows;
}

QStringList StringRows(const QByteArray& adml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(adml.constData(), size_t(adml.size())));
    QStringList rows;
    for (pugi::xml_node s : doc.child("policyDefinitionResources").child("resources").child("stringTable").children())
        rows << QString::fromUtf8(s.attribute("id").value()) + "=" + QString::fromUtf8(s.child_value());
    rows.sort();
    return rows;
}

class ZADMLEditSambaTest : public LangEditFixture {
protected:
    void LoadSamba() {
        english = Installed("/usr/share/samba/admx/en-US/samba.adml");
        german = GermanOf(english);
        Place(Folder + "\\samba.admx", Installed("/usr/share/samba/admx/samba.admx"));
        Place(Folder + "\\en-US\\samba.adml", english);
        Place(Folder + "\\de-DE\\samba.adml", german);
        // The Windows base that samba.admx refers to, in English only.
        Place(Folder + "\\windows.admx", FixtureBytes("catalogue/windows/windows.admx"));
        Place(Folder + "\\en-US\\windows.adml", FixtureBytes("catalogue/windows/en-US/windows.adml"));
        LoadFolder(editor, {"samba"});
        samba = FileNamed("samba");
    }
    // The first policy whose presentation starts with a part of the kind.
    static qint32 PolicyWith(const QString& kind) {
        const short type = kind == "textBox"          ? PartEditText
                           : kind == "checkBox"       ? PartCheckBox
                           : kind == "decimalTextBox" ? PartNumeric
                                                      : PartListBox;
        for (qint32 p = 1; p <= PolicyCount; ++p) {
            const qint32 c = PolicyArray[size_t(p)].LanguageColumn;
            if (c > 0 && !PolicyArray[size_t(p)].IsSplitCopy && LanguageParts[DeDE][size_t(c)].Parts.size() > 1 &&
                LanguageParts[DeDE][size_t(c)].Parts[1].PartType == type)
                return p;
        }
        return 0;
    }
    QByteArray english, german;
    qint32 samba = 0;
};

TEST_F(ZADMLEditSambaTest, EveryPolicySavedUnchangedWritesTheTranslationBackAsItWas) {
    LoadSamba();
    LoadADMLLanguages(editor.tree);
    testworld::Ui().SetLenientMsgBoxes(false);
    testworld::Ui().Clear();
    qint32 saved = 0;
    for (qint32 p = 1; p <= PolicyCount; ++p) {
        if (PolicyArray[size_t(p)].IsSplitCopy || PolicyArray[size_t(p)].OwnerFile != samba) continue;
        qint32 closeAction = CloseUndecided;  // the close box: no difference, no question
        SaveChanges(closeAction, ShownUntouched(p, DeDE, EnUS, samba));
        ++saved;
    }
    EXPECT_GT(saved, 300);
    EXPECT_TRUE(testworld::Ui().MsgBoxTexts().isEmpty());
    ASSERT_TRUE(writertest::Save(editor, samba, 4, DeDE));
    const QByteArray written = Disk(Folder + "\\de-DE\\samba.adml");
    EXPECT_EQ(PresentationRows(written), PresentationRows(german));
    EXPECT_EQ(StringRows(written), StringRows(german));
    EXPECT_EQ(Disk(Folder + "\\en-US\\samba.adml"), english);
}

TEST_F(ZADMLEditSambaTest, EachPartKindOpensInBothPanelsAndItsEditIsWritten) {
    LoadSamba();
    LoadADMLLanguages(editor.tree);
    std::vector<qint32> policies;
    for (const char* kind : kKinds) policies.push_back(PolicyWith(kind));
    for (size_t k = 0; k < policies.size(); ++k) {
        const char* kind = kKinds[k];
        const qint32 policy = policies[k];
        ASSERT_NE(policy, 0) << kind;
        // The model and window again for each policy: the load is the window's.
        LoadFolder(editor, {"samba"});
        ShowScreen(policy, DeDE);
        const qint32 column = PolicyArray[size_t(policy)].LanguageColumn;
        const LocalizedPart own = LanguageParts[EnUS][size_t(column)].Parts[1];
        EditPolicy([&](ZADMLEdit& w) {
            ASSERT_GE(WorkPartList.size(), 2u) << kind;
            QLineEdit* caption = w.LabelPart[size_t(WorkPartList[1].FrameIndex)];
            EXPECT_EQ(caption->text(), "DE " + own.Caption) << kind;
            ASSERT_GE(w.dLabelPart.size(), 2u) << kind;
            EXPECT_EQ(w.dLabelPart[1]->text(), own.Caption) << kind;
            EXPECT_EQ(w.windowTitle(),
                      "Edit Policy - DE " + FetchString(PolicyArray[size_t(policy)].DisplayName, EnUS));
            caption->setText("Neu " + QString::fromLatin1(kind));
            w.SaveIt->click();
        });
        EXPECT_EQ(LanguageParts[DeDE][size_t(column)].Parts[1].Caption, "Neu " + QString::fromLatin1(kind));
        ASSERT_TRUE(writertest::Save(editor, samba, 4, DeDE));
        const QStringList rows = PresentationRows(Disk(Folder + "\\de-DE\\samba.adml"));
        EXPECT_EQ(rows.filter(" [Neu " + QString::fromLatin1(kind) + "] ").size(), 1) << kind;
        EXPECT_EQ(rows.size(), PresentationRows(german).size()) << kind;
        EXPECT_EQ(Disk(Folder + "\\en-US\\samba.adml"), english);
        Place(Folder + "\\de-DE\\samba.adml", german);
        screen.reset();
    }
}

}  // namespace
