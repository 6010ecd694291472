#pragma once
// "ADM Template Wizard - 6 of 6 - Explanation Editor": the policy's explain
// text, a copy of the hidden Edit Policy window's. Save and the title bar
// write it back; Cancel (and Escape) discards it.
#include "policyeditor/WizStep.h"

class QPlainTextEdit;

class Wiz6 : public WizStep {
    Q_OBJECT
public:
    // policyLine: the policy line of the registry step.
    Wiz6(QWidget* parent, const QString& policyLine);

    static constexpr int HelpContext = 860;

    QLabel* Label1;
    QPlainTextEdit* ExplainEditFull;
    QPushButton* PreviousBut;
    QPushButton* canBut;

    void Form_Load(const QString& policyLine);
    void PreviousBut_Click();
    void canBut_Click();

public:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void WriteBack();
    bool closing_ = false;
};
