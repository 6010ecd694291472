#pragma once
// Floors that do a benchmark's job plainly, with none of the program's code:
// files read whole with QFile, XML parsed by pugixml, the program's text
// formats (.adm templates, snapshot files, Registry.pol) cut into their
// tokens, fields or entries by a plain loop, each piece made a string as a
// reader must. A benchmark times one beside the program's work in the same
// run; the counts they return let it check the floor did the whole job.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <vector>

#include <pugixml.hpp>

namespace plainfloor {

inline QByteArray ReadWhole(const QString& linuxPath) {
    QFile f(linuxPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes written to a temporary file beside the path and renamed over
// it, without waiting for the disk.
inline bool WriteReplacing(const QString& linuxPath, const QByteArray& bytes) {
    const QString temporary = linuxPath + QStringLiteral(".part");
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return false;
    out.close();
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(linuxPath).constData()) == 0;
}

// The files below a folder (at any depth) whose names match one of the patterns, sorted.
inline QStringList FilesBelow(const QString& linuxFolder, const QStringList& patterns) {
    QStringList files;
    QDirIterator it(linuxFolder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// Each file read whole and parsed by pugixml; the bytes of the files that
// parsed (a file that does not parse counts nothing).
inline qint64 PugiReadAndParse(const QStringList& linuxPaths) {
    qint64 parsed = 0;
    for (const QString& path : linuxPaths) {
        const QByteArray bytes = ReadWhole(path);
        pugi::xml_document doc;
        if (doc.load_buffer(bytes.constData(), size_t(bytes.size()))) parsed += bytes.size();
    }
    return parsed;
}

// A file read whole, parsed by pugixml and walked node by node without
// recursion, each element's and attribute's name and value and each text
// made a string, as a walk hands them over; the number of nodes (0 when the
// file does not parse).
inline qint64 PugiWalk(const QString& linuxPath, std::vector<QString>& texts) {
    const QByteArray bytes = ReadWhole(linuxPath);
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) return 0;
    qint64 nodes = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        ++nodes;
        if (node.type() == pugi::node_element) {
            texts.push_back(QString::fromUtf8(node.name()));
            for (const pugi::xml_attribute& a : node.attributes()) {
                texts.push_back(QString::fromUtf8(a.name()));
                texts.push_back(QString::fromUtf8(a.value()));
            }
        } else {
            texts.push_back(QString::fromUtf8(node.value()));
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    return nodes;
}

// A text file's characters: UTF-16LE after its byte-order mark, any other
// bytes widened one to one (the code page's letters are Latin-1's).
inline QString Decoded(const QByteArray& bytes) {
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    return QString::fromLatin1(bytes);
}

// A snapshot file cut into lines and tab-separated fields, each field a
// string; the number of lines.
inline qint64 FieldRows(const QString& linuxPath, std::vector<QString>& fields) {
    const QString text = Decoded(ReadWhole(linuxPath));
    qint64 lines = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        qsizetype lineEnd = end > start && text[end - 1] == QLatin1Char('\r') ? end - 1 : end;
        qsizetype field = start;
        for (qsizetype i = start; i <= lineEnd; ++i)
            if (i == lineEnd || text[i] == QLatin1Char('\t')) {
                fields.push_back(text.mid(field, i - field));
                field = i + 1;
            }
        ++lines;
        start = end + 1;
    }
    return lines;
}

// An .adm template cut into its tokens: words, "=", quoted strings (one
// token each, quotes kept out), comments (";" or "//" to the line's end)
// left out; the number of tokens.
inline qint64 AdmTokens(const QString& linuxPath, std::vector<QString>& tokens) {
    const QString text = Decoded(ReadWhole(linuxPath));
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qint64 count = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = p[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char(';') || (c == QLatin1Char('/') && i + 1 < n && p[i + 1] == QLatin1Char('/'))) {
            while (i < n && p[i] != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('"')) {
            qsizetype end = i + 1;
            while (end < n && p[end] != QLatin1Char('"') && p[end] != QLatin1Char('\n')) ++end;
            tokens.push_back(text.mid(i + 1, end - i - 1));
            ++count;
            i = end + 1;
        } else if (c == QLatin1Char('=')) {
            tokens.push_back(QStringLiteral("="));
            ++count;
            ++i;
        } else {
            qsizetype end = i;
            while (end < n && !p[end].isSpace() && p[end] != QLatin1Char('"') && p[end] != QLatin1Char('=')) ++end;
            tokens.push_back(text.mid(i, end - i));
            ++count;
            i = end;
        }
    }
    return count;
}

// A Registry.pol file's entries ([key;name;type;size;data], UTF-16LE after
// the eight-byte header): the key and name made strings, the data copied;
// the number of whole entries.
inline qint64 PolEntries(const QString& linuxPath, std::vector<QString>& texts, std::vector<QByteArray>& data) {
    const QByteArray bytes = ReadWhole(linuxPath);
    const char* p = bytes.constData() + 8;
    const char* const end = bytes.constData() + bytes.size();
    if (bytes.size() < 8) return 0;
    const auto unit = [](const char* at) {
        char16_t u;
        std::memcpy(&u, at, 2);
        return u;
    };
    // A text ended by a NUL unit and the ';' after it.
    const auto text = [&](const char*& at) {
        const char* start = at;
        while (at + 2 <= end && unit(at) != 0) at += 2;
        texts.push_back(QString::fromUtf16(reinterpret_cast<const char16_t*>(start), (at - start) / 2));
        at += 4;
    };
    qint64 entries = 0;
    while (p + 2 <= end && unit(p) == u'[') {
        p += 2;
        text(p);
        text(p);
        if (p + 12 > end) break;
        quint32 size = 0;
        std::memcpy(&size, p + 6, 4);
        p += 12;
        if (qint64(size) + 2 > end - p) break;
        data.emplace_back(p, qsizetype(size));
        p += size;
        if (unit(p) != u']') break;
        p += 2;
        ++entries;
    }
    return entries;
}

}  // namespace plainfloor
