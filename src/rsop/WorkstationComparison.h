#pragma once
// The GPO list the what-if engine calculates for a scanned workstation and
// its logged-on user, beside the list the workstation itself reported: the
// reported GPOs are chained per side and extension in processing order
// (ActualGPOHeads), and the Policies Applied window opens to compare.
#include <QtGlobal>

class QWidget;

// Builds ActualGPOHeads, one slot per extension, and the NextApplied chains
// of workstation pc's reported rows; user rows only with user state 3. Rows
// of a domain not configured, or of an extension outside the table, join no
// chain.
void BuildLinkList(qint32 pc, short userState);

// "View Resultant Policies" on workstation pc (the results window's
// CurrentPCIndex, which the Policies Applied window reads; 0 for none).
void ViewDetail_Click(qint32 pc, QWidget* parent);
// The same for the workstation the results screen has in hand, over it.
void ShowWorkstationResultantPolicies();
