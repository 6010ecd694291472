/*
 * Runs the XML reader on a file the developer names and drops the parsed result, so that only the
 * messages are left to look at.
 */
#include "diagnostics/TestXML.h"

#include "editor/ZMainScreen.h"
#include "foundation/A_MyXML_2.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

TestXML::TestXML(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TestXML"));
    setWindowTitle(QStringLiteral("Form1"));
    setFixedSize(TwipsRect(0, 0, 9765, 7410).size());
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(480, 360, 5415, 375));
    Command1 = MakeCommandButton(this, QStringLiteral("Command1"), QStringLiteral("Command1"),
                                 TwipsRect(6960, 360, 1215, 375));
    Command1->setToolTip(QStringLiteral("Parses the XML file named in the box"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void TestXML::Command1_Click() {
    // Local to the click, so each parse starts with a new walker.
    XMLWalker walker;
    const QString path = Text1->text();
    // The reader shows a file that does not parse itself; one it cannot
    // open would otherwise show nothing at all.
    const QString reason = LoadXMLFile(walker, path);
    // An empty reason does not prove that the file parsed: a parse error has by then been shown by
    // the reader.
    if (!reason.isEmpty()) MsgBox(QStringLiteral("Cannot read \"") + path + QStringLiteral("\": ") + reason, vbOKOnly);
}

void ShowTestXMLWindow() {
    // On the stack, so the next opening starts with an empty box.
    TestXML test(TheZMainScreen);
    ShowModal(&test);
}
