#pragma once
// What the four supportedOn inspectors share: Command1 fills the unsorted
// list from the template model, the list follows the window's size. They
// open at their design size and keep nothing between openings.
#include "diagnostics/InspectorTable.h"

#include <QDialog>

class QPushButton;
class QTreeView;

class SupportedOnWindow : public QDialog {
    Q_OBJECT
public:
    QPushButton* Command1;
    QTreeView* ListView1;
    InspectorTable* Table;

    // Empties the list and adds the window's rows afresh.
    void Command1_Click();
    void Form_Resize();

protected:
    SupportedOnWindow(const QString& name, const QString& caption, InspectorRows emptyList, QWidget* parent);
    virtual InspectorRows BuildRows() const = 0;
    void resizeEvent(QResizeEvent* event) override;
};

// Supported-on inspector 1 to 4, modal over the main template editor; other numbers show nothing.
void ShowSupportedOnWindow(short window);
