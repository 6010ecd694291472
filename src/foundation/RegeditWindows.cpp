/*
 * Lists the titled children of a window and finds a window by title and class prefixes along a
 * chain of parents. FindWindowInTree first climbs from the wanted spec to its top-level ancestor,
 * noting the prefixes of each level, then descends with FindChildWindow and backs up when a branch
 * has no match. The chain and the result are shared globals, so each search overwrites the one
 * before.
 */
#include "foundation/RegeditWindows.h"

#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"
#include "platform/Process.h"
#include "platform/Ui.h"

#include <algorithm>

namespace {
const bool kRegisteredRegeditWindows = KeepStartValues(WindowSpecs, LevelTitle, LevelClass, FoundWindow, ChainDepth);

// Window texts are read into buffers of 200 characters, cut at a NUL.
constexpr int TextBufferLength = 200;

QString ReadText(const QString& text) {
    QString t = text.left(TextBufferLength);
    const qsizetype nul = t.indexOf(QChar(0));
    if (nul >= 0) t.truncate(nul);
    return t;
}

bool StartsWithIgnoringCase(const QString& text, const QString& prefix) {
    return prefix.isEmpty() || text.toUpper().startsWith(prefix.toUpper());
}
}  // namespace

void SnapshotChildWindows(int parentIndex, std::vector<WindowRecord>& records, int insertAfter, short& count) {
    if (parentIndex < 0 || parentIndex >= int(records.size())) return;
    // Handle and level are copied out before the loop, because the resize and the moves below can
    // shift the parent's record.
    const quint32 parent = records[parentIndex].Window;
    const short level = short(records[parentIndex].Level + 1);
    int k = insertAfter;
    for (quint32 h : ChildWindows(parent)) {
        const QString title = ReadText(GetWindowText(h));
        if (title.isEmpty()) continue;
        // count is the index of the last used record, so one more needs a size of count + 2. With
        // count 3 and k 1, records 2 and 3 move to 3 and 4, and the new one lands at 2.
        if (int(records.size()) < count + 2) records.resize(size_t(count) + 2);
        // Records k+1..count move one place up.
        std::move_backward(records.begin() + k + 1, records.begin() + count + 1, records.begin() + count + 2);
        ++count;
        ++k;
        records[k] = WindowRecord{h, title, level};
    }
}

quint32 FindChildWindow(quint32 parent, quint32 startAfter, const QString& titlePrefix, const QString& classPrefix) {
    const QList<quint32> children = ChildWindows(parent);
    qsizetype from = 0;
    if (startAfter != 0) {
        from = children.indexOf(startAfter);
        if (from < 0) return 0;  // not a child of this parent
        ++from;
    }
    for (qsizetype i = from; i < children.size(); ++i) {
        const quint32 h = children[i];
        if (!StartsWithIgnoringCase(ReadText(GetWindowText(h)), titlePrefix)) continue;
        if (!StartsWithIgnoringCase(ReadText(GetClassName(h)), classPrefix)) continue;
        return h;
    }
    return 0;
}

bool FindWindowInTree(int specIndex) {
    ChainDepth = 0;
    const int specCount = int(WindowSpecs.size());
    if (specIndex <= 0 || specIndex >= specCount) return false;
    // Only the spec searched for must have a text or an action; its parents are not tested for
    // either.
    if (WindowSpecs[specIndex].SendText.isEmpty() && WindowSpecs[specIndex].FoundAction == 0) return false;

    // Level 1 is the wanted spec and ChainDepth its outermost ancestor. Specs that name each other
    // as parents would loop for ever, but the depth limit ends the walk.
    for (int s = specIndex; s != 0; s = WindowSpecs[s].ParentSpec) {
        // A parent index outside the table names no window.
        if (s < 0 || s >= specCount) return false;
        if (ChainDepth >= MaxChainDepth) {
            LoggedMsgBox(QStringLiteral("Too Many Child windows detected"), vbOKOnly);
            return false;
        }
        ++ChainDepth;
        LevelTitle[ChainDepth] = WindowSpecs[s].Title;
        LevelClass[ChainDepth] = WindowSpecs[s].ClassName;
    }

    int d = ChainDepth;
    FoundWindow[d] = 0;
    FoundWindow[d + 1] = 0;
    // FoundWindow[d] is both the match at a level and the place to resume after. If two top-level
    // windows match and only the second holds the wanted child, level 1 fails under the first, d
    // returns to 2, and the search goes on after that window. A miss at the top level pushes d
    // past ChainDepth and ends the loop.
    while (d <= ChainDepth) {
        if (d == 0) return true;
        const quint32 h = FindChildWindow(FoundWindow[d + 1], FoundWindow[d], LevelTitle[d], LevelClass[d]);
        if (h == 0) {
            ++d;  // the next match one level up
        } else {
            FoundWindow[d] = h;
            --d;
            // The level below starts at its first child again; a handle left from another parent
            // would make FindChildWindow return 0.
            FoundWindow[d] = 0;
        }
    }
    return false;
}

bool RegeditWindowsResetLinked() { return kRegisteredRegeditWindows; }
