#pragma once
// Reads XML files for the Preferences, registry-XML and ADMX/ADML readers:
// LoadXMLFile decodes a file (UTF-8, UTF-8 with mark, UTF-16 either way)
// and parses it; GetNextXMLInfo then walks the document depth-first, one
// node per call, reporting it through the result globals below and
// returning one of the codes that follow.
#include "platform/Xml.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

// An element; the XML declaration too, named "xml" with its
// pseudo-attributes. Every one is matched by one XMLEndOfChildren.
constexpr short XMLElementNode = 1;
// Text, CDATA sections included (XMLNodeText).
constexpr short XMLTextNode = 2;
// A comment (XMLNodeText).
constexpr short XMLCommentNode = 3;
// The end of the children of an element; XMLNodeText holds its name.
constexpr short XMLEndOfChildren = 4;
// The end of the document, repeated on every later call.
constexpr short XMLEndOfDocument = 6;
// Never returned by this walker; the readers' trace lines still name them
// (a walk out of step with its document, and a second kind of comment).
constexpr short XMLWalkInconsistent = 5;
constexpr short XMLOtherComment = 7;

struct XMLAttribute {
    QString Name;
    QString Value;
};

// One walk over one loaded document, owned by its caller. Levels 0 to
// WalkLevel are in use; vectors may hold stale levels beyond that, kept so
// that their storage is reused.
struct XMLWalker {
    std::unique_ptr<XmlDocument> Document;  // created by the first load, reused after
    qint32 WalkLevel = 0;
    // Per level, the position of the node last handed out (0 = none yet).
    std::vector<qint32> ChildIndex = {0};
    // Per level, the nodes being walked at positions 1..n; position 0 holds nothing.
    std::vector<std::vector<XmlNode>> NodeLists = {{XmlNode()}};
    // Per level, the name of the element whose children the next level lists.
    std::vector<QString> ElementNames = {QString()};
    QString FileName;
    // Set by a reader that drops characters 254 and 255 itself: each load
    // then looks through the document once and sets MayHoldReservedChars.
    bool CheckReservedChars = false;
    // False when the document loaded last cannot hold characters 254 or 255
    // in any name, value or text (neither the characters themselves nor a
    // character reference, which could stand for one): a reader that drops
    // them may then skip looking. True while unknown (or not looked for).
    bool MayHoldReservedChars = true;
    // Likewise, when it was looked for (ReadAndParseXMLFile), for U+0178
    // beside 254 and 255 (a case-blind search can take U+0178 for 255, the
    // filter lines' delimiter): false when the document holds none of the
    // three and no character reference. True while unknown.
    bool MayHoldDelimiterLike = true;
    // The element a reader of the parsed document itself is at (the ADMX
    // reader goes through the nodes instead of stepping the walk); null
    // after a load.
    XmlNode Current;
};

// Results of the last GetNextXMLInfo, whichever walker it advanced.
inline QString XMLNodeName;
// Attributes of the element just returned at 1..k in document order;
// element 0 is empty. Readers may rewrite entries in place.
inline std::vector<XMLAttribute> XMLAttributes(1);
inline QString XMLNodeText;
inline short XMLReturnCode = 0;

// Reads and parses a file (a Windows path). Returns empty when the file was
// read, also when it is empty, missing from an existing folder, or does not
// parse (which is shown in a message box); the walk is then empty. Returns
// the failure's description when the file cannot be opened or read. Every
// call restarts the walk. The flag has no effect.
QString LoadXMLFile(XMLWalker& walker, const QString& fileName, bool flag = false);

// What reading and parsing one XML file gave. ReadAndParseXMLFile makes it
// from the file's Linux path alone, touching no state of the program (no
// path mapping, no boxes, no shared tables), so any thread may run it; the
// LoadXMLFile below then does on the caller's thread what the load shows.
struct ParsedXMLFile {
    enum class Outcome { Parsed, Empty, Missing, OpenFailed, ReadFailed, NotParsed };
    Outcome Result = Outcome::Missing;
    int FileError = 0;  // OpenFailed, ReadFailed: the file-error number
    // Parsed: the document. NotParsed: empty, with its ErrorReason and
    // ErrorLine. Otherwise the document lent, if any.
    std::unique_ptr<XmlDocument> Document;
    bool MayHoldReservedChars = true;  // as XMLWalker's; true unless looked for
    bool MayHoldDelimiterLike = true;  // likewise
};
// `reuse`, when given, is parsed into (its storage kept); `lookForReserved`
// as LooksForReservedChars tells for the walker that will take the result;
// `lookForDelimiterLike` (with it) also looks for U+0178, for the readers of
// filter lines (a look the other readers would pay for nothing).
ParsedXMLFile ReadAndParseXMLFile(const QString& linuxPath, bool lookForReserved,
                                  std::unique_ptr<XmlDocument> reuse = nullptr, bool lookForDelimiterLike = false);
// A file read whole and not yet parsed: Result is Parsed when it was read
// and holds bytes (to be parsed), else why not (Missing, Empty, OpenFailed,
// ReadFailed, with FileError). Touches no state of the program either.
struct XMLFileBytes {
    ParsedXMLFile::Outcome Result = ParsedXMLFile::Outcome::Missing;
    int FileError = 0;
    QByteArray Bytes;
};
XMLFileBytes ReadXMLFile(const QString& linuxPath);
// LoadXMLFile's description of a read that failed (fileName as the loader
// names the file); empty when it did not fail.
QString XMLFileFailure(const XMLFileBytes& read, const QString& fileName);
// ReadAndParseXMLFile's parse of what ReadXMLFile gave for linuxPath: so a
// loader can read a file at one time (to tell the user at once that it
// cannot be read) and parse it later, holding only its bytes between.
ParsedXMLFile ParseXMLFileBytes(XMLFileBytes read, const QString& linuxPath, bool lookForReserved,
                                std::unique_ptr<XmlDocument> reuse = nullptr, bool lookForDelimiterLike = false);
// LoadXMLFile for a file read and parsed already (ReadAndParseXMLFile of
// the path fileName maps to): the same result, box and walk.
QString LoadXMLFile(XMLWalker& walker, const QString& fileName, ParsedXMLFile parsed);
// While a load of many files gathers them, a file that does not parse is
// added here instead of a box of its own: its box's text and a line naming
// it, the reason and the line. The load then names them all in one message.
struct NotParsedList {
    QStringList Messages;
    QStringList Lines;
};
inline NotParsedList* NotParsedFiles = nullptr;
// Whether a load for this walker looks for characters 254 and 255.
bool LooksForReservedChars(const XMLWalker& walker);

// LoadXMLFile for a reader that needs only the start of a document: the
// document ends after the later to end of the named elements (names as
// written, an empty element ending where it starts); the elements still
// open there are closed. Only as much of the file is read and parsed as
// that needs, so a fault past that point goes unseen. A file that does not
// reach that point, whose markup before it is not a plain run of elements,
// text, comments and CDATA sections, or that does not parse up to it, is
// loaded whole, as LoadXMLFile loads it.
QString LoadXMLFileHead(XMLWalker& walker, const QString& fileName, std::initializer_list<std::string_view> endsOf);

// One depth-first step of the walk.
short GetNextXMLInfo(XMLWalker& walker);

// The texts a step makes from the parser's UTF-8, for readers that convert
// only what they keep. A name (element or attribute) is made once and
// shared; so is a short value met again. An empty value is a null text.
const QString& SharedNameText(const char* utf8);
QString SharedValueText(const char* utf8);

// An XML file's bytes as text: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE)
// decides, UTF-16LE without one when the file starts "<?xm", else UTF-8.
QString DecodeFileBytes(QByteArrayView bytes);
// The file's bytes after any byte-order mark, decoded. A byte that does not
// start a valid UTF-8 sequence, or a sequence cut short, becomes U+FFFD and
// decoding resumes at the next byte; byte 28 becomes "(".
QString DecodeUTF8(QByteArrayView bytes);
// Pairs of bytes as 16-bit units, surrogates passed through; an odd last
// byte is dropped.
QString DecodeUTF16LE(QByteArrayView bytes);
QString DecodeUTF16BE(QByteArrayView bytes);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool A_MyXML_2ResetLinked();
inline const bool A_MyXML_2ResetAnchor = A_MyXML_2ResetLinked();
