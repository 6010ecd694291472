/*
 * Builds the window that the folder dialogs have in common: a multi-column list and, under it, a
 * centred frame with a command button, Close and Help. The constructor places the controls from
 * the caller's Design and wires their clicks, but leaves the rows and the command itself to the
 * derived class. That class calls PrepareForm once the controls exist and then fills the list.
 * Closing goes through done(), which stores the window position before Qt ends the dialog.
 */
#include "admleditor/ADMLFolderDialog.h"

#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

namespace {
// Design sizes in twips: the client area, the list's sides, the frame below.
constexpr int ClientWidth = 10695;
constexpr int ClientHeight = 6930;
constexpr int ListLeft = 240;
constexpr int ListWidth = 10095;
// The frame ends at 6120 + 735 = 6855, 75 twips above the client's lower edge; a list whose
// listTop + listHeight passes 6120 would run into it.
constexpr int FrameTop = 6120;
constexpr int FrameHeight = 735;
constexpr int ButtonTop = 180;
constexpr int ButtonHeight = 375;
constexpr int ButtonGap = 120;
constexpr int SmallButtonWidth = 1215;
}  // namespace

// MadeChanges is kept as a reference, so the opener's flag must outlive the dialog. The design is
// read only during construction and may be a temporary; its headers must not be empty, because
// their count is a divisor below.
ADMLFolderDialog::ADMLFolderDialog(const Design& design, bool& madeChanges, QWidget* parent)
    : DialogLayoutEvents(parent), MadeChanges(madeChanges), helpTopic_(design.helpTopic) {
    setObjectName(QString::fromLatin1(design.name));
    setWindowTitle(design.caption);
    setSizeGripEnabled(true);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    SetUpListView(ListView1);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setHeaderLabels(design.headers);
    ListView1->setGeometry(TwipsRect(ListLeft, design.listTop, ListWidth, design.listHeight));
    // The columns share the list, its vertical scroll bar left out.
    const int columnWidth = (ListWidth / TwipsPerPixel - 24) / int(design.headers.size());
    for (int c = 0; c < design.headers.size(); ++c) ListView1->setColumnWidth(c, columnWidth);

    // The frame sits centred under the list, as wide as its three buttons.
    const int frameWidth = ButtonGap * 4 + design.commandWidth + SmallButtonWidth * 2;
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // With a commandWidth of 2880 the frame is 480 + 2880 + 2430 = 5790 wide and starts at (10695
    // - 5790) / 2 = 2452; the buttons inside it start at 120, 3120 and 4455.
    Frame1->setGeometry(TwipsRect((ClientWidth - frameWidth) / 2, FrameTop, frameWidth, FrameHeight));
    int left = ButtonGap;
    Command1 = MakeCommandButton(Frame1, QStringLiteral("Command1"), design.command,
                                 TwipsRect(left, ButtonTop, design.commandWidth, ButtonHeight));
    left += design.commandWidth + ButtonGap;
    Command2 = MakeCommandButton(Frame1, QStringLiteral("Command2"), QStringLiteral("Close"),
                                 TwipsRect(left, ButtonTop, SmallButtonWidth, ButtonHeight));
    left += SmallButtonWidth + ButtonGap;
    Helper = MakeCommandButton(Frame1, QStringLiteral("Helper"), QStringLiteral("Help"),
                               TwipsRect(left, ButtonTop, SmallButtonWidth, ButtonHeight));

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &ADMLFolderDialog::Command2_Click);
    connect(Helper, &QPushButton::clicked, this, &ADMLFolderDialog::Helper_Click);
    // Qt counts header sections from 0, ListView1_ColumnClick counts columns from 1.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ListView1_ColumnClick(section + 1); });
    resize(ClientWidth / TwipsPerPixel, ClientHeight / TwipsPerPixel);
}

void ADMLFolderDialog::PrepareForm() {
    FormLayout = {LayoutEntry(QStringLiteral("ListView1"), 0, 0, 0, 100, 100),
                  LayoutEntry(QStringLiteral("Frame1"), 0, 100, 50, 0, 0)};
    // No smallest size: the window may shrink below its design.
    FormLayout[0].MinFormHeight = 1;
    FormLayout[0].MinFormWidth = 1;
    // Captured before the stored position is restored, while the window still has its design size.
    CaptureFormLayout(this, FormLayout);
    RestoreFormPosition(this, QString());
}

void ADMLFolderDialog::Command2_Click() { accept(); }

void ADMLFolderDialog::Helper_Click() { ShowHelp(helpTopic_, false); }

void ADMLFolderDialog::Form_Resize() { ResizeFormControls(this, FormLayout); }

void ADMLFolderDialog::Form_Unload() {
    // Saves the position once, even if closing leads here more than once.
    if (unloaded_) return;
    unloaded_ = true;
    SaveFormPosition(this, QString());
}

void ADMLFolderDialog::ListView1_ColumnClick(int column) {
    SetListViewSort(ListView1, column, GetListViewSort(ListView1).SortOrder);
}

// Both accept() and reject() end here, so Close and Esc store the position alike.
void ADMLFolderDialog::done(int result) {
    Form_Unload();
    QDialog::done(result);
}
