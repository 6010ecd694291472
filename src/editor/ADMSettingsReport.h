#pragma once
// The "ADM Settings" report of a template tree: one line per policy of every
// category node with its class, file, category, name and setting in the
// node's policy set, built in the report buffers (foundation/Reports.h).
#include "templatemodel/TemplateTree.h"

#include <QString>

inline const QString ADMSettingsReportKey = QStringLiteral("ADM Settings");

// Empties the report columns and puts the header line alone in the buffer.
void StartADMSettingsReport();
// Appends the lines of node and of every node below it, in tree order;
// usedOnly non-zero leaves out the policies not configured in the node's
// policy set. An ADMX category node lists its file's own policies of the
// category (a category that several files share is listed at each file's
// node with that file's policies); an .adm category node its whole chain.
// Walks the branch without recursion, so any depth is listed.
void PrintChildrenADM(const TemplateTreeHost& host, TreeNodeId node, short usedOnly);
// The whole report of the tree: the header, then the "M" and "U" branches.
// index: 0 every policy ("Print All"), 1 the used ones ("Print Used").
void BuildADMSettingsReport(const TemplateTreeHost& host, short index);
