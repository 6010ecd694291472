/*
 * Shows which loaded files hold QWORD or multi-string values, in a small modal dialog with one OK
 * button. The constructor builds the controls and calls Form_Load, which sets the texts and takes
 * the names from QwordMultiStringFiles, so the list reflects the files loaded at that moment. The
 * setting named in the text is not checked here; that is left to whoever opens the window.
 */
#include "admx/ADMXPlusError.h"

#include "admx/ADMXLoad.h"
#include "foundation/WindowsMngmt.h"
#include "platform/Ui.h"

#include <QApplication>
#include <QVBoxLayout>

ADMXPlusError::ADMXPlusError(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ADMXPlusError"));
    setWindowTitle(QStringLiteral("Advanced ADMX functions"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    for (QLabel* label : {Label1, Label2, Label3}) label->setWordWrap(true);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &ADMXPlusError::Command1_Click);
    layout->addWidget(Label1);
    // The list alone has a stretch factor, so it takes the extra height when the window grows.
    layout->addWidget(List1, 1);
    layout->addWidget(Label2);
    layout->addWidget(Label3);
    layout->addWidget(Command1, 0, Qt::AlignHCenter);
    resize(6000 / TwipsPerPixel, 4800 / TwipsPerPixel);
    Form_Load();
}

void ADMXPlusError::Form_Load() {
    Label1->setText(QStringLiteral("The following ADMX/ADML files contain QWORD or Multistring entries."));
    Label2->setText(
        QStringLiteral("Your settings (defined in Setup) state that you do not wish to QWWORD's or Multistring "
                       "entries so they will not be displayed correctly"));
    Label3->setText(QStringLiteral("If you wish to use them, go to setup and change the setting."));
    // Cleared first so that a repeated call does not list the files twice.
    List1->clear();
    List1->addItems(QwordMultiStringFiles());
}

void ADMXPlusError::Command1_Click() { done(Accepted); }

// With no active window the parent is null and the dialog stands on its own.
void ShowADMXPlusErrorWindow() {
    ADMXPlusError window(QApplication::activeWindow());
    ShowModal(&window);
}
