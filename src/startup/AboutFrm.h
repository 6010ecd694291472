#pragma once
// The About box of all three editions: the running edition and the version.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

class AboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit AboutFrm(QWidget* parent = nullptr);

    static constexpr int DesignedWidth = 4500;  // twips
    static constexpr int DesignedHeight = 2400;

    QLabel* Label1;  // the edition
    QLabel* Label2;  // "Version: major.minor.revision"
    QPushButton* Command1;

    void Command1_Click();

protected:
    void showEvent(QShowEvent* event) override;
};
