// Policy Maker registry XML. The file is scanned as text, not parsed: a
// damaged file still gives the rows of its readable elements.
#include "readers/RegistryXml.h"

#include "foundation/A_MyXML_2.h"
#include "foundation/MyFileHandlerOK.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "readers/ReadFrame.h"

namespace {

// The trailing space keeps longer tag names such as "<RegistrySettings>" from matching.
const QString kOpen = QStringLiteral("<REGISTRY ");
const QString kClose = QStringLiteral("</REGISTRY>");
// Replacing this with a space runs the attributes of Registry and its Properties child into one
// list, so ReadElement needs no notion of nesting.
const QString kProperties = QStringLiteral("><Properties");
// Enough of the scanned text's end to complete an opening tag with the next
// line ("<Registry><Properties" becomes "<Registry " once joined).
constexpr qsizetype kKeptTail = 32;

// Case and surrounding blanks don't matter for the match; a type not listed here is returned
// exactly as written.
QString TypeText(const QString& value) {
    const QString upper = value.trimmed().toUpper();
    if (upper == QLatin1String("REG_SZ")) return QStringLiteral("String");
    if (upper == QLatin1String("REG_BINARY")) return QStringLiteral("Binary");
    if (upper == QLatin1String("REG_DWORD")) return QStringLiteral("Dword");
    if (upper == QLatin1String("REG_EXPAND_SZ")) return QStringLiteral("Exp String");
    if (upper == QLatin1String("REG_MULTI_SZ")) return QStringLiteral("Multi String");
    return value;
}

// Takes the text between "<Registry " and "</Registry>" and cuts it at each =" and at each quote
// followed by a space. Where an attribute occurs twice, as name can on Registry and on Properties,
// the later one wins, except that HIVE and KEY add to the path.
void ReadElement(QString element, qint32 gpoIndex) {
    // The Filters child is not read.
    const qsizetype filters = element.indexOf(QLatin1String("/><Filters><"), 0, Qt::CaseInsensitive);
    if (filters >= 0) element.truncate(filters);
    // A value ends only at a quote plus a space, so a self-closing tag's end is turned into that
    // form.
    element.replace(QLatin1String("\"/>"), QLatin1String("\" "));
    // So the last attribute ends like the others.
    if (element.endsWith(QLatin1Char('"'))) element.append(QLatin1Char(' '));
    if (element.isEmpty()) return;

    SettingEntry& row = AppendSettingRow(gpoIndex);
    row.Type = QStringLiteral("Setting");
    bool deleted = false;
    qsizetype pos = 0;
    while (pos < element.size()) {
        const qsizetype eq = element.indexOf(QLatin1String("=\""), pos);
        if (eq < 0) break;
        const qsizetype end = element.indexOf(QLatin1String("\" "), eq + 2);
        if (end < 0) break;
        const QString name = QStringView(element).mid(pos, eq - pos).trimmed().toString().toUpper();
        // Decoded only after the cut, so a &quot; inside a value can't be taken for its end.
        const QString value = DecodeXmlEntities(element.mid(eq + 2, end - eq - 2));
        pos = end + 2;
        if (name == QLatin1String("ACTION")) {
            if (value.trimmed().toUpper() == QLatin1String("D")) deleted = true;
        } else if (name == QLatin1String("HIVE")) {
            // HIVE goes in front and KEY behind, so HKLM and Software\X give HKLM\Software\X in
            // whichever order they are listed.
            row.KeyPath = row.KeyPath.isEmpty() ? value : value + QLatin1Char('\\') + row.KeyPath;
        } else if (name == QLatin1String("KEY")) {
            row.KeyPath = row.KeyPath.isEmpty() ? value : row.KeyPath + QLatin1Char('\\') + value;
        } else if (name == QLatin1String("TYPE")) {
            row.Type = TypeText(value);
        } else if (name == QLatin1String("VALUE")) {
            row.Value = value;
        } else if (name == QLatin1String("NAME")) {
            row.Name = value;
        }
    }
    // Done after the loop because the action may precede the name, type and value it overrides:
    // name Foo ends as "**del.Foo" with no value.
    if (deleted) {
        row.Type = QStringLiteral("Delete");
        row.Value.clear();
        row.Name = QStringLiteral("**del.") + row.Name;
    }
}

}  // namespace

// Works in one pass and never rescans its output: "&amp;lt;" becomes "&lt;", not "<". Here from
// marks the first character not yet copied.
QString DecodeXmlEntities(const QString& value) {
    qsizetype amp = value.indexOf(QLatin1Char('&'));
    if (amp < 0) return value;
    QString out;
    out.reserve(value.size());
    qsizetype from = 0;
    while (amp >= 0) {
        out.append(QStringView(value).mid(from, amp - from));
        from = amp;
        const qsizetype semi = value.indexOf(QLatin1Char(';'), amp + 1);
        // At least one and at most 11 characters may stand between "&" and ";", so a stray "&"
        // doesn't pair with a distant semicolon.
        if (semi > amp + 1 && semi - amp <= 12) {
            const QStringView ref = QStringView(value).mid(amp + 1, semi - amp - 1);
            QString replacement;
            if (ref == u"amp")
                replacement = QStringLiteral("&");
            else if (ref == u"lt")
                replacement = QStringLiteral("<");
            else if (ref == u"gt")
                replacement = QStringLiteral(">");
            else if (ref == u"quot")
                replacement = QStringLiteral("\"");
            else if (ref == u"apos")
                replacement = QStringLiteral("'");
            else if (ref.size() > 1 && ref[0] == u'#') {
                const bool hex = ref[1] == u'x' || ref[1] == u'X';
                const QStringView digits = ref.mid(hex ? 2 : 1);
                // Digits are checked one by one because toUInt alone would also accept a sign.
                // "&#x41;" leaves "41", read in base 16 as 65, "A"; "&#x;" leaves nothing and is
                // refused.
                bool ok = !digits.isEmpty();
                for (const QChar c : digits)
                    if (!(hex ? (c.isDigit() || QStringView(u"abcdefABCDEF").contains(c)) : c.isDigit())) ok = false;
                const uint code = ok ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
                // Zero, surrogate halves and values above the Unicode range are no characters, so
                // such references stay as written.
                if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                    const char32_t c32 = char32_t(code);
                    replacement = QString::fromUcs4(&c32, 1);
                }
            }
            if (!replacement.isNull()) {
                out.append(replacement);
                from = semi + 1;
            }
        }
        // Still equal only if nothing was replaced; stepping past the "&" keeps the loop moving.
        if (from == amp) {
            // Not a reference: the "&" stays as written.
            out.append(QLatin1Char('&'));
            from = amp + 1;
        }
        amp = value.indexOf(QLatin1Char('&'), from);
    }
    out.append(QStringView(value).mid(from));
    return out;
}

// The buffer carries unfinished text from line to line, so an element may span several. One still
// open after the last line gives no row.
void ScanRegistryXmlLines(const QStringList& lines, qint32 gpoIndex) {
    QString text;
    for (const QString& line : lines) {
        text.append(RemoveReservedChars(line));
        // Run on the whole buffer, since the pattern may be split between two lines.
        text.replace(kProperties, QLatin1String(" "), Qt::CaseInsensitive);
        // One line can complete several elements; each pass removes one from the buffer until none
        // is complete.
        for (;;) {
            const qsizetype open = text.indexOf(kOpen, 0, Qt::CaseInsensitive);
            if (open < 0) {
                // Nothing before an opening tag is ever read.
                if (text.size() > kKeptTail) text.remove(0, text.size() - kKeptTail);
                break;
            }
            const qsizetype start = open + kOpen.size();
            const qsizetype close = text.indexOf(kClose, start, Qt::CaseInsensitive);
            if (close < 0) {
                // The element ends on a later line.
                text.remove(0, open);
                break;
            }
            const QString element = text.mid(start, close - start);
            text.remove(0, close + kClose.size());
            ReadElement(element, gpoIndex);
        }
    }
}

void ProcessXMLFile(const QString& path, qint32 gpoIndex) {
    // A zero length ends quietly, without the message box ReadGpoFile shows when reading fails.
    if (!GetFileLen(path)) return;
    QByteArray bytes;
    if (!ReadGpoFile(path, bytes)) return;
    // XML without a byte-order mark is UTF-8 unless it starts as UTF-16.
    ScanRegistryXmlLines(SplitTextLines(DecodeFileBytes(bytes)), gpoIndex);
}
