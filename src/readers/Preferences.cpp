// The Group Policy Preferences reader: one row per item of a Preferences
// XML file, with the columns of the item, of its targeting and of the
// elements that hold it.
#include "readers/Preferences.h"

#include "foundation/MyFileHandlerOK.h"
#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "readers/PreferenceTranslate.h"
#include "readers/PropertyFormat.h"
#include "readers/ReadFrame.h"
#include "readers/Targeting.h"
#include "runstate/ExtensionTable.h"

#include <QStringList>

namespace {
const bool kRegistered = KeepStartValues(ItemColumnNames, ItemColumnValues, FilterColumnNames, FilterColumnValues,
                                         SubElementIndex, PreferenceDeleteAction, InternetSettingSlots, SubProps);

const QChar ColumnEnd(0xFF);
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
    {"STARTMENU", "Start Menu - XP", 31},
    {"STARTMENUVISTA", "Start Menu - Vista", 32},
};

constexpr qint32 OtherElementSection = 45;

bool Is(const QString& upperName, const char* name) { return upperName == QLatin1String(name); }

// Reads the children of the element just entered to its end, unread.
void SkipElement(XMLWalker& walker) {
    int depth = 1;
    while (depth > 0) {
        const short code = GetNextXMLInfo(walker);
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
    QStringList parts = list.split(ColumnEnd);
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
        const short code = GetNextXMLInfo(walker);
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

bool TakeAttributeAsColumn(qint32& section, short attributeIndex) {
    XMLAttribute& attribute = XMLAttributes[size_t(attributeIndex)];
    if (attribute.Name.compare(QLatin1String("cpassword"), Qt::CaseInsensitive) == 0) {
        if (attribute.Value.isEmpty()) return false;
        attribute.Name = PasswordColumnName(section);
        attribute.Value = PasswordSetText;
        return true;
    }
    TranslatePreferenceAttribute(section, attributeIndex);
    return !XMLAttributes[size_t(attributeIndex)].Value.isEmpty();
}

void ProcessPreferences(const QString& path, qint32 gpoIndex) {
    const std::optional<qint64> length = GetFileLen(path);
    if (!length || *length == 0) return;
    XMLWalker walker;
    walker.DropReservedChars = true;
    const QString failure = LoadXMLFile(walker, path);
    if (!failure.isEmpty()) {
        // A file that exists but cannot be read: say which one.
        MsgBox(failure, vbOKOnly);
        return;
    }
    const short side = path.toUpper().contains(QLatin1String("\\MACHINE\\")) ? 0 : 1;
    ProcessPropertyNodes(walker, gpoIndex, side);
}

void ProcessPropertyNodes(XMLWalker& walker, qint32 gpoIndex, short side) {
    short code = GetNextXMLInfo(walker);
    if (code == XMLElementNode && XMLNodeName.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
        SkipElement(walker);
        code = GetNextXMLInfo(walker);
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

void ProcessingMajorNode(qint32& section, QString& collectionPath, XMLWalker& walker, qint32 gpoIndex, short side,
                         QString inheritedColumnNames, QString inheritedColumnValues, short collectionFilterCount) {
    QString ownNames, ownValues;
    const QString placeholder = section == 44 ? QString(KindPlaceholder) : collectionPath;
    for (short i = 1; i < short(XMLAttributes.size()); ++i) {
        if (section == 1) {
            const QString upper = UpperText(XMLAttributes[size_t(i)].Name);
            if (upper == QLatin1String("CHANGED") || upper == QLatin1String("BYPASSERRORS"))
                XMLAttributes[size_t(i)].Value.clear();
        }
        if (!TakeAttributeAsColumn(section, i)) continue;
        ownValues += XMLAttributes[size_t(i)].Value + ColumnEnd;
        ownNames += XMLAttributes[size_t(i)].Name + QStringLiteral("-") + placeholder + ColumnEnd;
    }

    for (;;) {
        const short code = GetNextXMLInfo(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) return;
        if (code != XMLElementNode) {
            if (TraceUnexpectedNode(code, QStringLiteral("ProcessingMajorNode"), collectionPath)) return;
            continue;
        }
        const QString element = XMLNodeName;
        const QString upper = UpperText(element);
        if (Is(upper, "COLLECTION")) {
            inheritedColumnNames += ownNames;
            inheritedColumnValues += ownValues;
            ownNames.clear();
            ownValues.clear();
            QString name = GetAttribute(QStringLiteral("Name"), true, true);
            if (name.isEmpty()) name = QStringLiteral("Collection");
            qint32 collectionSection = 1;
            QString path = collectionPath + QStringLiteral("\\") + name;
            ProcessingMajorNode(collectionSection, path, walker, gpoIndex, side, inheritedColumnNames,
                                inheritedColumnValues, collectionFilterCount);
            continue;
        }
        if (Is(upper, "FILTERS")) {
            bool inherited = true;
            ProcessFiltersNode(walker, inherited, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                               collectionPath);
            continue;
        }

        QString display = element;
        qint32 kindSection = OtherElementSection;
        bool known = false;
        for (const ItemKind& kind : ItemKinds) {
            if (Is(upper, kind.element)) {
                display = QString::fromLatin1(kind.display);
                kindSection = kind.section;
                known = true;
                break;
            }
        }
        if (!known) DebugLog(QStringLiteral("Unexpected Nodename in 'ProcessingMajorNode:") + element);

        // The first item met names the kind in the root's columns.
        ownNames.replace(KindPlaceholder, display);
        inheritedColumnNames.replace(KindPlaceholder, display);
        ItemColumnNames = ownNames;
        ItemColumnValues = ownValues;
        FilterColumnNames.clear();
        FilterColumnValues.clear();
        if (kindSection != 22) SetAttributeValue(QStringLiteral("name"), QString());
        ProcessSubNode(walker, kindSection, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                       collectionPath);

        SettingEntry& row = AppendSettingRow(gpoIndex);
        row.Name = ItemColumnNames + FilterColumnNames + inheritedColumnNames;
        row.Type = QStringLiteral("Preference");
        row.Value = ItemColumnValues + FilterColumnValues + inheritedColumnValues;
        row.KeyPath = display + collectionPath;
        row.Class = 3;
        row.UserMach = side;
        row.ExtInt = PreferencesExt;
    }
}

void ProcessSubNode(XMLWalker& walker, qint32& section, QString& inheritedColumnNames, QString& inheritedColumnValues,
                    short& collectionFilterCount, QString& collectionPath) {
    const short count = short(XMLAttributes.size());
    for (short i = 1; i < count; ++i) {
        const XMLAttribute& a = XMLAttributes[size_t(i)];
        if (a.Name.compare(QLatin1String("USEDNS"), Qt::CaseInsensitive) == 0 && a.Value == QLatin1String("1")) {
            for (short k = 1; k < count; ++k) {
                if (XMLAttributes[size_t(k)].Name.compare(QLatin1String("IPADDRESS"), Qt::CaseInsensitive) == 0) {
                    XMLAttributes[size_t(k)].Name = QStringLiteral("DNS name");
                    break;
                }
            }
            break;
        }
    }
    for (short i = 1; i < count; ++i) {
        if (!TakeAttributeAsColumn(section, i)) continue;
        AddItemColumn(XMLAttributes[size_t(i)].Name, XMLAttributes[size_t(i)].Value);
    }

    for (QString& slot : InternetSettingSlots) slot.clear();
    bool regRead = false;
    for (;;) {
        const short code = GetNextXMLInfo(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) break;
        if (code != XMLElementNode) {
            if (TraceUnexpectedNode(code, QStringLiteral("ProcessSubNode"), XMLNodeName)) break;
            continue;
        }
        const QString upper = UpperText(XMLNodeName);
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
            FilterColumnIndex = 0;
            bool inherited = false;
            ProcessFiltersNode(walker, inherited, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                               collectionPath);
            continue;
        } else if (Is(upper, "COLLECTION") && section == 21) {
            ProcessIECollection(walker, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                                collectionPath);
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

QString GetAttribute(const QString& name, bool keepCase, bool mayBeMissing) {
    for (size_t i = 1; i < XMLAttributes.size(); ++i) {
        if (XMLAttributes[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return keepCase ? XMLAttributes[i].Value : UpperText(XMLAttributes[i].Value);
    }
    if (!mayBeMissing) DebugLog(QStringLiteral("Could not locate Attribute in GetAttribute:") + name);
    return {};
}

bool HasAttribute(const QString& name) {
    for (size_t i = 1; i < XMLAttributes.size(); ++i)
        if (XMLAttributes[i].Name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString AttributePlaceholder(const QString& name) {
    return QStringLiteral("&") + name.toUpper() + QStringLiteral("&else=&");
}

void SetAttributeValue(const QString& name, const QString& value) {
    for (size_t i = 1; i < XMLAttributes.size(); ++i) {
        if (XMLAttributes[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
            XMLAttributes[i].Value = value;
            return;
        }
    }
}

void AddItemColumn(const QString& name, const QString& value) {
    if (value.isEmpty()) return;
    ItemColumnNames += name + ColumnEnd;
    ItemColumnValues += value + ColumnEnd;
}

void ApplyGreyConditions(qint32 section) {
    if (section < 0 || section >= PropertySectionCount) return;
    const auto& rows = PropertyFormats[size_t(section)];
    const qint32 count = qMin<qint32>(PropertyFormatCounts[size_t(section)], qint32(rows.size()) - 1);
    for (qint32 r = 1; r <= count; ++r) {
        const PropertyFormatEntry& row = rows[size_t(r)];
        if (row.GreyConditions.isEmpty()) continue;
        const QStringList pieces = row.GreyConditions.split(QLatin1Char('|'));
        for (const QString& piece : pieces) {
            if (piece.isEmpty()) continue;
            bool matches = false;
            const qsizetype equals = piece.indexOf(QLatin1Char('='));
            if (equals >= 0) {
                matches = GetAttribute(piece.left(equals), true, true) == piece.mid(equals + 1).toUpper();
            } else if (piece.compare(QLatin1String("DELACTION"), Qt::CaseInsensitive) == 0) {
                matches = PreferenceDeleteAction;
            } else {
                DebugLog(QStringLiteral("Unexpected Grey Element:-") + piece);
            }
            if (matches) SetAttributeValue(row.Name, QString());
        }
    }
}

bool PreferencesResetLinked() { return kRegistered; }
