/*
 * Turns the elements and attributes of a template file into what the readers keep, with one row of
 * reports for what they refuse. The document level calls RootElementName first, which fills
 * SchemaPrefix; from then on LocalName, IsSchemaBinding and TakeRootAttribute depend on that
 * shared value. Content is read in two ways with the same rules: one ReadContent steps the walk,
 * the other goes through the parsed nodes and moves the walker's Current instead. Both gather
 * neighbouring texts in a TextRun, give children to the caller's handler and skip those it
 * refuses. Number texts go through ReadLeading, which rounds them before its callers clamp.
 */
#include "admx/ReaderDiscipline.h"

#include "admx/ADMXErrors.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"

#include <QFileInfo>

#include <cstring>

#include <limits>

#include <sys/stat.h>

namespace {
const bool kRegisteredReaderDiscipline = KeepStartValues(SchemaPrefix);

struct Leading {
    bool negative = false;
    unsigned __int128 magnitude = 0;  // saturates well above 2^64
    bool any = false;
};

// Reads blanks, one sign, digits and an optional fraction, and ignores what follows. "-12.5kg"
// gives negative and 12, "13.5" gives 14, and a text without digits gives 0.
Leading ReadLeading(const QString& text) {
    Leading r;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        r.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // A magnitude below 2^70 times ten plus nine stays below 2^74, so the sum cannot overflow 128
    // bits. Once at the cap, further digits are stepped over without being added; the value is
    // then already beyond what the callers clamp to.
    constexpr unsigned __int128 cap = (unsigned __int128)1 << 70;
    // isDigit also accepts the digits of other scripts, for which subtracting '0' would give
    // nonsense, so the ASCII test is needed too.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        r.any = true;
        if (r.magnitude < cap) r.magnitude = r.magnitude * 10 + unsigned(text[i].unicode() - '0');
        ++i;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        // Stays -1 when no digit follows the point, so "7." remains 7.
        int first = -1;
        bool restNonZero = false;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            const int d = text[i].unicode() - '0';
            if (first < 0)
                first = d;
            else if (d != 0)
                restNonZero = true;
            r.any = true;
            ++i;
        }
        // A first digit of 5 is an exact half only when the remaining digits are all zero. 12.5
        // stays 12, 13.5 becomes 14, and 12.501 becomes 13 because of the digit after the zero.
        const bool up = first > 5 || (first == 5 && (restNonZero || (r.magnitude & 1) != 0));
        if (up && r.magnitude < cap) ++r.magnitude;
    }
    return r;
}
}  // namespace

// With the prefix "pd", "pd:policy" becomes "policy", while "pdx:policy" stays whole because its
// third character is no colon. The size test comes before the index it protects.
QString LocalName(const QString& name) {
    if (SchemaPrefix.isEmpty() || name.size() <= SchemaPrefix.size() || name[SchemaPrefix.size()] != QLatin1Char(':') ||
        !name.startsWith(SchemaPrefix))
        return name;
    return name.mid(SchemaPrefix.size() + 1);
}

namespace {
// The root's name without its prefix, and the prefix kept, when `binds`
// finds the attribute "xmlns:<prefix>" binding it to the namespace.
template <class Binds>
QString LocalRootName(const QString& name, Binds&& binds) {
    // Cleared before the early returns, or the prefix of the file read before would go on being
    // stripped from this one's names.
    SchemaPrefix.clear();
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    // Covers both a name without a colon (-1) and one that begins with it (0), where the prefix
    // would be empty.
    if (colon <= 0) return name;
    const QString prefix = name.left(colon);
    if (!binds(QStringLiteral("xmlns:") + prefix)) return name;
    SchemaPrefix = prefix;
    return name.mid(colon + 1);
}
}  // namespace

QString RootElementName(const QString& name) {
    // The search starts at 1 because the first entry of XMLAttributes is not an attribute;
    // ElementAttributes leaves it out as well.
    return LocalRootName(name, [](const QString& binding) {
        for (size_t i = 1; i < XMLAttributes.size(); ++i)
            if (XMLAttributes[i].Name == binding && XMLAttributes[i].Value == PolicyDefinitionsNamespace) return true;
        return false;
    });
}

std::string_view PrefixedLocalName(std::string_view name) {
    static QString prefix;
    static QByteArray prefixUtf8;
    // The prefix is converted to UTF-8 again only when SchemaPrefix has changed since the last
    // call. Its length must be counted in bytes here, since a prefix beyond ASCII has more bytes
    // than characters.
    if (prefix != SchemaPrefix) {
        prefix = SchemaPrefix;
        prefixUtf8 = SchemaPrefix.toUtf8();
    }
    const size_t p = size_t(prefixUtf8.size());
    if (name.size() <= p || name[p] != ':' || name.compare(0, p, std::string_view(prefixUtf8.constData(), p)) != 0)
        return name;
    return name.substr(p + 1);
}

// Two results held by reference share one buffer, so the earlier one shows the later value; copy
// the first before asking for a second.
const QString& RawValue::Transient() const {
    static const QString none;
    static QString scratch;
    const size_t n = std::strlen(utf8_);
    if (n == 0) return none;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(utf8_[i]) >= 0x80) return scratch = QString::fromUtf8(utf8_, qsizetype(n));
    // A copy that still shares the buffer keeps it: resize detaches first.
    scratch.resize(qsizetype(n));
    char16_t* out = reinterpret_cast<char16_t*>(scratch.data());
    // Each byte is below 0x80 here, so it equals its UTF-16 unit and needs no decoding.
    for (size_t i = 0; i < n; ++i) out[i] = char16_t(static_cast<unsigned char>(utf8_[i]));
    return scratch;
}

const QString& AddKnownName(std::string_view literal, size_t at) {
    static size_t used = 0;
    static QString overflow;
    // The lookup in KnownName ends at a matching key or a free slot. Filling at most half the
    // table (256 of 512) guarantees a free one, so a search for a new name cannot circle for ever.
    // Names beyond that get the overflow text, which the next such name overwrites.
    if (used >= kKnownNameSlots / 2) {
        overflow = QString::fromLatin1(literal.data(), qsizetype(literal.size()));
        return overflow;
    }
    ++used;
    KnownNameSlot& slot = KnownNameSlots[at];
    // The address is the key, not the characters: the same word at two addresses takes two slots,
    // and the literal must live as long as the table.
    slot.key = literal.data();
    // The units live as long as the program, so the text and every copy
    // of it share them without a count: the path entries each element
    // read is given are copies made and dropped by the million.
    char16_t* units = new char16_t[literal.size() + 1];
    for (size_t k = 0; k < literal.size(); ++k) units[k] = char16_t(static_cast<unsigned char>(literal[k]));
    units[literal.size()] = 0;
    slot.text = QString::fromRawData(reinterpret_cast<const QChar*>(units), qsizetype(literal.size()));
    return slot.text;
}

QString NameText(std::string_view name) { return QString::fromUtf8(name.data(), qsizetype(name.size())); }

QString RootElementName(const QString& name, const XmlNode& element) {
    return LocalRootName(name, [&element](const QString& binding) {
        for (XmlAttribute a = element.FirstAttribute(); !a.IsNull(); a = a.Next())
            if (SharedNameText(a.RawName()) == binding && SharedValueText(a.RawValue()) == PolicyDefinitionsNamespace)
                return true;
        return false;
    });
}

bool IsSchemaBinding(const QString& attributeName) {
    // Without the test for an empty prefix, an attribute named just "xmlns:" would count as a
    // binding.
    return !SchemaPrefix.isEmpty() && attributeName == QStringLiteral("xmlns:") + SchemaPrefix;
}

// The name at index i goes to the field at index i, and the namespace goes to the last one, so the
// caller's order of pointers matters. A prefixed binding is recognised only after RootElementName
// has set SchemaPrefix.
bool TakeRootAttribute(const QString& name, const QString& value, const std::array<QString*, 6>& fields) {
    static const std::array<QString, 5> names = {QStringLiteral("xmlns:xsd"), QStringLiteral("xmlns:xsi"),
                                                 QStringLiteral("revision"), QStringLiteral("schemaVersion"),
                                                 QStringLiteral("xsi:schemaLocation")};
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) {
            *fields[i] = value;
            return true;
        }
    if (name != QStringLiteral("xmlns") && !IsSchemaBinding(name)) return false;
    *fields[5] = value;
    return true;
}

std::vector<XMLAttribute> ElementAttributes() {
    // An empty list has no first entry to step over, and begin() + 1 would pass its end.
    return std::vector<XMLAttribute>(XMLAttributes.begin() + (XMLAttributes.empty() ? 0 : 1), XMLAttributes.end());
}

namespace {
// Text nodes that follow one another (text and CDATA sections) are one
// text: gathered here and handed to the rules when the run ends.
template <class Rules>
class TextRun {
public:
    // Holds the rules by reference, so they must outlive the run.
    TextRun(const Rules& rules, int level) : rules_(rules), level_(level) {}
    void Add(const QString& text) {
        if (inRun_)
            run_ += text;
        else
            run_ = text;
        inRun_ = true;
    }
    void Flush() {
        if (!inRun_) return;
        // Reset before the handler is called, so a second Flush without new text does nothing.
        inRun_ = false;
        // Blanks alone are content only where the element takes text.
        if (!rules_.Text && IsBlankRun()) return;
        // A handler that answers false counts like a missing one: the text gets a row unless
        // IgnoreText is set.
        if ((!rules_.Text || !rules_.Text(run_)) && !rules_.IgnoreText) ReportUnexpectedText(level_, run_);
    }

private:
    bool IsBlankRun() const {
        for (const QChar c : run_)
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
        return true;
    }
    const Rules& rules_;
    const int level_;
    QString run_;
    bool inRun_ = false;
};
}  // namespace

// A child handler that answers true must have stepped through the child's content, because the
// next end of children met here is taken as this element's own.
void ReadContent(XMLWalker& walker, int level, const ContentRules& rules) {
    TextRun<ContentRules> run(rules, level);
    for (;;) {
        const short code = GetNextXMLInfo(walker);
        if (code == XMLTextNode) {
            run.Add(XMLNodeText);
            continue;
        }
        // Anything but text ends the run, a comment included: text on both sides of a comment
        // reaches the handler as two texts. Flushing first also keeps text and children in
        // document order.
        run.Flush();
        switch (code) {
            case XMLElementNode: {
                const QString name = LocalName(XMLNodeName);
                if (!rules.Child || !rules.Child(name, level + 1))
                    SkipUnexpectedChildNode(walker, level + 1, name, false);
                break;
            }
            case XMLCommentNode: break;
            case XMLEndOfChildren:
                // At the end XMLNodeText holds the closing name, which must match the path entry
                // of this level once its prefix is gone.
                if (rules.CheckTerminator && LocalName(XMLNodeText) != PathName(level))
                    ReportUnexpectedTerminator(level, XMLNodeText);
                return;
            case XMLWalkInconsistent:
            case XMLEndOfDocument: return;
            default: ReportUnexpectedReturnCode(level); break;
        }
    }
}

namespace {
// The name the walk gives a node it reports as an element.
QString NodeName(const XmlNode& node) {
    const char* raw = node.RawName();
    return raw ? SharedNameText(raw) : node.Name();
}

}  // namespace

QString ElementName(const XMLWalker& walker) { return walker.Current.IsNull() ? QString() : NodeName(walker.Current); }

void ReadContent(XMLWalker& walker, int level, const RawContentRules& rules) {
    const XmlNode parent = walker.Current;
    TextRun<RawContentRules> run(rules, level);
    // With neither a Current nor a Document the node is null, and the loop is passed over.
    XmlNode node = !parent.IsNull() ? parent.FirstChild() : walker.Document ? walker.Document->FirstChild() : XmlNode();
    // The loop steps its own node, so a handler may move the walker's Current without disturbing
    // the order.
    for (; !node.IsNull(); node = node.NextSibling()) {
        const XmlNode::Kind kind = node.NodeKind();
        if (kind == XmlNode::Kind::Text) {
            run.Add(node.Text());
            continue;
        }
        run.Flush();
        if (kind == XmlNode::Kind::Comment) continue;
        walker.Current = node;
        const char* raw = node.RawName();
        if (!rules.Child || !rules.Child(LocalName(std::string_view(raw ? raw : "")), level + 1)) {
            // Set again because the handler that refused the child may have moved Current, and
            // SkipElement starts from it.
            walker.Current = node;
            SkipElement(walker, level + 1, LocalName(NodeName(node)), false);
        }
    }
    run.Flush();
    // Callers find Current on the element they asked about, whatever the children did to it.
    walker.Current = parent;
    // The document's end is no element's.
    if (parent.IsNull() || !rules.CheckTerminator) return;
    const QString& entry = PathName(level);
    // The same units, as a copy of a known name (whose units have no
    // count to share) or of any other text has them.
    if (rules.Entered && !entry.isEmpty() && entry.constData() == rules.Entered->constData() &&
        entry.size() == rules.Entered->size())
        return;
    const char* raw = parent.RawName();
    if (!SameText(QUtf8StringView(LocalName(std::string_view(raw ? raw : ""))), entry))
        ReportUnexpectedTerminator(level, NodeName(parent));
}

void SkipElement(XMLWalker& walker, int level, const QString& name, bool quiet) {
    const XmlNode top = walker.Current;
    // The entry is blank while the row is logged and gets the node's name, prefix included, only
    // afterwards.
    SetPathLevel(level, QString());
    if (!quiet) LogADMXLoadError(QStringLiteral("Unexpected Child Node"), level, name);
    SetPathLevel(level, NodeName(top));
    SetPathLevel(level + 1, QString());
    // Depth first, without recursion: an unknown element may nest deeply.
    XmlNode node = top.FirstChild();
    // Counts levels below the skipped element, whose children are at 1. The climb stops there, so
    // the walk cannot run on into the element's own siblings.
    qint64 depth = 1;
    while (!node.IsNull()) {
        const XmlNode::Kind kind = node.NodeKind();
        if (kind == XmlNode::Kind::Element || kind == XmlNode::Kind::Other) {
            const qint64 at = level + depth;
            // Deeper nodes are still walked, but leave no path entry.
            if (at <= MaxPathLevel) {
                SetPathLevel(int(at), NodeName(node));
                // Clears what an earlier sibling's child left one level down.
                SetPathLevel(int(at) + 1, QString());
            }
            const XmlNode first = node.FirstChild();
            if (!first.IsNull()) {
                node = first;
                ++depth;
                continue;
            }
        }
        // For a(b) followed by c: b has no sibling, so the walk climbs to a at depth 1 and then
        // goes on to c.
        while (node.NextSibling().IsNull() && depth > 1) {
            node = node.Parent();
            --depth;
        }
        node = node.NextSibling();
    }
    walker.Current = top;
}

bool IsTrueText(const QString& text) { return UpperEquals(text, QStringLiteral("TRUE")); }

// A false or 0 is accepted without a row but does not write the flag, which keeps the value the
// caller gave it.
void TakeFlagAttribute(int level, const QString& name, const QString& value, bool& flag) {
    const QString v = value.trimmed();
    if (IsTrueText(v) || v == QLatin1StringView("1")) {
        flag = true;
    } else if (!UpperEquals(v, QStringLiteral("FALSE")) && v != QLatin1StringView("0")) {
        LogADMXLoadError(QStringLiteral("Attribute value is not true or false"), level,
                         name + QStringLiteral("=") + value);
    }
}

bool IsTrueText(const RawValue& value) {
    const char* v = value.Utf8();
    static constexpr char kTrue[] = "TRUE";
    // A value shorter than four bytes fails at its terminating zero, so nothing behind it is read.
    // A byte beyond ASCII hands the question to the text overload, so both give the same answer.
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(v[i]);
        if (c >= 0x80) return IsTrueText(value.Text());
        if ((c >= 'a' && c <= 'z' ? char(c - 32) : char(c)) != kTrue[i]) return false;
    }
    const unsigned char next = static_cast<unsigned char>(v[4]);
    return next == 0 || (next >= 0x80 && IsTrueText(value.Text()));
}

void TakeFlagAttribute(int level, std::string_view name, const RawValue& value, bool& flag) {
    TakeFlagAttribute(level, NameText(name), value.Text(), flag);
}

void TakeNumberAttribute(int level, std::string_view name, const RawValue& value, QString& field) {
    TakeNumberAttribute(level, NameText(name), value.Text(), field);
}

void TakeNumberAttribute(int level, const QString& name, const QString& value, QString& field) {
    bool ok = false;
    // Parsed in 64 bits so that 2147483648 is read as a number and then refused by the range test.
    // The field keeps the trimmed text as written, so "007" keeps its zeros.
    const qint64 n = value.trimmed().toLongLong(&ok);
    if (ok && n >= 0 && n <= std::numeric_limits<qint32>::max()) {
        field = value.trimmed();
        return;
    }
    LogADMXLoadError(QStringLiteral("Attribute value is not a whole number"), level,
                     name + QStringLiteral("=") + value);
}

qint32 LeadingInt32(const QString& text) {
    const Leading r = ReadLeading(text);
    constexpr unsigned __int128 maxPos = std::numeric_limits<qint32>::max();
    // The negative side reaches one further than the positive, to 2147483648, and is negated in 64
    // bits because that magnitude does not fit qint32. Rounding comes before clamping:
    // "2147483647.5" rounds up and is brought back to the maximum.
    if (r.negative) return r.magnitude > maxPos + 1 ? std::numeric_limits<qint32>::min() : qint32(-qint64(r.magnitude));
    return r.magnitude > maxPos ? std::numeric_limits<qint32>::max() : qint32(r.magnitude);
}

QString LeadingNumberText(const QString& text) {
    const Leading r = ReadLeading(text);
    if (r.negative) {
        constexpr unsigned __int128 limit = (unsigned __int128)1 << 63;
        const unsigned __int128 m = r.magnitude > limit ? limit : r.magnitude;
        // "-0.4" rounds to zero and must not be written as "-0".
        if (m == 0) return QStringLiteral("0");
        // The sign is put before an unsigned number because 2^63 itself does not fit qint64.
        return QStringLiteral("-") + QString::number(quint64(m));
    }
    const unsigned __int128 maxU = std::numeric_limits<quint64>::max();
    return QString::number(quint64(r.magnitude > maxU ? maxU : r.magnitude));
}

bool TemplateFileExists(const QString& path) {
    const QString linuxPath = ToLinuxPath(path);
    // Inside a load's lookup scope the mapping has most often just read the
    // file's status: it answers without asking the disk again (a link is
    // still followed).
    EntryStatus status;
    if (KeptEntryStatus(linuxPath, status) && !S_ISLNK(status.mode)) return S_ISREG(status.mode);
    // Follows a link to its target, and answers false for a folder or a missing file.
    return QFileInfo(linuxPath).isFile();
}
