#pragma once
// "ListBox Properties": a LISTBOX part: its label, the registry key its
// values go under, an optional value-name prefix, the explicit-value,
// additive and no-sort flags, and its client extension.
#include "parteditors/PartEditorFrame.h"

class ZEditList : public KeyedPartEditor {
    Q_OBJECT
public:
    explicit ZEditList(QWidget* host);

    static constexpr int HelpContext = 680;

    QCheckBox* UsePrefix;
    QLabel* ListBoxLabel3;
    QLineEdit* ListBoxValueName;
    QCheckBox* ExplicitValue;
    QCheckBox* ListBoxAdditive;
    QCheckBox* ListBoxNosort;
    QLabel* ListBoxLabel8;

    void UsePrefix_Click();
    void ExplicitValue_Click();
    void Command1_Click() override;
    void OkCmd_Click() override;

private:
    // An empty prefix that the file wrote explicitly (values named 1, 2, 3...).
    bool loadedEmptyPrefixSet_ = false;
};
