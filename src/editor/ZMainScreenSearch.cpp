// The template editor window's side of the policy search: Find... and Find
// Next, and what the search reads of the window.
#include "editor/PolSearch.h"
#include "editor/ZMainScreen.h"
#include "platform/Ui.h"
#include "templatemodel/TemplateModel.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

void ZMainScreen::FindIt_Click(short Index) {
    PolSearchSource = 1;
    PolSearchFindNext = Index;
    {
        PolSearch search(*this, this);
        ShowModal(&search);
    }
    if (Explain->isEnabled()) Explain->setFocus();
}

qint32 ZMainScreen::SearchNodeCategory(const QString& key) const { return GetNodeCategoryIndex(key); }

bool ZMainScreen::SearchNodeListsPolicy(const QString& key, qint32 category, qint32 policy) const {
    // A category may hold policies of several ADMX files; a node lists only
    // those of its own file.
    if (!Categories[size_t(category)].IsADMX) return true;
    return PolicyArray[size_t(policy)].OwnerFile == DecodeNodeKey(key).file;
}

QString ZMainScreen::SearchPolicyName(const QString& key, qint32 policy) const {
    Q_UNUSED(key);
    return TemplateText(PolicyArray[size_t(policy)].DisplayName);
}

QString ZMainScreen::SearchPolicyExplain(const QString& key, qint32 policy) const {
    Q_UNUSED(key);
    return GetPolicyExplain(policy);
}

bool ZMainScreen::SearchOffersUsedOnly() const { return loadA->menuAction()->isVisible(); }
