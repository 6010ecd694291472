#pragma once
// "Tattooed Policies": the warning after a save that wrote a registry key
// outside the Policies branches. "Tell Me More..." grows the window to show
// the explanation page; "Don't tell me again" switches the warning off.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTextBrowser;

class TattooedPolcywarning : public DialogLayoutEvents<TattooedPolcywarning> {
    Q_OBJECT
public:
    explicit TattooedPolcywarning(QWidget* parent = nullptr);

    static constexpr int HelpContext = 1150;

    // <program folder>\wizard\Tattoo.html
    static QString TattooPagePath();

    std::vector<QLabel*> Label1;  // the two bold lines
    QFrame* Frame1;
    std::vector<QPushButton*> Command1;  // 0 "OK", 1 "Don't tell me again"
    QPushButton* Command2;               // "Tell Me More..."
    QTextBrowser* RichTextBox1;

    void Form_Load();
    void Form_Resize();
    void Command1_Click(short Index);
    void Command2_Click();

protected:
private:
    std::vector<FormLayoutEntry> FormLayout;
    bool resizeFlag_ = false;
};

// Shows the warning modally (the save dialog's AdmSaveCalls.ShowTattooWarning).
void ShowTattooWarning();
