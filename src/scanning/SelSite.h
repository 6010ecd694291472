#pragma once
// The site choice: which directory site a scanned workstation belongs to,
// before its what-if GPO list is computed. OK stores the chosen site's OU
// index as the site subject of data set 0; the close box stores nothing.
#include "platform/Wiring.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// Where the chosen site goes: the what-if selection (installed by app/).
inline Hook<void(qint32 ouIndex)> StoreChosenSite{QStringLiteral("StoreChosenSite"),
                                                  QStringLiteral("the what-if selection")};

class SelSite : public QDialog {
    Q_OBJECT
public:
    explicit SelSite(QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* List1;  // each row's data: the site's OU index, 0 for no site
    QPushButton* Command1;

    // "-- Any other site --" (selected), then each distinct site name of
    // data set 0 with its OU index. Returns the number of sites.
    int FillSites();
    void Command1_Click();
};

// Offers the sites of data set 0 when there is at least one; returns
// whether the dialog was shown.
bool OfferSiteChoice(QWidget* parent);
