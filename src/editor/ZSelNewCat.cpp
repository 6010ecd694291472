/*
 * Lets the user name a new category or pick an existing one for a level of the template tree. The
 * constructor builds and connects the controls and ends in Form_Load, which reads file and parent
 * from the window's Parentkey and has CheckEntries add the rows of that file and of the files in
 * its Using. The option, text and list handlers keep the OK button in step with the chosen option.
 * Command1_Click then writes the answer into the window and closes the dialog, so the window must
 * outlive it.
 */
#include "editor/ZSelNewCat.h"

#include "editor/ZMainScreen.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TemplateTree.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>
#include <unordered_set>

namespace {
// Where column 0 of a row keeps its category's index in Categories: CheckEntries stores it and
// Command1_Click reads it back.
constexpr int kTagRoleZSelNewCat = Qt::UserRole;

// The number that follows the marker's first occurrence in the key, 0 when
// there is none.
qint32 NumberAfter(const QString& key, QLatin1String marker) {
    const qsizetype at = key.indexOf(marker);
    if (at < 0) return 0;
    qint64 n = 0;
    for (qsizetype i = at + marker.size(); i < key.size() && key[i].unicode() >= u'0' && key[i].unicode() <= u'9';
         ++i) {
        n = n * 10 + (key[i].unicode() - u'0');
        // Checked after each digit, so n cannot overflow: 2147483647 is still returned, 2147483648
        // gives 0, the same answer as no number at all.
        if (n > 0x7fffffff) return 0;
    }
    return qint32(n);
}
}  // namespace

ZSelNewCat::ZSelNewCat(ZMainScreen& window) : QDialog(&window), window_(window) {
    setObjectName(QStringLiteral("ZSelNewCat"));
    setWindowTitle(QStringLiteral("Add a Category"));
    // The buttons share one parent, so Qt makes them exclusive: checking one unchecks the other.
    auto option = [this](const QString& text, int index, const QRect& at) {
        auto* b = new QRadioButton(text, this);
        b->setObjectName(QStringLiteral("Option1"));
        SetControlArrayMember(b, QStringLiteral("Option1"), short(index));
        b->setGeometry(at);
        return b;
    };
    Option1 = {option(QStringLiteral("Create a new Category"), 0, TwipsRect(120, 120, 4200, 300)),
               option(QStringLiteral("Use an Existing Category"), 1, TwipsRect(120, 1260, 4200, 300))};
    Label1 = MakeWrappedLabel(this, "Label1", QStringLiteral("Enter the name for a new Category"),
                              TwipsRect(480, 480, 6600, 285));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(480, 780, 6600, 315));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setHeaderLabels({QStringLiteral("FileName"), QStringLiteral("Category Text")});
    ListView1->setRootIsDecorated(false);
    ListView1->setGeometry(TwipsRect(480, 1620, 6600, 2640));
    ListView1->setColumnWidth(0, 2000 / TwipsPerPixel);
    Label3 = MakeWrappedLabel(this, "Label3", QStringLiteral("Note: "), TwipsRect(120, 4380, 600, 285));
    Label2 = MakeWrappedLabel(
        this, "Label2",
        QStringLiteral("You can access categories in other ADMX files by adding the file as a 'Referenced ADMX File'."),
        TwipsRect(720, 4380, 6360, 500));
    Label4 = MakeWrappedLabel(this, "Label4",
                              QStringLiteral("Go to the properties for this ADMX file and add the required ADMX file."),
                              TwipsRect(720, 4920, 6360, 500));
    auto* ok =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("OK"), TwipsRect(3240, 5580, 1140, 375));
    auto* cancel =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Cancel"), TwipsRect(4560, 5580, 1140, 375));
    Command1 = {ok, cancel};
    Helper =
        MakeCommandButton(this, QStringLiteral("Helper"), QStringLiteral("Help"), TwipsRect(5880, 5580, 1140, 375));
    for (int i = 0; i < 2; ++i) {
        SetControlArrayMember(Command1[size_t(i)], QStringLiteral("Command1"), short(i));
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        // clicked is not emitted by setChecked(), so code that checks an option itself must also
        // bring the OK button up to date.
        connect(Option1[size_t(i)], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    connect(Helper, &QPushButton::clicked, this, [this] { Helper_Click(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1_DblClick(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1_ItemClick(); });
    // Covers moves by keyboard and from code; itemClicked above covers a click on the row that is
    // current already, which changes nothing. A null item means the list lost its current row.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) ListView1_ItemClick();
    });
    // These widgets have no signal for gaining focus, so eventFilter watches for it.
    Text1->installEventFilter(this);
    ListView1->installEventFilter(this);
    resize(7320 / TwipsPerPixel, 6180 / TwipsPerPixel);
    // Has to come last: it uses the controls and connections made above, and centres the dialog by
    // the size just set.
    Form_Load();
}

void ZSelNewCat::Form_Load() {
    Command1[0]->setEnabled(false);
    Option1[0]->setChecked(true);
    const QString& level = window_.Parentkey;
    // A missing number comes back as 0. File 0 lists nothing, while parent 0 selects the
    // categories whose Parent is 0.
    const qint32 file = NumberAfter(level, QLatin1String("-A"));
    const qint32 parent = NumberAfter(level, QLatin1String("C"));
    CheckEntries(file, parent);
    if (file > 0 && size_t(file) < TemplateFiles.size()) {
        const std::vector<NamespaceRef> used = TemplateFiles[size_t(file)].Using;
        // Starts at 1, leaving out element 0. The parent stays the same for the other files, so
        // only their categories directly below it are offered.
        for (size_t u = 1; u < used.size(); ++u) CheckEntries(used[u].FileIndex, parent);
    }
    if (ListView1->topLevelItemCount() == 0) {
        // With nothing to pick, the new-name option stays checked and OK stays disabled until a
        // name is typed.
        Option1[1]->setEnabled(false);
    } else {
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
        Option1[1]->setChecked(true);
        Option1_Click(1);
    }
    // Over the middle of the template editor window, whole on its screen:
    // beside the window's corner it sat at the screen's corner whenever the
    // window was maximised.
    const QRect owner = window_.frameGeometry();
    const QRect screen = window_.screen() ? window_.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = frameGeometry().size();
    // QRect's right() is the last pixel inside, hence the + 1. On a screen from 0 to 1023, a
    // dialog 500 wide may start at 524 at most: an owner centred at 900 asks for 650 and gets 524.
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires;
    // a dialog wider than the screen starts at its left edge.
    const int left = std::clamp(owner.center().x() - size.width() / 2, screen.left(),
                                std::max(screen.left(), screen.right() + 1 - size.width()));
    const int top = std::clamp(owner.center().y() - size.height() / 2, screen.top(),
                               std::max(screen.top(), screen.bottom() + 1 - size.height()));
    move(left, top);
}

void ZSelNewCat::CheckEntries(qint32 file, qint32 parent) {
    // Index 0 stands for no file here, so callers may pass a number that was not found.
    if (file < 1 || size_t(file) >= TemplateFiles.size()) return;
    // The categories the level shows already, by the number after the
    // class letter and "C" of each child's key.
    std::unordered_set<qint32> shown;
    const TemplateTreeWidget& tree = *window_.TreeHost;
    const TreeNodeId level = tree.FindNode(window_.Parentkey);
    // When the tree has no node for Parentkey the loop does not run, and no category counts as
    // shown.
    for (TreeNodeId c = level ? tree.FirstChild(level) : 0; c; c = tree.NextSibling(c)) {
        const QString key = tree.NodeKey(c);
        qint64 n = 0;
        // Reading starts at the third character: "xC12-A3" gives 12, stopping at the "-". A number
        // too large is held at 0x7fffffff instead of overflowing.
        qsizetype i = 2;
        for (; i < key.size() && key[i].unicode() >= u'0' && key[i].unicode() <= u'9'; ++i)
            n = std::min<qint64>(n * 10 + (key[i].unicode() - u'0'), 0x7fffffff);
        // Only when at least one digit was read; other children hide no category.
        if (i > 2) shown.insert(qint32(n));
    }
    const QString name = TemplateFiles[size_t(file)].Name;
    QList<QTreeWidgetItem*> rows;
    qint32 c = TemplateFiles[size_t(file)].FirstCategory;
    // Follows the file's chain of categories through NextOfFile until an index of 0 or less or one
    // out of range. The step count ends the walk even if the chain runs in a circle.
    for (size_t steps = 0; c > 0 && size_t(c) < Categories.size() && steps < Categories.size(); ++steps) {
        const CategoryEntry& cat = Categories[size_t(c)];
        // A detached category is in no file any more.
        if (cat.Parent == parent && cat.OwnerFile == file && !shown.count(c)) {
            auto* row = new QTreeWidgetItem(QStringList{name, TemplateText(cat.DisplayName)});
            row->setData(0, kTagRoleZSelNewCat, c);
            rows.append(row);
        }
        c = cat.NextOfFile;
    }
    // Appends, so the rows of the level's own file stand before those of the files it uses. The
    // widget takes ownership of the rows.
    ListView1->addTopLevelItems(rows);
}

void ZSelNewCat::Command1_Click(int Index) {
    if (Index == 0) {
        if (Option1[1]->isChecked()) {
            const QTreeWidgetItem* row = ListView1->currentItem();
            // Without a current row the dialog stays open and nothing is written.
            if (!row) return;
            // Appended to what the window holds already: index 42 with text "Network" adds "42"
            // and a TAB here, "Network" and a TAB below. The two strings must grow together, as
            // their entries pair up by position.
            window_.LocalCatIndex += QString::number(row->data(0, kTagRoleZSelNewCat).toInt()) + QLatin1Char('\t');
            window_.LocalTempstr += row->text(1) + QLatin1Char('\t');
        } else {
            window_.LocalCatIndex.clear();
            window_.LocalTempstr = Text1->text();
        }
        CancelFlag = VbFalse;
        accept();
        return;
    }
    CancelFlag = VbTrue;
    reject();
}

void ZSelNewCat::ListView1_DblClick() {
    // Must come before the call, because Command1_Click chooses between list and text box by this
    // option.
    Option1[1]->setChecked(true);
    Command1_Click(0);
}

void ZSelNewCat::ListView1_GotFocus() {
    // Disabled by Form_Load when the list is empty; focus on an empty list then leaves the
    // new-name option chosen.
    if (Option1[1]->isEnabled()) {
        Option1[1]->setChecked(true);
        Option1_Click(1);
    }
}

void ZSelNewCat::ListView1_ItemClick() { Command1[0]->setEnabled(true); }

void ZSelNewCat::Option1_Click(int Index) {
    if (Index == 1) {
        Command1[0]->setEnabled(ListView1->currentItem() != nullptr);
        return;
    }
    Text1_Change();
    // Gaining focus goes through eventFilter to Text1_GotFocus, which checks option 0 again
    // without harm.
    Text1->setFocus();
}

// A name of spaces alone does not enable OK.
void ZSelNewCat::Text1_Change() { Command1[0]->setEnabled(!Text1->text().trimmed().isEmpty()); }

void ZSelNewCat::Text1_GotFocus() {
    Option1[0]->setChecked(true);
    Text1_Change();
}

void ZSelNewCat::Text1_KeyDown(int keyCode) {
    // The button's state is tested here because calling the handler directly would get past a
    // disabled button.
    if (keyCode == 13 && Command1[0]->isEnabled()) Command1_Click(0);
}

void ZSelNewCat::Helper_Click() { ShowHelp(HelpContext, false); }

bool ZSelNewCat::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == Text1) Text1_GotFocus();
        if (watched == ListView1) ListView1_GotFocus();
    } else if (event->type() == QEvent::KeyPress && watched == Text1) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Text1_KeyDown(13);
            // The key is used up even when OK is disabled; passed on, it would reach QDialog,
            // which presses its default button on Return. Focus events fall through below, so the
            // widgets still handle them.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
