#pragma once
// The findings of the post-load analysis of a data set's GPOs: components
// with settings that are disabled or without settings that could be, empty
// and unlinked GPOs, version mismatches and disabled links. The load lists
// each finding as a row of the load-status window.
#include <QString>

#include <vector>

struct GpoFinding {
    QString Domain;
    QString Policy;  // the GPO's name; for a disabled link the container's, " - " and the GPO's
    QString Comment;
    bool Red = false;  // domain and policy shown in red (colour value 255)

    bool operator==(const GpoFinding&) const = default;
};

// The findings for data set k: per GPO in index order, then per disabled link.
std::vector<GpoFinding> AnalyseGpoFindings(short k);
