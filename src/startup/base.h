#pragma once
// The start-up form: no visible window of its own. Its load runs the whole
// start-up of all three editions in one pass, opens the chosen edition's
// first window and hides itself; it stays loaded for the run.
#include <QString>
#include <QWidget>

class base : public QWidget {
    Q_OBJECT
public:
    explicit base(QWidget* parent = nullptr);

    // Rebuilds the client-side extension table.
    void AddExtensionNames();
    // The start-up; commandLine is the command line as typed.
    void Form_Load(const QString& commandLine);

private:
    void ChooseEdition();
    void ShowStartupWarnings();
    void ShowQwordWarning();
    void OpenEditionWindow();
};

// The start-up form of the run.
base& BaseForm();
