#pragma once
// The images of template-tree nodes from what they hold: a category with a
// policy of its file, a category (and its file and policy-set nodes) with a
// policy configured in the node's policy set. The ADMX loader and the .adm
// loads share them.
#include "templatemodel/TemplateTree.h"

// Image numbers of the tree's image list that the states move between.
enum TreeImageCode : int {
    ImageMachineRoot = 1,
    ImageUserRoot = 2,
    ImageCategoryHolding = 3,
    ImageCategoryConfigured = 6,
    ImageFileHolding = 5,
    ImageFileConfigured = 8,
    ImagePolicySet = 9,
    ImagePolicySetConfigured = 10,
    ImageADMXGroup = 11,
    ImageCategory = 14,
    ImageADMGroup = 16,
    ImageFile = 18,
};

// The number after the first "-P" of the node's key; 0 without one.
qint32 PolicySetFromNode(const TemplateTreeHost& host, TreeNodeId node);
// The policy's state in the set; 0 for a set it has no state for.
qint32 GetPolicySetState(qint32 policy, qint32 setIndex);
// A category node's image and its ancestors' from the policies it holds;
// checkSets also resets the node's own image first and looks at the states
// in the node's policy set (setIndex receives it).
void SetImages(TemplateTreeHost& host, TreeNodeId node, qint32& setIndex, bool checkSets);
// The upward part of SetImages: found 1 marks the category node and its
// ancestors as holding policies, 2 as holding configured ones.
void ShowCategoryHolds(TemplateTreeHost& host, TreeNodeId node, int found);
// SetImages with the states, on the node and every node below it.
void RefreshSubtreeImages(TemplateTreeHost& host, TreeNodeId node);
