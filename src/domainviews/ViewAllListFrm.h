#pragma once
// Every link of the base data set in one table: the container, the GPO, the
// link's order, a status that joins the link's state with the GPO's
// disabled parts (red where settings are lost to it), the settings counts
// and the loopback mode. Rows are built once, at load.
#include "domainviews/LinkDiagDialog.h"

class ViewAllListFrm : public LinkListFrm {
    Q_OBJECT
public:
    explicit ViewAllListFrm(QWidget* parent = nullptr);
    static constexpr int HelpContextNumber = 365;

protected:
    void FillRows() override;
};

// The status text of a link with these options to a GPO with these flags,
// and whether it shows red, before the "Empty" rule.
struct LinkStatusText {
    QString text;
    bool red = false;
};
LinkStatusText LinkStatus(short linkOptions, short gpoFlags, qint32 machineCount, qint32 userCount);
