#pragma once
// Item-level targeting: the Filters of a Preferences item or collection as
// readable lines ("Filter"n / "FilterCol"n columns), and their split into
// display rows for the properties window and the detail report.
#include "foundation/A_MyXML_2.h"

#include <QString>

// The number of the last own filter column of the item being read.
inline short FilterColumnIndex = 0;

void ProcessFiltersNode(XMLWalker& walker, bool& inherited, QString& columnNames, QString& columnValues,
                        short& collectionFilterCount, QString& source);
void ProcessFilter(XMLWalker& walker, QString templateText, bool& inherited, QString& columnNames,
                   QString& columnValues, short& collectionFilterCount, QString& source);
// Display rows separated by CR, each "mark" TAB "text".
QString SplitFilterDescription(QString& line, QString& lastSource, QString& displayText, QString& indent,
                               bool& runOnceFound);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool TargetingResetLinked();
inline const bool TargetingResetAnchor = TargetingResetLinked();
