// The Group Policy Preferences reader: one row per item of a Preferences
// XML file, with the columns of the item, of its targeting and of the
// elements that hold it.
#include "readers/Preferences.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "foundation/SameText.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "readers/PreferenceTranslate.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "readers/Targeting.h"
#include "runstate/ExtensionTable.h"

#include <QStringBuilder>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <memory>

namespace {
const bool kRegisteredPreferences =
    KeepStartValues(ItemColumnNames, ItemColumnValues, FilterColumnNames, FilterColumnValues, SubElementIndex,
                    PreferenceDeleteAction, InternetSettingSlots, SubProps);

// The walk whose steps come without the reserved characters.
const XMLWalker* gStrippedWalk = nullptr;

const QChar ColumnEndPreferences(0xFF);
const QChar KindPlaceholder(0xFE);

struct ItemKind {
    const char* element;  // upper-cased
    const char* display;
    qint32 section;
};

const ItemKind ItemKinds[] = {
    {"DRIVE", "Drive Maps", 24},
    {"ENVIRONMENTVARIABLE", "Environment", 5},
    {"FILE", "Files", 6},
    {"INI", "INI Files", 12},
    {"NETSHARE", "Network Shares", 16},
    {"PORTPRINTER", "Printers - Port Printer", 14},
    {"REGISTRY", "Registry", 10},
    {"FILETYPE", "File Extension", 11},
    {"SHORTCUT", "Short Cuts", 15},
    {"DATASOURCE", "Data Sources", 3},
    {"DEVICE", "Devices", 23},
    {"FOLDER", "Folders", 2},
    {"GLOBALFOLDEROPTIONS", "Folder Options - Non Vista", 25},
    {"GLOBALFOLDEROPTIONSVISTA", "Folder Options - Vista", 26},
    {"OPENWITH", "Folder Options - Open With", 30},
    {"INTERNET", "Internet Settings - IE6", 21},
    {"IE7", "Internet Settings - IE7", 21},
    {"IE8", "Internet Settings - IE8", 21},
    {"GROUP", "Local Groups", 7},
    {"USER", "Local Users", 8},
    {"DUN", "Network Options - Dial-up-network", 19},
    {"VPN", "Network Options - VPN Network", 13},
    {"GLOBALPOWEROPTIONS", "Power Options - Global", 17},
    {"POWERSCHEME", "Power Options - Power Scheme", 18},
    {"REGIONALOPTIONS", "Regional Options", 22},
    {"TASK", "Scheduled Tasks", 20},
    {"NTSERVICE", "Services", 9},
    {"SHAREDPRINTER", "Printers - Shared Printer", 27},
    {"LOCALPRINTER", "Printers - Local Printer", 28},
    {"IMMEDIATETASK", "Scheduled Tasks - Immediate", 29},
    {"TASKV2", "Scheduled Tasks - Windows 7", CurrentTaskSection},
    {"IMMEDIATETASKV2", "Scheduled Tasks - Immediate Windows 7", CurrentTaskSection},
    {"STARTMENU", "Start Menu - XP", 31},
    {"STARTMENUVISTA", "Start Menu - Vista", 32},
};

constexpr qint32 OtherElementSection = 45;

bool Is(const UpperName& upperName, const char* name) { return upperName.Is(QLatin1String(name)); }

// The display names of the item kinds, made once.
const QString& KindDisplay(const ItemKind& kind) {
    static const std::vector<QString> texts = [] {
        std::vector<QString> made;
        for (const ItemKind& k : ItemKinds) made.push_back(QString::fromLatin1(k.display));
        return made;
    }();
    return texts[size_t(&kind - ItemKinds)];
}

// Reads the children of the element just entered to its end, unread.
void SkipElement(XMLWalker& walker) {
    int depth = 1;
    while (depth > 0) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLElementNode)
            ++depth;
        else if (code == XMLEndOfChildren)
            --depth;
        else if (code == XMLEndOfDocument)
            return;
    }
}

void RaiseSubElementIndex() {
    if (SubElementIndex < 32767) ++SubElementIndex;
}

// How deep the reader's nested calls for the elements inside one item go.
int SubNodeDepth = 0;
// Something of the file being read was left out for its depth.
bool NestingCut = false;
// Columns of collections too deep in the file being read were not handed down.
bool CollectionsCut = false;

struct SubNodeLevel {
    SubNodeLevel() { ++SubNodeDepth; }
    ~SubNodeLevel() { --SubNodeDepth; }
    SubNodeLevel(const SubNodeLevel&) = delete;
    SubNodeLevel& operator=(const SubNodeLevel&) = delete;
};

// Whether the element just returned holds elements more than levels deep
// below it; looks no deeper than that.
bool DeeperThan(const XMLWalker& walker, int levels) {
    const qint32 parent = walker.WalkLevel - 1;
    if (parent < 0 || size_t(parent) >= walker.NodeLists.size()) return false;
    const qint32 index = walker.ChildIndex[size_t(parent)];
    const std::vector<XmlNode>& nodes = walker.NodeLists[size_t(parent)];
    if (index < 1 || size_t(index) >= nodes.size()) return false;
    QVarLengthArray<std::pair<XmlNode, int>, 32> open;
    open.append({nodes[size_t(index)], 0});
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        for (XmlNode c = node.FirstChild(); !c.IsNull(); c = c.NextSibling()) {
            // Text and comments (the nodes whose names start with '#').
            const XmlNode::Kind kind = c.NodeKind();
            if (kind == XmlNode::Kind::Text || kind == XmlNode::Kind::Comment) continue;
            if (depth + 1 > levels) return true;
            open.append({c, depth + 1});
        }
    }
    return false;
}

// Targeting blocks are read by recursion: one nested deeper than a real
// file ever is gets skipped whole instead.
bool SkipWhenTooDeep(XMLWalker& walker) {
    if (!DeeperThan(walker, MaxItemNesting)) return false;
    SkipElement(walker);
    NestingCut = true;
    return true;
}

// Whether the upper-cased path holds "\MACHINE\"; an ASCII path (nearly
// every one) is searched case-blind without the upper-cased copy.
bool NamesMachineFolder(const QString& path) {
    const QLatin1String machine("\\MACHINE\\");
    for (const QChar c : path)
        if (c.unicode() >= 0x80) return path.toUpper().contains(machine);
    // ASCII: each backslash is looked at in place, the letters after it
    // upper-cased one by one (a case-blind search costs far more).
    const char16_t* p = reinterpret_cast<const char16_t*>(path.constData());
    const qsizetype last = path.size() - machine.size();
    for (qsizetype i = 0; i <= last; ++i) {
        if (p[i] != u'\\' || p[i + machine.size() - 1] != u'\\') continue;
        qsizetype k = 1;
        for (; k < machine.size() - 1; ++k) {
            char16_t c = p[i + k];
            if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
            if (c != char16_t(machine[k].unicode())) break;
        }
        if (k == machine.size() - 1) return true;
    }
    return false;
}

// The name under which a set password is shown: the property table's name
// for it, whatever its visibility, else "Password".
QString PasswordColumnName(qint32 section) {
    if (section >= 0 && section < PropertySectionCount) {
        const qint32 row = FindPropertyFormat(int(section), QStringLiteral("CPASSWORD"));
        if (row > 0) {
            const QString text = PropertyFormats[size_t(section)][size_t(row)].Text;
            if (!text.isEmpty()) return text;
        }
    }
    return QStringLiteral("Password");
}
}  // namespace

QStringList SplitColumnList(const QString& list) {
    QStringList parts = list.split(ColumnEndPreferences);
    if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
    return parts;
}

bool TraceUnexpectedNode(short code, const QString& routine, const QString& context) {
    const QString head = QStringLiteral("(") + context;
    switch (code) {
        case XMLTextNode:
            DebugLog(QStringLiteral("Unexpected TextNode in ") + routine + head + QStringLiteral("):") + XMLNodeText);
            return false;
        case XMLCommentNode:
        case XMLOtherComment:
            DebugLog(QStringLiteral("Unexpected Comment in ") + routine + head + QStringLiteral("):") + XMLNodeText);
            return false;
        case XMLWalkInconsistent:
            DebugLog(QStringLiteral("Inconsistency in ") + routine + head + QStringLiteral("):") + XMLNodeText);
            return true;
        default:
            DebugLog(QStringLiteral("Unexpected code returned from getnextxmlinfo in ") + routine + head +
                     QStringLiteral(")"));
            return false;
    }
}

void ReadChildElements(XMLWalker& walker, const QString& routine, const QString& context, QString& inheritedColumnNames,
                       QString& inheritedColumnValues, short& collectionFilterCount, QString& collectionPath) {
    for (;;) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) return;
        if (code == XMLElementNode) {
            qint32 other = OtherElementSection;
            ProcessSubNode(walker, other, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                           collectionPath);
            continue;
        }
        if (TraceUnexpectedNode(code, routine, context)) return;
    }
}

QString NumberedColumnPrefix(const QString& element, const QString& number) {
    const double n = LeadingNumber(number);
    if (n >= 0 && n <= MaxNumberedColumn) return element + QStringLiteral("(") + number + QStringLiteral(")-");
    return element + QStringLiteral(" ") + number + QStringLiteral("-");
}

bool StoreNamedText(const QString& upperName, const QString& value, std::initializer_list<NamedText> texts) {
    for (const NamedText& t : texts)
        if (upperName == QLatin1String(t.upperName)) {
            *t.text = value;
            return true;
        }
    return false;
}

bool TakeAttributeAsColumn(qint32& section, int attributeIndex) {
    XMLAttribute& attribute = XMLAttributes[size_t(attributeIndex)];
    if (SameNoCase(attribute.Name, QLatin1String("cpassword"))) {
        if (attribute.Value.isEmpty()) return false;
        attribute.Name = PasswordColumnName(section);
        attribute.Value = PasswordSetText;
        return true;
    }
    // The steps of a walk over a document that cannot hold characters 254
    // and 255 give none, and the readers put none in: nothing to strip.
    if (gStrippedWalk && !gStrippedWalk->MayHoldReservedChars)
        TranslateStrippedProperty(section, attribute.Name, attribute.Value);
    else
        TranslatePreferenceAttribute(section, attributeIndex);
    return !XMLAttributes[size_t(attributeIndex)].Value.isEmpty();
}

short NextPreferenceStep(XMLWalker& walker) {
    const short code = GetNextXMLInfo(walker);
    // What the walker hands out at every step but the end of the document,
    // each text looked through once and copied only where it holds one.
    if (&walker == gStrippedWalk && walker.MayHoldReservedChars && code != XMLEndOfDocument) {
        StripReservedChars(XMLNodeName);
        StripReservedChars(XMLNodeText);
        for (XMLAttribute& a : XMLAttributes) {
            StripReservedChars(a.Name);
            StripReservedChars(a.Value);
        }
    }
    return code;
}

void ProcessPreferences(const QString& path, qint32 gpoIndex) {
    // One walker reads every file, its document and level storage kept from
    // one to the next; a file read while another is (never so far) gets its own.
    static XMLWalker kept;
    static bool keptInUse = false;
    std::unique_ptr<XMLWalker> own;
    if (keptInUse) own = std::make_unique<XMLWalker>();
    XMLWalker& walker = own ? *own : kept;
    // The file's parsed document is let go when it has been read, as a
    // walker of its own would be; the document itself is kept for the next.
    struct InUse {
        bool* flag;
        bool was;
        XMLWalker& walker;
        InUse(bool* f, XMLWalker& w) : flag(f), was(*f), walker(w) { *flag = true; }
        ~InUse() {
            if (walker.Document) walker.Document->Clear();
            // Levels far deeper than real files nest keep no storage behind.
            constexpr size_t keptLevels = 64;
            if (walker.NodeLists.size() > keptLevels) {
                walker.NodeLists.resize(keptLevels);
                walker.NodeLists.shrink_to_fit();
            }
            if (walker.ChildIndex.size() > keptLevels) {
                walker.ChildIndex.resize(keptLevels);
                walker.ChildIndex.shrink_to_fit();
            }
            if (walker.ElementNames.size() > keptLevels) {
                walker.ElementNames.resize(keptLevels);
                walker.ElementNames.shrink_to_fit();
            }
            *flag = was;
        }
        InUse(const InUse&) = delete;
        InUse& operator=(const InUse&) = delete;
    } inUse(&keptInUse, walker);
    // The steps come without characters 254 and 255 (NextPreferenceStep).
    struct StrippedWalk {
        const XMLWalker* before;
        explicit StrippedWalk(const XMLWalker& w) : before(gStrippedWalk) { gStrippedWalk = &w; }
        ~StrippedWalk() { gStrippedWalk = before; }
        StrippedWalk(const StrippedWalk&) = delete;
        StrippedWalk& operator=(const StrippedWalk&) = delete;
    } stripped(walker);
    walker.CheckReservedChars = true;
    // The file is read at once: a missing or empty file is passed over, as
    // its length would tell. Only a file that could not be read has its
    // length asked for, so a file that is not there stays silent and one
    // that is there but unreadable is named in a box.
    ParsedXMLFile parsed = ReadAndParseXMLFile(ToLinuxPath(path), true, std::move(walker.Document), true);
    using Outcome = ParsedXMLFile::Outcome;
    if (parsed.Result == Outcome::Missing || parsed.Result == Outcome::Empty) {
        walker.Document = std::move(parsed.Document);
        return;
    }
    QString failure;
    if (parsed.Result == Outcome::OpenFailed || parsed.Result == Outcome::ReadFailed) {
        walker.Document = std::move(parsed.Document);
        const std::optional<qint64> length = GetFileLen(path);
        if (!length || *length == 0) return;
        failure = LoadXMLFile(walker, path);
    } else {
        failure = LoadXMLFile(walker, path, std::move(parsed));
    }
    if (!failure.isEmpty()) {
        // A file that exists but cannot be read: say which one.
        MsgBox(failure, vbOKOnly);
        return;
    }
    const short side = NamesMachineFolder(path) ? 0 : 1;
    NestingCut = false;
    CollectionsCut = false;
    ProcessPropertyNodes(walker, gpoIndex, side);
    // The GPO's entry, read only for a file that lost something (a copy of
    // it for every file was most of what this part cost).
    static const GPOEntry none;
    const GPOEntry& gpo = gpoIndex >= 1 && size_t(gpoIndex) < GPOs.size() ? GPOs[size_t(gpoIndex)] : none;
    if (NestingCut)
        AddLoadError(path + QStringLiteral(": elements nested more than ") + QString::number(MaxItemNesting) +
                         QStringLiteral(" levels deep inside an item were left out"),
                     gpo.name, gpo.Domain);
    if (CollectionsCut)
        AddLoadError(path + QStringLiteral(": the columns of collections nested more than ") +
                         QString::number(MaxCollectionNesting) +
                         QStringLiteral(" levels deep were not handed down to their items"),
                     gpo.name, gpo.Domain);
    NestingCut = false;
    CollectionsCut = false;
}

void ProcessPropertyNodes(XMLWalker& walker, qint32 gpoIndex, short side) {
    short code = NextPreferenceStep(walker);
    if (code == XMLElementNode && XMLNodeName.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
        SkipElement(walker);
        code = NextPreferenceStep(walker);
    }
    if (code == XMLElementNode) {
        qint32 section = 44;
        QString path;
        ProcessingMajorNode(section, path, walker, gpoIndex, side, QString(), QString(), 0);
        return;
    }
    if (code == XMLEndOfChildren || code == XMLEndOfDocument) return;
    TraceUnexpectedNode(code, QStringLiteral("ProcessPropertyNodes"), XMLNodeName);
}

namespace {
// Columns that the root element or a collection hands down to everything
// below it, kept once however many levels and items see them.
struct InheritedPiece {
    // Own attribute columns of the root (suffixed by the kind's display name)
    // or of a collection (suffixed by that collection's path).
    QStringList ownNames;
    // Column lists as written (targeting lines), names already complete.
    QString names;
    QString values;
    bool own = false;
    bool root = false;
    qsizetype pathLength = 0;
};

// One open root element or collection of the walk.
struct MajorLevel {
    qint32 section = 1;
    qsizetype pathLength = 0;  // its collection path is the shared path's prefix of this length
    size_t pieceBase = 0;      // pieces below this index came from the levels above
    QStringList ownNames;      // attribute display names, not yet suffixed
    QString ownValues;
    bool named = false;  // the first item met has named the kind in the root's columns
    QString display;
    short collectionFilterCount = 0;
    // Deeper than MaxCollectionNesting: no columns of its own are handed down.
    bool flat = false;
    // Columns of this level or one above were not handed down.
    bool dropped = false;
};

// Whether the attributes of the element just returned hold any column.
bool TakesOwnColumns(qint32 section) {
    for (int i = 1; i < int(XMLAttributes.size()); ++i) {
        if (section == 1) {
            const UpperName upper(XMLAttributes[size_t(i)].Name);
            if (upper.Is(QLatin1String("CHANGED")) || upper.Is(QLatin1String("BYPASSERRORS"))) continue;
        }
        if (TakeAttributeAsColumn(section, i)) return true;
    }
    return false;
}

QString SuffixedNames(const QStringList& names, const QString& suffix) {
    QString text;
    for (const QString& name : names) text += name % QLatin1Char('-') % suffix % ColumnEndPreferences;
    return text;
}

// The suffix of a piece's own columns as seen from the innermost level.
QString PieceSuffix(bool root, qsizetype pathLength, const MajorLevel& viewer, const QString& path) {
    if (!root) return path.left(pathLength);
    return viewer.named ? viewer.display : QString(KindPlaceholder);
}

// Reads the attributes of the element just returned as a level's own columns.
void ReadOwnColumns(MajorLevel& level) {
    for (int i = 1; i < int(XMLAttributes.size()); ++i) {
        if (level.section == 1) {
            const UpperName upper(XMLAttributes[size_t(i)].Name);
            if (upper.Is(QLatin1String("CHANGED")) || upper.Is(QLatin1String("BYPASSERRORS")))
                XMLAttributes[size_t(i)].Value.clear();
        }
        if (!TakeAttributeAsColumn(level.section, i)) continue;
        level.ownValues += XMLAttributes[size_t(i)].Value + ColumnEndPreferences;
        level.ownNames << XMLAttributes[size_t(i)].Name;
    }
}
}  // namespace

// The root element and its collections are walked with a stack of levels
// rather than by recursion, so nesting of any depth costs memory in
// proportion to the file: a collection shares the columns it inherits with
// its parent instead of copying them, and its column names keep only the
// length of their collection path until a row is written.
void ProcessingMajorNode(qint32& section, QString& collectionPath, XMLWalker& walker, qint32 gpoIndex, short side,
                         QString inheritedColumnNames, QString inheritedColumnValues, short collectionFilterCount) {
    std::vector<InheritedPiece> pieces;
    if (!inheritedColumnNames.isEmpty() || !inheritedColumnValues.isEmpty()) {
        InheritedPiece given;
        given.names = inheritedColumnNames;
        given.values = inheritedColumnValues;
        pieces.push_back(std::move(given));
    }
    QString path = collectionPath;
    std::vector<MajorLevel> levels(1);
    levels[0].section = section;
    levels[0].pathLength = path.size();
    levels[0].pieceBase = pieces.size();
    levels[0].collectionFilterCount = collectionFilterCount;
    ReadOwnColumns(levels[0]);

    // The last row's key path, for the collection last opened at that level.
    QString lastKeyPath, lastDisplay;
    size_t keyPathLevel = 0;
    quint64 collectionsOpened = 0, keyPathOpened = 0;
    const auto ownSuffix = [&](const MajorLevel& level) {
        return level.section == 44 ? PieceSuffix(true, 0, level, path) : path.left(level.pathLength);
    };
    const auto closeLevel = [&] {
        pieces.resize(levels.back().pieceBase);
        levels.pop_back();
        if (!levels.empty()) path.truncate(levels.back().pathLength);
    };
    const auto addPiece = [&](QString names, QString values) {
        if (names.isEmpty() && values.isEmpty()) return;
        InheritedPiece piece;
        piece.names = std::move(names);
        piece.values = std::move(values);
        pieces.push_back(std::move(piece));
    };

    while (!levels.empty()) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) {
            closeLevel();
            continue;
        }
        if (code != XMLElementNode) {
            if (TraceUnexpectedNode(code, QStringLiteral("ProcessingMajorNode"), path)) closeLevel();
            continue;
        }
        const QString element = XMLNodeName;
        const UpperName upper(element);
        if (Is(upper, "COLLECTION")) {
            MajorLevel& parent = levels.back();
            if (!parent.ownNames.isEmpty()) {
                InheritedPiece piece;
                piece.own = true;
                piece.root = parent.section == 44;
                piece.pathLength = parent.pathLength;
                piece.ownNames = std::move(parent.ownNames);
                piece.values = std::move(parent.ownValues);
                pieces.push_back(std::move(piece));
            }
            parent.ownNames.clear();
            parent.ownValues.clear();
            QString name = GetAttribute(QStringLiteral("Name"), true, true);
            if (name.isEmpty()) name = QStringLiteral("Collection");
            path += QStringLiteral("\\") + name;
            MajorLevel child;
            child.pathLength = path.size();
            child.pieceBase = pieces.size();
            child.named = parent.named;
            child.display = parent.display;
            child.collectionFilterCount = parent.collectionFilterCount;
            // An item's row names every level's columns with that level's
            // collection path, so a row would cost the square of its depth.
            // Below the deepest level a real file nests, collections still
            // give their items' paths, but their own columns and targeting
            // are not handed down.
            ++collectionsOpened;
            child.flat = levels.size() > size_t(MaxCollectionNesting);
            child.dropped = parent.dropped;
            if (child.flat) {
                child.dropped = child.dropped || TakesOwnColumns(child.section);
            } else {
                ReadOwnColumns(child);
            }
            levels.push_back(std::move(child));
            continue;
        }
        MajorLevel& level = levels.back();
        if (level.flat && Is(upper, "FILTERS")) {
            SkipElement(walker);
            level.dropped = true;
            continue;
        }
        if (Is(upper, "FILTERS")) {
            QString names, values;
            if (!SkipWhenTooDeep(walker)) {
                bool inherited = true;
                ProcessFiltersNode(walker, inherited, names, values, level.collectionFilterCount, path);
            }
            addPiece(std::move(names), std::move(values));
            continue;
        }

        QString display = element;
        qint32 kindSection = OtherElementSection;
        bool known = false;
        for (const ItemKind& kind : ItemKinds) {
            if (Is(upper, kind.element)) {
                display = KindDisplay(kind);
                kindSection = kind.section;
                known = true;
                break;
            }
        }
        if (!known) DebugLog(QStringLiteral("Unexpected Nodename in 'ProcessingMajorNode:") + element);

        // The first item met names the kind in the root's columns, for this
        // level and for the collections opened inside it later.
        if (!level.named) {
            level.named = true;
            level.display = display;
        }
        // The item's columns start again in the storage the item before grew
        // (its row took copies), so they are not regrown item by item.
        ItemColumnNames.truncate(0);
        if (!level.ownNames.isEmpty()) ItemColumnNames += SuffixedNames(level.ownNames, ownSuffix(level));
        ItemColumnValues.truncate(0);
        ItemColumnValues += level.ownValues;
        FilterColumnNames.truncate(0);
        FilterColumnValues.truncate(0);
        if (kindSection != 22) SetAttributeValue(QStringLiteral("name"), QString());
        // Whatever the item adds to the inherited columns stays for the
        // items after it, as a piece of this level.
        QString addedNames, addedValues;
        ProcessSubNode(walker, kindSection, addedNames, addedValues, level.collectionFilterCount, path);
        if (!level.flat)
            addPiece(std::move(addedNames), std::move(addedValues));
        else if (!addedNames.isEmpty() || !addedValues.isEmpty())
            level.dropped = true;
        if (level.dropped) CollectionsCut = true;

        QString inheritedNames, inheritedValues;
        for (const InheritedPiece& piece : pieces) {
            if (piece.own)
                inheritedNames += SuffixedNames(piece.ownNames, PieceSuffix(piece.root, piece.pathLength, level, path));
            else
                inheritedNames += piece.names;
            inheritedValues += piece.values;
        }
        SettingEntry& row = AppendSettingRow(gpoIndex);
        row.Name = ItemColumnNames % FilterColumnNames % inheritedNames;
        row.Type = QStringLiteral("Preference");
        row.Value = ItemColumnValues % FilterColumnValues % inheritedValues;
        // The items of one collection share their key path's text.
        if (keyPathLevel != levels.size() || keyPathOpened != collectionsOpened || lastDisplay != display) {
            lastKeyPath = display % path;
            lastDisplay = display;
            keyPathLevel = levels.size();
            keyPathOpened = collectionsOpened;
        }
        row.KeyPath = lastKeyPath;
        row.Class = 3;
        row.UserMach = side;
        row.ExtInt = PreferencesExt;
    }
}

void ProcessSubNode(XMLWalker& walker, qint32& section, QString& inheritedColumnNames, QString& inheritedColumnValues,
                    short& collectionFilterCount, QString& collectionPath) {
    // The readers of an item's elements call each other for nested
    // elements; depth beyond any real file is skipped, not followed.
    if (SubNodeDepth >= MaxItemNesting) {
        SkipElement(walker);
        NestingCut = true;
        return;
    }
    const SubNodeLevel nested;
    const int count = int(XMLAttributes.size());
    for (int i = 1; i < count; ++i) {
        const XMLAttribute& a = XMLAttributes[size_t(i)];
        if (SameNoCase(a.Name, QLatin1String("USEDNS")) && a.Value == QLatin1String("1")) {
            for (int k = 1; k < count; ++k) {
                if (SameNoCase(XMLAttributes[size_t(k)].Name, QLatin1String("IPADDRESS"))) {
                    XMLAttributes[size_t(k)].Name = QStringLiteral("DNS name");
                    break;
                }
            }
            break;
        }
    }
    for (int i = 1; i < count; ++i) {
        if (!TakeAttributeAsColumn(section, i)) continue;
        AddItemColumn(XMLAttributes[size_t(i)].Name, XMLAttributes[size_t(i)].Value);
    }

    for (QString& slot : InternetSettingSlots) slot.clear();
    bool regRead = false;
    for (;;) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) break;
        if (code != XMLElementNode) {
            if (TraceUnexpectedNode(code, QStringLiteral("ProcessSubNode"), XMLNodeName)) break;
            continue;
        }
        const QString element = XMLNodeName;  // the steps below replace XMLNodeName
        const UpperName upper(element);
        qint32 childSection = OtherElementSection;
        if (Is(upper, "PROPERTIES")) {
            PreferenceDeleteAction = GetAttribute(QStringLiteral("Action"), true, true) == QLatin1String("D");
            ApplyGreyConditions(section);
            ProcessSubNode(walker, section, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                           collectionPath);
            continue;
        }
        if (Is(upper, "ATTRIBUTES") || Is(upper, "ACTIONS") || Is(upper, "MEMBERS") || Is(upper, "TRIGGERS")) {
            SubElementIndex = 0;
            childSection = Is(upper, "ATTRIBUTES") ? 42 : Is(upper, "ACTIONS") ? 34 : Is(upper, "MEMBERS") ? 40 : 36;
        } else if (Is(upper, "ATTRIBUTE") || Is(upper, "ACTION") || Is(upper, "MEMBER")) {
            RaiseSubElementIndex();
            childSection = Is(upper, "ATTRIBUTE") ? 43 : Is(upper, "ACTION") ? 35 : 41;
        } else if (Is(upper, "TRIGGER")) {
            RaiseSubElementIndex();
            childSection = 37;
            ProcessTrigger(walker, childSection, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                           collectionPath);
            continue;
        } else if (Is(upper, "REG")) {
            RaiseSubElementIndex();
            SubProps.assign(1, SubPropEntry());
            childSection = 38;
            ProcessRegNode(walker, childSection, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                           collectionPath);
            regRead = true;
            continue;
        } else if (Is(upper, "FILTERS")) {
            if (SkipWhenTooDeep(walker)) continue;
            FilterColumnIndex = 0;
            bool inherited = false;
            ProcessFiltersNode(walker, inherited, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                               collectionPath);
            continue;
        } else if (Is(upper, "COLLECTION") && section == 21) {
            ProcessIECollection(walker, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                                collectionPath);
            continue;
        } else if (Is(upper, "TASK") && section == CurrentTaskSection) {
            ProcessTaskDefinition(walker);
            continue;
        } else if (Is(upper, "VALUES")) {
            ProcessValuesNode(walker);
            continue;
        }
        ProcessSubNode(walker, childSection, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                       collectionPath);
    }
    if (regRead) AddInternetSettingsSummary();
}

// Attribute names are matched case-blind, and a text of another length
// differs without a comparison (SameNoCase).
QString GetAttribute(const QString& name, bool keepCase, bool mayBeMissing) {
    for (size_t i = 1; i < XMLAttributes.size(); ++i) {
        if (SameNoCase(XMLAttributes[i].Name, name))
            return keepCase ? XMLAttributes[i].Value : UpperText(XMLAttributes[i].Value);
    }
    if (!mayBeMissing) DebugLog(QStringLiteral("Could not locate Attribute in GetAttribute:") + name);
    return {};
}

bool HasAttribute(const QString& name) {
    for (size_t i = 1; i < XMLAttributes.size(); ++i)
        if (SameNoCase(XMLAttributes[i].Name, name)) return true;
    return false;
}

QString AttributePlaceholder(const QString& name) {
    return QStringLiteral("&") + name.toUpper() + QStringLiteral("&else=&");
}

void SetAttributeValue(const QString& name, const QString& value) {
    for (size_t i = 1; i < XMLAttributes.size(); ++i) {
        if (SameNoCase(XMLAttributes[i].Name, name)) {
            XMLAttributes[i].Value = value;
            return;
        }
    }
}

namespace {
// Appends the text and its column end to a list in place, the list's
// storage grown by doubling and kept from one item to the next.
void AppendColumnEntry(QString& list, const QString& text) {
    const qsizetype at = list.size();
    const qsizetype size = at + text.size() + 1;
    if (size > list.capacity()) list.reserve(std::max(size, 2 * list.capacity()));
    list.resize(size);
    QChar* out = list.data() + at;
    std::copy_n(text.constData(), text.size(), out);
    out[text.size()] = ColumnEndPreferences;
}
}  // namespace

void AddItemColumn(const QString& name, const QString& value) {
    if (value.isEmpty()) return;
    AppendColumnEntry(ItemColumnNames, name);
    AppendColumnEntry(ItemColumnValues, value);
}

namespace {
// GetAttribute's kept-case value for a name read in place.
QStringView AttributeValueOf(QStringView name) {
    for (size_t i = 1; i < XMLAttributes.size(); ++i)
        if (SameNoCase(XMLAttributes[i].Name, name)) return XMLAttributes[i].Value;
    return {};
}

// The same storage: the same text, as long as one of the two is kept (a
// text shared with a kept copy is copied before it changes).
bool SameStorage(const QString& a, const QString& b) { return a.constData() == b.constData() && a.size() == b.size(); }

// One condition of a property-table row's grey conditions, read from its text.
struct GreyCondition {
    enum class Kind { Equals, DeleteAction, Unexpected };
    Kind kind = Kind::Unexpected;
    QString attribute;   // Equals: the attribute looked at
    QString upperValue;  // Equals: the value it must hold, upper-cased
    QString text;        // Unexpected: the condition as written
};
struct GreyRow {
    QString name;  // the attribute blanked when a condition holds
    std::vector<GreyCondition> conditions;
};
// Per section, the rows with grey conditions, read from the table once and
// read again only when the table changed: every Properties element of
// every item asks.
struct GreySection {
    qint32 count = -1;
    std::vector<QString> texts;  // per row, its conditions and name when they were read
    std::vector<QString> names;
    std::vector<GreyRow> rows;
};
std::array<GreySection, PropertySectionCount> GreySections;

const GreySection& GreyConditionsOf(qint32 section) {
    const auto& rows = PropertyFormats[size_t(section)];
    const qint32 count = qMin<qint32>(PropertyFormatCounts[size_t(section)], qint32(rows.size()) - 1);
    GreySection& grey = GreySections[size_t(section)];
    bool current = grey.count == count;
    for (qint32 r = 1; current && r <= count; ++r)
        current = SameStorage(rows[size_t(r)].GreyConditions, grey.texts[size_t(r)]) &&
                  SameStorage(rows[size_t(r)].Name, grey.names[size_t(r)]);
    if (current) return grey;
    grey = GreySection();
    grey.count = count;
    grey.texts.resize(size_t(std::max(count, 0)) + 1);
    grey.names.resize(size_t(std::max(count, 0)) + 1);
    for (qint32 r = 1; r <= count; ++r) {
        const PropertyFormatEntry& row = rows[size_t(r)];
        grey.texts[size_t(r)] = row.GreyConditions;
        grey.names[size_t(r)] = row.Name;
        if (row.GreyConditions.isEmpty()) continue;
        GreyRow parsed;
        parsed.name = row.Name;
        const QStringView conditions(row.GreyConditions);
        for (qsizetype from = 0; from <= conditions.size();) {
            qsizetype bar = conditions.indexOf(QLatin1Char('|'), from);
            if (bar < 0) bar = conditions.size();
            const QStringView piece = conditions.mid(from, bar - from);
            from = bar + 1;
            if (piece.isEmpty()) continue;
            GreyCondition condition;
            const qsizetype equals = piece.indexOf(QLatin1Char('='));
            if (equals >= 0) {
                condition.kind = GreyCondition::Kind::Equals;
                condition.attribute = piece.left(equals).toString();
                condition.upperValue = piece.mid(equals + 1).toString().toUpper();
            } else if (piece.compare(QLatin1String("DELACTION"), Qt::CaseInsensitive) == 0) {
                condition.kind = GreyCondition::Kind::DeleteAction;
            } else {
                condition.text = piece.toString();
            }
            parsed.conditions.push_back(std::move(condition));
        }
        grey.rows.push_back(std::move(parsed));
    }
    return grey;
}
}  // namespace

void ApplyGreyConditions(qint32 section) {
    if (section < 0 || section >= PropertySectionCount) return;
    for (const GreyRow& row : GreyConditionsOf(section).rows) {
        for (const GreyCondition& condition : row.conditions) {
            bool matches = false;
            switch (condition.kind) {
                case GreyCondition::Kind::Equals:
                    matches = AttributeValueOf(condition.attribute) == QStringView(condition.upperValue);
                    break;
                case GreyCondition::Kind::DeleteAction: matches = PreferenceDeleteAction; break;
                case GreyCondition::Kind::Unexpected:
                    DebugLog(QStringLiteral("Unexpected Grey Element:-") + condition.text);
                    break;
            }
            if (matches) SetAttributeValue(row.name, QString());
        }
    }
}

bool PreferencesResetLinked() { return kRegisteredPreferences; }
