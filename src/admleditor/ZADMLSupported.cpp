/*
 * Builds its table from the loaded template model: the constructor sets up the list and then runs
 * the load step, which walks SupportedArray and looks up each definition's display text in
 * StringTable. Those tables are only read, so the language model must be sized and filled before
 * the dialog is constructed. The columns are the RefID, the file, then one per language in
 * LanguageList order.
 */
#include "admleditor/ZADMLSupported.h"

#include "admx/ADMLLanguages.h"
#include "templatemodel/TemplateModel.h"

#include <QHeaderView>
#include <QTreeWidget>

ZADMLSupported::ZADMLSupported(QWidget* parent) : DialogLayoutEvents(parent), ListView1(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("ZADMLSupported"));
    setWindowTitle(QStringLiteral("\"Supported Text\" Edit"));
    setSizeGripEnabled(true);
    resize(TwipsRect(0, 0, 10800, 6000).size());
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setGeometry(TwipsRect(120, 120, 10560, 5760));
    ListView1->setHeaderLabels({QStringLiteral("RefID"), QStringLiteral("ADMXFile")});
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView1_ColumnClick(section + 1); });
    Form_Load();
}

void ZADMLSupported::Form_Load() {
    FormLayout = {LayoutEntry(QStringLiteral("listview1"), 0, 0, 0, 100, 100)};
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());
    ListSupportedTexts();
}

void ZADMLSupported::ListSupportedTexts() {
    // Row 0 of LanguageParts is no language, so three rows mean two languages; an unsized model
    // gives 0 and leaves just the two fixed columns.
    const qint32 languages = LanguageParts.empty() ? 0 : qint32(LanguageParts.size()) - 1;
    QStringList headers{QStringLiteral("RefID"), QStringLiteral("ADMXFile")};
    for (qint32 i = 1; i <= languages; ++i) headers << (i < LanguageList.size() ? LanguageList[i] : QString());
    ListView1->setColumnCount(int(headers.size()));
    ListView1->setHeaderLabels(headers);
    QList<QTreeWidgetItem*> rows;
    for (size_t d = 1; d < SupportedArray.size(); ++d) {
        const SupportedOnDefinition& def = SupportedArray[d];
        auto* row = new QTreeWidgetItem;
        row->setText(0, def.Name);
        if (def.OwnerFile > 0 && size_t(def.OwnerFile) < TemplateFiles.size())
            row->setText(1, TemplateFiles[size_t(def.OwnerFile)].Name);
        const qint32 s = def.DisplayName;
        if (s > 0 && size_t(s) < StringTable.size()) {
            const std::vector<LanguageText>& texts = StringTable[size_t(s)].LanguageTexts;
            // Language 1 lands in column 2, right after ADMXFile; an entry with fewer texts than
            // languages leaves its last cells blank.
            for (qint32 j = 1; j <= languages && size_t(j) < texts.size(); ++j)
                row->setText(1 + j, texts[size_t(j)].Text);
        }
        rows << row;
    }
    // The rows were built without a parent; the list owns them from here.
    ListView1->addTopLevelItems(rows);
}

void ZADMLSupported::ListView1_ColumnClick(int column) { SetListViewSort(ListView1, column, 0); }

// Accepting, rejecting and the close box all end here, so the position is saved whichever way the
// dialog closes.
void ZADMLSupported::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}
