// Internet settings items: the registry-entry collections they write as a
// group (one column per entry) and the sub-properties of a Reg element.
#include "readers/Preferences.h"

#include "foundation/OKMsgfile.h"
#include "readers/PreferenceTranslate.h"

namespace {
// Turns the registry collections of an Internet settings item into report columns, one per
// registry entry. Control goes down the XML nesting: ProcessIECollection meets Registry elements,
// ProcessIECollectionRegistry meets their Properties, and ProcessIECollectionRegistryProperties
// appends the entry to ItemColumnNames and ItemColumnValues. Those two shared strings are parallel
// lists in which ColumnEnd closes each element, so a name has to be appended together with its
// value. Each level reads XMLAttributes before it steps the walker on, then consumes its children
// to their end. ProcessSubPropNode stands apart and fills the last row of SubProps for
// ProcessRegNode.
const QChar ColumnEnd(0xFF);
const QString PopupAllowKey = QStringLiteral("Software\\Microsoft\\Internet Explorer\\New Windows\\Allow");

// The entry's children: its trace lines carry the node text straight after
// the routine's name.
void ReadEntryChildren(XMLWalker& walker, QString& inheritedColumnNames, QString& inheritedColumnValues,
                       short& collectionFilterCount, QString& collectionPath) {
    // Holds the name of the method that calls this helper, so the trace lines point at the
    // Properties element being read.
    const QString routine = QStringLiteral("ProcessIECollectionRegistryProperties");
    for (;;) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) return;
        if (code == XMLElementNode) {
            // Set afresh for each child because ProcessSubNode takes a variable here, so nothing
            // it may leave in it reaches the next child.
            qint32 other = 45;
            ProcessSubNode(walker, other, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                           collectionPath);
        } else if (code == XMLTextNode) {
            DebugLog(QStringLiteral("Unexpected TextNode in ") + routine + XMLNodeText);
        } else if (code == XMLCommentNode || code == XMLOtherComment) {
            DebugLog(QStringLiteral("Unexpected Comment in ") + routine + XMLNodeText);
        } else if (code == XMLWalkInconsistent) {
            DebugLog(QStringLiteral("Inconsistency in ") + routine + XMLNodeText);
            // An inconsistent walk ends the loop, since further steps could not be relied on to
            // stay inside this element; the other unexpected codes are traced and reading goes on.
            return;
        } else {
            DebugLog(QStringLiteral("Unexpected code returned from getnextxmlinfo in ") + routine +
                     QStringLiteral(" "));
        }
    }
}
}  // namespace

void ProcessSubPropNode(XMLWalker& walker, qint32& section, QString& inheritedColumnNames,
                        QString& inheritedColumnValues, short& collectionFilterCount, QString& collectionPath) {
    // Row 0 of SubProps is an unused placeholder, so real rows start at 1. ProcessRegNode pushes a
    // row before calling: from an empty list that push makes row 0, the second test here adds row
    // 1, and back() is row 1. For the next SubProp the push makes row 2 and neither test applies.
    if (SubProps.empty()) SubProps.assign(1, SubPropEntry());
    if (SubProps.size() < 2) SubProps.push_back(SubPropEntry());
    const int count = int(XMLAttributes.size());
    for (int i = 1; i < count; ++i) {
        // Runs before the attribute is looked at, so the name and value stored below are the ones
        // that stand after translation.
        TranslatePreferenceAttribute(section, i);
        const XMLAttribute& a = XMLAttributes[size_t(i)];
        if (a.Value.isEmpty()) continue;
        SubPropEntry& sub = SubProps.back();
        // Only these three names are kept, matched in upper case; the result is ignored, so other
        // attributes of a SubProp are dropped.
        StoreNamedText(a.Name.toUpper(), a.Value,
                       {{"ID", &sub.ID}, {"VALUE", &sub.Value}, {"DISABLED", &sub.Disabled}});
    }
    ReadChildElements(walker, QStringLiteral("ProcessSubPropNode"), QStringLiteral("SubProp"), inheritedColumnNames,
                      inheritedColumnValues, collectionFilterCount, collectionPath);
}

// Reads the Collection's own disabled mark first, then hands it down to each Registry child. The
// mark has to travel as a parameter because XMLAttributes is shared and holds the child's
// attributes by the time an entry is read.
void ProcessIECollection(XMLWalker& walker, QString& inheritedColumnNames, QString& inheritedColumnValues,
                         short& collectionFilterCount, QString& collectionPath) {
    bool disabled = false;
    for (size_t i = 1; i < XMLAttributes.size(); ++i)
        if (XMLAttributes[i].Name.toUpper() == QLatin1String("DISABLED") &&
            XMLAttributes[i].Value == QLatin1String("1"))
            disabled = true;
    for (;;) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) return;
        if (code == XMLElementNode) {
            if (XMLNodeName.toUpper() == QLatin1String("REGISTRY")) {
                ProcessIECollectionRegistry(walker, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                                            collectionPath, disabled);
            } else {
                // Elements other than Registry go to the general handler, which gets the inherited
                // columns and the filter state but not the disabled mark.
                qint32 other = 45;
                ProcessSubNode(walker, other, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                               collectionPath);
            }
            continue;
        }
        // A true result means the walk cannot go on and ends this element; otherwise the node was
        // only traced and the loop continues.
        if (TraceUnexpectedNode(code, QStringLiteral("ProcessIECollection"), QStringLiteral("Collection"))) return;
    }
}

// Passes the Collection's disabled mark through unchanged; the attributes of the Registry element
// itself are not examined here.
void ProcessIECollectionRegistry(XMLWalker& walker, QString& inheritedColumnNames, QString& inheritedColumnValues,
                                 short& collectionFilterCount, QString& collectionPath, bool disabled) {
    for (;;) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) return;
        if (code == XMLElementNode) {
            if (XMLNodeName.toUpper() == QLatin1String("PROPERTIES")) {
                ProcessIECollectionRegistryProperties(walker, inheritedColumnNames, inheritedColumnValues,
                                                      collectionFilterCount, collectionPath, disabled);
            } else {
                qint32 other = 45;
                ProcessSubNode(walker, other, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                               collectionPath);
            }
            continue;
        }
        if (TraceUnexpectedNode(code, QStringLiteral("ProcessIECollectionRegistry"), QStringLiteral("Registry")))
            return;
    }
}

// Builds the column of one registry entry. The disabled argument starts as the Collection's mark
// and can only be switched on here: an entry with disabled "0" inside a disabled Collection stays
// hidden. The children are walked even for a disabled entry, so that the walker leaves this
// element before the caller takes its next step.
void ProcessIECollectionRegistryProperties(XMLWalker& walker, QString& inheritedColumnNames,
                                           QString& inheritedColumnValues, short& collectionFilterCount,
                                           QString& collectionPath, bool disabled) {
    QString action, isDefault, hive, key, name, type, value;
    for (size_t i = 1; i < XMLAttributes.size(); ++i) {
        const XMLAttribute& a = XMLAttributes[i];
        if (a.Value.isEmpty()) continue;
        const QString upper = a.Name.toUpper();
        if (StoreNamedText(upper, a.Value,
                           {{"ACTION", &action},
                            {"DEFAULT", &isDefault},
                            {"HIVE", &hive},
                            {"KEY", &key},
                            {"NAME", &name},
                            {"TYPE", &type},
                            {"VALUE", &value}}))
            continue;
        // Attributes that are neither known parts of the entry nor the disabled mark become
        // columns of their own at once, ahead of the entry's column and even when the entry is
        // disabled.
        if (upper == QLatin1String("DISABLED")) {
            if (a.Value == QLatin1String("1")) disabled = true;
        } else {
            // Appended as read; a password is never shown.
            ItemColumnNames += a.Name + ColumnEnd;
            // The test uses the upper-cased name, so the casing in the file does not matter, while
            // the column name keeps that casing.
            ItemColumnValues += (upper == QLatin1String("CPASSWORD") ? PasswordSetText : a.Value) + ColumnEnd;
        }
    }
    if (!disabled) {
        // Under this key the value name is the site allowed to open pop-ups, so the column is
        // built from the name alone, and action, hive, type and value are left out.
        if (key.compare(PopupAllowKey, Qt::CaseInsensitive) == 0) {
            ItemColumnNames += QStringLiteral("Popups from ") + name + ColumnEnd;
            ItemColumnValues += QStringLiteral("Allow") + ColumnEnd;
        } else {
            // Only "U" is spelled out: action "U" gives "Update - ", "R" gives "R - ", and no
            // action gives no prefix.
            QString prefix;
            if (action == QLatin1String("U"))
                prefix = QStringLiteral("Update - ");
            else if (!action.isEmpty())
                prefix = action + QStringLiteral(" - ");
            const QString entry = isDefault == QLatin1String("1") ? QStringLiteral("(Default)") : name;
            // For example action "U", hive "HKEY_CURRENT_USER", key "Software\X", name "N" and
            // type "REG_DWORD" give "Update - HKEY_CURRENT_USER\Software\X\N-(REG_DWORD)".
            ItemColumnNames += prefix + hive + QStringLiteral("\\") + key + QStringLiteral("\\") + entry +
                               QStringLiteral("-(") + type + QStringLiteral(")") + ColumnEnd;
            // An empty value shows as "-", so the entry is still visible as written without data.
            ItemColumnValues += (value.isEmpty() ? QStringLiteral("-") : value) + ColumnEnd;
        }
    }
    ReadEntryChildren(walker, inheritedColumnNames, inheritedColumnValues, collectionFilterCount, collectionPath);
}
