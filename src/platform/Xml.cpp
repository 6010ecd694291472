#include "platform/Xml.h"

#include "platform/HeapPages.h"
#include "platform/XmlOptions.h"

#include <QByteArray>

#include <pugixml.hpp>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/mman.h>

// The records Xml.h reads inline are this version's, built without the
// compact or wide-character modes, whose records differ.
static_assert(PUGIXML_VERSION == 1130, "Xml.h reads pugixml 1.13's node records: check them against this version");
#if defined(PUGIXML_COMPACT) || defined(PUGIXML_WCHAR_MODE)
#error "Xml.h reads the node records of pugixml's default build"
#endif
static_assert(xmlrecord::Null == unsigned(pugi::node_null) && xmlrecord::Document == unsigned(pugi::node_document) &&
              xmlrecord::Element == unsigned(pugi::node_element) && xmlrecord::Pcdata == unsigned(pugi::node_pcdata) &&
              xmlrecord::Cdata == unsigned(pugi::node_cdata) && xmlrecord::Comment == unsigned(pugi::node_comment) &&
              xmlrecord::Pi == unsigned(pugi::node_pi) && xmlrecord::Declaration == unsigned(pugi::node_declaration) &&
              xmlrecord::Doctype == unsigned(pugi::node_doctype));

namespace {
// pugixml's memory comes mostly in its pages (32 KB) and its copies of the
// texts it parses, freed together when a document goes. Those blocks are
// kept for the next documents instead of going back to the heap, which
// would hand them back to the system: a page touched afresh costs more than
// parsing it, and documents parsed on one thread and freed on another
// otherwise leave every load to touch fresh memory. They are cut from slabs
// of 8 MB, in huge pages where the heap has them: a parse worker's own heap
// grows in small pages, each a fault of its own. Sizes go by classes, so
// that a block freed serves a slightly smaller one after it (the copies of
// the files vary in size). One cache for every thread, under a lock (a few
// thousand blocks a load); bounded (64 MB of slabs, kept for the process),
// so a larger load's further blocks are the heap's and go back to it.
// Set while an XmlDocument parses: only its blocks are kept, so pugixml used
// on its own (a benchmark's floor) allocates as it always did.
thread_local bool tKeepBlocks = false;

// A memory checker watches the heap's own blocks: under one, every block is
// the heap's, so that a read past a node's record is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif
#else
constexpr bool kHeapOnly = false;
#endif

class BlockCache {
public:
    void* Allocate(size_t size) {
        if (size > SIZE_MAX - kHeader - kGrain) return nullptr;
        if (kHeapOnly || size + kHeader > kMost || !tKeepBlocks) return Wrap(std::malloc(size + kHeader), 0);
        const size_t c = ClassOf(size + kHeader);
        const std::lock_guard lock(mutex_);
        // A block of its class, or of one of the two above it: a little
        // room lost rather than a block cut afresh for each size met.
        for (size_t d = c; d <= std::min(c + 2, kTop); ++d) {
            std::vector<void*>& list = free_[d];
            if (!list.empty()) {
                void* block = list.back();
                list.pop_back();
                return static_cast<char*>(block) + kHeader;
            }
        }
        void* block = Carve(BytesOf(c));
        if (!block) return Wrap(std::malloc(size + kHeader), 0);
        return Wrap(block, c);
    }
    void Deallocate(void* p) {
        if (!p) return;
        void* block = static_cast<char*>(p) - kHeader;
        const size_t c = *static_cast<size_t*>(block);
        if (c == 0) {
            std::free(block);
            return;
        }
        const std::lock_guard lock(mutex_);
        free_[c].push_back(block);
    }

private:
    static constexpr size_t kHeader = 16;  // the block's size class; keeps malloc's alignment
    static constexpr size_t kGrain = 4096;
    static constexpr size_t kMost = 4 * 1024 * 1024;  // larger blocks are the heap's
    static constexpr size_t kSlab = 8 * 1024 * 1024;
    static constexpr size_t kHuge = 2 * 1024 * 1024;
    static constexpr size_t kSlabsKept = 64 * 1024 * 1024;
    // Classes: every 4 KB up to 64 KB, then four to each doubling.
    static size_t BytesOf(size_t c) {
        if (c <= 16) return c * kGrain;
        const size_t k = c - 17;  // 0.. : 64 KB * 2^(k/4) * (5,6,7,8)/4
        const size_t base = size_t(64 * 1024) << (k / 4);
        return base + base / 4 * (k % 4 + 1);
    }
    static size_t ClassOf(size_t bytes) {
        if (bytes <= 16 * kGrain) return (bytes + kGrain - 1) / kGrain;
        size_t c = 17;
        while (BytesOf(c) < bytes) ++c;
        return c;
    }
    static constexpr size_t kTop = 40;  // 4 MB
    static constexpr size_t kClasses = kTop + 1;
    void* Carve(size_t bytes) {
        if (slabLeft_ < bytes) {
            // What is left of the slab goes to the lists, largest first.
            while (slabLeft_ >= kGrain) {
                size_t c = slabLeft_ >= BytesOf(kTop) ? kTop : ClassOf(slabLeft_);
                if (BytesOf(c) > slabLeft_) --c;
                free_[c].push_back(slabNext_);
                *static_cast<size_t*>(static_cast<void*>(slabNext_)) = c;
                slabNext_ += BytesOf(c);
                slabLeft_ -= BytesOf(c);
            }
            if (slabsMade_ + kSlab > kSlabsKept) return nullptr;
            void* raw = ::mmap(nullptr, kSlab + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (raw == MAP_FAILED) return nullptr;
            const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kHuge - 1) & ~uintptr_t(kHuge - 1);
            const size_t head = at - reinterpret_cast<uintptr_t>(raw);
            if (head) ::munmap(raw, head);
            if (kHuge - head) ::munmap(reinterpret_cast<char*>(at) + kSlab, kHuge - head);
            if (HeapHasHugePages()) ::madvise(reinterpret_cast<void*>(at), kSlab, MADV_HUGEPAGE);
            slabNext_ = reinterpret_cast<char*>(at);
            slabLeft_ = kSlab;
            slabsMade_ += kSlab;
        }
        char* block = slabNext_;
        slabNext_ += bytes;
        slabLeft_ -= bytes;
        return block;
    }
    static void* Wrap(void* block, size_t c) {
        if (!block) return nullptr;
        *static_cast<size_t*>(block) = c;
        return static_cast<char*>(block) + kHeader;
    }
    std::mutex mutex_;
    std::vector<void*> free_[kClasses + 1];
    char* slabNext_ = nullptr;
    size_t slabLeft_ = 0;
    size_t slabsMade_ = 0;
};

// Never destroyed: documents of static objects outlive any order of destruction.
BlockCache& Blocks() {
    static BlockCache* cache = new BlockCache;
    return *cache;
}
void* CachedAllocate(size_t size) { return Blocks().Allocate(size); }
void CachedDeallocate(void* p) { Blocks().Deallocate(p); }

// Set before any document exists, as pugixml requires: every block it frees
// then came from CachedAllocate.
const bool kCacheInstalled = [] {
    pugi::set_memory_management_functions(CachedAllocate, CachedDeallocate);
    return true;
}();

// The declaration and comments are nodes of the walk; whitespace-only text
// is dropped (parse_ws_pcdata stays off), unless the thread keeps it where
// it is an element's only content.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;
thread_local bool tKeepWhitespaceOnly = false;
unsigned ParseOptions() { return kParseOptions | (tKeepWhitespaceOnly ? pugi::parse_ws_pcdata_single : 0u); }

bool IsBlankText(const pugi::char_t* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
    return true;
}

// A document parsed with every whitespace-only text kept, brought back to
// what ParseOptions keeps, except the blanks beside a CDATA section: those
// belong to the element's text (" </rule>]]> " ends in a blank), so they
// stay. Without recursion, as documents nest deeply.
void KeepOnlyTextBlanks(pugi::xml_node root) {
    std::vector<pugi::xml_node> pending{root};
    std::vector<pugi::xml_node> dropped;
    while (!pending.empty()) {
        pugi::xml_node parent = pending.back();
        pending.pop_back();
        const pugi::xml_node only =
            parent.first_child() == parent.last_child() ? parent.first_child() : pugi::xml_node();
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element) {
                pending.push_back(c);
                continue;
            }
            if (c.type() != pugi::node_pcdata || c == only || !IsBlankText(c.value())) continue;
            if (c.previous_sibling().type() == pugi::node_cdata || c.next_sibling().type() == pugi::node_cdata)
                continue;
            dropped.push_back(c);
        }
        for (const pugi::xml_node& d : dropped) parent.remove_child(d);
        dropped.clear();
    }
}

QString FromUtf8(const pugi::char_t* s) {
    const size_t n = std::strlen(s);
    if (n == 0) return QString::fromUtf8(s);
    return Utf8Text(s, n);
}

// Line of a byte offset: 1 plus the line ends before it.
int LineOfOffset(QByteArrayView bytes, qsizetype offset) {
    if (offset > bytes.size()) offset = bytes.size();
    const char* p = bytes.constData();
    int line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (p[i] == '\n')
            ++line;
        else if (p[i] == '\r' && !(i + 1 < bytes.size() && p[i + 1] == '\n'))
            ++line;
    }
    return line;
}

// Whether the text holds "<![CDATA[". Looked for at every '[' (rare in
// templates and language files, which hold no CDATA), so a file is passed
// over at memchr's pace: a general search costs a tenth of the parse.
bool HoldsCdata(QByteArrayView text) {
    static constexpr char kOpen[] = "<![CDATA[";
    constexpr size_t kBefore = 2;  // "<!" before the first '['
    constexpr size_t kLength = sizeof kOpen - 1;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin + kBefore; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '[', size_t(end - p)));
        if (!p) return false;
        if (size_t(end - (p - kBefore)) >= kLength && std::memcmp(p - kBefore, kOpen, kLength) == 0) return true;
    }
    return false;
}

void AppendDescendantText(pugi::xml_node n, QString& out) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += FromUtf8(c.value());
        else if (c.type() == pugi::node_element)
            AppendDescendantText(c, out);
    }
}
}  // namespace

QString AsciiText(const char* s, size_t n) {
    QString out(qsizetype(n), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < n; ++i) o[i] = char16_t(static_cast<unsigned char>(s[i]));
    return out;
}

QString Utf8Text(const char* s, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    __m128i high = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) high = _mm_or_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    if (_mm_movemask_epi8(high) != 0) return QString::fromUtf8(s, qsizetype(n));
#endif
    for (; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return QString::fromUtf8(s, qsizetype(n));
    return AsciiText(s, n);
}

void KeepWhitespaceOnlyText(bool keep) { tKeepWhitespaceOnly = keep; }
bool KeepsWhitespaceOnlyText() { return tKeepWhitespaceOnly; }

QString XmlAttribute::Name() const { return attr_ ? FromUtf8(pugi::xml_attribute(attr_).name()) : QString(); }
QString XmlAttribute::Value() const { return attr_ ? FromUtf8(pugi::xml_attribute(attr_).value()) : QString(); }
QString XmlNode::Name() const {
    if (!node_) return {};
    pugi::xml_node n(node_);
    switch (n.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata: return QStringLiteral("#text");
        case pugi::node_comment: return QStringLiteral("#comment");
        case pugi::node_document: return QStringLiteral("#document");
        case pugi::node_doctype: return QStringLiteral("#doctype");
        default: return FromUtf8(n.name());  // element, declaration ("xml"), processing instruction
    }
}

void XmlNode::AppendChildren(std::vector<XmlNode>& list) const {
    if (!node_) return;
    for (pugi::xml_node c = pugi::xml_node(node_).first_child(); c; c = c.next_sibling())
        list.emplace_back(c.internal_object());
}

QString XmlNode::Text() const {
    if (!node_) return {};
    pugi::xml_node n(node_);
    switch (n.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
        case pugi::node_comment: return FromUtf8(n.value());
        case pugi::node_element:
        case pugi::node_document: {
            QString out;
            AppendDescendantText(n, out);
            return out;
        }
        default: return {};
    }
}

std::vector<XmlAttr> XmlNode::Attributes() const {
    std::vector<XmlAttr> out;
    for (XmlAttribute a = FirstAttribute(); !a.IsNull(); a = a.Next()) out.push_back({a.Name(), a.Value()});
    return out;
}

std::vector<XmlNode> XmlNode::Children() const {
    std::vector<XmlNode> out;
    for (XmlNode c = FirstChild(); !c.IsNull(); c = c.NextSibling()) out.push_back(c);
    return out;
}

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) { (void)kCacheInstalled; }
XmlDocument::~XmlDocument() = default;

bool XmlDocument::LoadText(const QString& text) { return LoadUtf8(text.toUtf8()); }

bool XmlDocument::LoadUtf8(QByteArrayView utf8) {
    errorReason_.clear();
    errorLine_ = 0;
    // pugixml copies the buffer, so the offset of an error still refers to
    // these bytes when the line is counted.
    tKeepBlocks = true;
    // Only a text that holds a CDATA section can have blanks beside one; the
    // rest parse as before, without a node for every indent.
    const bool cdataBlanks = tKeepWhitespaceOnly && HoldsCdata(utf8);
    pugi::xml_parse_result r =
        doc_->load_buffer(utf8.constData(), size_t(utf8.size()),
                          cdataBlanks ? kParseOptions | pugi::parse_ws_pcdata : ParseOptions(), pugi::encoding_utf8);
    tKeepBlocks = false;
    if (r && cdataBlanks) KeepOnlyTextBlanks(*doc_);
    if (r) return true;
    errorReason_ = QString::fromUtf8(r.description());
    errorLine_ = LineOfOffset(utf8, qsizetype(r.offset));
    doc_->reset();
    return false;
}

void XmlDocument::Clear() {
    doc_->reset();
    errorReason_.clear();
    errorLine_ = 0;
}

XmlNode XmlDocument::FirstChild() const { return XmlNode(doc_->first_child().internal_object()); }

std::vector<XmlNode> XmlDocument::ChildNodes() const { return XmlNode(doc_->internal_object()).Children(); }
