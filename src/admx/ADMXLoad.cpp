#include "admx/ADMXLoad.h"

#include "admx/ADMLLanguages.h"
#include "admx/ADMXErrors.h"
#include "admx/ADMXResolve.h"
#include "admx/ADMXTree.h"
#include "admx/A_LoadADML.h"
#include "admx/A_LoadADMX.h"
#include "admx/ReaderDiscipline.h"
#include "foundation/EventLoop.h"
#include "foundation/OKMsgfile.h"
#include "platform/Paths.h"
#include "runstate/StartupState.h"
#include "templatemodel/PolicySetLoader.h"
#include "templatemodel/TemplateModel.h"
#include "templatemodel/TreeImages.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace {

void ShowProgress(TemplateTreeHost& window, bool useLoadingWindow, const QString& text) {
    if (useLoadingWindow)
        LoadingADMDataStatus().ShowLoadLabel(text);
    else
        window.SetCaption(text);
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point& from) {
    const Clock::time_point now = Clock::now();
    const double s = std::chrono::duration<double>(now - from).count();
    from = now;
    return s;
}

bool Marked(const TemplateFileEntry& f) { return f.IsADMX && f.LoadMark == 1; }

// Lets the window repaint and answer while the files load: at the first
// file, then once a frame or so rather than at every file, since the event
// loop's own round costs as much as reading a small file.
class EventPump {
public:
    void Pump() {
        const Clock::time_point now = Clock::now();
        if (pumped_ && now - last_ < kInterval) return;
        LetEventsRun();
        pumped_ = true;
        last_ = Clock::now();
    }

private:
    static constexpr std::chrono::milliseconds kInterval{16};
    bool pumped_ = false;
    Clock::time_point last_;
};

void ReportUnfoundParent(const QString& reference, qint32 owner) {
    const QString name =
        owner > 0 && size_t(owner) < TemplateFiles.size() ? TemplateFiles[size_t(owner)].Name : QString();
    AddResolveError(QStringLiteral("Could not find the parentCategory in any loaded file"), name, reference);
}

// Both parallel lists hold an entry for every policy.
void SizeParallelLists() {
    while (PolicyClasses.size() <= PolicyCount) PolicyClasses.append(QString());
    while (PolicyParentRefs.size() <= PolicyCount) PolicyParentRefs.append(QString());
}

void SplitBothPolicies(qint32 firstNew) {
    SizeParallelLists();
    const qint32 last = PolicyCount;
    for (qint32 p = firstNew; p <= last; ++p) {
        if (!SameUpperText(PolicyClasses[p], u"BOTH")) continue;
        IncrementNumPolicies();
        const qint32 user = PolicyCount;
        PolicyArray[size_t(user)] = PolicyArray[size_t(p)];
        PolicyArray[size_t(p)].SplitOriginal = user;
        PolicyArray[size_t(user)].SplitOriginal = p;
        PolicyArray[size_t(user)].IsSplitCopy = true;
        SizeParallelLists();
        PolicyClasses[p] = QStringLiteral("Machine");
        PolicyClasses[user] = QStringLiteral("User");
        PolicyParentRefs[user] = PolicyParentRefs[p];
    }
}

void ChainPolicies(qint32 firstNew) {
    SizeParallelLists();
    ++TemplateChainEdits;
    // Each policy's category as found: the copy of a policy of both classes
    // takes its original's when it names the same parent in the same file.
    std::vector<qint32> found;
    found.reserve(size_t(std::max(PolicyCount - firstNew + 1, 0)));
    for (qint32 p = firstNew; p <= PolicyCount; ++p) {
        PolicyEntry& policy = PolicyArray[size_t(p)];
        const qint32 o = policy.SplitOriginal;
        const bool sameAsOriginal = policy.IsSplitCopy && o >= firstNew && o < p &&
                                    PolicyArray[size_t(o)].OwnerFile == policy.OwnerFile &&
                                    PolicyParentRefs[o] == PolicyParentRefs[p] && found[size_t(o - firstNew)] > 0;
        qint32 c =
            sameAsOriginal ? found[size_t(o - firstNew)] : FindCategoryReference(PolicyParentRefs[p], policy.OwnerFile);
        found.push_back(c);
        if (c < 0 || size_t(c) >= Categories.size()) c = 0;
        // Told at the load, before any editing, not first when a save refuses
        // it (once for a policy of both classes).
        if (c == 0 && !policy.IsSplitCopy && !PolicyParentRefs[p].isEmpty())
            ReportUnfoundParent(PolicyParentRefs[p], policy.OwnerFile);
        const size_t side = SameUpperText(PolicyClasses[p], u"USER") ? 1 : 0;
        policy.NextPolicy = 0;
        CategoryEntry& cat = Categories[size_t(c)];
        if (cat.FirstPolicy[side] == 0)
            cat.FirstPolicy[side] = p;
        else
            PolicyArray[size_t(cat.LastPolicy[side])].NextPolicy = p;
        cat.LastPolicy[side] = p;
    }
}

// The parents of the branches: the class roots in the View-via-ADM window,
// else the "ADMX Entries" groups, made once.
void GroupNodes(TemplateTreeHost& window, TreeNodeId& machine, TreeNodeId& user) {
    if (ViewViaADMMode || window.IsViewViaADM()) {
        machine = window.FindNode(QStringLiteral("M"));
        user = window.FindNode(QStringLiteral("U"));
    } else if (window.ADMXNodesAdded) {
        machine = window.FindNode(QStringLiteral("MX"));
        user = window.FindNode(QStringLiteral("UX"));
    } else {
        machine = window.AddNode(window.FindNode(QStringLiteral("M")), QStringLiteral("MX"),
                                 QStringLiteral("ADMX Entries"), ImageADMXGroup, ImageADMXGroup);
        user = window.AddNode(window.FindNode(QStringLiteral("U")), QStringLiteral("UX"),
                              QStringLiteral("ADMX Entries"), ImageADMXGroup, ImageADMXGroup);
        window.ADMXNodesAdded = true;
    }
}

}  // namespace

QStringList QwordMultiStringFiles() {
    QStringList names;
    for (size_t f = 0; f < TemplateFiles.size(); ++f)
        if (TemplateFiles[f].HasQwordOrMulti) names << TemplateFiles[f].Name;
    return names;
}

void LoadMarkedADMXFiles(TemplateTreeHost& window, const QString& keySuffix, bool useLoadingWindow) {
    // Every file of the folder is looked up: each folder listed and mapped once.
    const PathLookupScope lookups;
    // A folder of damaged files is named in one message, not a box a file.
    NotParsedList notParsed;
    NotParsedList* const outerNotParsed = std::exchange(NotParsedFiles, &notParsed);
    ForgetLoadErrorFileStamp();
    ADMLoadStatus& status = LoadingADMDataStatus();
    status.SetHourglass(true);
    const qint32 firstCategory = qint32(Categories.size());
    const qint32 firstPolicy = PolicyCount + 1;
    ADMXLoadStepTimes& times = LastADMXLoadTimes;
    times = {};
    Clock::time_point mark = Clock::now();

    // Workers read and parse the language files in the order they are
    // taken below, and then parse the templates read here first; what the
    // load shows (boxes, flags, dates) stays here, in that order. The paths
    // are mapped here. The queue is only a guess of what the readers will
    // open (told from the lookups kept, without asking the disk again): a
    // file they do not ask for is dropped, one they ask for that is not
    // queued is read as before.
    std::optional<XMLParseAhead> ahead(std::in_place);
    const auto kept = [](const QString& path) { return PathEntryExists(ToLinuxPath(path)); };
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        if (!Marked(TemplateFiles[f])) continue;
        QString culture;
        const QString path = FirstADMLFile(TemplateFiles[f], culture, kept);
        if (!culture.isEmpty()) ahead->Add(path, ToLinuxPath(path), LooksForReservedChars(ADMLWalker));
    }
    // Every template read first (the workers parse the language files
    // meanwhile): one that cannot be read is named before any language file
    // is read. Only the bytes are held until the template step: the parsed
    // documents of a whole store at once would hold several times as much.
    for (size_t f = 1; f < TemplateFiles.size(); ++f)
        if (Marked(TemplateFiles[f])) ReadADMXFileAhead(qint32(f));
    // Their parses queued behind the language files', so the workers start
    // them as the last language files are taken and the template step finds
    // the first ones parsed; their errors listed before the language files'.
    NotParsedList templatesNotParsed;
    QueueADMXFileParses(*ahead, &templatesNotParsed);
    const double parsedAhead = Since(mark);  // the templates' step
    EventPump events;
    // The language files next, so the ADMX files' string and presentation
    // references find their records.
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        if (!Marked(TemplateFiles[f])) continue;
        CurrentFileIndex = qint32(f);
        ShowProgress(window, useLoadingWindow, QStringLiteral("Processing ADML file ") + TemplateFiles[f].Name);
        events.Pump();
        ADMLMode = 1;
        LoadADMLFile(&*ahead);
        TemplateFiles[f].ReadFailed = ADMLReadFailed;
    }
    times.Adml = Since(mark);

    ADMXResolveErrorRows.clear();
    bool qwordMet = false;
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        TemplateFileEntry* file = &TemplateFiles[f];
        if (!file->IsADMX) continue;
        if (file->LoadMark == 1) {
            CurrentFileIndex = qint32(f);
            ShowProgress(window, useLoadingWindow, QStringLiteral("Processing ADMX file ") + file->Name);
            events.Pump();
            file->FirstSupported = qint32(SupportedArray.size());
            // Without its language file the template would be read without
            // its texts: it stays unread, as a file that failed.
            if (!file->ReadFailed) {
                LoadADMXFile(&*ahead);
                file = &TemplateFiles[f];
                file->ReadFailed = ADMXReadFailed;
            } else {
                SettleADMXFileReadAhead(qint32(f), *ahead);
            }
            // Its policies hold their parts now: the memory goes to the files after it.
            ReleasePresentationParts(qint32(f));
            file = &TemplateFiles[f];
            file->LastSupported = qint32(SupportedArray.size()) - 1;
            file->LoadMark = 2;
            qwordMet = qwordMet || file->HasQwordOrMulti;
        }
        if (file->LoadMark > 0 && !file->SupersededAdm.isEmpty()) SupersededADMs.append(file->SupersededAdm);
    }

    DropADMXFilesReadAhead();
    ahead.reset();
    notParsed.Messages = templatesNotParsed.Messages + notParsed.Messages;
    notParsed.Lines = templatesNotParsed.Lines + notParsed.Lines;
    times.Admx = Since(mark) + parsedAhead;
    ClearResolveIndexes();
    for (qint32 c = firstCategory; size_t(c) < Categories.size(); ++c) {
        CategoryEntry& cat = Categories[size_t(c)];
        const qint32 parent = cat.ParentRef.isEmpty() ? 0 : FindCategoryReference(cat.ParentRef, cat.OwnerFile);
        Categories[size_t(c)].Parent = parent > 0 && size_t(parent) < Categories.size() ? parent : 0;
        if (!cat.ParentRef.isEmpty() && Categories[size_t(c)].Parent == 0)
            ReportUnfoundParent(Categories[size_t(c)].ParentRef, Categories[size_t(c)].OwnerFile);
    }
    SplitBothPolicies(firstPolicy);
    ResolvePolicySupportedOnRefs(firstPolicy);
    ChainPolicies(firstPolicy);
    ForgetADMXBranchIndex();
    times.Resolve = Since(mark);

    // The reports once every row is collected, the files that did not
    // parse first, then the load errors.
    status.SetHourglass(false);
    NotParsedFiles = outerNotParsed;
    NameNotParsedFiles(notParsed);
    HeldADMXReportsState& held = HeldADMXReports;
    DropLoadErrorsReportedBefore();
    if (!ADMXLoadErrorRows.empty()) {
        if (held.Holders > 0)
            held.LoadErrors = true;
        else
            ADMXReports.ShowLoadErrors();
    }
    if (!ADMXResolveErrorRows.empty()) {
        if (held.Holders > 0)
            held.ResolveErrors = true;
        else
            ADMXReports.ShowResolveErrors();
    }
    status.SetHourglass(true);
    times.Reports = Since(mark);

    if (keySuffix.isEmpty()) BeginADMXBranchImages();
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        const TemplateFileEntry& file = TemplateFiles[f];
        if (file.ExplicitMark != 1 || file.Source != 2 || !file.IsADMX || file.ReadFailed) continue;
        CurrentFileIndex = qint32(f);
        TreeNodeId machine = 0, user = 0;
        GroupNodes(window, machine, user);
        window.SetExpanded(machine, true);
        window.SetExpanded(user, true);
        AddADMXFileToTree(window, machine, user, keySuffix);
        TemplateFiles[f].ExplicitMark = 2;
    }
    times.Tree = Since(mark);
    if (keySuffix.isEmpty())
        EndADMXBranchImages(window);
    else
        SetAllImages(window);
    times.Images = Since(mark);
    status.SetHourglass(false);
    if (qwordMet && !QwordMultiLineSupport) {
        if (held.Holders > 0)
            held.PlusError = true;
        else
            ADMXReports.ShowPlusError();
    }
}

bool ADMXLoadResetLinked() { return true; }
