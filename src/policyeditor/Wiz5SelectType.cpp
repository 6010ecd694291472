/*
 * Offers one button per part kind and reports the choice by writing it to the part step's NewType
 * before closing. The constructor builds the buttons and their descriptions from one table, whose
 * index column is both the control array index and the value reported.
 */
#include "policyeditor/Wiz5SelectType.h"

#include "foundation/WindowsMngmt.h"
#include "policyeditor/Wiz5.h"
#include "templatemodel/EditDialogHelpers.h"

#include <QLabel>
#include <QPushButton>

Wiz5SelectType::Wiz5SelectType(Wiz5& step) : QDialog(&step), step_(step) {
    setObjectName(QStringLiteral("Wiz5SelectType"));
    setWindowTitle(QStringLiteral("Part Type"));
    struct Choice {
        short index;
        const char* button;
        const char* description;
    };
    static const Choice choices[] = {
        {14, "Text", "Add Text to the MMC"},
        {12, "TextBox", "Allow User to add text in the MMC"},
        {18, " Numeric", "Allow User to add numbers in the MMC"},
        {13, "Checkbox", "Allow User to select an on/off condition in the MMC"},
        {17, "Combo", "Allow User to select from a list in the MMC"},
        {15, "ListBox", "Allow User to enter multiple values in the MMC"},
        {11, "DropList", "Alow User to select from a list in the MMC which sets multiple keys."},
        {0, "Cancel", nullptr},
    };
    int top = 120;
    for (const Choice& c : choices) {
        QPushButton* b = MakeCommandButton(this, QStringLiteral("AddBox"), QString::fromLatin1(c.button),
                                           TwipsRect(120, top, 1440, 375));
        SetControlArrayMember(b, QStringLiteral("AddBox"), c.index);
        const short index = c.index;
        connect(b, &QPushButton::clicked, this, [this, index] { AddBox_Click(index); });
        AddBox.emplace_back(c.index, b);
        // Cancel has no description and so gets no label, which leaves Label1 one shorter than
        // AddBox; the two cannot be matched by position.
        if (c.description) {
            QLabel* l =
                MakeWrappedLabel(this, "Label1", QString::fromLatin1(c.description), TwipsRect(1680, top, 5400, 420));
            SetControlArrayMember(l, QStringLiteral("Label1"), c.index);
            Label1.push_back(l);
        }
        top += 480;
    }
    // The height follows the table: eight rows of 480 twips from 120 end at 3960, and the bottom
    // margin makes it 4080.
    resize(TwipsRect(0, 0, 7200, top + 120).size());
    Form_Load();
}

void Wiz5SelectType::Form_Load() {
    // Offset from the step's corner so that the step stays partly visible behind the chooser.
    move(step_.pos() + QPoint(3500 / TwipsPerPixel, 2000 / TwipsPerPixel));
    KeepFormOnScreen(this);
}

QPushButton* Wiz5SelectType::Button(short Index) const {
    for (const auto& [index, button] : AddBox)
        if (index == Index) return button;
    // No button carries this index; a caller has to allow for null.
    return nullptr;
}

void Wiz5SelectType::AddBox_Click(short Index) {
    // Cancel also comes through here and accepts with 0, so the opener must judge by NewType and
    // not by the dialog result.
    step_.NewType = Index;
    accept();
}
