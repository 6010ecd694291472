#include "foundation/A_MyXML_2.h"

#include "foundation/MyFileHandlerOK.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "platform/Win32Errors.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {
const bool kRegistered = KeepStartValues(XMLNodeName, XMLAttributes, XMLNodeText, XMLReturnCode);

constexpr char16_t kReplacement = 0xFFFD;

void ResetWalk(XMLWalker& w) {
    w.WalkLevel = 0;
    w.ChildIndex.assign(1, 0);
    w.NodeLists.resize(1);
    w.NodeLists[0].assign(1, XmlNode());
    w.ElementNames.assign(1, QString());
}

// The file-error number of a failed open or read.
int FileErrorOf(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP: return FileErrPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return FileErrPathFileAccess;
        case ETXTBSY:
        case EBUSY: return FileErrPermissionDenied;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ: return FileErrBadFileName;
        case ENXIO:
        case ENODEV: return FileErrDeviceUnavailable;
        case EMFILE:
        case ENFILE: return 67;  // too many files
        case ENOMEM: return 7;   // out of memory
        case EIO: return 57;     // device I/O error
        default: return FileErrPathFileAccess;
    }
}

QString FileFailure(int number, const QString& action, const QString& fileName) {
    return QStringLiteral("Error code ") + QString::number(number) + QStringLiteral(" when ") + action +
           QStringLiteral(" File '") + fileName + QStringLiteral("'") + Cr + FileErrorDescription(number);
}

enum class ReadResult { Read, Missing, OpenFailed, ReadFailed };

// Reads the whole file. A file missing from an existing folder is Missing;
// *number tells the failure otherwise.
ReadResult ReadWholeFile(const QString& linuxPath, QByteArray& bytes, int* number) {
    const QByteArray native = QFile::encodeName(linuxPath);
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && QFileInfo(QFileInfo(linuxPath).absolutePath()).isDir()) return ReadResult::Missing;
        *number = FileErrorOf(err);
        return ReadResult::OpenFailed;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        *number = FileErrPathFileAccess;
        return ReadResult::OpenFailed;
    }
    // Size from fstat when it has one; files of /proc and pipes report 0,
    // so the loop reads to the end whatever the size said.
    qsizetype capacity = S_ISREG(st.st_mode) && st.st_size > 0 ? qsizetype(st.st_size) + 1 : 65536;
    bytes.resize(capacity);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        ssize_t got = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR) continue;
            *number = FileErrorOf(errno);
            ::close(fd);
            bytes.clear();
            return ReadResult::ReadFailed;
        }
        if (got == 0) break;
        used += got;
    }
    ::close(fd);
    bytes.truncate(used);
    return ReadResult::Read;
}

bool StartsWith(QByteArrayView bytes, const char* prefix, qsizetype length) {
    return bytes.size() >= length && memcmp(bytes.data(), prefix, size_t(length)) == 0;
}

}  // namespace

QString DecodeFileBytes(QByteArrayView bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) return DecodeUTF8(bytes.sliced(3));
    if (StartsWith(bytes, "\xFF\xFE", 2)) return DecodeUTF16LE(bytes.sliced(2));
    if (StartsWith(bytes, "\xFE\xFF", 2)) return DecodeUTF16BE(bytes.sliced(2));
    if (StartsWith(bytes, "<\0?\0x\0m\0", 8)) return DecodeUTF16LE(bytes);
    return DecodeUTF8(bytes);
}

namespace {
void DropReserved(QString& text) {
    text.remove(QChar(0xFE));
    text.remove(QChar(0xFF));
}

// The step's results without characters 254 and 255, for walkers that ask.
short Reported(const XMLWalker& w, short code) {
    if (!w.DropReservedChars) return code;
    DropReserved(XMLNodeName);
    DropReserved(XMLNodeText);
    for (XMLAttribute& a : XMLAttributes) {
        DropReserved(a.Name);
        DropReserved(a.Value);
    }
    return code;
}

bool InRange(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// Element and attribute names repeat throughout a document: each distinct
// name is converted once and shared. A document of endless distinct names
// stops adding to the table and converts the rest each time.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
QString Interned(const char* utf8) {
    static std::unordered_map<std::string, QString, NameHash, std::equal_to<>> names;
    const std::string_view key(utf8);
    const auto found = names.find(key);
    if (found != names.end()) return found->second;
    QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    if (names.size() < 4096) names.emplace(std::string(key), name);
    return name;
}
}  // namespace

QString DecodeUTF8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Every byte gives at most one unit (a four-byte sequence gives two).
    QString out(n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            // Byte 28 appears in the files read where "(" was meant.
            *o++ = b == 28 ? u'(' : char16_t(b);
            ++i;
            continue;
        }
        // Lead byte: the sequence length, its payload bits and the range of
        // the second byte that excludes overlong forms, UTF-16 surrogates
        // and code points beyond U+10FFFF.
        int length = 0;
        char32_t cp = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (InRange(b, 0xC2, 0xDF)) {
            length = 2;
            cp = b & 0x1F;
        } else if (InRange(b, 0xE0, 0xEF)) {
            length = 3;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (InRange(b, 0xF0, 0xF4)) {
            length = 4;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        }
        bool valid = length > 0 && i + length <= n && InRange(p[i + 1], lo, hi);
        for (int k = 2; valid && k < length; ++k) valid = InRange(p[i + k], 0x80, 0xBF);
        if (!valid) {
            // Only the bad byte is consumed, so a following "<" survives.
            *o++ = kReplacement;
            ++i;
            continue;
        }
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
        i += length;
    }
    out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

QString DecodeUTF16LE(QByteArrayView bytes) {
    const qsizetype units = bytes.size() / 2;
    QString out(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.data(), units, out.data());
    return out;
}

QString DecodeUTF16BE(QByteArrayView bytes) {
    const qsizetype units = bytes.size() / 2;
    QString out(units, Qt::Uninitialized);
    qFromBigEndian<char16_t>(bytes.data(), units, out.data());
    return out;
}

QString LoadXMLFile(XMLWalker& walker, const QString& fileName, bool) {
    walker.FileName = fileName;
    // Whatever happens below, an earlier document is never walked again.
    ResetWalk(walker);
    if (walker.Document) walker.Document->Clear();

    QByteArray bytes;
    int number = 0;
    switch (ReadWholeFile(ToLinuxPath(fileName), bytes, &number)) {
        case ReadResult::Missing: return {};
        case ReadResult::OpenFailed: return FileFailure(number, QStringLiteral("Opening"), fileName);
        case ReadResult::ReadFailed: return FileFailure(number, QStringLiteral("reading"), fileName);
        case ReadResult::Read: break;
    }
    if (bytes.isEmpty()) return {};

    const QString text = DecodeFileBytes(bytes);
    bytes.clear();
    if (!walker.Document) walker.Document = std::make_unique<XmlDocument>();
    XmlDocument& doc = *walker.Document;
    if (!doc.LoadText(text)) {
        MsgBox(QStringLiteral("Input File ") + DQ + fileName + DQ + QStringLiteral(" Doesn't Parse") + Cr +
                   QStringLiteral("Reason: ") + doc.ErrorReason() + Cr + QStringLiteral("Line: ") +
                   QString::number(doc.ErrorLine()),
               vbOKOnly);
        return {};
    }
    std::vector<XmlNode>& top = walker.NodeLists[0];
    for (XmlNode c = doc.FirstChild(); !c.IsNull(); c = c.NextSibling()) top.push_back(c);
    return {};
}

short GetNextXMLInfo(XMLWalker& w) {
    if (w.NodeLists.empty() || w.WalkLevel < 0 || w.WalkLevel >= qint32(w.NodeLists.size())) ResetWalk(w);
    const qint32 level = w.WalkLevel;
    const std::vector<XmlNode>& nodes = w.NodeLists[size_t(level)];
    const qint32 count = qint32(nodes.size()) - 1;  // nodes at 1..count
    qint32& index = w.ChildIndex[size_t(level)];
    if (index < count + 1) ++index;  // stays at count + 1 once past the end
    if (index > count) {
        if (level > 0) {
            XMLNodeText = w.ElementNames[size_t(level) - 1];
            w.WalkLevel = level - 1;
            return XMLReturnCode = Reported(w, XMLEndOfChildren);
        }
        return XMLReturnCode = XMLEndOfDocument;
    }

    const XmlNode node = nodes[size_t(index)];
    XMLAttributes[0] = XMLAttribute();
    XMLNodeText.clear();
    if (node.IsComment() || node.IsText()) {
        XMLAttributes.resize(1);
        XMLNodeName = node.IsComment() ? QStringLiteral("#comment") : QStringLiteral("#text");
        w.ElementNames[size_t(level)].clear();
        XMLNodeText = node.Text();
        return XMLReturnCode = Reported(w, node.IsComment() ? XMLCommentNode : XMLTextNode);
    }
    const char* raw = node.RawName();
    XMLNodeName = raw ? Interned(raw) : node.Name();

    w.ElementNames[size_t(level)] = XMLNodeName;
    // The entries are overwritten in place: their storage outlives the step.
    size_t taken = 1;
    for (XmlAttribute a = node.FirstAttribute(); !a.IsNull(); a = a.Next(), ++taken) {
        if (XMLAttributes.size() <= taken) XMLAttributes.emplace_back();
        XMLAttribute& entry = XMLAttributes[taken];
        entry.Name = Interned(a.RawName());
        const char* value = a.RawValue();
        if (*value)
            entry.Value = QString::fromUtf8(value);
        else
            entry.Value.clear();
    }
    XMLAttributes.resize(taken);
    // Enter the element: its children become the next level. Storage of a
    // deeper level left earlier is reused.
    const size_t next = size_t(level) + 1;
    if (w.NodeLists.size() <= next) w.NodeLists.resize(next + 1);
    if (w.ChildIndex.size() <= next) w.ChildIndex.resize(next + 1);
    if (w.ElementNames.size() <= next) w.ElementNames.resize(next + 1);
    std::vector<XmlNode>& children = w.NodeLists[next];
    children.assign(1, XmlNode());
    for (XmlNode c = node.FirstChild(); !c.IsNull(); c = c.NextSibling()) children.push_back(c);
    w.ChildIndex[next] = 0;
    w.ElementNames[next].clear();
    w.WalkLevel = qint32(next);
    return XMLReturnCode = Reported(w, XMLElementNode);
}

bool A_MyXML_2ResetLinked() { return kRegistered; }
