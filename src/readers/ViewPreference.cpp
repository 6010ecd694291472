/*
 * Shows the selected row of a preference list as a properties dialog and can print the same item.
 * The constructor creates the controls with fixed geometry; Form_Load then walks the row's columns
 * and sends the filled cells to the property list, the sub-element table, the tabbed lists, the
 * targeting list or the labels. Once the cells are placed it shares out the room and fills
 * LayoutTable, which Form_Resize uses from then on. The loaded_ and unloaded_ flags tie these
 * steps together: resizing waits for a completed load, and the window position is saved once, by
 * done() or by the destructor.
 */
#include "readers/ViewPreference.h"

#include "foundation/OKGeneral.h"
#include "foundation/PrintMsgBox.h"
#include "foundation/Reports.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "readers/Preferences.h"
#include "readers/PropertyFormat.h"
#include "readers/SettingDetail.h"
#include "readers/Targeting.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>

namespace {
// Without headers the list still gets one blank column. AddTable3Column counts on that, as it
// names this column first and adds new ones only after it.
QTreeWidget* MakeList(QWidget* parent, const QString& name, const QStringList& headers) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    SetUpListView(list);
    if (headers.isEmpty()) {
        list->setHeaderLabels({QString()});
    } else {
        list->setHeaderLabels(headers);
        for (int c = 0; c < headers.size(); ++c) list->setColumnWidth(c, 100);
    }
    return list;
}

// Covers columns 0 and 1, the name and the value of a property row.
void MakeBold(QTreeWidgetItem* item) {
    for (int c = 0; c < 2; ++c) {
        QFont f = item->font(c);
        f.setBold(true);
        item->setFont(c, f);
    }
}

// The text after the first occurrence of ch; all of it when there is none.
QString After(const QString& text, QChar ch) {
    const int at = text.indexOf(ch);
    return at < 0 ? text : text.mid(at + 1);
}
}  // namespace

ViewPreference::ViewPreference(QWidget* parent) : FormEvents(parent) {
    setObjectName(QStringLiteral("ViewPreference"));
    setWindowTitle(QStringLiteral("Preference Properties"));
    BuildControls();
}

// Catches a window destroyed without passing through done(). After a normal close unloaded_ is
// already set and nothing is saved again.
ViewPreference::~ViewPreference() {
    if (loaded_ && !unloaded_) Form_Unload();
}

void ViewPreference::BuildControls() {
    // Placed by hand (twips / 15): the layout table moves and stretches them.
    resize(690, 656);
    PrefType = MakeNamedLabel(this, QStringLiteral("PrefType"), QStringLiteral("Preference Type: "), {24, 8, 300, 18});
    SourcePolicy =
        MakeNamedLabel(this, QStringLiteral("SourcePolicy"), QStringLiteral("Source Policy: "), {336, 8, 340, 18});
    DateChanged =
        MakeNamedLabel(this, QStringLiteral("DateChanged"), QStringLiteral("Date Changed: "), {24, 32, 300, 18});
    // Stays hidden, like ListView3, until FillSubElementCell receives its first cell.
    ArrayCaption = MakeNamedLabel(this, QStringLiteral("ArrayCaption"), QStringLiteral("Settings"), {344, 40, 300, 18});
    ArrayCaption->hide();

    ListView1 = MakeList(this, QStringLiteral("ListView1"), {QStringLiteral("Item"), QStringLiteral("Value")});
    ListView1->setGeometry(16, 64, 321, 169);
    ListView3 = MakeList(this, QStringLiteral("ListView3"), {});
    ListView3->setGeometry(344, 64, 313, 169);
    ListView3->hide();

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(16, 64, 641, 169);
    const QString tabs[6] = {QStringLiteral("General"),     QStringLiteral("Security"), QStringLiteral("Privacy"),
                             QStringLiteral("Connections"), QStringLiteral("Programs"), QStringLiteral("Advanced")};
    // The position of a tab is also its index in ListIE. MySetItemx picks a list by that index and
    // FillZoneCell writes to ListIE[1], so the Security page with its five columns has to stay
    // second.
    for (short t = 0; t < 6; ++t) {
        auto* page = new QWidget;
        const QStringList headers =
            t == 1 ? QStringList{QStringLiteral("Parameter"), QStringLiteral("Local "), QStringLiteral("Trusted"),
                                 QStringLiteral("Internet"), QStringLiteral("Restricted")}
                   : QStringList{QStringLiteral("Item"), QStringLiteral("Value")};
        QTreeWidget* list = MakeList(page, QStringLiteral("ListIE"), headers);
        // The number t tells the six lists of the same name apart; AllocateSpace makes one layout
        // entry for each of these numbers.
        SetControlArrayMember(list, QStringLiteral("ListIE"), t);
        list->setGeometry(2, 2, 641 - 10, 169 - 36);
        ListIE.push_back(list);
        SSTab1->addTab(page, tabs[t]);
    }
    SSTab1->hide();

    CommonFrame = new QGroupBox(QStringLiteral("Common"), this);
    CommonFrame->setObjectName(QStringLiteral("CommonFrame"));
    CommonFrame->setGeometry(24, 240, 641, 361);
    const QString options[4] = {QStringLiteral("Stop Processing items in this extension if an error occurs"),
                                QStringLiteral("Run in logged-on User's context"),
                                QStringLiteral("Remove this item when it is no longer applied"),
                                QStringLiteral("Apply once and do not reapply")};
    QLabel** optionLabels[4] = {&Label2, &Label3, &Label4, &Label5};
    // Status[i] belongs to options[i], and Form_Load sets the states by number: 0 for errors, 1
    // for user context, 2 for removal, 3 for apply once. Reordering the texts means changing those
    // numbers too. The labels start at "No", which remains when the item has no value for an
    // option.
    for (short i = 0; i < 4; ++i) {
        QLabel* status =
            MakeNamedLabel(CommonFrame, QStringLiteral("Status"), QStringLiteral("No"), {24, 24 + 24 * i, 36, 18});
        SetControlArrayMember(status, QStringLiteral("Status"), i);
        Status.push_back(status);
        *optionLabels[i] =
            MakeNamedLabel(CommonFrame, QStringLiteral("Label%1").arg(i + 2), options[i], {64, 24 + 24 * i, 560, 18});
    }
    ItemLevelLabel = MakeNamedLabel(CommonFrame, QStringLiteral("ItemLevelLabel"),
                                    QStringLiteral("Item Level Targetting"), {24, 120, 400, 18});
    ListView2 = MakeList(CommonFrame, QStringLiteral("ListView2"), {QStringLiteral("Hidden"), QStringLiteral("Value")});
    ListView2->setGeometry(12, 144, 617, 105);
    ListView2->setColumnWidth(0, 60);
    ListView2->setColumnWidth(1, 540);
    Description = new QPlainTextEdit(CommonFrame);
    Description->setObjectName(QStringLiteral("Description"));
    Description->setGeometry(12, 256, 617, 89);

    Frame2 = new QWidget(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(224, 608, 240, 40);
    Command1 = new QPushButton(QStringLiteral("OK"), Frame2);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(0, 6, 72, 28);
    Helper = new QPushButton(QStringLiteral("Help"), Frame2);
    Helper->setObjectName(QStringLiteral("Helper"));
    Helper->setGeometry(80, 6, 72, 28);
    Command2 = new QPushButton(QStringLiteral("Print"), Frame2);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(160, 6, 72, 28);
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter could press one of
    // them while another control has the focus.
    for (QPushButton* b : {Command1, Helper, Command2}) b->setAutoDefault(false);

    connect(Command1, &QPushButton::clicked, this, &ViewPreference::Command1_Click);
    connect(Helper, &QPushButton::clicked, this, &ViewPreference::Helper_Click);
    connect(Command2, &QPushButton::clicked, this, &ViewPreference::Command2_Click);
    connect(Description, &QPlainTextEdit::textChanged, this, &ViewPreference::Description_Change);
    // A click on a column header sorts that list by the column, always ascending.
    std::vector<QTreeWidget*> sortable{ListView1, ListView3};
    // ListView2 is left out on purpose of the sortable lists: its rows are the lines of a filter
    // description and make sense only in the order in which they were added.
    sortable.insert(sortable.end(), ListIE.begin(), ListIE.end());
    // Qt counts header sections from 0 while the sort call is given column + 1, so a click on the
    // first column passes 1.
    for (QTreeWidget* list : sortable)
        connect(list->header(), &QHeaderView::sectionClicked, this,
                [list](int column) { SetListViewSort(list, column + 1, 0); });
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

bool ViewPreference::Load() {
    // The result is whether Form_Load reached its end. It leaves loaded_ false when there is no
    // source list or when the selected row is not one of its rows, so the caller must check before
    // showing the window.
    FormEvents::Load();
    return loaded_;
}

// table3Columns_ counts the named columns, not those of the widget, which has one blank column
// from the start. The first title therefore only renames column 0; the second raises the column
// count to 2 and goes into column 1.
void ViewPreference::AddTable3Column(const QString& title) {
    if (table3Columns_ == 0) {
        ListView3->headerItem()->setText(0, title);
    } else {
        ListView3->setColumnCount(table3Columns_ + 1);
        ListView3->headerItem()->setText(table3Columns_, title);
    }
    ListView3->setColumnWidth(table3Columns_, 100);
    ++table3Columns_;
}

// Adds an empty row and leaves it in CurrentListItem for the caller to fill. With IsIE set, the
// name decides the tab, and an index outside ListIE falls back to the first tab.
void ViewPreference::MySetItemx(const QString& name) {
    QTreeWidget* list = ListView1;
    if (IsIE) {
        const int tab = GetPreferenceKind(name);
        list = ListIE[size_t(tab >= 0 && tab < int(ListIE.size()) ? tab : 0)];
    }
    CurrentListItem = new QTreeWidgetItem(list);
}

// Adds the title only if the source list has a column for it, whether or not the selected row has
// a value there. The search ends at the first match, so Trigger(1) and Trigger(2) together still
// give one column.
void ViewPreference::AddColumnIfNeeded(const QString& Prefix, const QString& Title) {
    const QTreeWidget* source = Source() ? Source()->PreferenceList(PreferenceViewIndex) : nullptr;
    if (!source) return;
    const QString prefix = Prefix.toUpper();
    const QString title = Title.toUpper();
    for (int c = 0; c < source->columnCount(); ++c) {
        const QString header = source->headerItem()->text(c).toUpper() + QLatin1Char('(');
        if (header.startsWith(prefix) && header.contains(title)) {
            AddTable3Column(Title);
            return;
        }
    }
}

// Places one cell of a numbered sub-element. A header "Trigger(2)-Start Date" arrives as table
// "Triggers", number 2 and name "2)-Start Date"; cutting up to the hyphen leaves "Start Date" as
// the column title. Tables share columns of the same title, compared without regard to case.
void ViewPreference::FillSubElementCell(const QString& tableName, int rowNumber, QString name, const QString& value) {
    if (table3Rows_.empty()) {
        ArrayCaption->show();
        ListView3->show();
    }
    const QString upperTable = tableName.toUpper();
    // The position in table3Names_ serves as the table's part of the row key, so names may only be
    // appended. A new name also extends the caption, for example to "Triggers and Actions".
    int table = int(table3Names_.indexOf(upperTable));
    if (table < 0) {
        table = int(table3Names_.size());
        table3Names_.append(upperTable);
        ArrayCaption->setText(table == 0 ? tableName : ArrayCaption->text() + QStringLiteral(" and ") + tableName);
        // Creates these three columns before the first trigger cell is stored, so that they come
        // in this order ahead of the columns added on demand.
        if (upperTable == QStringLiteral("TRIGGERS"))
            for (const QString& title :
                 {QStringLiteral("Trigger Task"), QStringLiteral("Start Date"), QStringLiteral("End Date")})
                AddColumnIfNeeded(QStringLiteral("TRIGGER"), title);
    }
    name = After(name, QLatin1Char('-'));
    // Keyed by table and number, so Trigger(1) and Action(1) never share a
    // row and the cells of one trigger never join another's, whatever the
    // order of the columns.
    QTreeWidgetItem*& row = table3Rows_[{table, rowNumber}];
    // The row has no parent yet. Form_Load hands it to ListView3 after the last column has been
    // read, and from then on the list owns it.
    if (!row) row = new QTreeWidgetItem;
    int column = -1;
    const QString upper = name.toUpper();
    // Looks at named columns only. While table3Columns_ is 0 the loop does not run, and the first
    // title takes over the blank column.
    for (int c = 0; c < table3Columns_; ++c)
        if (ListView3->headerItem()->text(c).toUpper() == upper) {
            column = c;
            break;
        }
    if (column < 0) {
        AddTable3Column(name);
        column = table3Columns_ - 1;
    }
    row->setText(column, value);
}

// Here the number in the header is a zone and selects the column, while the name selects the row.
// A header ending in "(3)-Scripts" fills the row "Scripts" under column 3, "Internet". Zones start
// at 1, since Form_Load sends lower numbers elsewhere, so the name in column 0 is never
// overwritten.
void ViewPreference::FillZoneCell(int zone, QString name, const QString& value) {
    name = After(name, QLatin1Char('-'));
    QTreeWidget* list = ListIE[1];
    QTreeWidgetItem* row = nullptr;
    const QString upper = name.toUpper();
    for (int r = 0; r < list->topLevelItemCount() && !row; ++r)
        if (list->topLevelItem(r)->text(0).toUpper() == upper) row = list->topLevelItem(r);
    if (!row) {
        row = new QTreeWidgetItem(list);
        row->setText(0, name);
    }
    // setText on a column beyond the header would store a value that the list doesn't show, so the
    // column count is raised first.
    while (list->columnCount() <= zone) {
        const int c = list->columnCount();
        list->setColumnCount(c + 1);
        list->headerItem()->setText(c, QStringLiteral("Zone") + QString::number(zone));
    }
    row->setText(zone, value);
}

bool ViewPreference::Form_Load() {
    // Loaded only once it is filled: without a row it stays unloaded.
    loaded_ = false;
    const PreferenceSource* origin = Source();
    const QTreeWidget* source = origin ? origin->PreferenceList(PreferenceViewIndex) : nullptr;
    if (!source) return false;
    QTreeWidgetItem* item = origin->SelectedPreferenceRow();
    // The row must still be one of that list's rows (a node click replaces
    // them); compared as a pointer, so a replaced row is never read.
    if (!item || source->indexOfTopLevelItem(item) < 0) return false;

    SourcePolicy->setText(QStringLiteral("Source Policy: ") + item->text(0));
    // The type is appended to the caption set in BuildControls, so that text must still be in
    // place here.
    PrefType->setText(PrefType->text() + origin->ReportOrigin().PreferenceType);

    const int n = source->columnCount();
    // Column 0 holds the source policy, already shown above, so the properties start at column 1.
    for (int i = 1; i < n; ++i) {
        QString H = source->headerItem()->text(i);
        // H is cut down below when it contains parentheses; T keeps the full header, which plain
        // properties use as their label.
        const QString T = H;
        const QString V = item->text(i);
        // Empty cells are dropped here, so the code below can rely on a value, and a missing
        // description leaves ItemDescription empty for the layout choice further down.
        if (V.isEmpty()) continue;
        QString tableName;
        int rowNumber = 0;
        if (H.contains(QLatin1Char('(')) && H.contains(QLatin1Char(')'))) {
            // For "Trigger(2)-Start Date" this gives the table "Triggers", leaves H as "2)-Start
            // Date" and reads the number from "2".
            tableName = H.left(H.indexOf(QLatin1Char('('))) + QLatin1Char('s');
            H = H.mid(H.indexOf(QLatin1Char('(')) + 1);
            const int close = H.indexOf(QLatin1Char(')'));
            const double number = LeadingNumber(close < 0 ? H : H.left(close));
            // A number past the highest a reader writes is no sub-element:
            // it is shown as a plain property.
            rowNumber = std::isfinite(number) && number >= 1 && number <= MaxNumberedColumn ? int(number) : 0;
        }
        // Has to come before the next test, which would also accept "Filtered" because it begins
        // with "Filter".
        if (H.startsWith(QStringLiteral("Filtered"), Qt::CaseInsensitive)) continue;
        if (H.startsWith(QStringLiteral("Filter"), Qt::CaseInsensitive)) {
            QString line = V;
            // The last four arguments are members passed by reference, so what one filter column
            // leaves in them reaches the call for the next. The columns must therefore be read
            // from left to right.
            QString rows = SplitFilterDescription(line, LastSource, DisplayText, Indent, RunOnceFound);
            // Takes one mark and one text per round. "A TAB x CR B TAB y" gives the rows A/x and
            // B/y. If no TAB is left, the whole remainder becomes a mark with an empty text and
            // the loop ends.
            while (!rows.isEmpty()) {
                auto* row = new QTreeWidgetItem(ListView2);
                const int tab = rows.indexOf(QLatin1Char('\t'));
                row->setText(0, tab < 0 ? rows : rows.left(tab));
                rows = tab < 0 ? QString() : rows.mid(tab + 1);
                const int cr = rows.indexOf(QLatin1Char('\r'));
                row->setText(1, cr < 0 ? rows : rows.left(cr));
                rows = cr < 0 ? QString() : rows.mid(cr + 1);
            }
            if (RunOnceFound) Status[3]->setText(QStringLiteral("Yes"));
            continue;
        }
        if (rowNumber < 1) {
            if (H.compare(QStringLiteral("Description"), Qt::CaseInsensitive) == 0) {
                // Must be set before the text box is filled. setPlainText raises textChanged, and
                // Description_Change would otherwise compare the new text with the still empty
                // ItemDescription and wipe it out.
                ItemDescription = V;
                Description->setPlainText(V);
            } else if (H.compare(QStringLiteral("Change Date"), Qt::CaseInsensitive) == 0) {
                DateChanged->setText(QStringLiteral("Date Changed: ") + V);
            } else if (H.compare(QStringLiteral("User CONTEXT"), Qt::CaseInsensitive) == 0) {
                Status[1]->setText(V);
            } else if (H.compare(QStringLiteral("Remove Policy"), Qt::CaseInsensitive) == 0) {
                Status[2]->setText(V);
            } else if (H.compare(QStringLiteral("Bypass Errors"), Qt::CaseInsensitive) == 0) {
                Status[0]->setText(V);
            } else if (T.toUpper().contains(QStringLiteral("DISABLED-"))) {
                // The name passed here only helps to choose the tab; the visible name is set on
                // the next line. The ancestor comes from the header, not from the cell:
                // "Disabled-Folder1" reads "Disabled by ancestor - Folder1".
                MySetItemx(QStringLiteral("Disabled By"));
                CurrentListItem->setText(0, QStringLiteral("Disabled"));
                CurrentListItem->setText(1, QStringLiteral("Disabled by ancestor - ") + After(T, QLatin1Char('-')));
                MakeBold(CurrentListItem);
            } else if (T == QStringLiteral("Disabled") && V == QStringLiteral("No")) {
                // An item that is not disabled gets no row for it; any other value of "Disabled"
                // is listed in bold.
                continue;
            } else {
                MySetItemx(T);
                CurrentListItem->setText(0, T);
                CurrentListItem->setText(1, V);
                if (T == QStringLiteral("Disabled")) MakeBold(CurrentListItem);
            }
        } else if (!IsIE) {
            FillSubElementCell(tableName, rowNumber, H, V);
        } else {
            FillZoneCell(rowNumber, H, V);
        }
    }

    // Must run before the width is decided below, since that depends on whether ListView3 has
    // rows.
    for (const auto& [key, row] : table3Rows_) ListView3->addTopLevelItem(row);

    // Targeting and description area: what is empty gives its room to the
    // property list.
    const bool hasFilters = ListView2->topLevelItemCount() > 0;
    const bool hasDescription = !ItemDescription.isEmpty();
    const int filterHeight = ListView2->height();
    const int descriptionHeight = Description->height();
    auto growList1 = [this](int by) { ListView1->resize(ListView1->width(), ListView1->height() + by); };
    // Moves the top edge down and takes the same amount off the height, so the bottom edge stays
    // where it is. Paired with growList1 for the same amount, the gap between list and frame stays
    // the same.
    auto shrinkFrame = [this](int by) {
        CommonFrame->setGeometry(CommonFrame->x(), CommonFrame->y() + by, CommonFrame->width(),
                                 CommonFrame->height() - by);
    };
    if (hasFilters && hasDescription) {
        AllocateSpace(80, 10, 10);
    } else if (hasFilters) {
        Description->hide();
        // The room of the hidden description is split between the two lists. With a height of 89,
        // half is 44: the filter list grows from 105 to 149, the property list from 169 to 213,
        // and the frame shrinks from 361 to 317.
        const int half = descriptionHeight / 2;
        ListView2->resize(ListView2->width(), filterHeight + half);
        growList1(half);
        shrinkFrame(half);
        AllocateSpace(80, 20, 0);
    } else if (hasDescription) {
        ItemLevelLabel->setText(QStringLiteral("(No filtering Applied)"));
        ListView2->hide();
        const int half = filterHeight / 2;
        // Moves the description up into the place of the hidden filter list and adds half of that
        // list's height. From 105 the half is 52, so the top goes from 256 to 151 and the height
        // from 89 to 141.
        Description->setGeometry(Description->x(), Description->y() - filterHeight, Description->width(),
                                 descriptionHeight + half);
        growList1(half);
        shrinkFrame(half);
        AllocateSpace(80, 0, 20);
    } else {
        ItemLevelLabel->setText(QStringLiteral("(No filtering Applied)"));
        ListView2->hide();
        Description->hide();
        // With both areas hidden, the property list takes all of their height, 105 + 89 = 194, and
        // the frame keeps only the options and the label.
        growList1(filterHeight + descriptionHeight);
        shrinkFrame(filterHeight + descriptionHeight);
        AllocateSpace(100, 0, 0);
    }

    // Property list width: beside the table when there is one, else across.
    if (ListView3->topLevelItemCount() > 0) {
        ListView3->resize(ListView3->width(), ListView1->height());
        // Entry 0 is Listview1. AllocateSpace has run in whichever branch was taken above, so the
        // entry exists.
        LayoutTable[0].WidthShare = 0;
    } else {
        // Stretches the list to the right edge of the unused table: 344 + 313 - 16 = 641.
        ListView1->resize(ListView3->x() + ListView3->width() - ListView1->x(), ListView1->height());
        LayoutTable[0].WidthShare = 100;
    }
    ListView1->setColumnWidth(0, ListView1->width() / 2);
    ListView1->setColumnWidth(1, ListView1->width() / 2);

    if (IsIE) {
        ListView3->hide();
        ListView1->hide();
        SSTab1->show();
        // The tab control takes over the final rectangle of ListView1. The differences must be
        // taken before SSTab1 is resized below, otherwise they would be 0 and the lists inside
        // would keep their old size.
        const int dw = ListView1->width() - SSTab1->width();
        const int dh = ListView1->height() - SSTab1->height();
        for (int t = 0; t < 6; ++t) {
            QTreeWidget* list = ListIE[size_t(t)];
            list->resize(list->width() + dw, list->height() + dh);
            // Tabs without rows are hidden, so only pages with something to show appear.
            SSTab1->setTabVisible(t, list->topLevelItemCount() > 0);
        }
        SSTab1->setGeometry(ListView1->geometry());
    }

    // Comes after the last change of geometry and of LayoutTable, as both are handed over in their
    // final state.
    CaptureFormLayout(this, LayoutTable);
    RestoreFormPosition(this, QString());
    loaded_ = true;
    return true;
}

// A is the share of the property list, table and tabs, B that of the filters and C that of the
// description; the calls here pass values adding up to 100. CommonFrame holds the last two and
// gets B + C, so 80, 10, 10 gives it 20. Listview1 must stay the first entry, because Form_Load
// changes its WidthShare by index.
void ViewPreference::AllocateSpace(short A, short B, short C) {
    LayoutTable.clear();
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Listview1"), 0, 0, 0, 0, A));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Frame2"), 0, 100, 50, 0, 0));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("CommonFrame"), 0, A, 0, 100, B + C));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Listview2"), 0, 0, 0, 100, B));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Listview3"), 0, 0, 0, 100, A));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("Description"), 0, B, 0, 100, C));
    LayoutTable.push_back(LayoutEntry(QStringLiteral("sstab1"), 0, 0, 0, 100, A));
    for (short t = 0; t <= 5; ++t) LayoutTable.push_back(LayoutEntry(QStringLiteral("ListIE"), t, 0, 0, 100, A));
}

// ---------------------------------------------------------------------------
// Commands and events
// ---------------------------------------------------------------------------

void ViewPreference::Command1_Click() { accept(); }

void ViewPreference::Helper_Click() { ShowHelp(HelpContextID, false); }

void ViewPreference::Form_Activate() { ShowHelp(HelpContextID, true); }

void ViewPreference::Form_Resize() {
    // Resize events can arrive before the form is filled; until then the fixed geometry must stay
    // untouched, as Form_Load calculates with it.
    if (!loaded_ || LayoutTable.empty()) return;
    ResizeFormControls(this, LayoutTable);
}

void ViewPreference::Form_Unload() {
    // Marks the form as unloaded, which keeps done() and the destructor from saving the position a
    // second time.
    unloaded_ = true;
    SaveFormPosition(this, QString());
}

void ViewPreference::done(int result) {
    // Accepting and rejecting the dialog both end here, so the position is saved while the window
    // still exists in full.
    if (loaded_ && !unloaded_) Form_Unload();
    QDialog::done(result);
}

// For a visible dialog QDialog's handler calls reject(), which leads to done(), so closing by the
// title bar also saves the position.
void ViewPreference::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }

void ViewPreference::Description_Change() {
    // Undoes typing by putting the stored description back, which keeps the text selectable
    // without letting it be changed.
    if (Description->toPlainText() != ItemDescription) Description->setPlainText(ItemDescription);
}

void ViewPreference::Command2_Click() {
    const PreferenceSource* source = Source();
    if (!source) return;
    ReportColumns.assign(1, ReportColumn());
    ClearReportSheets();
    BothDataSets = false;
    // Entry 0 of the line lists is a filler, and real lines count from 1. The header line added
    // below therefore gets number 1, with two entries in each list.
    LineBuffer = QStringList{QString()};
    LineCount = 0;
    LineSheet = QStringList{QString()};
    LineBold.assign(1, false);

    const ReportSource from = source->ReportOrigin();
    const QString type = from.PreferenceType;
    // Keeps what follows the last backslash. Without one, lastIndexOf returns -1 and mid(0) yields
    // the whole type.
    const QString sheetName = type.mid(type.lastIndexOf(QLatin1Char('\\')) + 1);
    ReportSheet sheet;
    sheet.SheetName = sheetName;
    ReportSheets.push_back(sheet);
    CurrentSheet = qint32(ReportSheets.size()) - 1;
    ++LineCount;
    LineBuffer.append(QString());
    LineSheet.append(sheetName);
    LineBold.push_back(false);
    ReportSheets[size_t(CurrentSheet)].HeaderLine = LineCount;

    source->SetReportMarks();
    QTreeWidgetItem* item = source->SelectedPreferenceRow();
    // The detail may raise LineCount without extending LineSheet, so the loop after it assigns the
    // remaining lines to this sheet. A LineCount of 5 needs six entries because of the filler.
    ReportSettingDetail(sheetName, source->SelectedSettingRow(), 0, item ? item->text(0) : QString(), from);
    while (LineSheet.size() <= LineCount) LineSheet.append(sheetName);

    ShowPrintDialog(QString(), false);
    // The sheets are needed by the print dialog and may be dropped only after that call has
    // returned.
    ClearReportSheets();
}
