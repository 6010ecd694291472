#pragma once
// The multilingual ADML inspector: the ADML editor's per-language strings
// and parts as read-only lists, one column per language. Opened modally by
// the ADML editor's Debug button after its load; ReLoad takes a fresh
// snapshot, nothing links the lists to the model in between.
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class InspectorTable;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeView;

class ZADMLScreenDebug : public QDialog {
    Q_OBJECT
public:
    explicit ZADMLScreenDebug(QWidget* parent = nullptr);

    QPushButton* Command1;  // "ReLoad"
    QTabWidget* SSTab1;
    std::vector<QTreeView*> ListView3;
    QLabel* Label2;
    QTreeView* ListView1;
    QLabel* Label3;
    QTreeView* ListView2;
    std::vector<InspectorTable*> Tables3;
    InspectorTable* Table1;
    InspectorTable* Table2;

    void Form_Load();
    void Command1_Click();
    // column: the clicked header's position, from 1.
    void ListView2_ColumnClick(int column);

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<FormLayoutEntry> FormLayout;
};

// The inspector, modal over `over`.
void ShowZADMLScreenDebugWindow(QWidget* over);
