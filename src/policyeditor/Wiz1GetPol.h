#pragma once
// "Select Policy": the GPOs of the template editor's "Show Base Policies"
// menu, one row each (its domain, its name; the row's tag its GPOs index).
// OK finds the GPO's .adm files, asking which one in "Select ADM Template"
// when there are several, and hands the choice to Wiz1.
#include "policyeditor/WizChooser.h"

class QTreeWidget;
class Wiz1;

class Wiz1GetPol : public WizChooser {
    Q_OBJECT
public:
    explicit Wiz1GetPol(Wiz1& step);

    static constexpr int HelpContext = 812;

    QTreeWidget* ListView1;

    void Form_Load();
    void CloseIt_Click() override;
    void ListView1_ColumnClick(int column);
    void ListView1_DblClick();

    // The GPO's ADM folder as the program names it: RootDirectory, the GUID
    // and "\ADM"; empty when the GPO has no root folder to form it from.
    static QString ADMFolderOf(qint32 gpo);

private:
    Wiz1& step_;
};
