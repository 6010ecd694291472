#pragma once
// "ADMX Load Messages": the OK-only message boxes of one folder load,
// gathered while the load runs and shown together as one list when it ends,
// instead of one box after another. A single message keeps its own box.
#include "platform/Ui.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

class LoadMessages : public QDialog {
    Q_OBJECT
public:
    LoadMessages(const QStringList& messages, QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* List1;
    QPushButton* OKButton;
};

// While it lives, every OK-only box goes into its list (the answer is OK);
// every other prompt, and every other service, goes to the Ui in use before.
// Its end puts that Ui back and shows what it gathered.
class GatheredLoadMessages {
public:
    explicit GatheredLoadMessages(QWidget* parent);
    ~GatheredLoadMessages();
    GatheredLoadMessages(const GatheredLoadMessages&) = delete;
    GatheredLoadMessages& operator=(const GatheredLoadMessages&) = delete;

private:
    QWidget* parent_;
    std::unique_ptr<Ui> outer_;
    QStringList* messages_;
};
