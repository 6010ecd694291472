#pragma once
// The branches of ADMX files in the template tree: per file a Machine and a
// User file node ("MF-A"/"UF-A" + file + suffix) and below them the
// categories that hold the file's policies, nested as in the model
// (class letter + "C" + category + "-A" + file + suffix); and the images of
// every node from what it holds.
#include "templatemodel/TemplateTree.h"

#include <QString>

// The editor works on ADMX templates: sibling categories are then sorted by
// their text.
inline bool ADMXEditing = false;
// The class of the selected node of the template editor: 0 Machine, 1 User.
inline short SelectedClass = 0;
// The file nodes added last: parents of the file's top-level categories.
inline TreeNodeId MachineFileNode = 0;
inline TreeNodeId UserFileNode = 0;

// The branch of file CurrentFileIndex under the two parents.
void AddADMXFileToTree(TemplateTreeHost& window, TreeNodeId machineParent, TreeNodeId userParent,
                       const QString& keySuffix);
// The file's two nodes only, in name order among the parents' children.
void AddADMXFileNodes(TemplateTreeHost& window, TreeNodeId machineParent, TreeNodeId userParent,
                      const QString& keySuffix);
// The category's node for the class, added with its parents when missing.
TreeNodeId AddADMXCategoryNode(qint32 category, short nodeClass, TemplateTreeHost& window, const QString& keySuffix);
// Forgets which categories hold which file's policies; the loader calls it
// once the chains change.
void ForgetADMXBranchIndex();
// SetImages, without the policy sets' states, on every node of the tree.
void SetAllImages(TemplateTreeHost& window);
// A load's branches (AddADMXFileToTree without a key suffix) between the
// two get their images as their nodes are made: the end sets those of the
// rest of the tree, so the tree shows what SetAllImages would show. The
// policies must be chained before the begin.
void BeginADMXBranchImages();
void EndADMXBranchImages(TemplateTreeHost& window);

bool ADMXTreeResetLinked();
inline const bool ADMXTreeResetAnchor = ADMXTreeResetLinked();
