#pragma once
// For every link of the base data set, the security groups of its GPO's
// filtering: one "Apply" row per account of the allow list and one red
// "Deny" row per account of the deny list. Rows are built once, at load.
#include "domainviews/LinkDiagDialog.h"

class ViewListFrm : public LinkListFrm {
    Q_OBJECT
public:
    explicit ViewListFrm(QWidget* parent = nullptr);
    static constexpr int HelpContextNumber = 360;

protected:
    void FillRows() override;
};
