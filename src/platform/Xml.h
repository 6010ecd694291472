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

#include <memory>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace pugi {
struct xml_attribute_struct;
}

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
    const char* RawName() const;
    const char* RawValue() const;
    XmlAttribute Next() const;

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
    const char* RawName() const;
    bool IsText() const;  // text or CDATA
    bool IsComment() const;
    // What the node is, in one look (a walk asks it of every node).
    enum class Kind { Null, Element, Text, Comment, Other };
    Kind NodeKind() const;
    // Text and comment nodes: their content. Elements: the text of every
    // descendant text node in document order. Others: empty.
    QString Text() const;
    // In document order.
    XmlAttribute FirstAttribute() const;
    std::vector<XmlAttr> Attributes() const;

    XmlNode FirstChild() const;
    XmlNode NextSibling() const;
    // Null for the document's top-level nodes.
    XmlNode Parent() const;
    std::vector<XmlNode> Children() const;
    // Appends the child nodes to the list, in document order.
    void AppendChildren(std::vector<XmlNode>& list) const;

    bool operator==(const XmlNode& other) const { return node_ == other.node_; }

private:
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
