// The programs' start loads only what every run needs: the directory
// client and the spreadsheet writer are opened when first used, so no
// program of the program folder names them among its needed libraries.
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <elf.h>
#include <cstring>

namespace {

// The DT_NEEDED names of an ELF file's dynamic section; empty with why set
// when the file is no 64-bit ELF file or its tables do not fit in it.
QStringList NeededLibraries(const QString& path, QString& why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = "cannot open " + path;
        return {};
    }
    const QByteArray bytes = file.readAll();
    const auto fits = [&](quint64 at, quint64 size) {
        return at <= quint64(bytes.size()) && size <= bytes.size() - at;
    };
    Elf64_Ehdr header;
    if (!fits(0, sizeof header) || std::memcmp(bytes.constData(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64) {
        why = path + " is no 64-bit ELF file";
        return {};
    }
    std::memcpy(&header, bytes.constData(), sizeof header);
    const auto section = [&](quint64 index, Elf64_Shdr& s) {
        const quint64 at = header.e_shoff + index * sizeof s;
        if (index >= header.e_shnum || !fits(at, sizeof s)) return false;
        std::memcpy(&s, bytes.constData() + at, sizeof s);
        return fits(s.sh_offset, s.sh_size);
    };
    QStringList needed;
    bool dynamic = false;
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s, strings;
        if (!section(i, s)) {
            why = path + ": a section header lies outside the file";
            return {};
        }
        if (s.sh_type != SHT_DYNAMIC) continue;
        if (!section(s.sh_link, strings)) {
            why = path + ": the dynamic section's strings lie outside the file";
            return {};
        }
        dynamic = true;
        for (quint64 at = 0; at + sizeof(Elf64_Dyn) <= s.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.constData() + s.sh_offset + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= strings.sh_size) continue;
            const char* name = bytes.constData() + strings.sh_offset + entry.d_un.d_val;
            needed << QString::fromLatin1(name, qstrnlen(name, strings.sh_size - entry.d_un.d_val));
        }
    }
    if (!dynamic) why = path + " has no dynamic section";
    return needed;
}

}  // namespace

TEST(ProgramLibraries, NoProgramNeedsTheDirectoryClientOrTheSpreadsheetWriter) {
    for (const char* program : {"varnek", "Scanner", "Varnek_setup"}) {
        const QString path = testpaths::BinDir() + '/' + program;
        if (!QFileInfo::exists(path) && QLatin1String(program) == QLatin1String("Varnek_setup")) continue;
        QString why;
        const QStringList needed = NeededLibraries(path, why);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        // A sanity check of the reading: every program needs Qt Core.
        EXPECT_TRUE(needed.contains("libQt6Core.so.6")) << program << ": " << needed.join(' ').toStdString();
        for (const QString& library : needed)
            for (const char* lazy : {"libldap", "liblber", "libxlsxwriter"})
                EXPECT_FALSE(library.startsWith(QLatin1String(lazy))) << program << " needs " << library.toStdString();
    }
}
