/*
 * Shows the change stamp lines with a box for a comment and, if the user agrees, appends both to
 * the explain text in the box it was given. Command1_Click works on that box directly, while
 * declining leaves it as it was; the caller reads its text from the box afterwards in either case.
 */
#include "policyeditor/ZAutoExplain.h"

#include "foundation/WindowsMngmt.h"
#include "platform/Text.h"
#include "policyeditor/ChangeStamp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The explain box belongs to the caller and must outlive this dialog.
ZAutoExplain::ZAutoExplain(QPlainTextEdit* explain, QWidget* parent) : QDialog(parent), explain_(explain) {
    setObjectName(QStringLiteral("ZAutoExplain"));
    setWindowTitle(QStringLiteral("Auto Explain Text"));
    const QStringList lines = ChangeStampLines();
    // Reads three entries by index, so ChangeStampLines must supply at least that many.
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(lines[i], this);
        SetControlArrayMember(l, QStringLiteral("Label1"), short(i));
        l->setGeometry(TwipsRect(240, 240 + i * 300, 6000, 255));
        Label1.push_back(l);
    }
    Label2 = new QLabel(QStringLiteral("Comments:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(TwipsRect(240, 1260, 1200, 255));
    ExplainEditFull = new QLineEdit(this);
    ExplainEditFull->setObjectName(QStringLiteral("ExplainEditFull"));
    ExplainEditFull->setGeometry(TwipsRect(1440, 1230, 6600, 315));
    Label3 = MakeWrappedLabel(this, "Label3",
                              QStringLiteral("This feature is intended to assist in tracking changes to ADM templates. "
                                             "However, it can can be disabled from the Setup screen."),
                              TwipsRect(240, 1740, 7800, 600));
    Command1 =
        MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Add above information to Explanation"),
                          TwipsRect(240, 2520, 3840, 495));
    Command2 =
        MakeCommandButton(this, QStringLiteral("Command2"), QStringLiteral("Do not Add information to Explanation"),
                          TwipsRect(4200, 2520, 3840, 495));
    connect(Command1, &QPushButton::clicked, this, &ZAutoExplain::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ZAutoExplain::Command2_Click);
    // Enter in the comment box adds the stamp.
    connect(ExplainEditFull, &QLineEdit::returnPressed, this, &ZAutoExplain::Command1_Click);
    setFixedSize(TwipsRect(0, 0, 8280, 3240).size());
}

void ZAutoExplain::Command1_Click() {
    QString text = explain_->toPlainText();
    // Line ends are brought to LF before the stamp is added, so that text which arrived with CR LF
    // and text typed in the box are treated alike.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QLabel* l : Label1) lines << l->text();
    // The box keeps LF lines; Save turns them into CR LF.
    QString stamped = AppendChangeStamp(text, lines, ExplainEditFull->text());
    // The stamped text can hold CR LF, so it is converted once more: "a", CR LF, "b" goes into the
    // box as "a", LF, "b".
    stamped.replace(CrLf, QStringLiteral("\n"));
    // Raises textChanged in the box's owner, which in the Edit Policy window marks the box as
    // holding the current text.
    explain_->setPlainText(stamped);
    accept();
}

// ZFullEdit::SaveIt_Click does not test the result, so declining skips the stamp and not the save.
void ZAutoExplain::Command2_Click() { reject(); }
