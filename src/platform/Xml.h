#pragma once
// The XML DOM: a document parsed from a text, whose nodes give their name,
// text, attributes in document order and child nodes. pugixml underneath.
//
// Node names follow the DOM: the element name, "#text" for text (CDATA
// sections included, so their content reads as the text it is), "#comment",
// and "xml" for the XML declaration, whose pseudo-attributes (version,
// encoding, standalone) are its attributes. Text that is only white space is
// not kept; other text is kept as written, line ends normalised to LF and
// entity references resolved. Processing instructions other than the
// declaration and the document type declaration are not kept.
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
class xml_document;
}  // namespace pugi

// The parser's node and attribute records, as pugixml 1.13 lays them out
// (Xml.cpp checks the version and build options it relies on, and a test
// checks every field against the parser's own accessors): the accessors a
// walk calls for every node read them inline instead of calling into the
// library twice per step.
namespace xmlrecord {
struct [[gnu::may_alias]] Attribute {
    std::uintptr_t header;
    char* name;
    char* value;
    Attribute* previousCyclic;
    Attribute* next;
};
struct [[gnu::may_alias]] Node {
    std::uintptr_t header;  // the low four bits: the node type
    char* name;
    char* value;
    Node* parent;
    Node* firstChild;
    Node* previousCyclic;
    Node* nextSibling;
    Attribute* firstAttribute;
};
// pugi::xml_node_type's values.
enum Type : unsigned { Null = 0, Document, Element, Pcdata, Cdata, Comment, Pi, Declaration, Doctype };
constexpr std::uintptr_t kTypeMask = 15;
inline const Node* Of(const pugi::xml_node_struct* n) { return reinterpret_cast<const Node*>(n); }
inline const Attribute* Of(const pugi::xml_attribute_struct* a) { return reinterpret_cast<const Attribute*>(a); }
inline unsigned TypeOf(const pugi::xml_node_struct* n) { return unsigned(Of(n)->header & kTypeMask); }
}  // namespace xmlrecord

// The text of n bytes of the parser's UTF-8: ASCII (nearly every name,
// value and text a document holds) widened straight into a text of its
// final size, anything else through Qt's decoder; the same text either way.
QString Utf8Text(const char* utf8, size_t n);
// The same for bytes known to be ASCII.
QString AsciiText(const char* ascii, size_t n);

struct XmlAttr {
    QString name;
    QString value;
};

// A handle on one attribute of a node; null past the last one.
class XmlAttribute {
public:
    XmlAttribute() = default;
    explicit XmlAttribute(pugi::xml_attribute_struct* attr) : attr_(attr) {}
    bool IsNull() const { return attr_ == nullptr; }
    QString Name() const;
    QString Value() const;
    // The same texts as the parser holds them (UTF-8, never null).
    const char* RawName() const {
        const char* n = attr_ ? xmlrecord::Of(attr_)->name : nullptr;
        return n ? n : "";
    }
    const char* RawValue() const {
        const char* v = attr_ ? xmlrecord::Of(attr_)->value : nullptr;
        return v ? v : "";
    }
    XmlAttribute Next() const {
        return attr_ ? XmlAttribute(reinterpret_cast<pugi::xml_attribute_struct*>(xmlrecord::Of(attr_)->next))
                     : XmlAttribute();
    }

private:
    pugi::xml_attribute_struct* attr_ = nullptr;
};

// A handle on a node of an XmlDocument; valid until the document is loaded
// again, cleared or destroyed. A default-constructed node is null.
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}

    bool IsNull() const { return node_ == nullptr; }
    QString Name() const;
    // The name as the parser holds it (UTF-8) for the nodes whose Name() is
    // their own (elements, the declaration); null for the others.
    const char* RawName() const {
        if (!node_) return nullptr;
        switch (xmlrecord::TypeOf(node_)) {
            case xmlrecord::Element:
            case xmlrecord::Declaration:
            case xmlrecord::Pi: {
                const char* n = xmlrecord::Of(node_)->name;
                return n ? n : "";
            }
            default: return nullptr;
        }
    }
    bool IsText() const {  // text or CDATA
        const unsigned t = node_ ? xmlrecord::TypeOf(node_) : xmlrecord::Null;
        return t == xmlrecord::Pcdata || t == xmlrecord::Cdata;
    }
    bool IsComment() const { return node_ && xmlrecord::TypeOf(node_) == xmlrecord::Comment; }
    // What the node is, in one look (a walk asks it of every node).
    enum class Kind { Null, Element, Text, Comment, Other };
    Kind NodeKind() const {
        if (!node_) return Kind::Null;
        switch (xmlrecord::TypeOf(node_)) {
            case xmlrecord::Element: return Kind::Element;
            case xmlrecord::Pcdata:
            case xmlrecord::Cdata: return Kind::Text;
            case xmlrecord::Comment: return Kind::Comment;
            default: return Kind::Other;
        }
    }
    // Text and comment nodes: their content. Elements: the text of every
    // descendant text node in document order. Others: empty.
    QString Text() const;
    // In document order.
    XmlAttribute FirstAttribute() const {
        return node_ ? XmlAttribute(reinterpret_cast<pugi::xml_attribute_struct*>(xmlrecord::Of(node_)->firstAttribute))
                     : XmlAttribute();
    }
    std::vector<XmlAttr> Attributes() const;

    XmlNode FirstChild() const { return node_ ? Wrap(xmlrecord::Of(node_)->firstChild) : XmlNode(); }
    XmlNode NextSibling() const { return node_ ? Wrap(xmlrecord::Of(node_)->nextSibling) : XmlNode(); }
    // Null for the document's top-level nodes.
    XmlNode Parent() const {
        const xmlrecord::Node* p = node_ ? xmlrecord::Of(node_)->parent : nullptr;
        return p && (p->header & xmlrecord::kTypeMask) != xmlrecord::Document ? Wrap(p) : XmlNode();
    }
    std::vector<XmlNode> Children() const;
    // Appends the child nodes to the list, in document order.
    void AppendChildren(std::vector<XmlNode>& list) const;

    bool operator==(const XmlNode& other) const { return node_ == other.node_; }

private:
    static XmlNode Wrap(const xmlrecord::Node* n) {
        return XmlNode(reinterpret_cast<pugi::xml_node_struct*>(const_cast<xmlrecord::Node*>(n)));
    }
    pugi::xml_node_struct* node_ = nullptr;
};

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Parses the text, replacing what the document held. An encoding named
    // in the XML declaration plays no part: the text is already decoded.
    // False when it does not parse: the document is then empty and
    // ErrorReason/ErrorLine tell why and where.
    bool LoadText(const QString& text);
    // The same for a text already held as UTF-8 bytes (no byte-order mark),
    // without converting it twice.
    bool LoadUtf8(QByteArrayView utf8);
    void Clear();

    QString ErrorReason() const { return errorReason_; }
    // 1 for the first line; CR LF, CR alone and LF alone each end a line.
    int ErrorLine() const { return errorLine_; }

    // The document's top-level nodes (declaration, comments, root element).
    XmlNode FirstChild() const;
    std::vector<XmlNode> ChildNodes() const;

private:
    std::unique_ptr<pugi::xml_document> doc_;
    QString errorReason_;
    int errorLine_ = 0;
};
