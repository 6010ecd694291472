/*
 * Shows the text of one WorkTextParts record in a small fixed-size dialog and writes it back on
 * OK. The OK button and Enter run the same slot, which also passes the new text on in
 * EditPartTitle before FinishOk ends the edit.
 */
#include "parteditors/ZEditText.h"

#include "foundation/WindowsMngmt.h"
#include "templatemodel/EditWorkingSet.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ZEditText::ZEditText(QWidget* host)
    : PartEditorFrame(host, QStringLiteral("ZEditText"), QStringLiteral("Text Properties"), HelpContext) {
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(120, 60, 6855, 1455));
    Label1 = AddLabel(Frame1, QStringLiteral("Label1"), QStringLiteral("Text:"), TwipsRect(120, 300, 600, 255));
    Title = AddBox(Frame1, QStringLiteral("Title"), TwipsRect(780, 270, 5940, 315));
    MakeEndButtons(Frame1, 1425, 840, OkCmd, Cancel, Helper);
    resize(TwipsRect(0, 0, 7095, 1635).size());
    setFixedSize(size());

    connect(OkCmd, &QPushButton::clicked, this, &ZEditText::OkCmd_Click);
    connect(Title, &QLineEdit::returnPressed, this, &ZEditText::OkCmd_Click);

    PlaceBesideHost();
    const size_t i = size_t(EditPartIndex);
    // Index 0 or one past the end starts with an empty box.
    Title->setText(EditPartIndex != 0 && i < WorkTextParts.size() ? WorkTextParts[i].Text : QString());
}

void ZEditText::OkCmd_Click() {
    const size_t i = size_t(EditPartIndex);
    // The index is tested again before writing, and an index outside the list leaves everything
    // unchanged.
    if (i >= WorkTextParts.size()) return;
    WorkTextParts[i].Text = Title->text();
    EditPartTitle = Title->text();
    FinishOk();
}
