// The program: one QApplication, the Qt Ui, the wiring of the subsystems,
// then the start-up form, which opens the chosen edition's first window.
#include "app/Wiring.h"
#include "platform/HeapPages.h"
#include "platform/Paths.h"
#include "platform/QtUi.h"
#include "platform/Ui.h"
#include "startup/base.h"

#include <QApplication>
#include <QStringList>

namespace {
// Before the program's own globals are made (a new start would make them
// again): the C library runs this ahead of every other initialiser of the
// program, with the program's arguments.
__attribute__((constructor(101))) void StartEarly(int, char** argv, char**) { StartWithHugeHeapPages(argv); }
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramTitle);
    SetUi(MakeQtUi());
    InstallProgramWiring();
    // The folder chooser and typed drive paths reach this computer's files.
    ProvideThisComputersDrive();
    // The command line as typed, without the program name.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    BaseForm().Form_Load(commandLine);
    return QApplication::exec();
}
