#pragma once
// "Preference Properties": one Group Policy Preferences item of a settings
// viewer's Preferences list, read from the selected row and the list's
// column titles as the Preferences reader laid them down: its properties,
// the four common options, its description, its item-level targeting, the
// rows of its numbered sub-elements (triggers, members, ...) as a table,
// and for an Internet settings item the properties on six tab pages with a
// column per security zone. Print reports the same item.
//
// The opener sets SourceFrm, IsIE and PreferenceViewIndex, then calls Load()
// (false: no selected row to show) and shows the window modally.
#include "foundation/FormEvents.h"
#include "foundation/WindowsMngmt.h"
#include "readers/SettingDetail.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// What the window reads of the window it is opened from (a settings
// viewer, which implements this; the readers sit below it and name none of
// its classes).
class PreferenceSource {
public:
    virtual ~PreferenceSource() = default;
    // Its Preferences list with this index; nullptr for an index it has none of.
    virtual const QTreeWidget* PreferenceList(short index) const = 0;
    // The selected row of its Preferences list; nullptr for none.
    virtual QTreeWidgetItem* SelectedPreferenceRow() const = 0;
    // The Settings row that row stands for.
    virtual qint32 SelectedSettingRow() const = 0;
    // What the detail report reads of it, the shown Preferences type among it.
    virtual ReportSource ReportOrigin() const = 0;
    // Its per-row marks copied into ReportFormSettings.
    virtual void SetReportMarks() const = 0;
};

class ViewPreference : public FormEvents<QDialog, ViewPreference> {
    Q_OBJECT
public:
    explicit ViewPreference(QWidget* parent = nullptr);
    ~ViewPreference() override;

    static constexpr int HelpContextID = 140;

    // ---- Set by the opener ----
    short PreferenceViewIndex = 0;
    QPointer<QWidget> SourceFrm;  // a PreferenceSource
    bool IsIE = false;

    // ---- Controls ----
    QLabel* PrefType;
    QLabel* SourcePolicy;
    QLabel* DateChanged;
    QLabel* ArrayCaption;
    QTreeWidget* ListView1;
    QTreeWidget* ListView3;
    QTabWidget* SSTab1;
    std::vector<QTreeWidget*> ListIE;  // one per tab, 0..5
    QGroupBox* CommonFrame;
    std::vector<QLabel*> Status;  // 0..3, "No" or the option's value
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* ItemLevelLabel;
    QTreeWidget* ListView2;
    QPlainTextEdit* Description;
    QWidget* Frame2;
    QPushButton* Command1;
    QPushButton* Helper;
    QPushButton* Command2;

    // Fills the window from SourceFrm's selected Preferences row, once;
    // false when there is no row to show (showing it tries again).
    bool Load();

    void MySetItemx(const QString& name);
    void AddColumnIfNeeded(const QString& Prefix, const QString& Title);
    void AllocateSpace(short A, short B, short C);

    void Command1_Click();
    void Helper_Click();
    void Command2_Click();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    void Description_Change();

    std::vector<FormLayoutEntry> LayoutTable;

protected:
    void done(int result) override;
    // A modal window: closing ends it without deleting it.
    void closeEvent(QCloseEvent* event) override;

private:
    friend class FormEvents<QDialog, ViewPreference>;
    const PreferenceSource* Source() const { return dynamic_cast<const PreferenceSource*>(SourceFrm.data()); }
    bool Form_Load();
    void BuildControls();
    int Table3Columns() const { return table3Columns_; }
    void AddTable3Column(const QString& title);
    void FillSubElementCell(const QString& tableName, int rowNumber, QString name, const QString& value);
    void FillZoneCell(int zone, QString name, const QString& value);

    QString ItemDescription;
    QTreeWidgetItem* CurrentListItem = nullptr;
    QString LastSource;
    QString DisplayText;
    QString Indent;
    bool RunOnceFound = false;

    bool unloaded_ = false;
    int table3Columns_ = 0;
    // The sub-element tables met (TRIGGERS, ACTIONS, ...), upper-cased, in order.
    QStringList table3Names_;
    // (place of its table in table3Names_, its number) -> its row of ListView3.
    // The rows join the list in this order once the item is read, so each
    // sub-element keeps a row of its own, in number order within its table.
    std::map<std::pair<int, int>, QTreeWidgetItem*> table3Rows_;
};
