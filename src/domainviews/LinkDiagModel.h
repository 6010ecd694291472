#pragma once
// The link diagram's module state and the parts of its model that need no
// window: the order of the GPO boxes, the column heights, the selected
// container, the redraw request of the OU information window, the registry
// marks of hidden links and collapsed children, the collapsing of subtrees
// and the comparison of the two data sets.
#include "acquisition/GpoModel.h"

#include <QSet>
#include <QString>

#include <array>
#include <vector>

struct DiagramGPOEntry {
    short DataSet = 0;
    qint32 GPOIndex = 0;
};
// The GPO boxes in the order they were placed; element 0 holds nothing.
inline std::vector<DiagramGPOEntry> DiagramGPOs(1);
// The running heights (twips) of the OU and GPO columns of each pane.
inline std::array<double, 2> OUColumnHeight{}, GPOColumnHeight{};
// The OU of the selected OU box; 0 for none. The OU information shows it.
inline qint32 CurrentOU = 0;
// Set by the OU information when it toggled its container's hidden links.
inline bool LinkDiagRedraw = false;

// The data set (0 or 1) of an OU index: 1 above data set 0's range or at or
// below its start.
short DataSetOfOuIndex(qint32 i);
// The parent of OU i within its data set: 0 for a root, and for a parent
// index that does not lie before i in the same data set (damaged input),
// so such an OU is drawn as a root and no index is read out of range.
qint32 DiagramParent(qint32 i);

// The mark keys below the program key, and a container's value name: its
// display path with every "\" replaced by "_".
QString HiddenLinksKey(const QString& domain);
QString HiddenChildrenKey(const QString& domain);
QString DiagramMarkName(const QString& displayPath);

// The value names (upper-cased) marked "Yes" under one domain's two keys,
// read from the registry once per domain while a diagram is built.
class DiagramMarkCache {
public:
    bool LinksHidden(const OUEntry& ou);
    bool ChildrenHidden(const OUEntry& ou);

private:
    struct Marks {
        QSet<QString> links, children;
    };
    const Marks& For(const QString& domain);
    QHash<QString, Marks> domains_;
};

// Writes the marks of data set 0 at the diagram's unload: each domain of the
// data set has its two keys deleted once, before its first mark is written,
// then every placed container with hidden links or collapsed children gets
// its "Yes".
void SaveDiagramMarks();

// Collapses the subtree below OU index: every OU of it not yet hidden by an
// outer OU gets HiddenBy = index.
void ExcludeOUChildren(qint32 index);
// Shows again the OUs that index hid; OUs hidden by a nested OU stay hidden.
void ReshowOUChildren(qint32 index);
// Whether the children of OU i are collapsed (its next record is hidden).
bool ChildrenCollapsed(qint32 i);

// The comparison of the base and the alternate data set: Changed and
// ChangeText of OUs and GPOs, Matched of links.
void CheckSame();
// Marks every descendant of OU index within data set k "Blocking changed at
// higher level".
void SetChangeBelow(qint32 index, short k);
// Clears every comparison mark (leaving the Differences view, building).
void ClearComparisonMarks();

bool LinkDiagModelResetLinked();
inline const bool LinkDiagModelResetAnchor = LinkDiagModelResetLinked();
