/*
 * Shows the collected load-error rows in a modal dialog, with the list of affected files beside
 * the table. The constructor builds the controls at fixed places and then calls Form_Load, which
 * records their layout and fills both lists from shared error data. Later resize events rearrange
 * the controls by that recorded layout. Closing saves the window's position and empties the shared
 * ADMXLoadErrorRows, so the rows must be collected before the window is built.
 */
#include "admx/ADMXLoadError.h"

#include "admx/ADMXErrors.h"
#include "foundation/ListColumns.h"
#include "foundation/PrintMsgBox.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QHeaderView>
#include <QResizeEvent>

ADMXLoadError::ADMXLoadError(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ADMXLoadError"));
    setWindowTitle(QStringLiteral("ADMX/ADML Load Errors"));
    setSizeGripEnabled(true);
    // Placed by hand: the layout table moves and stretches them on resizing.
    Label1 = MakeWrappedLabel(
        this, "Label1",
        QStringLiteral("Errors where found when loading the files listed below. This may be due to the files being "
                       "incorrectly created, or they may contain entries not supported in this version of the "
                       "program. Please ensure you have the latest version of this program.") +
            QStringLiteral(" If the problem persists, please report it as the project's README describes, "
                           "naming the file."),
        TwipsRect(120, 120, 11775, 735));
    Label2 =
        MakeWrappedLabel(this, "Label2",
                         QStringLiteral("** Warning ** Attributes listed here on a policy's elements and presentation "
                                        "controls are kept and written back when you save these files; the other "
                                        "entries listed here are left out of the saved files."),
                         TwipsRect(120, 900, 11775, 510));
    Label3 = MakeWrappedLabel(this, "Label3", QStringLiteral("Files with Errors"), TwipsRect(120, 1515, 2295, 255));
    Label4 = MakeWrappedLabel(this, "Label4", QStringLiteral("Error Details"), TwipsRect(2520, 1515, 2295, 255));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(TwipsRect(120, 1815, 2295, 4815));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    // Placeholder headings: Form_Load replaces them once it knows how many level columns the rows
    // need.
    ListView1->setHeaderLabels({QStringLiteral("ADMX File"), QStringLiteral("Error Text")});
    ListView1->setColumnWidth(0, 1500 / TwipsPerPixel);
    ListView1->setColumnWidth(1, 4000 / TwipsPerPixel);
    ListView1->setGeometry(TwipsRect(2520, 1815, 9375, 4815));
    PrintCommand = MakeCommandButton(this, QStringLiteral("PrintCommand"), QStringLiteral("Print"),
                                     TwipsRect(4800, 6795, 1215, 375));
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(TwipsRect(6240, 6795, 1215, 375));
    OKButton->setDefault(true);
    connect(PrintCommand, &QPushButton::clicked, this, &ADMXLoadError::PrintCommand_Click);
    connect(OKButton, &QPushButton::clicked, this, &ADMXLoadError::OKButton_Click);
    // Qt counts header sections from 0 and the click handler counts columns from 1, so a click on
    // "Error Text", section 1, arrives as column 2.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView1_ColumnClick(section + 1); });
    // Sized before Form_Load so that CaptureFormLayout meets the window at the size the rectangles
    // above were drawn for: the table ends at 2520 + 9375 = 11895 twips, leaving a margin of 120
    // in 12015.
    resize(12015 / TwipsPerPixel, 7350 / TwipsPerPixel);
    Form_Load();
}

void ADMXLoadError::Form_Load() {
    // The names must match the object names given in the constructor.
    FormLayout = {
        LayoutEntry(QStringLiteral("ListView1"), 0, 0, 20, 80, 100),
        LayoutEntry(QStringLiteral("List1"), 0, 0, 0, 20, 100),
        LayoutEntry(QStringLiteral("Label1"), 0, 0, 0, 100, 0),
        LayoutEntry(QStringLiteral("Label2"), 0, 0, 0, 100, 0),
        LayoutEntry(QStringLiteral("Label4"), 0, 0, 20, 0, 0),
        LayoutEntry(QStringLiteral("OKButton"), 0, 100, 50, 0, 0),
        LayoutEntry(QStringLiteral("PrintCommand"), 0, 100, 50, 0, 0),
    };
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());

    // A column per level that some row needs, headed by its number.
    int levels = 0;
    // The longest path decides: rows with 2 and 4 levels give 4 level columns, "Level 0" to "Level
    // 3", six columns in all. The shorter row leaves its last cells empty.
    for (const ADMXLoadErrorRow& row : ADMXLoadErrorRows) levels = std::max(levels, int(row.Levels.size()));
    QStringList headers{QStringLiteral("ADMX File"), QStringLiteral("Error Text")};
    // Level k heads the column of path level k + 1.
    for (int k = 0; k < levels; ++k) headers.append(QStringLiteral("Level ") + QString::number(k));
    ListView1->setHeaderLabels(headers);
    for (int c = 2; c < headers.size(); ++c) ListView1->setColumnWidth(c, 1800 / TwipsPerPixel);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(ADMXLoadErrorRows.size()));
    // Cells follow the header order: file, text, then levels. The items have no parent until
    // addTopLevelItems hands them to the tree, which then owns them.
    for (const ADMXLoadErrorRow& row : ADMXLoadErrorRows) {
        QStringList cells{row.File, row.ErrorText};
        cells += row.Levels;
        items.append(new QTreeWidgetItem(cells));
    }
    ListView1->addTopLevelItems(items);
    // The error texts are long: each column fits its rows, a cell still cut
    // shows its whole text as its tooltip.
    FitColumnsToContents(ListView1);
    ShowCutCellTips(ListView1);
    List1->addItems(ADMXLoadErrorFiles());
}

void ADMXLoadError::Form_Resize() { ResizeFormControls(this, FormLayout); }

void ADMXLoadError::Form_Unload() { SaveFormPosition(this, QString()); }

void ADMXLoadError::ListView1_ColumnClick(int column) { SortListViewByColumn(ListView1, column, 0); }

// The list is captured first because the print dialog is passed only a title and a flag, not the
// list.
void ADMXLoadError::PrintCommand_Click() {
    CaptureListView(ListView1, false);
    ShowPrintDialog(QStringLiteral("Result Summary"), false);
}

void ADMXLoadError::OKButton_Click() { done(Accepted); }

// Qt holds back the resize event of a hidden widget until it is shown, so FormLayout is already
// filled when this first runs.
void ADMXLoadError::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

// OK comes here directly, Escape and the close box through QDialog's reject. The position is saved
// before the base class hides the window.
void ADMXLoadError::done(int result) {
    // However it closes, the window is unloaded: its rows go with it.
    Form_Unload();
    ADMXLoadErrorRows.clear();
    QDialog::done(result);
}

void ShowADMXLoadErrorWindow() {
    ADMXLoadError window(QApplication::activeWindow());
    ShowModal(&window);
}
