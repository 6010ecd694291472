#pragma once
// The template model inspector: every array of the in-memory template model
// on eleven tabs, for a developer checking what the .adm parser and the
// ADMX/ADML readers made of a template. Reads the model, changes nothing;
// reached only through the template editor's Developer menu.
#include "foundation/WindowsMngmt.h"

#include <QDialog>

#include <vector>

class InspectorTable;
class QTabWidget;
class QTreeView;

class ADMXL_Debug : public QDialog {
    Q_OBJECT
public:
    explicit ADMXL_Debug(QWidget* parent = nullptr);

    QTabWidget* SSTab1;
    std::vector<QTreeView*> ListView1;
    std::vector<InspectorTable*> Tables;

    void Form_Load();
    // Captions and every list afresh from the model as it is now.
    void Rebuild();
    // column: the clicked header's position, from 1.
    void ListView1_ColumnClick(int index, int column);

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<FormLayoutEntry> FormLayout;
};

// The inspector, modal over the main template editor.
void ShowADMXL_DebugWindow();
