/*
 * Shows the machine and user of both data sets with their group names, read from RPSSelection and
 * RPSGroupNames and never written back. The constructor builds one frame per data set and then
 * calls Form_Load, which fills the controls by position. NewSubjectFrame and ShowSubjects are free
 * functions so that another window can build and fill the same subject rows. Each control vector
 * is indexed by data set, which holds only because the frames are made in that order.
 */
#include "rsop/RPS_GroupMembership.h"

#include "foundation/HelpTopics.h"
#include "foundation/WindowsMngmt.h"
#include "rsop/WhatIfSelection.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Call it for data set 0 before 1: the labels are appended, so only the call order makes a
// vector's index equal the data set. The frame has no parent yet, and the caller must put it into
// a layout to give it an owner. The grid comes back through the reference so that the caller can
// add its own rows from row 2 on.
QGroupBox* NewSubjectFrame(int d, QGridLayout*& grid, std::vector<QLabel*>& computerName,
                           std::vector<QLabel*>& userName, std::vector<QLabel*>& computerOU,
                           std::vector<QLabel*>& userOU) {
    auto* frame = new QGroupBox(d == 0 ? QStringLiteral("Base Policies") : QStringLiteral("Alternate Policies"));
    frame->setObjectName(QStringLiteral("Frame1"));
    grid = new QGridLayout(frame);
    // Creates a value label, registers it in the given vector and returns it, so that it can be
    // placed in the grid in the same statement.
    auto value = [frame](std::vector<QLabel*>& into, const char* name) {
        auto* l = new QLabel(frame);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(120);
        into.push_back(l);
        return l;
    };
    grid->addWidget(new QLabel(QStringLiteral("Computer Name"), frame), 0, 0);
    grid->addWidget(value(computerName, "ComputerName"), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("User Name"), frame), 0, 2);
    grid->addWidget(value(userName, "UserName"), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Computer OU"), frame), 1, 0);
    grid->addWidget(value(computerOU, "ComputerOU"), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("User OU"), frame), 1, 2);
    grid->addWidget(value(userOU, "UserOU"), 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return frame;
}

// Element 0 of a data set is the computer and element 1 the user. The labels are overwritten, so a
// second call simply refreshes them.
void ShowSubjects(size_t d, QLabel* computerName, QLabel* computerOU, QLabel* userName, QLabel* userOU) {
    computerName->setText(RPSSelection[d][0].Name);
    computerOU->setText(RPSSelection[d][0].OUPath);
    userName->setText(RPSSelection[d][1].Name);
    userOU->setText(RPSSelection[d][1].OUPath);
}

// The buttons start without a parent; adding them to the layout of the bottom box hands them over
// to that box.
RPS_GroupMembership::RPS_GroupMembership(QWidget* parent)
    : QDialog(parent),
      CloseIt(new QPushButton(QStringLiteral("Close"))),
      Helper(new QPushButton(QStringLiteral("Help"))) {
    setObjectName(QStringLiteral("RPS_GroupMembership"));
    setWindowTitle(QStringLiteral("Policies Applied to Machine and User"));
    CloseIt->setObjectName(QStringLiteral("CloseIt"));
    Helper->setObjectName(QStringLiteral("Helper"));
    auto* layout = new QVBoxLayout(this);
    // Goes through 0 and then 1, so the label, list and frame vectors all gain their entries in
    // data set order.
    for (int d = 0; d <= 1; ++d) {
        QGridLayout* grid = nullptr;
        QGroupBox* frame = NewSubjectFrame(d, grid, ComputerName, UserName, ComputerOU, UserOU);
        auto list = [frame](std::vector<QListWidget*>& into, const char* name) {
            auto* l = new QListWidget(frame);
            l->setObjectName(QString::fromLatin1(name));
            into.push_back(l);
            return l;
        };
        grid->addWidget(new QLabel(QStringLiteral("Groups"), frame), 2, 0, Qt::AlignTop);
        grid->addWidget(list(ComputerGroups, "ComputerGroups"), 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("Groups"), frame), 2, 2, Qt::AlignTop);
        grid->addWidget(list(UserGroups, "UserGroups"), 2, 3);
        grid->setRowStretch(2, 1);
        Frame1.push_back(frame);
        layout->addWidget(frame, 1);
    }
    auto* bottom = new QGroupBox;
    bottom->setObjectName(QStringLiteral("Frame1"));
    auto* buttons = new QHBoxLayout(bottom);
    buttons->addWidget(CloseIt);
    buttons->addWidget(Helper);
    // Pushed after both subject frames, which gives the button box index 2.
    Frame1.push_back(bottom);
    layout->addWidget(bottom, 0, Qt::AlignRight);
    resize(640, 480);
    connect(CloseIt, &QPushButton::clicked, this, [this] { accept(); });
    connect(Helper, &QPushButton::clicked, this, &RPS_GroupMembership::Helper_Click);
    // Must stay last, because it indexes label and list vectors that are empty until the loop
    // above has run.
    Form_Load();
}

void RPS_GroupMembership::Form_Load() {
    RestoreFormPosition(this, QString());
    // Clears the list first, so loading again does not double the names.
    auto fill = [](QListWidget* list, const RPSSubject& subject) {
        list->clear();
        // FirstGroup is the index just before the subject's first name: with FirstGroup 4 and
        // GroupCount 3 the names are 5, 6 and 7. The lower bound of 1 keeps slot 0 out of the
        // list, and the size check stops a range that runs past the names.
        for (qint32 g = std::max<qint32>(subject.FirstGroup + 1, 1);
             g <= subject.FirstGroup + subject.GroupCount && size_t(g) < RPSGroupNames.size(); ++g)
            list->addItem(RPSGroupNames[size_t(g)]);
        // An empty list has no row to select.
        if (list->count() > 0) list->setCurrentRow(0);
    };
    for (size_t d = 0; d <= 1; ++d) {
        ShowSubjects(d, ComputerName[d], ComputerOU[d], UserName[d], UserOU[d]);
        fill(ComputerGroups[d], RPSSelection[d][0]);
        fill(UserGroups[d], RPSSelection[d][1]);
    }
}

void RPS_GroupMembership::Helper_Click() { ShowHelp(HelpContext, false); }

void RPS_GroupMembership::Form_Activate() { ShowHelp(HelpContext, true); }

// Each activation of the window, not just the first, runs Form_Activate; the event still goes on
// to QDialog for its normal handling.
bool RPS_GroupMembership::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QDialog::event(event);
}

// Every accept or reject passes through here, so the position is saved in both cases.
void RPS_GroupMembership::done(int result) {
    SaveFormPosition(this, QString());
    QDialog::done(result);
}
