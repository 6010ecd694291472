// Item-level targeting: every filter element of a Filters block becomes one
// readable line, every filter group an opening and a closing line; the
// lines are stored as "Filter"n (own) or "FilterCol"n (inherited) columns.
#include "readers/Targeting.h"

#include "foundation/OKMsgfile.h"
#include "platform/PlatformState.h"
#include "platform/Text.h"
#include "readers/Preferences.h"
#include "readers/ReadFrame.h"

#include <QStringBuilder>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const bool kRegisteredTargeting = KeepStartValues(FilterColumnIndex);

const QChar Delimiter(0xFF);  // column terminator, and the placeholder delimiter inside a template

QString Inherited(const QString& source) {
    QString scratch;
    return QLatin1String("(Inherited from ") % WithoutReservedChars(source, scratch) % QLatin1Char(')');
}

// Appends the column name of the next line: own or inherited numbering.
// The number as QString::number writes it, without a text of its own.
QLatin1StringView NumberText(short number, char (&buffer)[8]) {
    char* end = buffer + sizeof buffer;
    char* p = end;
    int n = number < 0 ? -int(number) : int(number);
    do {
        *--p = char('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (number < 0) *--p = '-';
    return QLatin1StringView(p, end - p);
}

void AppendColumnName(bool inherited, QString& columnNames, short& collectionFilterCount) {
    char digits[8];
    if (inherited) {
        ++collectionFilterCount;
        columnNames += QLatin1String("FilterCol") % NumberText(collectionFilterCount, digits) % Delimiter;
    } else {
        ++FilterColumnIndex;
        FilterColumnNames += QLatin1String("Filter") % NumberText(FilterColumnIndex, digits) % Delimiter;
    }
}

// Appends a group's opening or closing line with its column name.
void AppendGroupLine(bool inherited, const QString& text, QString& columnNames, QString& columnValues,
                     short& collectionFilterCount, const QString& source) {
    AppendColumnName(inherited, columnNames, collectionFilterCount);
    if (inherited)
        columnValues += Inherited(source) % text % Delimiter;
    else
        FilterColumnValues += text % Delimiter;
}

// A template attribute, upper-cased; a missing one is traced.
QString Attr(const char* name) { return RemoveReservedChars(GetAttribute(QString::fromLatin1(name), false, false)); }

// Consuming placeholders for attributes known but not shown.
QString Consume(std::initializer_list<const char*> names) {
    QString text;
    for (const char* name : names) text += AttributePlaceholder(QString::fromLatin1(name));
    return text;
}

// The version comparison phrase shared by file and registry version filters.
QString VersionPhrase(bool exists, const char* subject) {
    const QString s = QString::fromLatin1(subject);
    if (exists)
        return QStringLiteral("exists and ") + s + QStringLiteral(" greater than ") +
               QStringLiteral("&gte&0=;1= or equal to &&min&& ") +
               QStringLiteral("and less than &lte&0=;1= or equal to &&max&& ");
    return QStringLiteral("does not exist or ") + s + QStringLiteral(" less than ") +
           QStringLiteral("&gte&0= or equal to;1=&&min&& ") +
           QStringLiteral("or greater than &lte&0=or equal to ;1=&&max&& ");
}

QString FileTemplate() {
    const QString type = Attr("type");
    if (type != QLatin1String("VERSION"))
        return QStringLiteral("the &Folder&0=File;1=Folder& ") + QStringLiteral("'&path&&' ") +
               QStringLiteral("&not&0=exists;1=does not exist& ") + Consume({"type"});
    const QString folder = GetAttribute(QStringLiteral("Folder"), false, true);
    const QString phrase = VersionPhrase(Attr("not") == QLatin1String("0"), "the version is");
    if (!folder.isEmpty())
        return QStringLiteral("the &Folder&0=File;1=Folder& ") + QStringLiteral("'&path&&' ") + phrase +
               Consume({"not", "type"});
    return QStringLiteral("the File '&path&&' ") + phrase + Consume({"not", "type"});
}

QString LanguageTemplate() {
    const QString tail = QStringLiteral("language &not&0=is;1=is not& ") + QStringLiteral("&displayname&&");
    if (Attr("default") == QLatin1String("1"))
        return QStringLiteral("the User &system&0=;1=or system &") + QStringLiteral("&native&0=;1=or native &") + tail +
               Consume({"language", "locale", "default"});
    const QString head = Attr("System") == QLatin1String("1")
                             ? QStringLiteral("the system ") + QStringLiteral("&native&0=;1=or native &")
                             : QStringLiteral("the &native&0=;1=native &");
    return head + tail + Consume({"language", "locale", "default", "system"});
}

QString MsiTemplate() {
    const QString head = QStringLiteral("the MSI &Type&FileComponent=component;Product=product;Patch=patch& ") +
                         QStringLiteral("'&code&&' ");
    const QString subType = Attr("SubType");
    if (subType == QLatin1String("EXISTS"))
        return head + QStringLiteral("&not&0=exists;1=does not exist&") +
               Consume({"subtype", "item", "value", "min", "max", "lte", "gte"});
    if (subType == QLatin1String("VERSION"))
        return head + VersionPhrase(LeadingNumber(Attr("Not")) == 0, "its version is") +
               Consume({"not", "subtype", "item", "value"});
    if (subType == QLatin1String("GET_PROPERTY"))
        return head + QStringLiteral("&not&0=exists;1=does not exist& ") +
               QStringLiteral("and the value of property &item&& is assigned to environment variable %&value&&%") +
               Consume({"subtype", "min", "max", "lte", "gte"});
    if (subType == QLatin1String("GET_INFORMATION"))
        return head + QStringLiteral("&not&0=exists;1=does not exist& ") +
               QStringLiteral("and the value of &item&& is assigned to environment variable %&value&&%") +
               Consume({"subtype", "min", "max", "lte", "gte"});
    if (subType == QLatin1String("MATCH_PROPERTY")) {
        const QString phrase = LeadingNumber(Attr("Not")) == 0
                                   ? QStringLiteral("exists and the property &item&& is set to &value&&")
                                   : QStringLiteral("does not exist or the property &item&& is set to &value&&");
        return head + phrase + Consume({"not", "subtype", "min", "max", "lte", "gte"});
    }
    if (subType == QLatin1String("MATCH_INFORMATION"))
        return head + QStringLiteral("&not&0=exists;1=does not exist& and &item&& is set to &value&&") +
               Consume({"subtype", "min", "max", "lte", "gte"});
    return QStringLiteral("FilterMsi-Unexpected codes:");
}

QString OsTemplate() {
    const QString servicePack = QStringLiteral(
        "&sp&ne=;gold=Gold ;Service Pack 1=Service Pack 1 ;Service Pack 2=Service Pack 2 ;else=Service Pack=@@ &");
    const QString edition = QStringLiteral(
        "&edition&NE=;64=(64-Bit Edition) ;Pro=(Professional Edition) ;HM=(Home Edition) ;MC=(Media Center Edition) "
        ";TPC=(Tablet PC Edition) ;4EP=(64-Bit Enterprise Edition) ;64DC=(64-Bit Datacenter Edition) "
        ";EP=(Enterprise Edition) ;STD=(Standard Edition) ;WEB=(Web Edition) ;else=Edition=@@ &");
    const QString osClass = QStringLiteral("&class&NE=;NT=;else=Class=@@&");
    if (Attr("type") == QLatin1String("NE"))
        return QStringLiteral("the OS &not&0=is;1=is not& ") + osClass +
               QStringLiteral(
                   "&Version&NE=;XP=Windows XP ;2K3=Windows Server 2003 ;2K8=Windows Server 2008 "
                   ";VISTA=Windows Vista ;2k3R2=Windows 2003 R2 ;else=Version=@@ &") +
               servicePack + edition + Consume({"type"});
    return QStringLiteral("the server &not&0=is;1=is not& a ") + osClass +
           QStringLiteral(
               "&Version&NE=;XP=Windows XP ;2K3=Windows 2003 ;2K8=Windows 2008 ;VISTA=Windows Vista "
               ";2k3R2=Windows 2003 R2 ;else=Version=@@ &") +
           servicePack + QStringLiteral("&type&ne=;DC=Domain Controller ;SV=Member Server ;else=Type=@@ &") + edition;
}

QString PortableTemplate() {
    const double unknown = LeadingNumber(Attr("unknown"));
    const double docked = LeadingNumber(Attr("docked"));
    const double undocked = LeadingNumber(Attr("undocked"));
    if (unknown == 0 && docked == 0 && undocked == 0)
        return QStringLiteral("the machine is&not&0=;1= not& a portable computer") +
               Consume({"unknown", "docked", "undocked"});
    return QStringLiteral("the portable computer docking state &not&0=is;1=is not& ") +
           QStringLiteral("one of (&unknown&0=;1=unknown, &&docked&0=;1=docked, &&undocked&0=;1=undocked, &)");
}

QString DateTemplate() {
    const QString period = Attr("Period");
    if (period == QLatin1String("WEEKLY"))
        return QStringLiteral("the day of the week is ") + QStringLiteral("&not&0=;1=not &") +
               QStringLiteral(
                   "&dow&SUN=Sunday;Mon=Monday;Tue=Tuesday;WED=Wednesday;THU=Thursday;FRI=Friday;"
                   "SAT=Saturday&") +
               Consume({"period"});
    if (period == QLatin1String("MONTHLY"))
        return QStringLiteral("the day of the month is ") + QStringLiteral("&not&0=;1=not &") +
               QStringLiteral("&day&& ") + Consume({"period"});
    return QStringLiteral("the day is ") + QStringLiteral("&not&0=;1=not &") + QStringLiteral("&day&& ") +
           QStringLiteral(
               "&Month&1=Jan ;2=Feb ;3=Mar ;4=Apr ;5=May ;6=Jun ;7=Jul ;8=Aug ;9=Sep ;10=Oct ;11=Nov ;"
               "12=Dec &") +
           QStringLiteral("&Year&&") + Consume({"period"});
}

QString RegistryTemplate() {
    const QString valuePart =
        QStringLiteral(
            "the registry &Valuetype&REG_SZ=string ;Reg_EXPAND_SZ=Expanded String ;Reg_Multi_SZ=Multiple "
            "String ;Reg_Dword=Dword ;Reg_Binary=Binary &value ") +
        QStringLiteral("&Hive&&") + QStringLiteral("\\&Key&&") +
        (HasAttribute(QStringLiteral("Valuename")) ? QStringLiteral("\\&Valuename&& ")
                                                   : QStringLiteral("\\(Default) "));
    const QString type = Attr("Type");
    if (type == QLatin1String("KEYEXISTS"))
        return QStringLiteral("the registry key &Hive&&\\&Key&& &Not&0=exists;1=does not exist&") +
               Consume({"type", "Valuename", "Valuetype", "Valuedata", "min", "max", "lte", "gte"});
    if (type == QLatin1String("VALUEEXISTS"))
        return valuePart + QStringLiteral("&Not&0=exists;1=does not exist&") +
               Consume({"type", "Valuedata", "min", "max", "lte", "gte"});
    if (type == QLatin1String("MATCHVALUE")) {
        if (!HasAttribute(QStringLiteral("subtype")))
            return valuePart +
                   QStringLiteral("&Not&0=exists and has value ;1=does not exist or does not have value &") +
                   QStringLiteral("'&valuedata&&'") + Consume({"type", "min", "max", "lte", "gte"});
        const QString subType = Attr("subtype");
        QString text = valuePart;
        if (subType == QLatin1String("VERSION"))
            text += VersionPhrase(Attr("NOT") == QLatin1String("0"), "the version is") +
                    Consume({"not", "type", "subtype", "ValueData"});
        else if (subType == QLatin1String("SUBSTRING"))
            text += QStringLiteral("&Not&0=exists and value contains;1=does not exist or value does not contain &") +
                    QStringLiteral("'&valuedata&&'") + Consume({"type", "subtype", "min", "max", "lte", "gte"});
        if (HasAttribute(QStringLiteral("DisplayDecimal"))) text += Consume({"DisplayDecimal"});
        return text;
    }
    if (type == QLatin1String("GETVALUE"))
        return valuePart +
               QStringLiteral(
                   "&Not&0=exists;1=does not exist& -Value data is stored in Environment variable "
                   "'&VariableName&&'") +
               Consume({"type", "min", "max", "lte", "gte"});
    return QStringLiteral("Unexpected TYPE in Filter Registry. ");
}

QString TerminalTemplate() {
    const QString head =
        QStringLiteral("is &not&0=;1=not &a ") + QStringLiteral("&type&NE=;TS=Terminal Server &terminal session ");
    const QString option = Attr("Option");
    if (option == QLatin1String("NE")) return head + Consume({"Option", "value"});
    if (option == QLatin1String("IP"))
        return head + QStringLiteral("with Client TCP/IP address between ") + QStringLiteral("&min&& and ") +
               QStringLiteral("&max&&") + Consume({"option"});
    return head +
           QStringLiteral(
               "with &Option&Application=Application name;CLIENT=Client name;Program=Initial program;"
               "Session=Session name;Directory=Working Directory;else=@@&") +
           QStringLiteral(" = '&value&&'");
}

QString WmiTemplate() {
    const QString head = QStringLiteral(
        "the WMI query &query&& from &namespace&& &Not&0=returns a value;1=does not "
        "return a value& for &property&&");
    if (Attr("Variablename").isEmpty()) return head + Consume({"variablename"});
    return head + QStringLiteral(" (value is assigned to environment variable %&variablename&&%)");
}

QString UserTemplate() {
    if (HasAttribute(QStringLiteral("SID")))
        return QStringLiteral("the user is &not&0=;1=not& '&name&&'&sid&else= (match on SID @@)&");
    return QStringLiteral("the user is &not&0=;1=not& '&name&&'");
}

// The description templates by element name (upper case): a fixed text, or
// one the element's attributes choose.
struct FilterTemplate {
    QLatin1StringView name;
    QStringView text;
    QString (*make)() = nullptr;
};
constexpr FilterTemplate kFilterTemplates[] = {
    {QLatin1StringView("FILTERBATTERY"), u"a battery &not&0=is;1=is not& present"},
    {QLatin1StringView("FILTERCOMPUTER"), u"the &Type&& computer name &not&0=is;1=is not& &name&&"},
    {QLatin1StringView("FILTERCPU"),
     u"the processor speed is &not&0=greater than or equal to;1=Less than& &speedMHz&& MHz"},
    {QLatin1StringView("FILTERDUN"), u"a &type&& dial-up connection &not&0=is;1=is not& configured"},
    {QLatin1StringView("FILTERDISK"),
     u"Free Disk Space is &not&0=greater than or equal to;1=Less than& &freespace&& GB on the &Drive&& Disk"},
    {QLatin1StringView("FILTERDOMAIN"), u"the &userContext&0=computer's;1=user's& domain &not&0=is;1=is not& &name&&"},
    {QLatin1StringView("FILTERVARIABLE"), u"the environment variable% &variableName&&% &not&0=is;1=is not& &value&&"},
    {QLatin1StringView("FILTERFILE"), {}, FileTemplate},
    {QLatin1StringView("FILTERIPRANGE"), u"the IP Address range &not&0=is;1=is not& between &min&& - &max&&"},
    {QLatin1StringView("FILTERLANGUAGE"), {}, LanguageTemplate},
    {QLatin1StringView("FILTERLDAP"),
     u"the LDAP query &binding&& &searchfilter&&; &Attribute&& &not&0=returns;1=does not return& a "
     u"value&Variablename&=;else= (value asssigned to the enviroment variable %@@%)&"},
    {QLatin1StringView("FILTERMACRANGE"), u"the MAC Address range is&not&0=;1= not& between &min&& and &max&&"},
    {QLatin1StringView("FILTERMSI"), {}, MsiTemplate},
    {QLatin1StringView("FILTEROS"), {}, OsTemplate},
    {QLatin1StringView("FILTERORGUNIT"),
     u"the organisation unit that the &usercontext&0=computer;1=user& belongs to &not&0=is;1=is not& "
     u"&name&&&directMember&0= or one of its descendants;1=&"},
    {QLatin1StringView("FILTERPCMCIA"), u"a PCMCIA slot &not&0=is;1=is not& present"},
    {QLatin1StringView("FILTERPORTABLE"), {}, PortableTemplate},
    {QLatin1StringView("FILTERRAM"), u"TheTotal RAM is &not&0=greater than or equal to;1=Less than& &totalMB&& MB"},
    {QLatin1StringView("FILTERDATE"), {}, DateTemplate},
    {QLatin1StringView("FILTERREGISTRY"), {}, RegistryTemplate},
    {QLatin1StringView("FILTERGROUP"),
     u"the &Usercontext&0=computer;1=User&&sid&0=;1='s SID& is &not&0=;1=not& a member of the &localgroup&0=;1=Local "
     u"&Group '&name&&'&primarygroup&0=;1= (Primary Group)&"},
    {QLatin1StringView("FILTERSITE"), u"the site is&not&0=;1=not & &name&&"},
    {QLatin1StringView("FILTERTERMINAL"), {}, TerminalTemplate},
    {QLatin1StringView("FILTERTIME"), u"the time &not&0=is;1=is not& between &begin&& and &end&&"},
    {QLatin1StringView("FILTERUSER"), {}, UserTemplate},
    {QLatin1StringView("FILTERWMI"), {}, WmiTemplate},
    {QLatin1StringView("FILTERPROCMODE"),
     u"the processing mode &not&0=includes;1=does not include& one of (&synchFore&0=;1=Synchronous, "
     u"&&asynchFore&0=;1=Asynchronous, &&backRefr&0=;1=Background, &&forceRefr&0=;1=Forced refresh, "
     u"&&linkTrns&0=;1=Link transition, &&noChg&0=;1=No Changes, &&rsopEnbl&0=;1=RSoP Enabled, &&rsopTrns&0=;1=RSoP "
     u"transition, &&safeBoot&0=;1=Safe boot, &&slowLink&0=;1=Slow Link, &&verbLog&0=;1=Verbose Logging, &)"},
    {QLatin1StringView("FILTERRUNONCE"), u"the ID is &not&0=;1=not & &ID&&"},
};

// The description template of a filter element (the attributes of the
// element are the current ones).
QString ChooseTemplate(const QString& elementName) {
    const UpperName name(elementName);
    for (const FilterTemplate& t : kFilterTemplates)
        if (name.Is(t.name)) return t.make ? t.make() : QString::fromRawData(t.text.data(), t.text.size());
    return elementName + QLatin1Char(':');
}

// QString::indexOf(token, 0, Qt::CaseInsensitive) for a token that starts
// with the delimiter: only a character that folds to it (itself, or U+0178)
// can begin a match, so the text is scanned for those, eight characters a
// step, and compared there.
qsizetype FindPlaceholder(const QString& text, QStringView token) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype last = text.size() - token.size();
    if (last < 0) return -1;
    // The first name character tells most placeholders apart: two ASCII
    // characters match case-blind exactly when their lower cases are equal.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    const char16_t second = token.size() > 1 ? token[1].unicode() : 0;
    // Two units of ASCII compare by their lower cases; units that are equal
    // fold alike. Any other pair is left to the full comparison, as a unit
    // outside ASCII may fold to an ASCII letter.
    const auto matchesAt = [&](qsizetype i) {
        if (second != 0 && second < 0x80 && p[i + 1] < 0x80 && lower(p[i + 1]) != lower(second)) return false;
        for (qsizetype k = 0; k < token.size(); ++k) {
            const char16_t a = p[i + k], b = token[k].unicode();
            if (a == b) continue;
            if (a < 0x80 && b < 0x80) {
                if (lower(a) != lower(b)) return false;
                continue;
            }
            return QStringView(text).mid(i, token.size()).compare(token, Qt::CaseInsensitive) == 0;
        }
        return true;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i mark = _mm_set1_epi16(short(0xFF)), capital = _mm_set1_epi16(short(0x178));
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned bits =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, mark), _mm_cmpeq_epi16(units, capital))));
        while (bits != 0) {
            const qsizetype at = i + qsizetype(__builtin_ctz(bits) / 2);
            if (matchesAt(at)) return at;
            bits &= bits - 1;
            bits &= bits - 1;  // each unit sets two bits
        }
    }
#endif
    for (; i <= last; ++i)
        if ((p[i] == 0xFF || p[i] == 0x178) && matchesAt(i)) return i;
    return -1;
}

// A text as UpperText upper-cases it, held on the stack when it is short
// ASCII (nearly always), so comparing codes makes no copies.
class UpperView {
public:
    QStringView Of(QStringView text) {
        const char16_t* s = text.utf16();
        const qsizetype n = text.size();
        if (n <= qsizetype(std::size(units_))) {
            qsizetype i = 0;
            for (; i < n; ++i) {
                char16_t c = s[i];
                if (c >= 0x80) break;
                if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
                units_[i] = c;
            }
            if (i == n) return QStringView(units_, n);
        }
        made_ = UpperText(text.toString());
        return made_;
    }

private:
    char16_t units_[48];
    QString made_;
};

// A map code of ASCII without lower case: its own upper case.
bool IsUpperAscii(QStringView code) {
    for (const QChar c : code)
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))) return false;
    return true;
}

// An "else" entry's text, each "@@", left to right, giving way to the value.
template <class Take>
void TakeElseText(QStringView shown, QStringView value, Take& take) {
    qsizetype run = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == u'@' && i + 1 < shown.size() && shown[i + 1] == u'@') {
            take(shown.mid(run, i - run));
            take(value);
            ++i;
            run = i + 1;
        }
    }
    take(shown.mid(run));
}

// The printed text of one placeholder: the first map entry whose code is
// the value (or "else", its "@@" standing for the value), else the value
// itself. The map is read in place; the text is handed to take in pieces,
// each a view of the map or of the value.
template <class Take>
void MapValueParts(QStringView map, QStringView value, Take&& take) {
    if (map.isEmpty()) return take(value);
    UpperView keyUpper, codeUpper;
    const QStringView key = keyUpper.Of(value.trimmed());
    // Maps are short: their separators are looked for in place.
    const char16_t* m = map.utf16();
    const qsizetype n = map.size();
    for (qsizetype from = 0;;) {
        qsizetype semicolon = from;
        while (semicolon < n && m[semicolon] != u';') ++semicolon;
        const bool lastItem = semicolon == n;
        const QStringView item = map.mid(from, semicolon - from);
        qsizetype eq = 0;
        while (eq < item.size() && item[eq] != u'=') ++eq;
        if (eq == item.size()) eq = -1;
        const QStringView written = (eq < 0 ? item : item.left(eq)).trimmed();
        // Only a code not already upper case is upper-cased.
        const QStringView code = IsUpperAscii(written) ? written : codeUpper.Of(written);
        if (code == key) {
            if (eq >= 0) take(item.mid(eq + 1));
            return;
        }
        if (code == QLatin1String("ELSE")) {
            if (eq >= 0) TakeElseText(item.mid(eq + 1), value, take);
            return;
        }
        if (lastItem) return take(value);
        from = semicolon + 1;
    }
}

using PlaceholderText = QVarLengthArray<QChar, 128>;
void MapValue(QStringView map, const QString& value, PlaceholderText& text) {
    text.clear();
    MapValueParts(map, value, [&](QStringView piece) { text.append(piece.data(), piece.size()); });
}

// The answer a filter's template becomes, worked out on views of the
// template and the values instead of by replacing in a copy. The answer is
// kept as its pieces between delimiters, in order; a placeholder is a piece
// (its name) with a delimiter on either side, followed by its map, so a
// search for one looks only at those pieces and its replacement joins the
// piece before the placeholder, its text and the piece after its map.
// The replacing search reads the same: a delimiter is only ever matched by
// a delimiter, as no text taking part holds U+0178 (the letter folding to
// it) or the reserved characters; RenderFilter declines otherwise.
struct AnswerPart {
    const QChar* text;
    qsizetype size;
    int next;  // the next part of its piece, -1 after the last
};
struct AnswerPiece {
    int first = -1, last = -1;  // its parts, -1 when it has none
    qsizetype size = 0;
    int prev = -1, next = -1;  // the pieces on either side, across a delimiter
    int original = -1;         // the template's piece it still is, unchanged; -1 once changed
};
struct AnswerPieces {
    std::vector<AnswerPart> parts;
    std::vector<AnswerPiece> pieces;
    void Append(int piece, QStringView text) {
        if (text.isEmpty()) return;
        AnswerPiece& p = pieces[size_t(piece)];
        p.original = -1;
        parts.push_back({text.data(), text.size(), -1});
        const int at = int(parts.size()) - 1;
        if (p.last >= 0)
            parts[size_t(p.last)].next = at;
        else
            p.first = at;
        p.last = at;
        p.size += text.size();
    }
    void Prepend(int piece, QStringView text) {
        AnswerPiece& p = pieces[size_t(piece)];
        p.original = -1;
        parts.push_back({text.data(), text.size(), p.first});
        p.first = int(parts.size()) - 1;
        if (p.last < 0) p.last = p.first;
        p.size += text.size();
    }
    // Moves the parts of piece `from` to the end of piece `to`.
    void Join(int to, int from) {
        AnswerPiece& t = pieces[size_t(to)];
        AnswerPiece& f = pieces[size_t(from)];
        if (f.first < 0) return;
        t.original = -1;
        if (t.last >= 0)
            parts[size_t(t.last)].next = f.first;
        else
            t.first = f.first;
        t.last = f.last;
        t.size += f.size;
        f = AnswerPiece{-1, -1, 0, f.prev, f.next, -1};
    }
    QChar* CopyTo(int piece, QChar* out) const {
        for (int k = pieces[size_t(piece)].first; k >= 0; k = parts[size_t(k)].next)
            out = std::copy_n(parts[size_t(k)].text, parts[size_t(k)].size, out);
        return out;
    }
    QString Joined(int piece) const {
        QString text(pieces[size_t(piece)].size, Qt::Uninitialized);
        CopyTo(piece, text.data());
        return text;
    }
    // Whether the piece is the name in any case, as the case-blind search
    // compares them.
    bool IsName(int piece, QStringView name) const {
        if (pieces[size_t(piece)].size != name.size()) return false;
        const char16_t* b = name.utf16();
        qsizetype at = 0;
        for (int k = pieces[size_t(piece)].first; k >= 0; k = parts[size_t(k)].next) {
            const char16_t* a = reinterpret_cast<const char16_t*>(parts[size_t(k)].text);
            for (qsizetype i = 0; i < parts[size_t(k)].size; ++i, ++at) {
                char16_t x = a[i], y = b[at];
                if (x == y) continue;
                if (x >= 0x80 || y >= 0x80) return QStringView(Joined(piece)).compare(name, Qt::CaseInsensitive) == 0;
                if (x >= u'A' && x <= u'Z') x = char16_t(x + (u'a' - u'A'));
                if (y >= u'A' && y <= u'Z') y = char16_t(y + (u'a' - u'A'));
                if (x != y) return false;
            }
        }
        return true;
    }
};

// Whether the text holds a reserved character (254, 255) or U+0178.
bool HoldsDelimiterLike(QStringView text) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(1), mark = _mm_set1_epi16(0xFF), capital = _mm_set1_epi16(0x178);
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi16(_mm_or_si128(units, low), mark), _mm_cmpeq_epi16(units, capital))) != 0)
            return true;
    }
#endif
    // Every one of the three is at least 254: one comparison for nearly every unit.
    for (; i < n; ++i)
        if (p[i] >= 0xFE && ((p[i] | 1) == 0xFF || p[i] == 0x178)) return true;
    return false;
}

// One entry of a placeholder's map, read once per template.
struct MapItem {
    QStringView code;      // upper-cased as UpperText does it
    QString upperCode;     // its storage, when the code as written was not upper case
    bool hasText = false;  // written with "="
    bool isElse = false;
    QStringView shown;  // what follows the "="
};

// A delimited template split at its delimiters, as an answer starts, with
// the maps of its pieces read when first used.
struct TemplatePieces {
    QString delimited;    // the text the views below are of, kept alive
    bool usable = false;  // it holds no U+0178
    std::vector<AnswerPart> parts;
    std::vector<AnswerPiece> pieces;
    std::vector<std::vector<MapItem>> maps;  // per piece
    std::vector<bool> mapRead;
};

void SplitTemplate(const QString& delimited, TemplatePieces& out) {
    out.delimited = delimited;
    out.usable = false;
    out.parts.clear();
    out.pieces.clear();
    const char16_t* t = reinterpret_cast<const char16_t*>(delimited.constData());
    const qsizetype n = delimited.size();
    qsizetype from = 0;
    const auto cut = [&](qsizetype at) {
        const int index = int(out.pieces.size());
        AnswerPiece piece{-1, -1, at - from, index - 1, at == n ? -1 : index + 1, index};
        if (at > from) {
            out.parts.push_back({delimited.constData() + from, at - from, -1});
            piece.first = piece.last = int(out.parts.size()) - 1;
        }
        out.pieces.push_back(piece);
        from = at + 1;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i mark = _mm_set1_epi16(short(0xFF)), capital = _mm_set1_epi16(short(0x178));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, mark), _mm_cmpeq_epi16(units, capital))) == 0)
            continue;
        for (qsizetype k = i; k < i + 8; ++k) {
            if (t[k] == 0x178) return;
            if (t[k] == 0xFF) cut(k);
        }
    }
#endif
    for (; i < n; ++i) {
        if (t[i] == 0x178) return;
        if (t[i] == 0xFF) cut(i);
    }
    cut(n);
    out.maps.assign(out.pieces.size(), {});
    out.mapRead.assign(out.pieces.size(), false);
    out.usable = true;
}

// The entries of the map that is the template's piece, as MapValueParts reads them.
const std::vector<MapItem>& MapItemsOf(TemplatePieces& t, int piece) {
    std::vector<MapItem>& items = t.maps[size_t(piece)];
    if (t.mapRead[size_t(piece)]) return items;
    t.mapRead[size_t(piece)] = true;
    const AnswerPiece& p = t.pieces[size_t(piece)];
    const QStringView map = p.first >= 0 ? QStringView(t.parts[size_t(p.first)].text, p.size) : QStringView();
    const char16_t* m = map.utf16();
    const qsizetype n = map.size();
    for (qsizetype from = 0;;) {
        qsizetype semicolon = from;
        while (semicolon < n && m[semicolon] != u';') ++semicolon;
        const QStringView item = map.mid(from, semicolon - from);
        qsizetype eq = 0;
        while (eq < item.size() && item[eq] != u'=') ++eq;
        MapItem entry;
        entry.hasText = eq < item.size();
        const QStringView written = (entry.hasText ? item.left(eq) : item).trimmed();
        const bool plain = IsUpperAscii(written);
        if (!plain) entry.upperCode = UpperText(written.toString());
        if (entry.hasText) entry.shown = item.mid(eq + 1);
        items.push_back(std::move(entry));
        // The view is made once the entry has its place (its text moves with it).
        items.back().code = plain ? written : QStringView(items.back().upperCode);
        items.back().isElse = items.back().code == QLatin1String("ELSE");
        if (semicolon == n) break;
        from = semicolon + 1;
    }
    return items;
}

// MapValueParts for a map read into its entries.
template <class Take>
void MapValueItems(const std::vector<MapItem>& items, QStringView value, Take&& take) {
    UpperView keyUpper;
    const QStringView key = keyUpper.Of(value.trimmed());
    for (size_t i = 0; i < items.size(); ++i) {
        const MapItem& item = items[i];
        if (item.code == key) {
            if (item.hasText) take(item.shown);
            return;
        }
        if (item.isElse) {
            if (item.hasText) TakeElseText(item.shown, value, take);
            return;
        }
        if (i + 1 == items.size()) return take(value);
    }
}

// The four attributes of a filter element that are not placeholders.
enum class FixedAttribute { None, Bool, Hidden, FilterName, FilterInfo };

// Which of the four the name is, by its upper-cased name (which may be
// longer than the name as written). An ASCII name (nearly every one) is
// told by its length and compared in place, without the upper-cased text.
FixedAttribute FixedAttributeOf(const QString& name) {
    const char16_t* p = reinterpret_cast<const char16_t*>(name.constData());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0x80) continue;
        const UpperName upper(name);
        if (upper.Is(QLatin1String("BOOL"))) return FixedAttribute::Bool;
        if (upper.Is(QLatin1String("HIDDEN"))) return FixedAttribute::Hidden;
        if (upper.Is(QLatin1String("FILTERNAME"))) return FixedAttribute::FilterName;
        if (upper.Is(QLatin1String("FILTERINFO"))) return FixedAttribute::FilterInfo;
        return FixedAttribute::None;
    }
    const auto is = [&](const char* upper) {
        for (qsizetype i = 0; i < n; ++i) {
            char16_t c = p[i];
            if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
            if (c != char16_t(upper[i])) return false;
        }
        return true;
    };
    switch (n) {
        case 4: return is("BOOL") ? FixedAttribute::Bool : FixedAttribute::None;
        case 6: return is("HIDDEN") ? FixedAttribute::Hidden : FixedAttribute::None;
        case 10:
            if (is("FILTERNAME")) return FixedAttribute::FilterName;
            return is("FILTERINFO") ? FixedAttribute::FilterInfo : FixedAttribute::None;
        default: return FixedAttribute::None;
    }
}

// ProcessFilter's column for the delimited template and the attributes
// of the filter element, appended to column (for an inherited line, with
// its source); false, with nothing appended, for a template that holds
// U+0178 or an attribute that holds it or a reserved character (looked for
// only where the walk says the document may hold one).
bool RenderFilter(TemplatePieces& tp, const std::vector<XMLAttribute>& attributes, QString& column,
                  const QString* inheritedFrom, bool mayHoldDelimiterLike) {
    if (!tp.usable) return false;
    // The walk tells when its document cannot hold any of the three.
    if (mayHoldDelimiterLike)
        for (size_t i = 1; i < attributes.size(); ++i)
            if (HoldsDelimiterLike(attributes[i].Name) || HoldsDelimiterLike(attributes[i].Value)) return false;
    static AnswerPieces work;
    work.parts.assign(tp.parts.begin(), tp.parts.end());
    work.pieces.assign(tp.pieces.begin(), tp.pieces.end());
    std::vector<AnswerPiece>& pieces = work.pieces;
    int last = int(pieces.size()) - 1;
    // Texts made while rendering (a map spread over parts); a QString keeps
    // its storage when the vector holding it grows.
    std::vector<QString> made;
    static const QString hidden = QStringLiteral("(Hidden) ");
    static const QString semicolon = QStringLiteral(";");
    static const QString equals = QStringLiteral("=");
    static const QString andText = QStringLiteral("AND");
    QStringView boolValue = andText;
    const QString* filterName = nullptr;
    const QString* filterInfo = nullptr;
    for (size_t i = 1; i < attributes.size(); ++i) {
        const QString& name = attributes[i].Name;
        const QString& value = attributes[i].Value;
        switch (FixedAttributeOf(name)) {
            case FixedAttribute::Bool: boolValue = value; continue;
            case FixedAttribute::Hidden:
                if (value == QLatin1String("1")) work.Prepend(0, hidden);
                continue;
            case FixedAttribute::FilterName: filterName = &value; continue;
            case FixedAttribute::FilterInfo: filterInfo = &value; continue;
            case FixedAttribute::None: break;
        }
        int at = -1;
        if (!name.isEmpty())
            for (int k = pieces[0].next; k >= 0 && k != last; k = pieces[size_t(k)].next)
                if (work.IsName(k, name)) {
                    at = k;
                    break;
                }
        if (at < 0) {
            QString whole;
            for (int k = 0; k >= 0; k = pieces[size_t(k)].next) {
                if (k > 0) whole += Delimiter;
                whole += work.Joined(k);
            }
            DebugLog(QStringLiteral("Could not locate entry for ") + name + QStringLiteral(" in Answer:") + whole);
            if (!whole.isEmpty()) work.Append(last, semicolon);
            work.Append(last, name);
            work.Append(last, equals);
            work.Append(last, value);
            continue;
        }
        const int mapIndex = pieces[size_t(at)].next;
        const AnswerPiece& map = pieces[size_t(mapIndex)];
        QStringView mapText;
        if (map.first >= 0 && map.first == map.last) {
            mapText = QStringView(work.parts[size_t(map.first)].text, work.parts[size_t(map.first)].size);
        } else if (map.first >= 0) {
            made.push_back(work.Joined(mapIndex));
            mapText = made.back();
        }
        const int before = pieces[size_t(at)].prev;
        const auto take = [&](QStringView part) { work.Append(before, part); };
        if (mapText.isEmpty())
            take(value);
        else if (map.original >= 0)
            MapValueItems(MapItemsOf(tp, map.original), value, take);
        else
            MapValueParts(mapText, value, take);
        if (mapIndex == last) {
            // The map ran to the end: the text ends the answer.
            pieces[size_t(before)].next = -1;
            last = before;
        } else {
            const int rest = pieces[size_t(mapIndex)].next;
            work.Join(before, rest);
            const int after = pieces[size_t(rest)].next;
            pieces[size_t(before)].next = after;
            if (after >= 0)
                pieces[size_t(after)].prev = before;
            else
                last = before;
        }
    }
    // Placeholders of attributes the element does not have vanish whole:
    // three delimiters at a time from the front, the pieces between them
    // with them.
    int remaining = 0;
    for (int c = pieces[0].next; c >= 0; c = pieces[size_t(c)].next) ++remaining;
    int k = pieces[0].next;
    while (remaining >= 3) {
        k = pieces[size_t(k)].next;
        k = pieces[size_t(k)].next;
        work.Join(0, k);
        k = pieces[size_t(k)].next;
        remaining -= 3;
    }
    // The column: [filterName " - "] [(Inherited from source)] bool " [" answer "]"
    // [" - " filterInfo], and its end; an answer ending ", )" ends ")".
    qsizetype answerSize = pieces[0].size;
    for (int c = k; c >= 0; c = pieces[size_t(c)].next) answerSize += 1 + pieces[size_t(c)].size;
    static const QString inheritedHead = QStringLiteral("(Inherited from ");
    QString sourceScratch;
    const QString* source = inheritedFrom ? &WithoutReservedChars(*inheritedFrom, sourceScratch) : nullptr;
    const qsizetype at = column.size();
    const qsizetype size = at + (filterName ? filterName->size() + 3 : 0) +
                           (source ? inheritedHead.size() + source->size() + 1 : 0) + boolValue.size() + 2 +
                           answerSize + 1 + (filterInfo ? filterInfo->size() + 3 : 0) + 1;
    if (size > column.capacity()) column.reserve(std::max(size, 2 * column.capacity()));
    column.resize(size);
    QChar* out = column.data() + at;
    const auto put = [&](QStringView text) { out = std::copy_n(text.data(), text.size(), out); };
    if (filterName) {
        put(*filterName);
        put(u" - ");
    }
    if (source) {
        put(inheritedHead);
        put(*source);
        put(u")");
    }
    put(boolValue);
    put(u" [");
    QChar* const answerAt = out;
    out = work.CopyTo(0, out);
    for (int c = k; c >= 0; c = pieces[size_t(c)].next) {
        *out++ = Delimiter;
        out = work.CopyTo(c, out);
    }
    if (answerSize >= 3 && QStringView(answerAt + answerSize - 3, 3) == QLatin1String(", )")) {
        out -= 3;
        *out++ = QLatin1Char(')');
    }
    put(u"]");
    if (filterInfo) {
        put(u" - ");
        put(*filterInfo);
    }
    *out++ = Delimiter;
    column.truncate(out - column.constData());
    return true;
}

// The template with its placeholders delimited. The program's own
// templates are constant texts: each is converted and split once and
// shared; pieces is then set to its split (null for any other template).
QString DelimitedTemplate(QString templateText, TemplatePieces** pieces) {
    if (pieces) *pieces = nullptr;
    const bool constant = !templateText.isNull() && !templateText.data_ptr().isMutable();
    if (!constant) return templateText.replace(QLatin1Char('&'), Delimiter);
    struct Converted {
        QString source;
        TemplatePieces split;  // its delimited text is the conversion
    };
    static std::array<Converted, 64> converted;
    Converted& slot = converted[(quintptr(templateText.constData()) >> 4) % converted.size()];
    if (slot.source.constData() != templateText.constData() || slot.source.size() != templateText.size()) {
        slot.source = templateText;
        QString delimited = templateText;
        delimited.replace(QLatin1Char('&'), Delimiter);
        SplitTemplate(delimited, slot.split);
    }
    if (pieces) *pieces = &slot.split;
    return slot.split.delimited;
}

// Trace lines for the node kinds a filter walk does not expect; false when
// the walk must end.
bool SkipUnexpectedNode(short code, const char* where) {
    const QString context = QString::fromLatin1(where) + QLatin1Char('(') + XMLNodeName + QStringLiteral("):");
    switch (code) {
        case XMLTextNode: DebugLog(QStringLiteral("Unexpected TextNode in ") + context + XMLNodeText); return true;
        case XMLCommentNode:
        case XMLOtherComment: DebugLog(QStringLiteral("Unexpected Comment in ") + context + XMLNodeText); return true;
        case XMLWalkInconsistent: DebugLog(QStringLiteral("Inconsistency in ") + context + XMLNodeText); return false;
        default:
            DebugLog(QStringLiteral("Unexpected code returned from getnextxmlinfo in ") + QString::fromLatin1(where) +
                     QLatin1Char('(') + XMLNodeName + QLatin1Char(')'));
            return false;
    }
}

}  // namespace

void ProcessFiltersNode(XMLWalker& walker, bool& inherited, QString& columnNames, QString& columnValues,
                        short& collectionFilterCount, QString& source) {
    QString boolText, closing, groupAttributes;
    QString nameScratch, valueScratch;
    for (size_t i = 1; i < XMLAttributes.size(); ++i) {
        const QString& name = WithoutReservedChars(XMLAttributes[i].Name, nameScratch);
        const QString& value = WithoutReservedChars(XMLAttributes[i].Value, valueScratch);
        const UpperName upper(name);
        if (upper.Is(QLatin1String("BOOL"))) {
            boolText = value + QStringLiteral(" [");
        } else if (upper.Is(QLatin1String("NOT"))) {
            closing =
                value.trimmed() == QLatin1String("0") ? QStringLiteral("] IS TRUE") : QStringLiteral("] IS FALSE");
        } else {
            if (!groupAttributes.isEmpty()) groupAttributes += QLatin1Char('?');
            groupAttributes += name + QLatin1Char('=') + value;
        }
    }
    const bool group = !boolText.isEmpty() || !closing.isEmpty() || !groupAttributes.isEmpty();
    if (group)
        AppendGroupLine(inherited, boolText + groupAttributes, columnNames, columnValues, collectionFilterCount,
                        source);

    for (;;) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) break;
        if (code != XMLElementNode) {
            if (SkipUnexpectedNode(code, "ProcessFiltersNode")) continue;
            break;
        }
        const QString element = XMLNodeName;
        if (element == QLatin1String("FilterCollection")) {
            ProcessFiltersNode(walker, inherited, columnNames, columnValues, collectionFilterCount, source);
        } else if (element == QLatin1String("Collection")) {
            bool inheritedLines = true;
            ProcessFiltersNode(walker, inheritedLines, columnNames, columnValues, collectionFilterCount, source);
        } else {
            AppendColumnName(inherited, columnNames, collectionFilterCount);
            ProcessFilter(walker, ChooseTemplate(element), inherited, columnNames, columnValues, collectionFilterCount,
                          source);
        }
    }

    if (group) AppendGroupLine(inherited, closing, columnNames, columnValues, collectionFilterCount, source);
}

void ProcessFilter(XMLWalker& walker, QString templateText, bool& inherited, QString& columnNames,
                   QString& columnValues, short& collectionFilterCount, QString& source) {
    TemplatePieces* split = nullptr;
    QString answer = DelimitedTemplate(std::move(templateText), &split);
    QString boolText = QStringLiteral("AND [");
    QString filterName, filterInfo;

    // Read before the walk below replaces them.
    const std::vector<XMLAttribute>& attributes = XMLAttributes;
    // A template made for this element is split here; its split keeps it
    // alive while the answer is made.
    static TemplatePieces madeSplit;
    if (!split) {
        SplitTemplate(answer, madeSplit);
        split = &madeSplit;
    }
    if (!RenderFilter(*split, attributes, inherited ? columnValues : FilterColumnValues, inherited ? &source : nullptr,
                      walker.MayHoldDelimiterLike)) {
        QString nameScratch, valueScratch;
        PlaceholderText text;
        for (size_t i = 1; i < attributes.size(); ++i) {
            // Characters 254 and 255 separate columns and delimit placeholders.
            const QString& name = WithoutReservedChars(attributes[i].Name, nameScratch);
            const QString& value = WithoutReservedChars(attributes[i].Value, valueScratch);
            const UpperName upper(name);
            if (upper.Is(QLatin1String("BOOL"))) {
                boolText = value + QStringLiteral(" [");
            } else if (upper.Is(QLatin1String("HIDDEN"))) {
                if (value == QLatin1String("1")) answer = QStringLiteral("(Hidden) ") + answer;
            } else if (upper.Is(QLatin1String("FILTERNAME"))) {
                filterName = value + QStringLiteral(" - ");
            } else if (upper.Is(QLatin1String("FILTERINFO"))) {
                filterInfo = QStringLiteral(" - ") + value;
            } else {
                // The placeholder searched for, built on the stack.
                QVarLengthArray<QChar, 64> placeholder;
                placeholder.append(Delimiter);
                placeholder.append(name.constData(), name.size());
                placeholder.append(Delimiter);
                const QStringView token(placeholder.constData(), placeholder.size());
                // A case-blind search finds what an upper-cased copy would, without
                // the length changes upper-casing can make.
                const qsizetype at = name.isEmpty() ? -1 : FindPlaceholder(answer, token);
                if (at >= 0) {
                    // The placeholder, with its map, gives way to the text in place.
                    const qsizetype mapFrom = at + token.size();
                    const char16_t* a = reinterpret_cast<const char16_t*>(answer.constData());
                    qsizetype mapEnd = mapFrom;
                    while (mapEnd < answer.size() && a[mapEnd] != Delimiter.unicode()) ++mapEnd;
                    if (mapEnd == answer.size()) mapEnd = -1;
                    MapValue(QStringView(answer).mid(mapFrom, mapEnd < 0 ? -1 : mapEnd - mapFrom), value, text);
                    if (mapEnd < 0) {
                        answer.truncate(at);
                        answer.append(text.constData(), text.size());
                    } else {
                        answer.replace(at, mapEnd + 1 - at, text.constData(), text.size());
                    }
                } else {
                    DebugLog(QStringLiteral("Could not locate entry for ") + name + QStringLiteral(" in Answer:") +
                             answer);
                    if (answer.isEmpty())
                        answer = name + QLatin1Char('=') + value;
                    else
                        answer += QLatin1Char(';') + name + QLatin1Char('=') + value;
                }
            }
        }

        // Placeholders of attributes the element does not have vanish whole.
        for (;;) {
            const qsizetype first = answer.indexOf(Delimiter);
            if (first < 0) break;
            const qsizetype second = answer.indexOf(Delimiter, first + 1);
            if (second < 0) break;
            const qsizetype third = answer.indexOf(Delimiter, second + 1);
            if (third < 0) break;
            answer.remove(first, third - first + 1);
        }
        if (answer.endsWith(QLatin1String(", )"))) answer = answer.left(answer.size() - 3) + QLatin1Char(')');

        // Each column is appended in one piece (one size worked out, one copy).
        if (inherited)
            columnValues +=
                filterName % Inherited(source) % boolText % answer % QLatin1Char(']') % filterInfo % Delimiter;
        else
            FilterColumnValues += filterName % boolText % answer % QLatin1Char(']') % filterInfo % Delimiter;
    }

    for (;;) {
        const short code = NextPreferenceStep(walker);
        if (code == XMLEndOfChildren || code == XMLEndOfDocument) break;
        if (code != XMLElementNode) {
            if (SkipUnexpectedNode(code, "ProcessFilter")) continue;
            break;
        }
        DebugLog(QStringLiteral("Unexpected Subnode in ProcessFilter:-") + XMLNodeName);
        AppendColumnName(inherited, columnNames, collectionFilterCount);
        ProcessFilter(walker, QString(), inherited, columnNames, columnValues, collectionFilterCount, source);
    }
}

QString SplitFilterDescription(QString& line, QString& lastSource, QString& displayText, QString& indent,
                               bool& runOnceFound) {
    QString result;
    if (line.startsWith(QLatin1String("(Inherited from"), Qt::CaseInsensitive)) {
        const qsizetype close = line.indexOf(QLatin1Char(')'));
        const QString source = (close < 0 ? line : line.left(close)) + QLatin1Char(')');
        line = close < 0 ? QString() : line.mid(close + 1);
        if (source != lastSource) {
            if (!displayText.isEmpty()) result += Tab + Cr;
            result += Tab + QStringLiteral("**** ") + source.mid(1, source.size() - 2) + QStringLiteral(" ***") + Cr;
            lastSource = source;
            displayText = source;
        }
    }
    if (!line.contains(QLatin1Char('[')) && indent.size() >= 6) indent.chop(6);
    if (line.contains(QLatin1String("(Hidden) "))) {
        result += QStringLiteral("Yes") + Tab;
        line.remove(QStringLiteral("(Hidden) "));
        if (line.contains(QLatin1String("[the ID is "), Qt::CaseInsensitive)) runOnceFound = true;
    } else {
        result += QStringLiteral("No") + Tab;
    }
    if (!displayText.contains(QLatin1Char(']'))) {
        const qsizetype open = line.indexOf(QLatin1Char('['));
        displayText = indent + QLatin1Char('[') + (open < 0 ? line : line.mid(open + 1));
    } else {
        displayText = indent + line;
    }
    result += displayText;
    if (!result.contains(QLatin1Char(']'))) indent += QStringLiteral("      ");
    return result;
}

bool TargetingResetLinked() { return kRegisteredTargeting; }
