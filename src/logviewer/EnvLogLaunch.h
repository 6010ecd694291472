#pragma once
// "Solvane": the log viewer edition's first window. View Logs opens the log
// viewer and ends the program after it; End ends it; the two Try It Out
// buttons hand back to start-up with the template editor or the analysis
// edition chosen. Closed any other way, the program ends.
#include <QDialog>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;

class EnvLogLaunch : public QDialog {
    Q_OBJECT
public:
    explicit EnvLogLaunch(QWidget* parent = nullptr);

    static constexpr int HelpContextID = 900;

    // 0 none, 1 the template editor (Quintal), 2 the analysis edition (Varnek).
    int ChosenEdition = 0;

    QPushButton* Command1;  // View Logs
    QPushButton* Command2;  // End
    QGroupBox* Frame1;      // Other Products
    std::array<QLabel*, 2> ProductName{};
    std::array<QLabel*, 2> ProductText{};
    std::array<QPushButton*, 2> Command3{};  // Try It Out

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click(int index);
    void Form_Unload();

protected:
    void done(int result) override;

private:
    bool unloaded_ = false;
};

// Shows the launch screen modally; returns only after Try It Out (QuintalMode
// set for the template editor) and ends the program otherwise.
void ShowLogViewerLaunch();
