#pragma once
// What the ADMX and ADML element readers share: element names taken by
// their local name when the file binds the policy-definitions namespace to
// a prefix, the walk over one element's content with its reports, and the
// numbers that attribute texts begin with.
#include "foundation/A_MyXML_2.h"
#include "foundation/SameText.h"

#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

inline const QString PolicyDefinitionsNamespace =
    QStringLiteral("http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions");

// The prefix the file being read binds to that namespace; empty for the
// default form and for a file without a namespace.
inline QString SchemaPrefix;

// The element name as the readers compare it: "pd:policy" is "policy" in a
// file whose root binds pd to the namespace; every other name stays.
QString LocalName(const QString& name);

// For the document level: the root element's name and, when it is written
// with a prefix bound to the namespace among its attributes, that prefix
// becomes SchemaPrefix and the local name is returned.
QString RootElementName(const QString& name);
// "xmlns:<SchemaPrefix>": the root's binding, taken as its xmlns text.
bool IsSchemaBinding(const QString& attributeName);

// The six root attributes both files keep, in the order the writer writes
// them: xmlns:xsd, xmlns:xsi, revision, schemaVersion, xsi:schemaLocation,
// xmlns (or the root's binding of the namespace to a prefix). False for any other.
bool TakeRootAttribute(const QString& name, const QString& value, const std::array<QString*, 6>& fields);

// A callable taken by reference: no copy and no allocation per element
// read. It must not outlive what it names, so a handler is a named object
// or a temporary of the call it is passed to.
template <class Signature>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    FunctionRef() = default;
    FunctionRef(std::nullptr_t) {}
    FunctionRef(R (*function)(Args...))
        : object_(reinterpret_cast<void*>(function)),
          call_([](void* o, Args... a) -> R { return reinterpret_cast<R (*)(Args...)>(o)(std::forward<Args>(a)...); }) {
    }
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef> &&
                                                !std::is_function_v<std::remove_reference_t<F>> &&
                                                std::is_invocable_r_v<R, F&, Args...>>>
    FunctionRef(F&& f)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))), call_([](void* o, Args... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(a)...);
          }) {}
    explicit operator bool() const { return call_ != nullptr; }
    R operator()(Args... a) const { return call_(object_, std::forward<Args>(a)...); }

private:
    void* object_ = nullptr;
    R (*call_)(void*, Args...) = nullptr;
};

struct ContentRules {
    // Child met (its local name, level + 1): true when taken and read.
    FunctionRef<bool(const QString&, int)> Child;
    // Text met: true when taken. Text nodes that follow one another (text
    // and CDATA sections) arrive as one text, so a split text stays whole.
    FunctionRef<bool(const QString&)> Text;
    // An element end whose name differs from the element's is reported.
    bool CheckTerminator = true;
    // Text the element does not take is passed over without a row.
    bool IgnoreText = false;
};

// Steps through the element's content until its end (or the document's).
void ReadContent(XMLWalker& walker, int level, const ContentRules& rules);

// The same discipline on the parser's UTF-8, reading the parsed document
// itself: names are compared as bytes, and a text is made only for a value
// the reader keeps. The walker's Current is the element being read (null
// for the document); the walk itself is not stepped.

// An attribute value as the parser holds it (UTF-8, never null).
class RawValue {
public:
    explicit RawValue(const char* utf8) : utf8_(utf8) {}
    const char* Utf8() const { return utf8_; }
    bool IsEmpty() const { return *utf8_ == 0; }
    // The text the walk makes of it (XMLAttributes' value).
    QString Text() const { return SharedValueText(utf8_); }
    // The same text for a value looked at, not kept: made in one buffer
    // reused by the next call, so it costs no allocation. A copy taken of
    // it stays as it was.
    const QString& Transient() const;

private:
    const char* utf8_;
};

// The element name as LocalName gives it, as bytes: asked of every node
// read, so the usual file, without a prefix, costs one test.
std::string_view PrefixedLocalName(std::string_view name);
inline std::string_view LocalName(std::string_view name) {
    return SchemaPrefix.isEmpty() ? name : PrefixedLocalName(name);
}
// The text of a name the readers know, made once: keyed by where the
// literal stands (whole literals only: a view of part of one would share
// its key), so only the readers' own literals may be passed.
// The name is the literal: its length, then its bytes, compared inline (a
// reader asks it of every attribute and child it meets, name after name).
template <size_t N>
inline bool NameIs(std::string_view name, const char (&literal)[N]) {
    return name.size() == N - 1 && __builtin_memcmp(name.data(), literal, N - 1) == 0;
}
// The same for a name a table holds: the length and the first byte tell
// most names apart before the bytes are compared.
inline bool SameName(std::string_view name, std::string_view known) {
    return name.size() == known.size() && (name.empty() || name[0] == known[0]) &&
           __builtin_memcmp(name.data(), known.data(), name.size()) == 0;
}
struct KnownNameSlot {
    const char* key = nullptr;
    QString text;
};
// A power of two, well above the names known; constant-initialised, so a
// lookup tests no guard.
inline constexpr size_t kKnownNameSlots = 512;
inline std::array<KnownNameSlot, kKnownNameSlots> KnownNameSlots;
// A name met for the first time: its slot filled, from the free slot the lookup ended at.
const QString& AddKnownName(std::string_view literal, size_t slot);
inline const QString& KnownName(std::string_view literal) {
    for (size_t i = (reinterpret_cast<quintptr>(literal.data()) >> 3) & (kKnownNameSlots - 1);;
         i = (i + 1) & (kKnownNameSlots - 1)) {
        const KnownNameSlot& slot = KnownNameSlots[i];
        if (slot.key == literal.data()) return slot.text;
        if (!slot.key) return AddKnownName(literal, i);
    }
}
// The text of a name as the walk makes it (XMLAttributes' name).
QString NameText(std::string_view name);
// RootElementName for an element whose attributes the walk left alone.
QString RootElementName(const QString& name, const XmlNode& element);
// The name of the walker's Current as the walk names a node (XMLNodeName).
QString ElementName(const XMLWalker& walker);

struct RawContentRules {
    // Child met (its local name, level + 1): true when taken and read. The
    // walker's Current is the child, for its attributes.
    FunctionRef<bool(std::string_view, int)> Child;
    FunctionRef<bool(const QString&)> Text;
    bool CheckTerminator = true;
    bool IgnoreText = false;
    // The path entry the reader gave the element, when it tells: the end's
    // check then compares names only when the entry has changed since.
    const QString* Entered = nullptr;
};
// Reads the content of the walker's Current (the document's top-level
// nodes when it is null), with ReadContent's reports.
void ReadContent(XMLWalker& walker, int level, const RawContentRules& rules);
// SkipUnexpectedChildNode for the walker's Current: its row (unless quiet)
// and the path entries its descendants leave, without stepping the walk.
void SkipElement(XMLWalker& walker, int level, const QString& name, bool quiet);

// A template file is there: one look at its path, not a listing of its
// whole folder (a load asks for every file of a PolicyDefinitions folder).
bool TemplateFileExists(const QString& path);

// The attributes of the element just met, in document order (a copy: the
// walk overwrites XMLAttributes).
std::vector<XMLAttribute> ElementAttributes();
// The same without a copy, for a loop that does not step the walk.
inline std::span<const XMLAttribute> CurrentAttributes() {
    return XMLAttributes.empty() ? std::span<const XMLAttribute>()
                                 : std::span<const XMLAttribute>(XMLAttributes).subspan(1);
}

// The text upper-cased is "TRUE" (the readers' flag test).
bool IsTrueText(const QString& text);
bool IsTrueText(const RawValue& value);
// A flag attribute the reader keeps to write back: true or false (any case,
// or 1 and 0). Anything else gets one load-error row and leaves the flag.
void TakeFlagAttribute(int level, const QString& name, const QString& value, bool& flag);
// A whole-number attribute kept as its text: anything else gets one
// load-error row and is left out.
void TakeNumberAttribute(int level, const QString& name, const QString& value, QString& field);
void TakeFlagAttribute(int level, std::string_view name, const RawValue& value, bool& flag);
void TakeNumberAttribute(int level, std::string_view name, const RawValue& value, QString& field);

// The number an attribute text begins with (after blanks; 0 when none),
// rounded to the nearest whole number, halves to the even one, and clamped
// to 32 bits.
qint32 LeadingInt32(const QString& text);
// The same number, clamped to -2^63 .. 2^64-1, as decimal text with every digit.
QString LeadingNumberText(const QString& text);
