#include "platform/HeapPages.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include <gnu/libc-version.h>
#include <unistd.h>

namespace {
// Set in the environment of the program started again: that it was, and
// the GLIBC_TUNABLES it had before (absent when it had none).
constexpr const char* kRestarted = "OLTRANE_HEAP_PAGES_RESTARTED";
constexpr const char* kTunablesBefore = "OLTRANE_TUNABLES_BEFORE";

// The chosen word of a kernel setting written "always [madvise] never".
std::string_view Chosen(std::string_view text) {
    const auto open = text.find('[');
    const auto close = text.find(']', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    return text.substr(open + 1, close - open - 1);
}

bool AtLeast235(std::string_view version) {
    int major = 0, minor = 0;
    if (std::sscanf(std::string(version).c_str(), "%d.%d", &major, &minor) != 2) return false;
    return major > 2 || (major == 2 && minor >= 35);
}

// The value GLIBC_TUNABLES gives a setting; null when it names it not.
// Settings are "name=value" joined by ':'.
std::optional<std::string_view> ValueOf(std::string_view tunables, std::string_view name) {
    for (size_t from = 0; from <= tunables.size();) {
        const size_t end = std::min(tunables.find(':', from), tunables.size());
        const std::string_view setting = tunables.substr(from, end - from);
        const size_t equals = setting.find('=');
        if (setting.substr(0, equals) == name)
            return equals == std::string_view::npos ? std::string_view() : setting.substr(equals + 1);
        from = end + 1;
    }
    return std::nullopt;
}

// Set in the program started again, before its environment is put back.
std::atomic<bool> gStartedWithHugePages{false};
}  // namespace

HeapPagesStart PlanHeapPages(std::string_view thpEnabled, std::string_view glibcVersion, const char* tunables,
                             const char* preload, bool restarted) {
    HeapPagesStart plan;
    if (restarted || Chosen(thpEnabled) != "madvise" || !AtLeast235(glibcVersion)) return plan;
    if (preload && *preload) return plan;
    const std::string_view before = tunables ? std::string_view(tunables) : std::string_view();
    if (ValueOf(before, HugeHeapTunable)) return plan;
    plan.restart = true;
    plan.tunables = std::string(before);
    for (const HeapTunable& t : HeapTunables) {
        if (ValueOf(before, t.name)) continue;
        if (!plan.tunables.empty()) plan.tunables += ':';
        plan.tunables.append(t.name).append("=").append(t.value);
    }
    return plan;
}

namespace {
// The environment as the user gave it, the marks of a new start taken out.
void PutEnvironmentBack() {
    ::unsetenv(kRestarted);
    if (const char* before = std::getenv(kTunablesBefore)) {
        ::setenv("GLIBC_TUNABLES", before, 1);
        ::unsetenv(kTunablesBefore);
    } else {
        ::unsetenv("GLIBC_TUNABLES");
    }
}
}  // namespace

void StartWithHugeHeapPages(char** argv) {
    if (std::getenv(kRestarted)) {
        gStartedWithHugePages = true;
        PutEnvironmentBack();
        return;
    }
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string thp((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const HeapPagesStart plan = PlanHeapPages(thp, gnu_get_libc_version(), tunables, std::getenv("LD_PRELOAD"), false);
    if (!plan.restart || !argv || !argv[0]) return;
    if (tunables) ::setenv(kTunablesBefore, tunables, 1);
    ::setenv(kRestarted, "1", 1);
    ::setenv("GLIBC_TUNABLES", plan.tunables.c_str(), 1);
    // By the file's own name, which the system gives the process as its
    // name (a start through /proc/self/exe would be listed as "exe"); the
    // link itself where the file is gone or unreadable.
    char path[4096];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (size > 0) {
        path[size] = 0;
        ::execv(path, argv);
    }
    ::execv("/proc/self/exe", argv);
    // The new start failed: go on as started.
    PutEnvironmentBack();
}

bool HeapHasHugePages() {
    if (gStartedWithHugePages) return true;
    // As the C library read it at the start; the environment is the
    // process's own from then on, so it is read once.
    static const bool given = [] {
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        const std::optional<std::string_view> value = tunables ? ValueOf(tunables, HugeHeapTunable) : std::nullopt;
        return value && !value->empty() && *value != "0";
    }();
    return given;
}
