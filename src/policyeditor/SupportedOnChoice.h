#pragma once
// The supportedOn choice of the Edit Policy window as data: which
// definitions, products and versions a policy is offered, the key of each
// item ("1-d", "2-p", "3-p-m", "4-p-m-n", empty for none) and its decoding,
// and how many other policies share an entry's text.
#include "templatemodel/TemplateModel.h"

#include <QString>

#include <vector>

struct SupportedOnItem {
    QString Text;
    QString Key;
};

QString SupportedOnKey(const SupportedOnEntry& entry);
// The key's entry; an empty or unreadable key is kind 0 with all numbers 0.
SupportedOnEntry BuildSupportedOnEntry(const QString& key);
// The items for the policy, the empty item first; chosen is the item of the
// policy's own reference. A reference that the rules leave out still gets an
// item of its own, so that a Save without another choice keeps it.
std::vector<SupportedOnItem> SupportedOnItems(qint32 policy, qint32 editedFile, bool admxMode, size_t& chosen);
// How many other policies of loaded files use the same entry: the same
// definition, or the same product or version. notAccurate: a known but not
// loaded ADMX file uses the entry's file, so it may have more users.
qint32 CountSupportedOnSharers(const SupportedOnEntry& entry, qint32 policy, bool& notAccurate);
// The file that holds the entry's display text (the string's owner).
qint32 SupportedOnTextOwner(const SupportedOnEntry& entry);
