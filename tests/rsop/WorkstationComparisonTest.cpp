// The reported GPOs of a scanned workstation chained per side and extension
// in processing order.
#include "rsop/WorkstationComparison.h"

#include "acquisition/DomainInfo.h"
#include "rsop/VarnekBas.h"
#include "rsop/WhatIfSelection.h"
#include "runstate/ExtensionTable.h"
#include "scanning/Workstations.h"

#include <gtest/gtest.h>

namespace {

// The ScannedGPOs indexes along one chain.
std::vector<qint32> Chain(size_t cls, size_t ext) {
    std::vector<qint32> out;
    for (qint32 i = ActualGPOHeads[cls][ext]; i != 0 && out.size() < 100; i = ScannedGPOs[size_t(i)].NextApplied)
        out.push_back(i);
    return out;
}

class LinkList : public testing::Test {
protected:
    void SetUp() override {
        AddExtensionNames();
        DomainInfo.assign(2, DomainEntry());
        DomainInfo[1].Domain = "Corp";
        ScannedGPOs.assign(1, AppliedGPO());
        Workstations.assign(1, Workstation());
    }
    // A workstation of the given rows (domain, class, extension, order); a
    // neighbour's rows lie before and after it.
    qint32 Add(const std::vector<std::tuple<QString, short, short, short>>& rows) {
        Workstation w;
        w.Name = "PC" + QString::number(Workstations.size());
        w.FirstApplied = qint32(ScannedGPOs.size());
        for (const auto& [domain, cls, ext, order] : rows) {
            AppliedGPO r;
            r.Domain = domain;
            r.Class = cls;
            r.ExtIndex = ext;
            r.Order = order;
            r.NextApplied = 99;
            ScannedGPOs.push_back(r);
        }
        w.LastApplied = qint32(ScannedGPOs.size()) - 1;
        Workstations.push_back(w);
        return qint32(Workstations.size()) - 1;
    }
};

}  // namespace

TEST_F(LinkList, ChainsRunInOrderPerSideAndExtensionWithEveryExtensionASlot) {
    const short pref = short(ExtDescriptor.size()) - 1;
    const qint32 other = Add({{"CORP", 0, 1, 1}});
    const qint32 pc = Add({
        {"CORP", 0, 3, 5},                // 2
        {"corp", 0, 3, 2},                // 3: becomes the head
        {"CORP", 0, 3, 5},                // 4: same order as 2, after it
        {"CORP", 0, 3, 9},                // 5
        {"CORP", 0, 3, 4},                // 6: between 3 and 2
        {"ELSEWHERE", 0, 3, 1},           // 7: domain not configured
        {"CORP", 0, pref, 1},             // 8: the last extension has its slot
        {"CORP", 0, short(pref + 1), 1},  // 9: outside the table
        {"CORP", 0, -1, 1},               // 10
        {"CORP", 1, 3, 1},                // 11: a user row
    });
    Add({{"CORP", 0, 3, 1}});
    BuildLinkList(other, 3);
    ASSERT_EQ(ActualGPOHeads.size(), 3u);
    BuildLinkList(pc, 0);
    ASSERT_EQ(ActualGPOHeads.size(), 3u);
    for (const auto& row : ActualGPOHeads) ASSERT_EQ(row.size(), ExtDescriptor.size());
    EXPECT_EQ(Chain(0, 3), (std::vector<qint32>{3, 6, 2, 4, 5}));
    EXPECT_EQ(Chain(0, size_t(pref)), (std::vector<qint32>{8}));
    EXPECT_EQ(ActualGPOHeads[1][3], 0);        // user rows need a scanned user
    EXPECT_EQ(ActualGPOHeads[0][1], 0);        // the earlier workstation's chain is gone
    EXPECT_EQ(ScannedGPOs[1].NextApplied, 0);  // ... while its rows keep their links
    EXPECT_EQ(ScannedGPOs[12].NextApplied, 99);
    BuildLinkList(pc, 3);
    EXPECT_EQ(Chain(1, 3), (std::vector<qint32>{11}));
    EXPECT_EQ(Chain(0, 3), (std::vector<qint32>{3, 6, 2, 4, 5}));
}
