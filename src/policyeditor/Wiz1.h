#pragma once
// "ADM Template Wizard - 1 of 6 - ADM File Selector": the template wizard's
// first step. Each of its choices offers to save the editor's changed files,
// clears the editor and creates or loads the one file the wizard works on
// (a new or existing .adm or ADMX file, or the .adm file of a loaded GPO),
// then leads to step 2. The template editor's Template Wizard command shows
// it modally while WizardActive.
#include "policyeditor/WizStep.h"

#include <vector>

class Wiz1 : public WizStep {
    Q_OBJECT
public:
    explicit Wiz1(QWidget* parent = nullptr);

    static constexpr int HelpContext = 810;

    // The .adm file chosen from a GPO (without folder), the GPO's display
    // name and its ADM folder.
    QString WizFileName;
    QString WizPolName;
    QString WizDirName;

    // 0 new .adm, 1 existing .adm, 2 new ADMX, 3 existing ADMX, 4 a GPO's .adm.
    std::vector<QPushButton*> CreateBut;
    QLabel* Label1;
    QLabel* ADMName;
    QPushButton* NextBut;
    QPushButton* CloseBut;

    void Form_Load();
    void CreateBut_Click(int index);
    void NextBut_Click();
    void CloseBut_Click();

private:
    // The file chosen: NextBut enabled and step 2 shown.
    void Chosen(const QString& name);
};
