#pragma once
// "ADMX Load Messages": everything one folder load has to say, shown once
// when it ends instead of one box after another: how many messages, load
// errors, resolution errors and files with QWORD or multi-string values it
// met, then the messages themselves; each report opens from its button.
#include "admx/ADMXErrors.h"
#include "admx/ADMXLoad.h"
#include "platform/Ui.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

// What one load gathered.
struct GatheredLoad {
    QStringList Messages;
    bool LoadErrors = false, ResolveErrors = false, PlusError = false;
    std::vector<ADMXLoadErrorRow> LoadErrorRows;
    std::vector<ADMXResolveErrorRow> ResolveErrorRows;
    QStringList PlusFiles;
    // The counts, as the window's first line says them.
    QString Summary() const;
};

class LoadMessages : public QDialog {
    Q_OBJECT
public:
    LoadMessages(const GatheredLoad& load, QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* List1;
    QPushButton* LoadErrorsCmd;
    QPushButton* ResolveErrorsCmd;
    QPushButton* PlusCmd;
    QPushButton* OKButton;

    void LoadErrorsCmd_Click();
    void ResolveErrorsCmd_Click();
    void PlusCmd_Click();

private:
    const GatheredLoad& load_;
};

// While it lives, every OK-only box goes into its list (the answer is OK)
// and the loads hold their report windows; every other prompt, and every
// other service, goes to the Ui in use before. Its end puts that Ui back
// and shows what it gathered: nothing, the one box or report alone, or the
// "ADMX Load Messages" window. A gathering inside another adds to it.
class GatheredLoadMessages {
public:
    explicit GatheredLoadMessages(QWidget* parent);
    ~GatheredLoadMessages();
    GatheredLoadMessages(const GatheredLoadMessages&) = delete;
    GatheredLoadMessages& operator=(const GatheredLoadMessages&) = delete;

private:
    QWidget* parent_;
    bool outermost_;
    std::unique_ptr<Ui> outer_;
    std::unique_ptr<QStringList> messages_;
};
