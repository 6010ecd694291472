#pragma once
// Window enumeration: snapshots of titled windows, a prefix search among a
// window's children, and the search for a window through a chain of specs
// (a window inside a window inside ...), backtracking over equal titles.
// Window handles are platform/Process handles; 0 is the desktop.
#include <QString>

#include <vector>

struct WindowRecord {
    quint32 Window = 0;
    QString Title;
    short Level = 0;
};

// One window to look for: prefixes of its title and class name, and the spec
// of the window it lives in (0: a top-level window).
struct WindowSpec {
    QString Title;
    short ParentSpec = 0;
    QString SendText;
    short FoundAction = 0;
    QString ClassName;
};

// The deepest chain of specs a search follows.
inline constexpr short MaxChainDepth = 10;

inline std::vector<WindowSpec> WindowSpecs = std::vector<WindowSpec>(101);  // 0..100, 0 unused
// The search result: level 1 is the spec searched for, each higher level its
// parent, up to ChainDepth. FoundWindow has one element more than the levels:
// the search reads the level above the top one as the desktop (0).
inline std::vector<QString> LevelTitle = std::vector<QString>(MaxChainDepth + 1);
inline std::vector<QString> LevelClass = std::vector<QString>(MaxChainDepth + 1);
inline std::vector<quint32> FoundWindow = std::vector<quint32>(MaxChainDepth + 2);
inline short ChainDepth = 0;

// Inserts the titled children of records[parentIndex].Window (the desktop's
// when it is 0) right after position insertAfter, in the system's order,
// one level below the parent; count grows by the number inserted. The
// records grow as needed.
void SnapshotChildWindows(int parentIndex, std::vector<WindowRecord>& records, int insertAfter, short& count);

// The first child of parent after startAfter (0: from the first child) whose
// title and class name begin with the prefixes, ignoring case; an empty
// prefix matches anything. 0 when none.
quint32 FindChildWindow(quint32 parent, quint32 startAfter, const QString& titlePrefix, const QString& classPrefix);

// Finds the window of WindowSpecs[specIndex] through its chain of parents;
// true with FoundWindow[1] the window and the higher levels its ancestors.
bool FindWindowInTree(int specIndex);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool RegeditWindowsResetLinked();
inline const bool RegeditWindowsResetAnchor = RegeditWindowsResetLinked();
