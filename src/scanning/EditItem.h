#pragma once
// One include or exclude mask of the include/exclude editor: a new one
// (the editor's Addone) or the row the editor holds (MaskEditItem).
#include <QDialog>

class ExcludeList;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class EditItem : public QDialog {
    Q_OBJECT
public:
    explicit EditItem(ExcludeList* editor);

    static constexpr int HelpContext = 560;

    QLabel* Label1;
    QLineEdit* Text1;
    QRadioButton* InCludeOpt;
    QRadioButton* ExCludeOpt;
    QPushButton* OK;
    QPushButton* CanCmd;
    QPushButton* DelCmd;
    QPushButton* Helper;

    void Form_Load();
    void OK_Click();
    void CanCmd_Click();
    void DelCmd_Click();
    void Helper_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void reject() override;

private:
    ExcludeList* editor_;
    bool loaded_ = false;
};
