// The whole-process floor of a template folder's load: every .admx and
// .adml file below a folder read whole and parsed by pugixml, documents
// dropped, nothing of the program's own code. Run beside `admx_store load`
// on the same folder; it prints the files and bytes it parsed, and the
// parse's own wall and processor time (the process's start and end left
// out), for scripts/store-load.
#include "../BenchClock.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {
bool EndsWithNoCase(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// The files in name order, so both programs meet them alike.
void Collect(const std::string& dir, std::vector<std::string>& files) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string path = dir + "/" + n;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            Collect(path, files);
        else if (S_ISREG(st.st_mode) && (EndsWithNoCase(n, ".admx") || EndsWithNoCase(n, ".adml")))
            files.push_back(path);
    }
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    fstat(fd, &st);
    bytes.resize(size_t(st.st_size));
    size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + used, bytes.size() - used);
        if (got <= 0) break;
        used += size_t(got);
    }
    close(fd);
    bytes.resize(used);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: parse_folder <folder>\n");
        return 2;
    }
    const auto start = benchclock::Clock::now();
    const double cpu = benchclock::CpuSeconds(RUSAGE_SELF);
    std::vector<std::string> files;
    Collect(argv[1], files);
    size_t bytes = 0, failed = 0;
    std::string text;
    for (const std::string& f : files) {
        if (!ReadWhole(f, text)) {
            ++failed;
            continue;
        }
        bytes += text.size();
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size())) ++failed;
    }
    const double parseWall = benchclock::Seconds(start) * 1e3;
    const double parseCpu = (benchclock::CpuSeconds(RUSAGE_SELF) - cpu) * 1e3;
    std::printf("%zu files, %zu bytes, %zu failed\n", files.size(), bytes, failed);
    std::printf("parse: %.1f ms wall, %.1f ms processor\n", parseWall, parseCpu);
    return failed ? 1 : 0;
}
