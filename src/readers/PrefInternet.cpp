// Internet settings items: each Reg element is one registry value the item
// writes; most become a column, 21 of them are gathered into slots that
// read better summarised (dial-up, style sheet, proxy, tabs, pop-ups).
#include "readers/Preferences.h"

#include "foundation/OKMsgfile.h"
#include "platform/Text.h"
#include "readers/PreferenceTranslate.h"
#include "readers/PropertyFormat.h"

#include <limits>

namespace {
// Turns the Reg elements of an Internet settings item into readable columns. ProcessRegNode
// handles one element: it collects the attributes and SubProp children, translates id and value
// through the rows of PropertyFormats[38], and then either adds a column or parks the value in
// InternetSettingSlots. AddInternetSettingsSummary later combines the parked values into columns,
// so it has to run after the item's last Reg element. The two share the slots and the parallel
// strings ItemColumnNames and ItemColumnValues, where each name needs its value and both are
// closed by the 0xFF separator.
const QChar ColumnEndPrefInternet(0xFF);

// The position of a name is its index both in SlotIds and in InternetSettingSlots. Adding or
// moving one means changing SlotIds in the same place, along with the count of 21 used there and
// in ProcessRegNode's search.
enum Slot {
    EnableAutoDial,
    NoNetAutoDial,
    FormatWithStyleSheet,
    StyleSheet,
    UseProxyServer,
    ProxyServerAndPort,
    ProxyOverride,
    EnableTabbedBrowsing,
    WarnWhenClosingMultipleTabs,
    AlwaysSwitchToNewTabs,
    EnableQuickTabs,
    OpenOnlyFirstHomePage,
    OpenNewTabsNextToCurrent,
    OpenHomePageForNewTabs,
    PopUpsUseNewWindow,
    ShortCutBehavior,
    PopUpAllowHttps,
    PopUpBlockControls,
    PopUpBlockUserInit,
    PopUpUseHooks,
    PopUpUseTimerMethod,
};

// Reg ids of the slots, in slot order, compared upper-cased.
const char* const SlotIds[21] = {
    "ENABLEAUTODIAL",
    "NONETAUTODIAL",
    "FORMATWITHSTYLESHEET",
    "STYLESHEET",
    "USEPROXYSERVER",
    "PROXYSERVERANDPORT",
    "PROXYOVERRIDE",
    "ENABLETABBEDBROWSING",
    "WARNWHENCLOSINGMULTIPLETABS",
    "ALWAYSSWITCHTONEWTABS",
    "ENABLEQUICKTABS",
    "OPENONLYFIRSTHOMEPAGE",
    "OPENNEWTABSNEXTTOCURRENT",
    "OPENHOMEPAGEFORNEWTABS",
    "POPUPSUSENEWWINDOW",
    "SHORTCUTBEHAVIOR",
    "POPUPALLOWHTTPS",
    "POPUPBLOCKCONTROLS",
    "POPUPBLOCKUSERINIT",
    "POPUPUSEHOOKS",
    "POPUPUSETIMERMETHOD",
};

// Returns a reference into the shared slots, so a caller that edits the text changes the slot
// itself, as the proxy exceptions code does.
QString& SlotText(Slot slot) { return InternetSettingSlots[size_t(slot)]; }

// The hexadecimal digits of a text as a decimal number; other characters
// are skipped, and a number too large to hold keeps what it reached.
QString HexDigitsAsDecimal(const QString& text, bool megabytes) {
    // For example "C800" is 51200, and with megabytes set 51200 / 1024 gives "50", any remainder
    // being cut off. A text without hexadecimal digits gives "0".
    quint64 number = 0;
    for (const QChar c : text.toUpper()) {
        int digit = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        if (digit < 0) continue;
        // Tested before multiplying, because unsigned arithmetic would wrap around unnoticed.
        // Sixteen F digits still fit; a seventeenth digit ends the loop with the first sixteen
        // kept.
        if (number > (std::numeric_limits<quint64>::max() - quint64(digit)) / 16) break;
        number = number * 16 + quint64(digit);
    }
    if (megabytes) number /= 1024;
    return QString::number(number);
}

QString SubPropColumnName(const QString& id) {
    const QString upper = id.toUpper();
    if (upper == QLatin1String("SECUREPROTOCOLSSSL2")) return QStringLiteral("Security - Use SSL 2.0");
    if (upper == QLatin1String("SECUREPROTOCOLSSSL3")) return QStringLiteral("Security - Use SSL 3.0");
    if (upper == QLatin1String("SECUREPROTOCOLSTLS1")) return QStringLiteral("Security - Use TLS 1.0");
    if (upper == QLatin1String("ENABLEPUNYCODEGLOBAL")) return QStringLiteral("Send IDN server names");
    if (upper == QLatin1String("ENABLEPUNYCODEINTRANET"))
        return QStringLiteral("Send IDN server names for Intranet addresses");
    // Other ids are shown as they came, in their own casing: "SecureProtocolsTLS11" becomes
    // "Security - Use SecureProtocolsTLS11".
    return QStringLiteral("Security - Use ") + id;
}
}  // namespace

// Works in a fixed order: attributes, then children, then output. The output needs the id and key
// from the attributes and the rows that ProcessSubPropNode adds to SubProps. Since the output loop
// takes every row from 1 on, SubProps must hold no rows of an earlier element when this starts.
void ProcessRegNode(XMLWalker& walker, qint32& section, QString& inheritedColumnNames, QString& inheritedColumnValues,
                    short& collectionFilterCount, QString& collectionPath) {
    QString id, key, value, disabled, otherNames, otherValues;
    const int count = int(XMLAttributes.size());
    for (int i = 1; i < count; ++i) {
        const QString upper = XMLAttributes[size_t(i)].Name.toUpper();
        if (StoreNamedText(upper, XMLAttributes[size_t(i)].Value,
                           {{"ID", &id}, {"KEY", &key}, {"VALUE", &value}, {"DISABLED", &disabled}}))
            continue;
        // These attributes are known parts of a Reg element that the report does not show, so they
        // must not fall through and become columns.
        if (upper == QLatin1String("NAME") || upper == QLatin1String("TYPE") || upper == QLatin1String("HIVE") ||
            upper == QLatin1String("DEFAULTVALUE") || upper == QLatin1String("BITFIELD") ||
            upper == QLatin1String("AGGREGATEVALUE") || upper == QLatin1String("AGGREGATEMASK"))
            continue;
        else if (TakeAttributeAsColumn(section, i)) {
            // Kept aside rather than appended at once, so that these columns follow the setting's
            // own column.
            otherNames += XMLAttributes[size_t(i)].Name + ColumnEndPrefInternet;
            otherValues += XMLAttributes[size_t(i)].Value + ColumnEndPrefInternet;
        }
    }

    // From here on XMLAttributes belongs to the children, which is why everything needed from the
    // Reg element was copied out above.
    for (;;) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) break;
        if (code == XMLElementNode) {
            qint32 other = 45;
            if (XMLNodeName.compare(QLatin1String("SUBPROP"), Qt::CaseInsensitive) == 0) {
                // The new row is the one ProcessSubPropNode fills through back(), so the push has
                // to come before the call.
                SubProps.push_back(SubPropEntry());
                ProcessSubPropNode(walker, other, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                                   collectionPath);
            } else {
                ProcessSubNode(walker, other, inheritedColumnNames, inheritedColumnValues, collectionFilterCount,
                               collectionPath);
            }
            continue;
        }
        // Leaves only the loop: what was read up to this point is still turned into columns below.
        if (TraceUnexpectedNode(code, QStringLiteral("ProcessRegNode"), QStringLiteral("Reg ") + id)) break;
    }

    // A disabled element gives neither a column nor a slot value; its extra attributes are still
    // appended at the end.
    if (disabled != QLatin1String("1")) {
        QString prefix;
        const QString upperKey = key.toUpper();
        const qsizetype zoneAt = upperKey.indexOf(QLatin1String("\\ZONES\\"));
        if (zoneAt >= 0) {
            // The 7 is the length of "\ZONES\", so a key ending in "\Zones\3" passes "3" on as the
            // zone number.
            prefix = NumberedColumnPrefix(QStringLiteral("Zone"), upperKey.mid(zoneAt + 7));
            const QString upperId = id.toUpper();
            // In zone keys the id may end in the zone's name. It is cut off because the prefix
            // already tells the zone, and one format row can then serve all four. The loop stops
            // after one cut, so only a single ending is removed.
            for (const char* zone : {"LOCAL", "TRUSTED", "INTERNET", "RESTRICTED"}) {
                if (upperId.endsWith(QLatin1String(zone))) {
                    id.chop(qsizetype(qstrlen(zone)));
                    break;
                }
            }
        }
        // Taken now because id may be replaced by the row's display text further down, which would
        // no longer match SlotIds. The loop after it strips leading zeros but keeps the last
        // character: "00000001" becomes "1" and "00000000" becomes "0", the form in which the
        // format rows are compared.
        const QString slotId = id.toUpper();
        while (value.size() >= 2 && value.startsWith(QLatin1Char('0'))) value.remove(0, 1);

        const qint32 rowIndex = FindPropertyFormat(38, id.toUpper());
        // Index 0 means no row was found, as row 0 is not a real one. The id is then recorded as
        // unmatched, and the setting still goes on to its slot or column below.
        if (rowIndex == 0) {
            qint32 regSection = 38;
            AddUnmatchedProperty(regSection, id, value);
        } else {
            const PropertyFormatEntry& row = PropertyFormats[38][size_t(rowIndex)];
            // A negative Visibility hides the setting: with the value emptied, the code below adds
            // no ordinary column for it.
            if (row.Visibility < 0) {
                value.clear();
            } else {
                id = row.Text;
                const QString upperValue = value.toUpper();
                // Values and Texts are parallel from index 1. The value is upper-cased for the
                // comparison, so entries in Values have to be upper case to match. A match without
                // a counterpart in Texts gives an empty value; with no match the value stays as it
                // is.
                for (size_t k = 1; k < row.Values.size(); ++k) {
                    if (row.Values[k] == upperValue) {
                        value = k < row.Texts.size() ? row.Texts[k] : QString();
                        break;
                    }
                }
                // GreyConditions also carries the number format: CONVERTDWORD turns "C800" into
                // "51200", and together with _MB into "50". An empty value becomes "0" here and so
                // does get a column.
                const QString flags = row.GreyConditions.toUpper();
                if (flags.contains(QLatin1String("CONVERTDWORD")))
                    value = HexDigitsAsDecimal(value, flags.contains(QLatin1String("_MB")));
            }
        }

        // The slot receives the translated value, for example "Yes" rather than "1" where the
        // format row says so, and AddInternetSettingsSummary compares against that text. A later
        // element with the same id overwrites an earlier one. Sub-properties are written only for
        // settings without a slot.
        int slot = -1;
        for (int s = 0; s < 21; ++s)
            if (slotId == QLatin1String(SlotIds[s])) slot = s;
        if (slot >= 0) {
            InternetSettingSlots[size_t(slot)] = value;
        } else {
            if (!value.isEmpty()) {
                AddItemColumn(prefix + id, value);
            } else {
                // Without a value there is normally just a trace line. The first id is the
                // exception that still gets a column, left empty; the other two are passed over
                // without a trace, and any sub-properties they have are still written below.
                const QString upperId = id.toUpper();
                if (upperId == QLatin1String("SECONDARY START PAGES")) {
                    ItemColumnNames += prefix + id + ColumnEndPrefInternet;
                    ItemColumnValues += ColumnEndPrefInternet;
                } else if (upperId != QLatin1String("ENABLE PUNYCODE") &&
                           upperId != QLatin1String("SECURE PROTOCOLS")) {
                    DebugLog(QStringLiteral("StoreValue is null for ") + id);
                }
            }
            // Starts at 1 to pass over the placeholder row. Sub-property values have not had their
            // zeros stripped, so the test is for the full "00000000": that gives "No", and any
            // other text, even an empty one, gives "Yes". A row marked Disabled "YES" shows its
            // value as read.
            for (size_t k = 1; k < SubProps.size(); ++k) {
                SubPropEntry& record = SubProps[k];
                if (record.Disabled.toUpper() != QLatin1String("YES"))
                    record.Value =
                        record.Value == QLatin1String("00000000") ? QStringLiteral("No") : QStringLiteral("Yes");
                AddItemColumn(SubPropColumnName(record.ID), record.Value);
            }
        }
    }
    // Outside the test for disabled, so these attributes appear either way.
    ItemColumnNames += otherNames;
    ItemColumnValues += otherValues;
}

// Writes the combined columns in the order style sheet, dial-up, proxy, tabs, pop-ups. A group
// whose leading slot is empty adds nothing. Slots hold whatever text the format rows produced,
// which is why some are compared with "1" and others with "Yes" or "No"; changing a row's text
// means changing the test here too.
void AddInternetSettingsSummary() {
    if (SlotText(FormatWithStyleSheet) == QLatin1String("1"))
        AddItemColumn(QStringLiteral("Format documents using my Stylesheet"), SlotText(StyleSheet));

    // Two slots make one of three texts. EnableAutoDial "1" with NoNetAutoDial "1" dials only
    // without a network; "1" with anything else, an empty slot included, dials always; any other
    // value that is not empty means never.
    if (!SlotText(EnableAutoDial).isEmpty()) {
        QString dial;
        if (SlotText(EnableAutoDial) == QLatin1String("1"))
            dial = SlotText(NoNetAutoDial) == QLatin1String("1")
                       ? QStringLiteral("Dial whenever a network connection is not available")
                       : QStringLiteral("Always dial my default connection");
        else
            dial = QStringLiteral("Never Dial a connection");
        AddItemColumn(QStringLiteral("Dial-up setting"), dial);
    }

    if (!SlotText(UseProxyServer).isEmpty()) {
        AddItemColumn(QStringLiteral("UseProxyServer"), SlotText(UseProxyServer));
        if (SlotText(UseProxyServer) == QLatin1String("Yes")) {
            // One setting may name a server per protocol: "http=a:80;ftp=b:21" gives a column for
            // http with "a:80" and one for ftp with "b:21". A plain "a:80" has no equals sign and
            // gives the single general column.
            for (const QString& piece : SlotText(ProxyServerAndPort).split(QLatin1Char(';'))) {
                const qsizetype equals = piece.indexOf(QLatin1Char('='));
                if (equals >= 0) {
                    ItemColumnNames +=
                        QStringLiteral("Use Proxy Server:Port for ") + piece.left(equals) + ColumnEndPrefInternet;
                    ItemColumnValues += piece.mid(equals + 1) + ColumnEndPrefInternet;
                } else {
                    ItemColumnNames += QStringLiteral("Use Proxy Server:Port") + ColumnEndPrefInternet;
                    ItemColumnValues += piece + ColumnEndPrefInternet;
                }
            }
            // A reference, so removing the marker shortens the slot itself. "intra*;<local>" gives
            // "Yes" for the bypass and leaves "intra*" as the list.
            QString& exceptions = SlotText(ProxyOverride);
            if (!exceptions.isEmpty()) {
                const QString local = QStringLiteral(";<LOCAL>");
                const bool bypassLocal = exceptions.contains(local, Qt::CaseInsensitive);
                if (bypassLocal) exceptions.remove(local, Qt::CaseInsensitive);
                AddItemColumn(QStringLiteral("Bypass Proxy Server for local addresses"),
                              bypassLocal ? QStringLiteral("Yes") : QStringLiteral("No"));
            }
            // Tested again because the marker may have been all there was, and then no list is
            // left to show.
            if (!exceptions.isEmpty())
                AddItemColumn(QStringLiteral("Do not use Proxy Servers for addresses beginning with"), exceptions);
        }
    }

    // The detail columns make sense only with tabs switched on, so "No" writes the one column and
    // any other text, such as an empty slot, writes none.
    const QString tabs = SlotText(EnableTabbedBrowsing);
    if (tabs == QLatin1String("No")) {
        AddItemColumn(QStringLiteral("Enable tabbed browsing"), tabs);
    } else if (tabs == QLatin1String("Yes")) {
        AddItemColumn(QStringLiteral("Enable tabbed browsing"), tabs);
        AddItemColumn(QStringLiteral("Warn when closing multiple tabs"), SlotText(WarnWhenClosingMultipleTabs));
        AddItemColumn(QStringLiteral("Always switch to new tabs when they are created"),
                      SlotText(AlwaysSwitchToNewTabs));
        AddItemColumn(QStringLiteral("Enable quick tabs"), SlotText(EnableQuickTabs));
        AddItemColumn(QStringLiteral("Open only first home page when IE starts"), SlotText(OpenOnlyFirstHomePage));
        AddItemColumn(QStringLiteral("Open new tabs next to current tab"), SlotText(OpenNewTabsNextToCurrent));
        AddItemColumn(QStringLiteral("Open home page for new tabs instead of a blank page"),
                      SlotText(OpenHomePageForNewTabs));
        AddItemColumn(QStringLiteral("When a Pop-up is encountered"), SlotText(PopUpsUseNewWindow));
        AddItemColumn(QStringLiteral("Open links from other programs in"), SlotText(ShortCutBehavior));
    }

    // The five answers are joined in this fixed order to be compared as one pattern.
    // "YESNONOYESYES" reads as HTTPS Yes, controls No, user init No, hooks Yes, timer Yes, which
    // is the Low level. Reordering the terms would break all three patterns below.
    const QString popups = (SlotText(PopUpAllowHttps) + SlotText(PopUpBlockControls) + SlotText(PopUpBlockUserInit) +
                            SlotText(PopUpUseHooks) + SlotText(PopUpUseTimerMethod))
                               .toUpper();
    if (popups.isEmpty()) return;
    const QString level = QStringLiteral("Pop-up Filter Level");
    if (popups == QLatin1String("YESNONOYESYES")) {
        AddItemColumn(level, QStringLiteral("Low:Allow pop-ups from secure sites"));
    } else if (popups == QLatin1String("NONONOYESNO")) {
        AddItemColumn(level, QStringLiteral("Medium:Block most automatic pop-Ups"));
    } else if (popups == QLatin1String("NOYESYESNONO")) {
        AddItemColumn(level, QStringLiteral("High:Block all pop-ups (Ctrl+Alt to override)"));
    } else {
        // A mixture that fits no named level, or one with some answers absent, is shown answer by
        // answer instead, so nothing that was set is lost.
        AddItemColumn(QStringLiteral("POPUP Allow HTTPS"), SlotText(PopUpAllowHttps));
        AddItemColumn(QStringLiteral("POPUP Block User Init"), SlotText(PopUpBlockUserInit));
        AddItemColumn(QStringLiteral("POPUP Block Controls"), SlotText(PopUpBlockControls));
        AddItemColumn(QStringLiteral("POPUP Use Hooks"), SlotText(PopUpUseHooks));
        AddItemColumn(QStringLiteral("POPUP Use Timer Method"), SlotText(PopUpUseTimerMethod));
    }
}
