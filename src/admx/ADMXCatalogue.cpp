#include "admx/ADMXCatalogue.h"

#include "acquisition/LoadDataSet.h"
#include "admx/ADMXErrors.h"
#include "admx/A_LoadADMX.h"
#include "admx/ReaderDiscipline.h"
#include "foundation/MyFileHandlerOK.h"
#include "platform/Dates.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <charconv>
#include <cmath>
#include <utility>

namespace {
const bool kRegisteredADMXCatalogue = KeepStartValues(ADMXCatalogue, ArchiveCatalogueLoad);

// Dates less than 3 seconds apart are the same file; compared in whole
// milliseconds, so that exactly 3 seconds counts as changed whatever the
// rounding of the day counts.
bool SameDate(double a, double b) { return std::llround(std::abs(a - b) * 86400000.0) < 3000; }

const QChar kTab = QLatin1Char('\t');

// First cache entry of each upper-cased name.
QHash<QString, qint32> CacheIndex;
// The cache file's bytes as the last read found them: a scan that would
// write the same bytes leaves the file alone.
QByteArray CacheBytesRead;

void ShowCaption(TemplateTreeHost* window, const QString& caption) {
    if (window && !ArchiveCatalogueLoad) window->SetCaption(caption);
}

QLocale DateLocale() {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Whether the locale writes a plain number as C does: ASCII digits, '.'
// before the fraction, '-' before a negative one.
bool WritesPlainNumbers(const QLocale& locale) {
    return locale.decimalPoint() == QLatin1String(".") && locale.zeroDigit() == QLatin1String("0") &&
           locale.negativeSign() == QLatin1String("-");
}

// A field such a locale writes (an optional '-', digits, an optional '.'
// and digits), read in place: the locale's own reading, which comes to the
// same nearest double, costs far more, and a rescan reads one per file.
bool ReadPlainDate(const QString& t, double& value) {
    const qsizetype n = t.size();
    if (n == 0 || n > 64) return false;
    char bytes[64];
    bool digits = false, point = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else if (!(c == u'-' && i == 0))
            return false;
        bytes[i] = char(c);
    }
    if (!digits) return false;
    const auto [end, error] = std::from_chars(bytes, bytes + n, value, std::chars_format::fixed);
    return error == std::errc() && end == bytes + n;
}

// A line's date field; false when it does not convert.
bool ReadDate(const QLocale& locale, bool plainLocale, const QString& field, double& value) {
    const QString t = field.trimmed();
    if (plainLocale && ReadPlainDate(t, value)) return true;
    bool ok = false;
    value = locale.toDouble(t, &ok);
    if (!ok) value = t.toDouble(&ok);  // a cache written under another locale
    return ok;
}

void ReadCache() {
    ADMXCatalogue.assign(1, ADMXCatalogueEntry{});
    CacheIndex.clear();
    CacheBytesRead.clear();
    const QString path = ADMXCacheFile();
    if (path.isEmpty()) return;
    QFile file(ToLinuxPath(path));
    if (!file.open(QIODevice::ReadOnly)) return;
    CacheBytesRead = file.readAll();
    const QString text = DecodeSystemText(CacheBytesRead);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The system's locale is looked up once, not for every line.
    const QLocale locale = DateLocale();
    const bool plainLocale = WritesPlainNumbers(locale);
    for (const QString& raw : lines) {
        QString line = raw;
        if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
        if (line.isEmpty()) continue;
        const QStringList f = line.split(kTab);
        ADMXCatalogueEntry e;
        e.Name = f[0];
        if (f.size() < 2 || !ReadDate(locale, plainLocale, f[1], e.FileDate)) return;  // the cache ends here
        e.Target.Prefix = f.value(2);
        e.Target.Namespace = f.value(3);
        // A cache is a file like any other: a folder name from it is a culture name or nothing.
        e.FallbackCulture = IsCultureName(f.value(4)) ? f.value(4) : QString();
        for (qsizetype k = 5; k + 1 < f.size(); k += 2) e.Using.push_back({0, f[k], f[k + 1]});
        // A trailing pair with only its prefix (no TAB after it) still counts.
        if (f.size() > 5 && (f.size() - 5) % 2 == 1 && !f.last().isEmpty()) e.Using.push_back({0, f.last(), {}});
        if (e.Target.Prefix.isEmpty() || e.Target.Namespace.isEmpty()) continue;
        ADMXCatalogue.push_back(std::move(e));
        CacheIndex.insert(ADMXCatalogue.back().Name.toUpper(), qint32(ADMXCatalogue.size()) - 1);
    }
}

void WriteCache() {
    const QString path = ADMXCacheFile();
    if (path.isEmpty()) return;
    const QLocale locale = DateLocale();
    QString text;
    for (size_t r = 1; r < TemplateFiles.size(); ++r) {
        const TemplateFileEntry& f = TemplateFiles[r];
        text += f.Name + kTab + QLatin1Char(' ') + locale.toString(f.FileDate, 'f', 10) + QLatin1Char(' ') + kTab +
                f.Target.Prefix + kTab + f.Target.Namespace + kTab + f.FallbackCulture + kTab;
        for (size_t u = 1; u < f.Using.size(); ++u) text += f.Using[u].Prefix + kTab + f.Using[u].Namespace + kTab;
        text += QStringLiteral("\r\n");
    }
    const QByteArray bytes = EncodeSystemText(text);
    // A rescan that found every file as the cache had it rewrites nothing.
    if (!CacheBytesRead.isNull() && bytes == CacheBytesRead) return;
    // An unwritable cache only costs the next scan its header reads.
    WriteFileAtomically(ToLinuxPath(path), bytes);
}

// One pass over the header; NotFound when the document ended before both
// the policyNamespaces and the resources element did.
enum class Pass { Done, NotFound, Unreadable };

// A node's name as the readers name it (elements by their parsed name,
// without the prefix the root binds to the schema; any other node by its
// own), compared with a name of the head.
template <class Compare>
bool NodeNameMatches(const XmlNode& node, QLatin1StringView name, Compare compare) {
    if (node.NodeKind() == XmlNode::Kind::Element) {
        const char* raw = node.RawName();
        const std::string_view local = LocalName(std::string_view(raw ? raw : ""));
        return compare(QUtf8StringView(local.data(), qsizetype(local.size())), name);
    }
    return compare(node.Name(), name);
}
bool NodeNameIs(const XmlNode& node, const char* name) {
    return NodeNameMatches(node, QLatin1StringView(name), [](const auto& a, auto b) { return SameText(a, b); });
}
bool NodeNameIsNoCase(const XmlNode& node, const char* name) {
    return NodeNameMatches(node, QLatin1StringView(name), [](const auto& a, auto b) { return SameNoCase(a, b); });
}
bool AttributeNameIsNoCase(const XmlAttribute& a, const char* name) {
    return SameNoCase(QUtf8StringView(a.RawName()), QLatin1StringView(name));
}
// An attribute's value as the walk makes it.
QString AttributeValue(const XmlAttribute& a) { return SharedValueText(a.RawValue()); }

// What an element of the head gives the row: its target, a namespace it
// uses, the fallbackCulture of its resources.
void TakeHeaderElement(TemplateFileEntry& f, const XmlNode& node) {
    NamespaceRef* target = nullptr;
    if (NodeNameIsNoCase(node, "target")) {
        target = &f.Target;
    } else if (NodeNameIsNoCase(node, "using")) {
        f.Using.emplace_back();
        target = &f.Using.back();
    } else if (NodeNameIsNoCase(node, "resources")) {
        for (XmlAttribute a = node.FirstAttribute(); !a.IsNull(); a = a.Next())
            if (AttributeNameIsNoCase(a, "fallbackCulture")) {
                // Only a culture name is a folder; the ADMX reader reports anything else.
                const QString value = AttributeValue(a);
                f.FallbackCulture = IsCultureName(value) ? value : QString();
            }
    }
    if (target)
        for (XmlAttribute a = node.FirstAttribute(); !a.IsNull(); a = a.Next()) {
            if (AttributeNameIsNoCase(a, "prefix"))
                target->Prefix = AttributeValue(a);
            else if (AttributeNameIsNoCase(a, "namespace"))
                target->Namespace = AttributeValue(a);
        }
}

Pass ReadHeaderPass(TemplateFileEntry& f, const QString& path) {
    // Only the header is parsed: a fault in the body is the load's to report.
    const QString failure = LoadXMLFileHead(ADMXWalker, path, {"policyNamespaces", "resources"});
    if (!failure.isEmpty()) {
        MsgBox(QStringLiteral("Unable to read file ") + path + Cr + failure, vbOKOnly);
        UnreadableReported.insert(UnreadableStamp(path, f.FileDate));
        return Pass::Unreadable;
    }
    // Nothing to walk: the file did not parse (its box has named it), or is
    // missing or empty; a second pass would find no more.
    if (ADMXWalker.NodeLists[0].size() <= 1) {
        if (GetFileLen(path).value_or(0) > 0) UnreadableReported.insert(UnreadableStamp(path, f.FileDate));
        return Pass::Unreadable;
    }
    // The head's nodes in document order, each element (or other named
    // node) as it begins and again where its content ends, read from the
    // parsed document in place: names are compared as the parser holds
    // them, and a text is made only for a value kept.
    bool namespacesDone = false, resourcesDone = false;
    // The root binds the schema's prefix as the readers take it, so a head
    // written with that prefix is read by its local names.
    for (XmlNode n = ADMXWalker.Document->FirstChild(); !n.IsNull(); n = n.NextSibling())
        if (n.NodeKind() == XmlNode::Kind::Element) {
            RootElementName(QString::fromUtf8(n.RawName()), n);
            break;
        }
    XmlNode node = ADMXWalker.Document->FirstChild();
    while (!node.IsNull()) {
        const XmlNode::Kind kind = node.NodeKind();
        const bool named = kind == XmlNode::Kind::Element || kind == XmlNode::Kind::Other;
        if (named) {
            TakeHeaderElement(f, node);
            if (const XmlNode first = node.FirstChild(); !first.IsNull()) {
                node = first;
                continue;
            }
        }
        // The node is done, and with it each parent whose last node it is.
        XmlNode done = node;
        bool ends = named;
        node = XmlNode();
        while (!done.IsNull()) {
            if (ends) {
                if (NodeNameIs(done, "policyNamespaces")) namespacesDone = true;
                if (NodeNameIs(done, "resources")) resourcesDone = true;
                if (namespacesDone && resourcesDone) {
                    ADMXWalker.Document->Clear();
                    return Pass::Done;
                }
            }
            if (const XmlNode next = done.NextSibling(); !next.IsNull()) {
                node = next;
                break;
            }
            done = done.Parent();
            ends = true;
        }
    }
    if (ADMXWalker.Document) ADMXWalker.Document->Clear();
    MsgBox(QStringLiteral("Unable to locate Using & Target data for '") + path + QLatin1Char('\''), vbOKOnly);
    return Pass::NotFound;
}

// The header read binds SchemaPrefix as the readers do, from the root.
struct SchemaPrefixScope {
    QString saved = SchemaPrefix;
    ~SchemaPrefixScope() { SchemaPrefix = saved; }
};

}  // namespace

QString ADMXCacheFile() {
    const QString folder = Environ(QStringLiteral("temp")) + QStringLiteral("\\Varnek");
    if (!QFileInfo(ToLinuxPath(folder)).isDir()) return {};
    return folder + QStringLiteral("\\ADMXFileDATA.TXT");
}

short LoadADMXCatalogue(TemplateTreeHost* window, short source) {
    // The scan looks up every file of the folder: each folder listed and mapped once.
    const PathLookupScope lookups;
    const short effective = source == 2 ? short(2) : DataSetADMXSource[size_t(source == 1 ? 1 : 0)];
    if (effective < 0 || effective > 2) return effective;
    if (!CatalogueLoaded[size_t(effective)]) {
        QString folder;
        if (effective == 2) {
            folder = ADMXDirectory;
            while (folder.endsWith(QLatin1Char('\\'))) folder.chop(1);
        } else {
            folder = DataSetDescription[size_t(effective)] + QStringLiteral("\\policydefinitions");
        }
        CatalogueLoaded[size_t(effective)] = ScanPolicyDefinitions(window, folder, effective);
    }
    return effective;
}

bool ScanPolicyDefinitions(TemplateTreeHost* window, const QString& folder, short source) {
    // The View-via-ADM window keeps the caption of its policy set once the
    // scan's progress is over; the editor's shows "Quintal".
    const QString finalCaption = window && window->IsViewViaADM() ? window->Caption : QStringLiteral("Quintal");
    MyDir1(folder + QStringLiteral("\\*.admx"));
    const QStringList names = MyDir1Listing.ListedFiles.mid(1);
    // A row per file, placed once: grown row by row, the table would move
    // every row already made several times over.
    TemplateFiles.reserve(TemplateFiles.size() + size_t(names.size()));
    for (const QString& name : names) {
        TemplateFileEntry row;
        row.Folder = folder;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        row.Name = dot >= 0 ? name.left(dot) : name;
        row.CultureFolder = DefaultLanguage.isEmpty() ? QStringLiteral("en-US") : DefaultLanguage;
        row.IsADMX = true;
        row.Source = source;
        TemplateFiles.push_back(std::move(row));
    }
    ReadCache();
    const qint32 saved = CurrentFileIndex;
    // A folder of files whose heads are damaged is named in one message.
    NotParsedList notParsed;
    NotParsedList* const outerNotParsed = std::exchange(NotParsedFiles, &notParsed);
    for (size_t r = 1; r < TemplateFiles.size(); ++r) {
        if (!TemplateFiles[r].IsADMX) continue;
        CurrentFileIndex = qint32(r);
        ReadADMXHeader(window);
    }
    NotParsedFiles = outerNotParsed;
    NameNotParsedFiles(notParsed);
    CurrentFileIndex = saved;
    WriteCache();

    // The provider of a namespace is the first row of the same source.
    QHash<QPair<short, QString>, qint32> providers;
    for (size_t r = 1; r < TemplateFiles.size(); ++r) {
        const TemplateFileEntry& f = TemplateFiles[r];
        const auto key = qMakePair(f.Source, f.Target.Namespace.toUpper());
        if (!providers.contains(key)) providers.insert(key, qint32(r));
    }
    for (size_t r = 1; r < TemplateFiles.size(); ++r) {
        TemplateFileEntry& f = TemplateFiles[r];
        if (!f.IsADMX) continue;
        QSet<QString> reported;  // one box per missing namespace of the file
        for (size_t u = 1; u < f.Using.size(); ++u) {
            const QString wanted = f.Using[u].Namespace.toUpper();
            const auto found = providers.constFind(qMakePair(f.Source, wanted));
            if (found != providers.constEnd()) {
                f.Using[u].FileIndex = *found;
                continue;
            }
            // Save As copies the files as they are and names the gap at its end.
            if (ArchiveCatalogueLoad || reported.contains(wanted)) continue;
            reported.insert(wanted);
            MsgBox(QStringLiteral("Missing ADMX file.") + Cr + Cr + QStringLiteral("The ADMX File '") + f.Name +
                       QStringLiteral("' also requires an ADMX file with the namespace of '") + f.Using[u].Namespace +
                       QStringLiteral("'."),
                   vbOKOnly | vbExclamation);
        }
    }
    ShowCaption(window, finalCaption);
    return true;
}

std::vector<AdmxCatalogueEntry> ArchiveCatalogueEntries(const QString& admxFolder) {
    ArchiveCatalogueLoad = true;
    LoadADMXCatalogue(nullptr, 2);
    ArchiveCatalogueLoad = false;
    std::vector<AdmxCatalogueEntry> entries;
    for (size_t f = 1; f < TemplateFiles.size(); ++f) {
        const TemplateFileEntry& row = TemplateFiles[f];
        if (!row.IsADMX || row.Source != 2) continue;
        QString folder = row.Folder;
        while (folder.endsWith(QLatin1Char('\\'))) folder.chop(1);
        if (folder.compare(admxFolder, Qt::CaseInsensitive) != 0) continue;
        AdmxCatalogueEntry entry{row.Name, row.FallbackCulture, true, {}};
        for (size_t u = 1; u < row.Using.size(); ++u)
            if (row.Using[u].FileIndex == 0 && !entry.MissingNamespaces.contains(row.Using[u].Namespace))
                entry.MissingNamespaces << row.Using[u].Namespace;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void ReadADMXHeader(TemplateTreeHost* window) {
    if (CurrentFileIndex < 1 || size_t(CurrentFileIndex) >= TemplateFiles.size()) return;
    TemplateFileEntry& f = TemplateFiles[size_t(CurrentFileIndex)];
    const QString path = f.Folder + QLatin1Char('\\') + f.Name + QStringLiteral(".admx");
    ShowCaption(window, QStringLiteral("Loading General info for ") + f.Name);
    f.FileDate = GetFileDateValue(path).value_or(0);

    // Named unreadable before and unchanged since: nothing new to say.
    if (!UnreadableReported.isEmpty() && UnreadableReported.contains(UnreadableStamp(path, f.FileDate))) return;
    const auto cached = CacheIndex.constFind(f.Name.toUpper());
    if (cached != CacheIndex.constEnd()) {
        const ADMXCatalogueEntry& e = ADMXCatalogue[size_t(*cached)];
        if (SameDate(e.FileDate, f.FileDate)) {
            f.FallbackCulture = e.FallbackCulture;
            f.Target = e.Target;
            f.Using = e.Using;
            return;
        }
    }
    SchemaPrefixScope scope;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass starts clean, so a second one (or a rescan) adds no
        // namespace twice.
        f.Target = NamespaceRef{};
        f.Using.assign(1, NamespaceRef{});
        f.FallbackCulture.clear();
        SchemaPrefix.clear();
        if (ReadHeaderPass(f, path) != Pass::NotFound) return;
    }
}

bool MarkADMXFileNeeded(qint32 fileIndex, bool explicitChoice) {
    // The walk over used namespaces keeps its own stack: chains of files
    // using one another can be as long as the folder.
    struct Frame {
        qint32 File;
        bool NewlyChosen;
        size_t NextUsing;
    };
    std::vector<Frame> stack;
    auto enter = [&](qint32 file) {
        if (file < 1 || size_t(file) >= TemplateFiles.size()) return false;
        TemplateFileEntry& f = TemplateFiles[size_t(file)];
        if (f.LoadMark == 0) f.LoadMark = 1;
        bool chosen = false;
        if (explicitChoice && f.ExplicitMark == 0) {
            f.ExplicitMark = 1;
            chosen = true;
        }
        stack.push_back({file, chosen, 1});
        return true;
    };
    if (!enter(fileIndex)) return false;
    while (!stack.empty()) {
        Frame& top = stack.back();
        const TemplateFileEntry& f = TemplateFiles[size_t(top.File)];
        if (top.NextUsing >= f.Using.size()) {
            stack.pop_back();
            continue;
        }
        const qint32 u = f.Using[top.NextUsing++].FileIndex;
        const bool unmarked = u < 1 || size_t(u) >= TemplateFiles.size() || TemplateFiles[size_t(u)].LoadMark == 0;
        if (unmarked || top.NewlyChosen)
            if (!enter(u)) return false;
    }
    return true;
}

bool ADMXCatalogueResetLinked() { return kRegisteredADMXCatalogue; }
