// The program: one QApplication, the Qt Ui, then start-up.
#include "platform/Ui.h"
#include "scanning/Monitor.h"
#include "startup/StartupTrace.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramTitle);
    SetUi(MakeQtUi());
    InstallProcessMonitor();
    // The command line as typed, without the program name.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    StartDebugTrace(commandLine);
    MsgBox(QStringLiteral("The editions of Oltrane are not built yet: this build holds the foundation services only."),
           vbInformation);
    return 0;
}
