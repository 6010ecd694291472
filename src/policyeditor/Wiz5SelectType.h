#pragma once
// "Part Type": the chooser of a new part's kind for the wizard's part step;
// a button's index is the kind it chooses (0, Cancel, chooses none).
#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class Wiz5;

class Wiz5SelectType : public QDialog {
    Q_OBJECT
public:
    explicit Wiz5SelectType(Wiz5& step);

    // In the order shown, top to bottom, each with its index.
    std::vector<std::pair<short, QPushButton*>> AddBox;
    std::vector<QLabel*> Label1;

    void Form_Load();
    void AddBox_Click(short Index);
    // The button that chooses the kind (or Cancel for 0).
    QPushButton* Button(short Index) const;

private:
    Wiz5& step_;
};
