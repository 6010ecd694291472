/*
 * Generates pairs of ADMX and ADML texts in memory as test input; nothing is written to disk here.
 * WindowsShapedStore first collects detail::Template values and at the end renders each one into
 * two StoreFiles through Admx() and Adml(). WindowsClientStore starts from that result and appends
 * pairs whose bodies are XML text, wrapped by ClientAdmx and ClientAdml. The output depends on the
 * file count alone, so equal counts give equal bytes. No text is escaped on the way, so names,
 * captions and bodies must already be valid inside XML.
 */
#pragma once
// A central store shaped like a Windows PolicyDefinitions folder: a base
// file (windows) of shared top categories and supportedOn definitions with
// no policies, a file (inetres) of nested categories under the base's that
// hold only sub-categories, and many files that hang their categories and
// policies from those of other files, in the ways the real folder does:
// categories with parents in another file (one read after them, too),
// categories of the same name in two namespaces, files with no categories
// of their own, files with no policies, policies in another file's
// categories, supersededAdm, and policies of every class.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace windowsstore {

// One file of the store: its path below the store folder ("x.admx",
// "en-US\\x.adml") and its text.
struct StoreFile {
    // The separator is a backslash, which Linux takes as an ordinary character of a file name.
    QString path;
    // UTF-8 without a byte order mark, with CRLF line ends.
    QByteArray text;
};

namespace detail {
// The default XML namespace of both the ADMX and the ADML root element.
inline const QString kSchema = QStringLiteral("http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions");

// The name is also the id of the category's string, so within one file it must differ from the
// policy names and their _Help ids; text becomes that string in the ADML.
struct Category {
    QString name, text, parent;  // parent: a reference as written, "" for a top one
};
// cls is the class attribute as written. parent is bare for a category of the same file (Cat) and
// has a prefix for one of another file (windows:System). Unlike a category's parent it must not be
// empty, because Admx() writes the parentCategory element in any case.
struct Policy {
    QString name, text, cls, parent;
};
// A prefix counts only within the file that declares it, so a file needs one of these for each
// foreign namespace its references use.
struct Using {
    QString prefix, ns;
};

// One file pair before it is rendered. Admx() and Adml() read the same lists, which keeps each
// string reference in step with its string. The code below initialises this struct by position, so
// moving or inserting a field shifts the values of those initialisers.
struct Template {
    QString file, prefix, ns, superseded;
    QList<Using> uses;
    QList<Category> categories;
    QList<Policy> policies;
    // Writes the two supportedOn definitions and their strings. Only the windows template sets it;
    // the policies that Admx() writes refer to its SUPPORTED_Windows7, so a template with policies
    // must list the windows prefix in uses.
    bool definitions = false;

    // Appends the sections in the order the ADMX schema asks for. A section with no content is
    // left out whole instead of being written empty, which is how files without categories or
    // without policies come about.
    QByteArray Admx() const {
        QString x = QStringLiteral(
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                        "<policyDefinitions xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                        "revision=\"1.0\" schemaVersion=\"1.0\" xmlns=\"") +
                    kSchema + QStringLiteral("\">\r\n  <policyNamespaces>\r\n");
        // The arg() with several values replaces all markers in one pass, so a percent marker
        // inside a value would not be replaced in turn.
        x += QStringLiteral("    <target prefix=\"%1\" namespace=\"%2\" />\r\n").arg(prefix, ns);
        for (const Using& u : uses)
            x += QStringLiteral("    <using prefix=\"%1\" namespace=\"%2\" />\r\n").arg(u.prefix, u.ns);
        x += QStringLiteral("  </policyNamespaces>\r\n");
        if (!superseded.isEmpty()) x += QStringLiteral("  <supersededAdm fileName=\"%1\" />\r\n").arg(superseded);
        x += QStringLiteral("  <resources minRequiredRevision=\"1.0\" />\r\n");
        if (definitions)
            x += QStringLiteral(
                "  <supportedOn>\r\n    <definitions>\r\n"
                "      <definition name=\"SUPPORTED_WindowsVista\" displayName=\"$(string.SUPPORTED_WindowsVista)\" "
                "/>\r\n"
                "      <definition name=\"SUPPORTED_Windows7\" displayName=\"$(string.SUPPORTED_Windows7)\" />\r\n"
                "    </definitions>\r\n  </supportedOn>\r\n");
        if (!categories.isEmpty()) {
            x += QStringLiteral("  <categories>\r\n");
            for (const Category& c : categories) {
                // Both %1 markers take the name, so Logon gives the name Logon and the display
                // name $(string.Logon), the id that Adml() writes.
                x += QStringLiteral("    <category name=\"%1\" displayName=\"$(string.%1)\"").arg(c.name);
                if (c.parent.isEmpty())
                    x += QStringLiteral(" />\r\n");
                else
                    x +=
                        QStringLiteral(">\r\n      <parentCategory ref=\"%1\" />\r\n    </category>\r\n").arg(c.parent);
            }
            x += QStringLiteral("  </categories>\r\n");
        }
        if (!policies.isEmpty()) {
            x += QStringLiteral("  <policies>\r\n");
            // The file name is part of the registry key, because policy names such as P0 come back
            // in many files: P0 of Comp011 sets the value P0 under
            // Software\Policies\Shaped\Comp011, to 1 when enabled and 0 when disabled.
            for (const Policy& p : policies)
                x += QStringLiteral(
                         "    <policy name=\"%1\" class=\"%2\" displayName=\"$(string.%1)\" "
                         "explainText=\"$(string.%1_Help)\" key=\"Software\\Policies\\Shaped\\%3\" "
                         "valueName=\"%1\">\r\n      <parentCategory ref=\"%4\" />\r\n"
                         "      <supportedOn ref=\"windows:SUPPORTED_Windows7\" />\r\n"
                         "      <enabledValue><decimal value=\"1\" /></enabledValue>\r\n"
                         "      <disabledValue><decimal value=\"0\" /></disabledValue>\r\n    </policy>\r\n")
                         .arg(p.name, p.cls, file, p.parent);
            x += QStringLiteral("  </policies>\r\n");
        }
        x += QStringLiteral("</policyDefinitions>\r\n");
        return x.toUtf8();
    }
    // Writes the string table for the ids that Admx() refers to. There is no presentation table,
    // as the policies of a Template have no elements to show.
    QByteArray Adml() const {
        QString x = QStringLiteral(
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                        "<policyDefinitionResources revision=\"1.0\" schemaVersion=\"1.0\" xmlns=\"") +
                    kSchema +
                    QStringLiteral(
                        "\">\r\n  <displayName>%1</displayName>\r\n  <description>%1</description>\r\n"
                        "  <resources>\r\n    <stringTable>\r\n")
                        .arg(file);
        // Appends straight to x, so the calls have to stay between the opening and the closing of
        // the string table.
        auto add = [&x](const QString& id, const QString& text) {
            x += QStringLiteral("      <string id=\"%1\">%2</string>\r\n").arg(id, text);
        };
        if (definitions) {
            add(QStringLiteral("SUPPORTED_WindowsVista"), QStringLiteral("At least Windows Vista"));
            add(QStringLiteral("SUPPORTED_Windows7"), QStringLiteral("At least Windows 7"));
        }
        for (const Category& c : categories) add(c.name, c.text);
        for (const Policy& p : policies) {
            add(p.name, p.text);
            // The suffix must match the explainText reference in Admx(): P0 needs the string
            // P0_Help.
            add(p.name + QStringLiteral("_Help"), QStringLiteral("Explains ") + p.text);
        }
        x += QStringLiteral("    </stringTable>\r\n  </resources>\r\n</policyDefinitionResources>\r\n");
        return x.toUtf8();
    }
};

// Cycles through the three classes: 0 gives Machine, 4 gives User and 5 gives Both. n must not be
// negative, since a negative remainder would index before the array.
inline QString ClassOf(int n) {
    static const char* const classes[] = {"Machine", "User", "Both"};
    return QString::fromLatin1(classes[n % 3]);
}
}  // namespace detail

// The base file's top categories, by name.
inline QStringList WindowsTopCategories() {
    // The order counts: WindowsShapedStore pairs these names with its captions by index and picks
    // a file's top category by the file number modulo 7.
    return {QStringLiteral("System"),       QStringLiteral("WindowsComponents"), QStringLiteral("Network"),
            QStringLiteral("ControlPanel"), QStringLiteral("Printers"),          QStringLiteral("StartMenu"),
            QStringLiteral("Desktop")};
}

// The store's files: windows, inetres, a file (zzlate) whose category
// parents another file's though it sorts last, and `files` files of six
// kinds taken in turn, their names in mixed case and not in the order of
// their numbers.
inline QList<StoreFile> WindowsShapedStore(int files) {
    using namespace detail;
    // Filled in the order windows, inetres, zzlate and then the numbered files, which is also the
    // order of the result; it is not the order of the names.
    QList<Template> all;
    // These two serve both as the target of their own template and as the using entry of other
    // files, so the namespace strings on the two sides cannot drift apart.
    const Using windowsNs{QStringLiteral("windows"), QStringLiteral("Microsoft.Policies.Windows")};
    const Using inetresNs{QStringLiteral("inetres"), QStringLiteral("Microsoft.Policies.InternetExplorer")};

    Template windows{QStringLiteral("windows"), windowsNs.prefix, windowsNs.ns, QString(), {}, {}, {}, true};
    const QStringList tops = WindowsTopCategories();
    const QStringList topTexts = {QStringLiteral("System"),   QStringLiteral("Windows Components"),
                                  QStringLiteral("Network"),  QStringLiteral("Control Panel"),
                                  QStringLiteral("Printers"), QStringLiteral("Start Menu and Taskbar"),
                                  QStringLiteral("Desktop")};
    // An empty parent makes a top category. tops and topTexts must keep the same length and order,
    // or a name gets another's caption.
    for (int t = 0; t < tops.size(); ++t) windows.categories.append({tops[t], topTexts[t], QString()});
    // Logon and GroupPolicy form a second level. Their parent is bare because System is in this
    // same file; numbered files of kinds 1 and 4 put policies in them.
    windows.categories.append({QStringLiteral("Logon"), QStringLiteral("Logon"), QStringLiteral("System")});
    windows.categories.append(
        {QStringLiteral("GroupPolicy"), QStringLiteral("Group Policy"), QStringLiteral("System")});
    all.append(windows);

    Template inetres{QStringLiteral("inetres"),
                     inetresNs.prefix,
                     inetresNs.ns,
                     QStringLiteral("inetres.adm"),
                     {windowsNs},
                     {},
                     {},
                     false};
    // Three levels below windows:WindowsComponents: InternetExplorer, then IZ_SecurityPage and
    // IE_Toolbars, then the two zones under IZ_SecurityPage. InternetExplorer and IZ_SecurityPage
    // get no policies, neither from the loop below nor from the numbered files.
    inetres.categories = {
        {QStringLiteral("InternetExplorer"), QStringLiteral("Internet Explorer"),
         QStringLiteral("windows:WindowsComponents")},
        {QStringLiteral("IZ_SecurityPage"), QStringLiteral("Security Page"), QStringLiteral("InternetExplorer")},
        {QStringLiteral("IZ_Internet"), QStringLiteral("Internet Zone"), QStringLiteral("IZ_SecurityPage")},
        {QStringLiteral("IZ_Intranet"), QStringLiteral("Intranet Zone"), QStringLiteral("IZ_SecurityPage")},
        {QStringLiteral("IE_Toolbars"), QStringLiteral("Toolbars"), QStringLiteral("InternetExplorer")}};
    // The remainder of p by 3 picks the parent here and the class in ClassOf, so the two go
    // together: policies 0, 3 and 6 are Machine in IZ_Internet, 1, 4 and 7 are User in
    // IZ_Intranet, and 2, 5 and 8 are Both in IE_Toolbars.
    for (int p = 0; p < 9; ++p)
        inetres.policies.append({QStringLiteral("IE_P%1").arg(p), QStringLiteral("Internet Explorer setting %1").arg(p),
                                 ClassOf(p),
                                 p % 3 == 0   ? QStringLiteral("IZ_Internet")
                                 : p % 3 == 1 ? QStringLiteral("IZ_Intranet")
                                              : QStringLiteral("IE_Toolbars")});
    all.append(inetres);

    // Has a category but no policies of its own. Files of the last kind below fill LateParent, and
    // the first of them is i = 5, so with fewer than six files the category stays empty.
    Template late{QStringLiteral("zzlate"),
                  QStringLiteral("zzlate"),
                  QStringLiteral("Microsoft.Policies.Late"),
                  QString(),
                  {windowsNs},
                  {},
                  {},
                  false};
    late.categories = {{QStringLiteral("LateParent"), QStringLiteral("Late Parent"), QStringLiteral("windows:System")}};
    all.append(late);
    const Using lateNs{late.prefix, late.ns};

    // With files at 0 the body does not run, so the modulo by files never divides by zero. As 37
    // is prime, the numbers are all different unless files is a multiple of 37. With 20 files, i =
    // 1, 2 and 3 give the numbers 17, 14 and 11.
    for (int i = 0; i < files; ++i) {
        // Names in mixed case, not in number order.
        QString name = QStringLiteral("Comp%1").arg((i * 37) % files, 3, 10, QChar('0'));
        // The spelling follows i modulo 3. With 20 files, i = 1 becomes comp017, i = 2 becomes
        // xComp014 and i = 3 stays Comp011. The lowered or prefixed name also goes into the
        // namespace, the captions and the registry key.
        if (i % 3 == 1) name = name.toLower();
        if (i % 3 == 2) name = QStringLiteral("x") + name;
        // The prefix comp is provisional and is replaced after the switch.
        Template t{
            name, QStringLiteral("comp"), QStringLiteral("Microsoft.Policies.") + name, QString(), {windowsNs}, {}, {},
            false};
        // Tops go round by 7 while kinds go round by 6, so files of one kind land under different
        // tops: kind 0 gets System at i = 0, Desktop at i = 6 and StartMenu at i = 12.
        const QString top = QStringLiteral("windows:") + tops[i % tops.size()];
        // Adds policy P0, P1 and so on to t. The class is fixed by kind and p, as 6 is a multiple
        // of 3: P0 is Machine in kind 0, User in kinds 1 and 4, and Both in kinds 2 and 5.
        auto policy = [&](int p, const QString& parent) {
            t.policies.append({QStringLiteral("P%1").arg(p), QStringLiteral("%1 policy %2").arg(name).arg(p),
                               ClassOf(i + p), parent});
        };
        // Kinds 0 to 5 add 4, 3, 2, 0, 4 and 2 policies, so a full round of six files adds 15.
        // With the 9 of inetres, 12 files make 39 policies. Changing a case changes these totals.
        switch (i % 6) {
            case 0:  // its own category under a top one, and a policy in the top one
                t.categories.append({QStringLiteral("Cat"), name + QStringLiteral(" settings"), top});
                for (int p = 0; p < 3; ++p) policy(p, QStringLiteral("Cat"));
                policy(3, top);
                break;
            case 1:  // no categories of its own
                policy(0, top);
                policy(1, QStringLiteral("windows:Logon"));
                policy(2, QStringLiteral("windows:WindowsComponents"));
                break;
            case 2:  // a category that holds only a sub-category, named as another file's
                // Files of this kind share the category name Diagnostics and differ by namespace.
                // For i = 2 it lies under Network and for i = 8 under WindowsComponents, so the
                // name alone does not identify a category.
                t.categories.append({QStringLiteral("Diagnostics"), QStringLiteral("Diagnostics"), top});
                t.categories.append({QStringLiteral("Diag_%1").arg(i), name + QStringLiteral(" checks"),
                                     QStringLiteral("Diagnostics")});
                // Both policies go into the sub-category, which leaves Diagnostics itself without
                // any.
                for (int p = 0; p < 2; ++p) policy(p, QStringLiteral("Diag_%1").arg(i));
                t.superseded = name + QStringLiteral(".adm");
                break;
            case 3:  // no policies
                // The parent is Network for each file of this kind, whatever top was picked above.
                t.categories.append({QStringLiteral("Empty"), name + QStringLiteral(" (nothing set)"),
                                     QStringLiteral("windows:Network")});
                break;
            case 4:  // policies in the categories of other files
                // The references with inetres: need this using entry, since the template starts
                // with the windows prefix alone.
                t.uses.append(inetresNs);
                policy(0, QStringLiteral("inetres:IZ_Internet"));
                policy(1, QStringLiteral("inetres:IE_Toolbars"));
                policy(2, QStringLiteral("windows:GroupPolicy"));
                // Adding the category after three of the policies does no harm: Admx() writes the
                // categories before the policies whatever the order of the calls here.
                t.categories.append(
                    {QStringLiteral("Own"), name + QStringLiteral(" own"), QStringLiteral("inetres:InternetExplorer")});
                policy(3, QStringLiteral("Own"));
                break;
            default:  // under the category of a file read after it
                // A reader that goes by file name meets Comp, comp and xComp before zzlate, so it
                // must hold this parent reference open until zzlate is read. In the returned list
                // zzlate comes first.
                t.uses.append(lateNs);
                t.categories.append({QStringLiteral("Under"), name + QStringLiteral(" under late"),
                                     QStringLiteral("zzlate:LateParent")});
                policy(0, QStringLiteral("Under"));
                policy(1, QStringLiteral("zzlate:LateParent"));
                break;
        }
        // Gives each numbered file its own prefix, c7 for i = 7. It can wait until here because
        // references to a file's own categories are written without a prefix.
        t.prefix = QStringLiteral("c%1").arg(i);
        all.append(t);
    }

    // Each template yields its ADMX and then its ADML, so the result has 2 * (3 + files) entries:
    // 18 for six files.
    QList<StoreFile> out;
    for (const Template& t : all) {
        out.append({t.file + QStringLiteral(".admx"), t.Admx()});
        out.append({QStringLiteral("en-US\\") + t.file + QStringLiteral(".adml"), t.Adml()});
    }
    return out;
}

namespace detail {
// An ADMX/ADML pair written out whole: the head with its namespaces, the
// body after the resources element, and the ADML's string and presentation
// tables.
inline StoreFile ClientAdmx(const QString& file, const QString& prefix, const QString& ns, const QStringList& uses,
                            const QString& body) {
    // file only names the result; it is not written into the text. body has to bring its own
    // categories and policies elements.
    QString x = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                    "<policyDefinitions xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" revision=\"1.0\" "
                    "schemaVersion=\"1.0\" xmlns=\"") +
                kSchema + QStringLiteral("\">\r\n  <policyNamespaces>\r\n");
    x += QStringLiteral("    <target prefix=\"%1\" namespace=\"%2\" />\r\n").arg(prefix, ns);
    // uses is a flat list of prefix and namespace in turn. Testing u + 1 skips a last item without
    // a partner, and an empty list writes nothing.
    for (qsizetype u = 0; u + 1 < uses.size(); u += 2)
        x += QStringLiteral("    <using prefix=\"%1\" namespace=\"%2\" />\r\n").arg(uses[u], uses[u + 1]);
    // body is joined with + and not passed through arg(), so percent signs in it stay as they are.
    x += QStringLiteral("  </policyNamespaces>\r\n  <resources minRequiredRevision=\"1.0\" />\r\n") + body +
         QStringLiteral("</policyDefinitions>\r\n");
    return {file + QStringLiteral(".admx"), x.toUtf8()};
}
// strings is a flat list of id and text in turn. The ids must match the string references in the
// body given to ClientAdmx for the same file; neither function checks this.
inline StoreFile ClientAdml(const QString& file, const QStringList& strings, const QString& presentations) {
    // The arg() call binds tighter than +, so it fills only the literal it follows, not the XML
    // head or the schema name.
    QString x = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                    "<policyDefinitionResources xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" revision=\"1.0\" "
                    "schemaVersion=\"1.0\" xmlns=\"") +
                kSchema +
                QStringLiteral(
                    "\">\r\n  <displayName>%1</displayName>\r\n  <description>%1</description>\r\n"
                    "  <resources>\r\n    <stringTable>\r\n")
                    .arg(file);
    for (qsizetype s = 0; s + 1 < strings.size(); s += 2)
        x += QStringLiteral("      <string id=\"%1\">%2</string>\r\n").arg(strings[s], strings[s + 1]);
    x += QStringLiteral("    </stringTable>\r\n");
    // Without presentations the whole table is left out, not written empty.
    if (!presentations.isEmpty())
        x += QStringLiteral("    <presentationTable>\r\n") + presentations +
             QStringLiteral("    </presentationTable>\r\n");
    x += QStringLiteral("  </resources>\r\n</policyDefinitionResources>\r\n");
    return {QStringLiteral("en-US\\") + file + QStringLiteral(".adml"), x.toUtf8()};
}
}  // namespace detail

// What a load of the files of WindowsClientStore meets beyond the shape of
// WindowsShapedStore.
struct ClientStoreFacts {
    // The files that name a namespace no file of the store declares (as a
    // client's ServerManager names Microsoft.Policies.Server).
    QStringList MissingPrerequisites = {QStringLiteral("ServerManager"), QStringLiteral("WindowsBackup")};
    // The files with QWORD or multi-string values.
    QStringList QwordMultiString = {QStringLiteral("AppPrivacy"), QStringLiteral("CipherSuiteOrder")};
    // The file with text between its elements, the one "Unexpected Text" row.
    QString StrayText = QStringLiteral("StrayText");
    // A supportedOn reference and a parent category no file defines.
    QString UndefinedSupportedOn = QStringLiteral("windows:SUPPORTED_WindowsNone");
    // This and the reference above use the declared windows prefix, so the namespace is found and
    // only the name in it is unknown. In the files of MissingPrerequisites the whole namespace is
    // unknown.
    QString UndefinedParent = QStringLiteral("windows:NoSuchCategory");
};

// WindowsShapedStore(files) with the files a Windows client's store holds
// beside them, written as Microsoft writes them: the attributes Windows
// reads without a word (required on a listBox, oSort and nosort on a
// dropdownList, noSort on a checkBox, a lower-case defaultvalue on a
// decimalTextBox, valueName on a list), text between the elements of a
// file, a supportedOn reference and a parent category that no file
// defines, files that need a namespace the store lacks, and QWORD and
// multi-string values.
inline QList<StoreFile> WindowsClientStore(int files) {
    using namespace detail;
    // The client files follow the shaped ones: six more pairs, so 12 entries on top of those of
    // WindowsShapedStore. Six numbered files give 18 + 12 = 30 entries.
    QList<StoreFile> out = WindowsShapedStore(files);
    // The same pair as in WindowsShapedStore, but in the flat form that ClientAdmx takes.
    const QStringList windowsNs = {QStringLiteral("windows"), QStringLiteral("Microsoft.Policies.Windows")};
    // Opens a policy element and leaves it open, so that the caller can add elements and must add
    // the closing tag. extra goes directly behind the key's closing quote, so it has to be empty
    // or begin with a space.
    auto policyHead = [](const QString& name, const QString& cls, const QString& key, const QString& parent,
                         const QString& supported, const QString& extra) {
        return QStringLiteral(
                   "    <policy name=\"%1\" class=\"%2\" displayName=\"$(string.%1)\" "
                   "explainText=\"$(string.%1_Help)\" key=\"%3\"%6>\r\n"
                   "      <parentCategory ref=\"%4\" />\r\n      <supportedOn ref=\"%5\" />\r\n")
            .arg(name, cls, key, parent, supported, extra);
    };
    const QString seven = QStringLiteral("windows:SUPPORTED_Windows7");

    // Elements and presentations with the attributes of Microsoft's own files.
    {
        const QString key = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Explorer");
        QString body = QStringLiteral(
            "  <categories>\r\n    <category name=\"Explorer\" "
            "displayName=\"$(string.Explorer)\">\r\n      <parentCategory "
            "ref=\"windows:WindowsComponents\" />\r\n    </category>\r\n  </categories>\r\n"
            "  <policies>\r\n");
        // The policy has no value name of its own; its data is the list, kept in the subkey
        // AllowedApps of the policy's key.
        body += policyHead(QStringLiteral("AllowedApps"), QStringLiteral("Machine"), key, QStringLiteral("Explorer"),
                           seven, QString()) +
                QStringLiteral("      <elements>\r\n        <list id=\"AllowedAppsList\" key=\"") + key +
                QStringLiteral("\\AllowedApps\" valueName=\"App\" />\r\n      </elements>\r\n    </policy>\r\n");
        // One policy with several element kinds: two enums, a boolean, a decimal from 1 to 9 and a
        // list with explicit value names, which lets each entry carry its own name beside its
        // data.
        body += policyHead(QStringLiteral("StartLayout"), QStringLiteral("User"), key, QStringLiteral("Explorer"),
                           seven, QStringLiteral(" valueName=\"StartLayout\"")) +
                QStringLiteral(
                    "      <elements>\r\n"
                    "        <enum id=\"LayoutKind\" valueName=\"LayoutKind\">\r\n"
                    "          <item displayName=\"$(string.Layout_Full)\"><value><decimal value=\"0\" "
                    "/></value></item>\r\n"
                    "          <item displayName=\"$(string.Layout_Small)\"><value><decimal value=\"1\" "
                    "/></value></item>\r\n"
                    "        </enum>\r\n"
                    "        <enum id=\"LayoutOrder\" valueName=\"LayoutOrder\">\r\n"
                    "          <item displayName=\"$(string.Layout_Full)\"><value><decimal value=\"0\" "
                    "/></value></item>\r\n"
                    "        </enum>\r\n"
                    "        <boolean id=\"ShowRecent\" valueName=\"ShowRecent\">\r\n"
                    "          <trueValue><decimal value=\"1\" /></trueValue><falseValue><decimal value=\"0\" "
                    "/></falseValue>\r\n"
                    "        </boolean>\r\n"
                    "        <decimal id=\"Columns\" valueName=\"Columns\" minValue=\"1\" maxValue=\"9\" />\r\n"
                    "        <list id=\"Pinned\" key=\"") +
                key +
                QStringLiteral(
                    "\\Pinned\" valueName=\"Pin\" explicitValue=\"true\" />\r\n"
                    "      </elements>\r\n    </policy>\r\n  </policies>\r\n");
        out.append(ClientAdmx(QStringLiteral("Explorer"), QStringLiteral("explorer"),
                              QStringLiteral("Microsoft.Policies.Explorer"), windowsNs, body));
        // Layout_Full appears once although both enums use it, since a string can serve more than
        // one item.
        const QStringList strings = {QStringLiteral("Explorer"),         QStringLiteral("File Explorer"),
                                     QStringLiteral("AllowedApps"),      QStringLiteral("Allowed apps"),
                                     QStringLiteral("AllowedApps_Help"), QStringLiteral("Lists the allowed apps."),
                                     QStringLiteral("StartLayout"),      QStringLiteral("Start layout"),
                                     QStringLiteral("StartLayout_Help"), QStringLiteral("Sets the Start layout."),
                                     QStringLiteral("Layout_Full"),      QStringLiteral("Full"),
                                     QStringLiteral("Layout_Small"),     QStringLiteral("Small")};
        // Each refId repeats an element id from the body above, so the two must be renamed
        // together. The 4 for Columns lies within its range of 1 to 9.
        const QString presentations = QStringLiteral(
            "      <presentation id=\"AllowedApps\">\r\n"
            "        <listBox refId=\"AllowedAppsList\" required=\"true\">Apps</listBox>\r\n"
            "      </presentation>\r\n"
            "      <presentation id=\"StartLayout\">\r\n"
            "        <dropdownList refId=\"LayoutKind\" noSort=\"true\" oSort=\"true\" "
            "defaultItem=\"0\">Layout</dropdownList>\r\n"
            "        <dropdownList refId=\"LayoutOrder\" nosort=\"true\">Order</dropdownList>\r\n"
            "        <checkBox refId=\"ShowRecent\" defaultChecked=\"true\" noSort=\"true\">Show "
            "recent</checkBox>\r\n"
            "        <decimalTextBox refId=\"Columns\" defaultvalue=\"4\">Columns</decimalTextBox>\r\n"
            "        <listBox refId=\"Pinned\" required=\"true\">Pinned</listBox>\r\n"
            "      </presentation>\r\n");
        out.append(ClientAdml(QStringLiteral("Explorer"), strings, presentations));
    }

    // The names written below come from these fields, so a test that reads the same struct expects
    // exactly what the files contain.
    const ClientStoreFacts facts;
    // Text between elements; a supportedOn reference and a parent category no file defines.
    {
        const QString key = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Stray");
        QString body = QStringLiteral("  <policies>\r\n");
        // This policy has a parent that exists and an undefined supportedOn, and StrayTwo has the
        // reverse, so each gap can be told apart by its policy. The stray words stand after this
        // policy's closing tag, still inside the policies element.
        body += policyHead(QStringLiteral("StrayOne"), QStringLiteral("Machine"), key, QStringLiteral("windows:System"),
                           facts.UndefinedSupportedOn, QStringLiteral(" valueName=\"One\"")) +
                QStringLiteral("    </policy>\r\n    stray words\r\n");
        body += policyHead(QStringLiteral("StrayTwo"), QStringLiteral("Machine"), key, facts.UndefinedParent, seven,
                           QStringLiteral(" valueName=\"Two\"")) +
                QStringLiteral("    </policy>\r\n  </policies>\r\n");
        out.append(ClientAdmx(facts.StrayText, QStringLiteral("stray"), QStringLiteral("Microsoft.Policies.Stray"),
                              windowsNs, body));
        out.append(ClientAdml(facts.StrayText,
                              {QStringLiteral("StrayOne"), QStringLiteral("Stray one"), QStringLiteral("StrayOne_Help"),
                               QStringLiteral("One."), QStringLiteral("StrayTwo"), QStringLiteral("Stray two"),
                               QStringLiteral("StrayTwo_Help"), QStringLiteral("Two.")},
                              QString()));
    }

    // Files that need a namespace the store lacks, with a policy in its category.
    for (const QString& name : facts.MissingPrerequisites) {
        const QString key = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\") + name;
        // ServerManager gives the policy ServerManagerPolicy. The server prefix is declared in the
        // file, but no file of this store has its namespace as a target, so both the category and
        // the supportedOn reference stay open.
        const QString body =
            QStringLiteral("  <policies>\r\n") +
            policyHead(name + QStringLiteral("Policy"), QStringLiteral("Machine"), key,
                       QStringLiteral("server:ServerManagement"), QStringLiteral("server:SUPPORTED_WindowsServer2008"),
                       QStringLiteral(" valueName=\"Off\"")) +
            QStringLiteral("    </policy>\r\n  </policies>\r\n");
        // Joining the lists makes a new one with two pairs, so ClientAdmx writes two using
        // elements, and windowsNs stays unchanged for the files after this one.
        out.append(ClientAdmx(
            name, name.toLower(), QStringLiteral("Microsoft.Policies.") + name,
            windowsNs + QStringList{QStringLiteral("server"), QStringLiteral("Microsoft.Policies.Server")}, body));
        out.append(ClientAdml(name,
                              {name + QStringLiteral("Policy"), name + QStringLiteral(" off"),
                               name + QStringLiteral("Policy_Help"), QStringLiteral("Turns it off.")},
                              QString()));
    }

    // QWORD and multi-string values.
    for (const QString& name : facts.QwordMultiString) {
        const QString key = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\") + name;
        // The policy carries no value name of its own; Limit holds the QWORD and Names the
        // multi-string, both under the policy's key.
        const QString body = QStringLiteral("  <policies>\r\n") +
                             policyHead(name + QStringLiteral("Policy"), QStringLiteral("Machine"), key,
                                        QStringLiteral("windows:Network"), seven, QString()) +
                             QStringLiteral(
                                 "      <elements>\r\n        <longDecimal id=\"Limit\" valueName=\"Limit\" />\r\n"
                                 "        <multiText id=\"Names\" valueName=\"Names\" />\r\n      </elements>\r\n"
                                 "    </policy>\r\n  </policies>\r\n");
        out.append(ClientAdmx(name, name.toLower(), QStringLiteral("Microsoft.Policies.") + name, windowsNs, body));
        // The presentation is put together around name, so AppPrivacy gives the id
        // AppPrivacyPolicy, equal to the policy's name, and its two refIds repeat the element ids
        // Limit and Names.
        out.append(ClientAdml(name,
                              {name + QStringLiteral("Policy"), name + QStringLiteral(" limits"),
                               name + QStringLiteral("Policy_Help"), QStringLiteral("Sets the limits.")},
                              QStringLiteral("      <presentation id=\"") + name +
                                  QStringLiteral("Policy\">\r\n        <longDecimalTextBox refId=\"Limit\">Limit"
                                                 "</longDecimalTextBox>\r\n        <multiTextBox "
                                                 "refId=\"Names\">Names</multiTextBox>\r\n      </presentation>\r\n")));
    }
    return out;
}

}  // namespace windowsstore
