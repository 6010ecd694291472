#pragma once
// What the wizard's two choosers share: a modal list with OK, Cancel and
// Help in Frame1 below it. The window keeps its place between runs, and
// its help shows whenever it is activated.
#include <QDialog>

#include <vector>

#include "foundation/WindowsMngmt.h"

class QFrame;
class QPushButton;

class WizChooser : public QDialog {
    Q_OBJECT
public:
    QFrame* Frame1;
    QPushButton* CloseIt;
    QPushButton* CAnnit;
    QPushButton* Helper;

    // OK.
    virtual void CloseIt_Click() = 0;
    void CAnnit_Click();
    void Helper_Click();

protected:
    // size: the window's design size (twips).
    WizChooser(QWidget* parent, const QString& objectName, const QString& caption, int helpContext, const QSize& size);
    // Frame1 at frameAt (twips) with the three buttons, wired; OK is the default.
    void AddButtons(const QRect& frameAt);

    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* e) override;
    void done(int result) override;

    std::vector<FormLayoutEntry> layout_;

private:
    int helpContext_ = 0;
};
