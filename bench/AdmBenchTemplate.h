/*
 * Builds the text of an ADM template in two buffers filled side by side: the category and policy
 * blocks, and the strings that their !! references point to. One loop over categories, with
 * another over policies inside it, writes a policy's block and its strings in the same step, so
 * both carry the same number. The strings are appended last, behind the section header that ends
 * the first buffer. The caller gets the text back and the line count through the reference
 * argument.
 */
#pragma once
// The generated .adm template of the load and write benchmarks: policies in
// 100 categories, each with a drop-down list, an edit text and a numeric
// part, and the [strings] section naming them.
#include <QString>

namespace admbench {

// The template text, CR LF lines; lines counts them.
inline QString Template(int policies, qint64& lines) {
    QString body, strings;
    // The cast comes before the multiplication, so the product is formed in qsizetype and not in
    // int; the sizes are estimates that spare repeated growth.
    body.reserve(qsizetype(policies) * 900);
    strings.reserve(qsizetype(policies) * 400);
    lines = 0;
    // Text added past this lambda would be missing from the count. For 1000 policies the count
    // ends at 24408: 24 lines for each policy, 4 for each category and 8 around them.
    auto line = [&lines](QString& to, const QString& text) {
        to += text;
        to += QLatin1String("\r\n");
        ++lines;
    };
    line(body, QStringLiteral("; generated template"));
    line(body, QStringLiteral("CLASS MACHINE"));
    // Integer division drops the remainder: 250 policies give 2 per category, 200 in all, and
    // fewer than 100 give empty categories.
    const int perCategory = policies / 100;
    for (int c = 0; c < 100; ++c) {
        line(body, QStringLiteral("CATEGORY !!Cat_%1").arg(c));
        line(body, QStringLiteral("\tKEYNAME \"Software\\Policies\\Morvit\\Bench\\Area%1\"").arg(c));
        line(strings, QStringLiteral("Cat_%1=\"Settings area %1\"").arg(c));
        for (int k = 0; k < perCategory; ++k) {
            // Numbers run on across categories, so names stay unique in the whole template: with
            // 10 per category, c = 3 and k = 4 give 34.
            const int p = c * perCategory + k;
            const QString n = QString::number(p);
            line(body, QStringLiteral("\tPOLICY !!Pol_") + n);
            line(body, QStringLiteral("\t\tSUPPORTED !!SUPPORTED_Win7"));
            line(body, QStringLiteral("\t\tEXPLAIN !!Pol_") + n + QStringLiteral("_Help"));
            // A category's policies share its KEYNAME, so the number in each value name keeps them
            // from writing the same registry value.
            line(body, QStringLiteral("\t\tVALUENAME \"Enabled") + n +
                           QStringLiteral("\" VALUEON NUMERIC 1 VALUEOFF NUMERIC 0"));
            line(body, QStringLiteral("\t\tPART !!Pol_") + n + QStringLiteral("_Mode DROPDOWNLIST REQUIRED"));
            line(body, QStringLiteral("\t\t\tVALUENAME \"Mode") + n + QLatin1Char('"'));
            line(body, QStringLiteral("\t\t\tITEMLIST"));
            line(body, QStringLiteral("\t\t\t\tNAME !!Item_Low VALUE NUMERIC 1"));
            line(body, QStringLiteral("\t\t\t\tNAME !!Item_Mid VALUE NUMERIC 2 DEFAULT"));
            line(body, QStringLiteral("\t\t\t\tNAME !!Item_High VALUE NUMERIC 3"));
            line(body, QStringLiteral("\t\t\tEND ITEMLIST"));
            line(body, QStringLiteral("\t\tEND PART"));
            line(body, QStringLiteral("\t\tPART !!Pol_") + n + QStringLiteral("_Name EDITTEXT"));
            line(body, QStringLiteral("\t\t\tVALUENAME \"Name") + n + QStringLiteral("\" MAXLEN 255"));
            line(body, QStringLiteral("\t\tEND PART"));
            line(body, QStringLiteral("\t\tPART !!Pol_") + n + QStringLiteral("_Count NUMERIC"));
            line(body,
                 QStringLiteral("\t\t\tVALUENAME \"Count") + n + QStringLiteral("\" MIN 1 MAX 1000 DEFAULT 10 SPIN 5"));
            line(body, QStringLiteral("\t\tEND PART"));
            line(body, QStringLiteral("\tEND POLICY"));
            line(strings, QStringLiteral("Pol_%1=\"Setting number %1 of the generated area\"").arg(p));
            // The doubled backslashes put a literal \n\n into the text, so the entry stays on one
            // line and counts as one.
            line(strings, QStringLiteral("Pol_%1_Help=\"Explains setting %1 in two paragraphs.\\n\\nWhen enabled, the "
                                         "mode, the name and the count below apply to every computer that receives "
                                         "the policy; when disabled, the defaults of the program apply.\"")
                              .arg(p));
            line(strings, QStringLiteral("Pol_%1_Mode=\"Mode of setting %1:\"").arg(p));
            line(strings, QStringLiteral("Pol_%1_Name=\"Name used by setting %1:\"").arg(p));
            line(strings, QStringLiteral("Pol_%1_Count=\"Count for setting %1:\"").arg(p));
        }
        line(body, QStringLiteral("END CATEGORY"));
    }
    line(body, QString());
    // This must be the last line put into body, because strings follows it directly and has no
    // header of its own.
    line(body, QStringLiteral("[strings]"));
    line(strings, QStringLiteral("SUPPORTED_Win7=\"At least Windows 7\""));
    line(strings, QStringLiteral("Item_Low=Low"));
    line(strings, QStringLiteral("Item_Mid=Medium"));
    line(strings, QStringLiteral("Item_High=High"));
    return body + strings;
}

}  // namespace admbench
