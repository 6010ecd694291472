#pragma once
// What the template wizard's windows share: the picture, the advice label,
// the Help button with its topic (also shown on activation with Auto Help),
// and the placement of the next step 300 twips right of and below this one.
#include <QDialog>

class QLabel;
class QPushButton;

class WizStep : public QDialog {
    Q_OBJECT
public:
    WizStep(QWidget* parent, const QString& objectName, const QString& caption, int helpContext, int widthTwips,
            int heightTwips);

    QLabel* Image1 = nullptr;
    QLabel* WizAdvice = nullptr;
    QPushButton* Helper = nullptr;

    void Helper_Click();
    int HelpTopic() const { return helpContext_; }
    // The next step takes this window's size (when copySize) and, while this
    // window is in its normal state, its position plus 300 twips.
    void PlaceNext(QWidget* next, bool copySize) const;

protected:
    bool event(QEvent* e) override;
    // The advice label's text: lines joined by CR LF.
    void SetAdvice(const QStringList& lines);
    QPushButton* Button(const QString& name, const QString& text, int left, int top, int width);

private:
    int helpContext_;
};

// Moves window 300 twips right of and below beside, then keeps it on the screen.
void PlaceBelowRight(QWidget* window, const QWidget* beside);
