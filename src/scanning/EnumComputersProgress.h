#pragma once
// A small progress window while a domain's computer accounts are read from
// the directory into ADComputers (scanning/Workstations.h). Its timer runs
// the enumeration once, after the window has been painted, and closes it.
#include <QDialog>
#include <QString>

class QLabel;
class QTimer;

class EnumComputersProgress : public QDialog {
    Q_OBJECT
public:
    explicit EnumComputersProgress(QWidget* parent = nullptr);

    // The domain's distinguished name ("DC=" form), set before it is shown.
    QString DomainStructure;

    QLabel* Label1;
    QLabel* Label2;
    QTimer* Timer1;

    void Form_Load();
    // The enumeration itself; the window closes at its end.
    void Timer1_Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowCount(qint32 count);
    bool loaded_ = false;
    bool ran_ = false;
};
