/*
 * Shows a window of five rows, each pairing a key path and a value name with three buttons that
 * write to or compare the machine key and its per-user virtual copy. The constructor builds the
 * rows, and each button passes its row number to its click handler. Every handler first takes the
 * key from RowKey and stops on an empty answer, then reads the value name from the same row. The
 * two add buttons store different texts, Normal and Virtual, so the run's message shows which
 * place a value came from.
 */
#include "diagnostics/AATestUACReg.h"

#include "editor/ZMainScreen.h"
#include "foundation/RegeditGood.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Registry.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kVirtualStore = QStringLiteral("Software\\Classes\\VirtualStore\\MACHINE\\");

// Starting key of each row, matched by position with kTops, the row's top in twips. The
// constructor's loop runs to 5, so both arrays need five entries.
const char* const kKeys[] = {"Software\\morvit\\test", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\policies\\system",
                             "Software\\policies\\morvit\\test", "Software\\morvit\\test"};
const int kTops[] = {480, 1200, 1800, 2520, 3240};

// The write routines report only a failed connection; a refused write
// (a key the user may only read) is said here, so it is not taken for done.
void ReportWrite(qint32 code, HKEY hive, const QString& key) {
    if (code == 0) return;
    MsgBox(QStringLiteral("Could not write to ") + PredefinedHiveName(hive) + QLatin1Char('\\') + key +
               QStringLiteral(": ") + FormatMessageText(code).trimmed(),
           vbOKOnly);
}

QString Read(HKEY hive, const QString& key, const QString& name) {
    QString text;
    // A failed read and an empty value both come back as empty text, so the run's message cannot
    // tell them apart.
    if (GetStringOnMachine(QString(), hive, key, name, text, false) != 0) text.clear();
    return text;
}

}  // namespace

AATestUACReg::AATestUACReg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AATestUACReg"));
    setWindowTitle(QStringLiteral("Form1"));
    setFixedSize(TwipsRect(0, 0, 14760, 8625).size());
    // The loop adds one control to each vector per pass, so a control's position in its vector is
    // its row number. The handlers index by that number.
    for (short i = 0; i < 5; ++i) {
        auto* key = new QLineEdit(QString::fromLatin1(kKeys[i]), this);
        SetControlArrayMember(key, QStringLiteral("Text1"), i);
        key->setGeometry(TwipsRect(360, kTops[i], 6615, 375));
        auto* name = new QLineEdit(QStringLiteral("Test"), this);
        SetControlArrayMember(name, QStringLiteral("Text2"), i);
        name->setGeometry(TwipsRect(7200, kTops[i], 1575, 375));
        auto button = [&](const char* array, const QString& text, int left, int width) {
            QPushButton* b =
                MakeCommandButton(this, QString::fromLatin1(array), text, TwipsRect(left, kTops[i], width, 375));
            SetControlArrayMember(b, QString::fromLatin1(array), i);
            return b;
        };
        Command1.push_back(button("Command1", QStringLiteral("Run Test"), 9120, 1215));
        Command3.push_back(button("Command3", QStringLiteral("Add entry"), 10560, 1095));
        Command2.push_back(button("Command2", QStringLiteral("Add entry"), 11880, 1095));
        Text1.push_back(key);
        Text2.push_back(name);
        // The row number is captured by value, because the loop variable is gone by the time a
        // button is clicked.
        connect(Command1.back(), &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        connect(Command2.back(), &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
        connect(Command3.back(), &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
    }
}

QString AATestUACReg::RowKey(short index) const {
    const QString key = Text1[size_t(index)]->text();
    // A blank key names the hive's root, and its virtualised copy every
    // virtualised key: refused before any registry access.
    if (IsBlankKeyPath(key)) {
        // The empty string returned after this message is the signal on which all three click
        // handlers stop.
        MsgBox(QStringLiteral("Enter a registry key path: a blank key would act on the root of the hive."), vbOKOnly);
        return QString();
    }
    return key;
}

void AATestUACReg::Command1_Click(short index) {
    const QString key = RowKey(index);
    if (key.isEmpty()) return;
    const QString name = Text2[size_t(index)]->text();
    // Both places are read before the delete and again after it. The order matters: a read moved
    // past the delete would show the later state as the initial one.
    const QString initial = Read(HKEY_LOCAL_MACHINE, key, name);
    const QString initialVirtual = Read(HKEY_CURRENT_USER, kVirtualStore + key, name);
    DeleteVirtualStoreKey(HKEY_LOCAL_MACHINE, key);
    const QString virtualAfter = Read(HKEY_CURRENT_USER, kVirtualStore + key, name);
    const QString after = Read(HKEY_LOCAL_MACHINE, key, name);
    MsgBox(QStringLiteral("Initial Value:") + initial + QStringLiteral("\rInitial Virtual Value:") + initialVirtual +
               QStringLiteral("\rValue after Virtual Delete:") + after +
               QStringLiteral("\rVirtual Value after Virtual Delete:") + virtualAfter,
           vbOKOnly);
}

void AATestUACReg::Command2_Click(short index) {
    const QString key = RowKey(index);
    if (key.isEmpty()) return;
    // The prefix ends in a backslash, so the key is simply appended: Software\morvit\test becomes
    // Software\Classes\VirtualStore\MACHINE\Software\morvit\test.
    const QString copy = kVirtualStore + key;
    ReportWrite(AddStringOnMachine(QString(), HKEY_CURRENT_USER, copy, Text2[size_t(index)]->text(),
                                   QStringLiteral("Virtual"), false),
                HKEY_CURRENT_USER, copy);
}

void AATestUACReg::Command3_Click(short index) {
    const QString key = RowKey(index);
    if (key.isEmpty()) return;
    ReportWrite(AddStringOnMachine(QString(), HKEY_LOCAL_MACHINE, key, Text2[size_t(index)]->text(),
                                   QStringLiteral("Normal"), false),
                HKEY_LOCAL_MACHINE, key);
}

void ShowAATestUACRegWindow() {
    AATestUACReg test(TheZMainScreen);
    ShowModal(&test);
}
