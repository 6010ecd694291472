/*
 * Unpacks the parts of a written workbook into plain maps and vectors, so that a test can ask for
 * a cell by row and column. Read loads the styles and shared strings first, because cells refer to
 * both by index, then walks the sheets and fills a Book. A cell keeps only its style index; the
 * Book's tables turn that into boldness or a number format. Looking up an absent cell or an index
 * outside the tables gives a default value instead of failing.
 */
#pragma once
// Reads back what a written .xlsx holds: sheet names, cell texts (shared or
// inline strings), whether a cell's style is bold, and column widths.
#include "TestWorld.h"

#include <pugixml.hpp>

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace xlsx {

// load_buffer parses a copy of the bytes, so a temporary array may be passed.
inline bool Load(pugi::xml_document& doc, const QByteArray& bytes) {
    return bool(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
}

// The text of a <si> or <is> element: its <t> children, rich runs included.
inline QString StringItemText(const pugi::xml_node& item) {
    QString out;
    // The search takes <t> at any depth, which is how text inside rich runs is reached.
    for (pugi::xpath_node t : item.select_nodes(".//t")) out += QString::fromUtf8(t.node().text().get());
    return out;
}

// Column letters of a cell reference ("AB12" -> 28) and its row (12).
inline void SplitRef(const QString& ref, int& column, int& row) {
    // Letters are base-26 digits with A as 1: "AB" gives 1, then 1 * 26 + 2 = 28. An empty
    // reference leaves column and row at 0.
    column = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter()) column = column * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    row = ref.mid(i).toInt();
}

struct Cell {
    QString text;
    int style = 0;
    QString type;  // "s" shared string, "inlineStr", "n" number (the attribute left out)
};

struct Sheet {
    QString name;
    std::map<std::pair<int, int>, Cell> cells;  // (row, column), 1-based
    std::map<int, double> widths;               // column -> width attribute
    std::map<int, int> rowStyles;               // row -> s attribute of <row>

    // An absent cell and an empty one both give an empty text; Type or Style tells them apart.
    QString Text(int row, int column) const {
        auto c = cells.find({row, column});
        return c == cells.end() ? QString() : c->second.text;
    }
    QString Type(int row, int column) const {
        auto c = cells.find({row, column});
        return c == cells.end() ? QString() : c->second.type;
    }
    // An absent cell gives -1, which Bold answers with false and NumberFormat with an empty
    // string.
    int Style(int row, int column) const {
        auto c = cells.find({row, column});
        return c == cells.end() ? -1 : c->second.style;
    }
    // Counts rows that hold a cell, so a row with only a style is left out; a sheet without cells
    // gives 0.
    int LastRow() const {
        int last = 0;
        for (const auto& [rc, cell] : cells) last = std::max(last, rc.first);
        return last;
    }
};

struct Book {
    std::vector<Sheet> sheets;
    std::vector<bool> boldStyles;        // cellXfs index -> its font is bold
    std::vector<QString> numberFormats;  // cellXfs index -> its custom number format, or empty

    bool Bold(int style) const { return style >= 0 && size_t(style) < boldStyles.size() && boldStyles[size_t(style)]; }
    QString NumberFormat(int style) const {
        return style >= 0 && size_t(style) < numberFormats.size() ? numberFormats[size_t(style)] : QString();
    }
};

// Sheets in workbook order; their parts are xl/worksheets/sheet<n>.xml.
inline Book Read(const QString& path) {
    Book book;
    pugi::xml_document wb, shared, styles;
    Load(wb, testworld::ZipEntry(path, QStringLiteral("xl/workbook.xml")));
    Load(styles, testworld::ZipEntry(path, QStringLiteral("xl/styles.xml")));
    QStringList strings;
    const QByteArray sharedBytes = testworld::ZipEntry(path, QStringLiteral("xl/sharedStrings.xml"));
    // With no shared strings the list stays empty, and a lookup in it gives an empty text.
    if (!sharedBytes.isEmpty() && Load(shared, sharedBytes))
        for (pugi::xml_node si : shared.child("sst").children("si")) strings << StringItemText(si);

    std::vector<bool> boldFonts;
    // A font counts as bold by the presence of its <b> child alone.
    for (pugi::xml_node font : styles.child("styleSheet").child("fonts").children("font"))
        boldFonts.push_back(bool(font.child("b")));
    // Holds the formats that the workbook defines itself; an xf with a built-in format id finds
    // nothing here and gets an empty string.
    std::map<unsigned, QString> formatCodes;
    for (pugi::xml_node f : styles.child("styleSheet").child("numFmts").children("numFmt"))
        formatCodes[f.attribute("numFmtId").as_uint()] = QString::fromUtf8(f.attribute("formatCode").value());
    // Both vectors grow by one entry per xf, which keeps their index equal to the s attribute of a
    // cell.
    for (pugi::xml_node xf : styles.child("styleSheet").child("cellXfs").children("xf")) {
        const size_t font = xf.attribute("fontId").as_uint();
        book.boldStyles.push_back(font < boldFonts.size() && boldFonts[font]);
        const auto code = formatCodes.find(xf.attribute("numFmtId").as_uint());
        book.numberFormats.push_back(code == formatCodes.end() ? QString() : code->second);
    }

    int n = 0;
    for (pugi::xml_node s : wb.child("workbook").child("sheets").children("sheet")) {
        Sheet sheet;
        sheet.name = QString::fromUtf8(s.attribute("name").value());
        pugi::xml_document ws;
        Load(ws, testworld::ZipEntry(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(++n)));
        pugi::xml_node root = ws.child("worksheet");
        // One <col> covers a range: min 2 and max 4 give columns 2, 3 and 4 the same width.
        for (pugi::xml_node col : root.child("cols").children("col"))
            for (int c = col.attribute("min").as_int(); c <= col.attribute("max").as_int(); ++c)
                sheet.widths[c] = col.attribute("width").as_double();
        for (pugi::xml_node row : root.child("sheetData").children("row")) {
            // A row without the attribute gets no entry, which keeps "no style" apart from style
            // 0.
            if (row.attribute("s")) sheet.rowStyles[row.attribute("r").as_int()] = row.attribute("s").as_int();
            for (pugi::xml_node c : row.children("c")) {
                int column = 0, r = 0;
                SplitRef(QString::fromUtf8(c.attribute("r").value()), column, r);
                Cell cell;
                cell.style = c.attribute("s").as_int();
                const QString type = QString::fromUtf8(c.attribute("t").value());
                cell.type = type.isEmpty() ? QStringLiteral("n") : type;
                // For "s" the <v> element holds an index into the shared strings, not text; an
                // index out of range gives an empty text. Numbers stay as the characters written
                // in the file.
                if (type == QLatin1String("s"))
                    cell.text = strings.value(c.child("v").text().as_int());
                else if (type == QLatin1String("inlineStr"))
                    cell.text = StringItemText(c.child("is"));
                else
                    cell.text = QString::fromUtf8(c.child("v").text().get());
                sheet.cells[{r, column}] = cell;
            }
        }
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

}  // namespace xlsx
