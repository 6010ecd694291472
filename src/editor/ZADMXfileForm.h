#pragma once
// "Load ADMX Files": the ADMX files of the local PolicyDefinitions folder
// (catalogued by the opener, source 2) with a tick per row. Load marks the
// ticked files and everything they use for loading, records up to three
// newly chosen paths in the recently used list and clears CancelFlag;
// Cancel and the close box set it. The opener loads the marked files.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <functional>
#include <vector>

class QFrame;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class ZADMXfileForm : public PositionSavedOnClose<DialogHelpOnShowEvents<ZADMXfileForm>> {
    Q_OBJECT
public:
    explicit ZADMXfileForm(QWidget* parent = nullptr);

    static constexpr int HelpContext = 1120;
    // Width of each "Using Prefix - Namespace" column, in twips.
    static constexpr int UsingColumnTwips = 3000;

    QTreeWidget* ListView1;
    QFrame* Frame1;
    std::vector<QPushButton*> ClearSel;  // 0 "'Uncheck' Selected", 1 "'Check' Selected"
    std::vector<QPushButton*> ClearSet;  // 0 "'Uncheck' All", 1 "'Check' All"
    QPushButton* Command1;               // "Load 'Checked' files"
    QPushButton* Command2;               // "Cancel"
    QPushButton* Helper;

    // Records one newly chosen path in the recently used list. The main
    // window sets its AddMRUList (which also rebuilds its File menu); by
    // default only the registry list is written.
    std::function<void(const QString& path)> AddMRUList;

    void Form_Load();
    void ListADMXFiles();
    void Command1_Click();
    void Command2_Click();
    void ClearSel_Click(short Index);
    void ClearSet_Click(short Index);
    void ListView1_DblClick();
    void Helper_Click();
    void Form_Activate();
    void Form_Resize();

    void done(int result) override;

private:
    std::vector<FormLayoutEntry> FormLayout;
    QTreeWidgetItem* lastClicked_ = nullptr;
};
