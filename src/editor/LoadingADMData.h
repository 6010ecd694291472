#pragma once
// "Load Data Status": the small modal window inside which a policy set's
// templates are loaded. Its one-shot timer runs the load on the editor
// window it was given and closes the window when the load is over; the
// loaders rewrite its one progress line. Its close box during the load
// counts as Cancel: the load stops before the next file.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "templatemodel/PolicySetLoader.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

class LoadingADMData : public DialogFormEvents<LoadingADMData>, public ADMLoadStatus {
    Q_OBJECT
    friend class DialogLayoutEvents<LoadingADMData>;

public:
    LoadingADMData(TemplateTreeHost& window, QWidget* parent = nullptr);
    ~LoadingADMData() override;

    static constexpr int HelpContext = 1180;

    QLabel* Label1;  // the progress line
    QCheckBox* OnlyNewErrors;
    QTreeWidget* List;  // never filled by a template load
    std::vector<QPushButton*> Buttons;
    QTimer* Timer1;

    void Form_Load();
    void Timer1_Timer();
    bool Loading() const { return loading_; }

    void ShowLoadLabel(const QString& text) override;
    void SetHourglass(bool on) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TemplateTreeHost& window_;
    std::vector<FormLayoutEntry> FormLayout;
    static std::vector<FormLayoutEntry>& LayoutOf(LoadingADMData& form) { return form.FormLayout; }
    bool loading_ = false;
    bool done_ = false;
};
