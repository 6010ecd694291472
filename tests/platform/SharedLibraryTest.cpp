// Libraries opened when first used: the table filled from the library, the
// reasons it cannot be, and one attempt however many threads ask.
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct StringFunctions {
    decltype(&::strlen) strlen = nullptr;
};

std::atomic<int> gFills{0};
const char* gWanted = "strlen";

bool FillString(SharedLibrary& library, StringFunctions& table) {
    ++gFills;
    return library.Take(gWanted, table.strlen);
}

}  // namespace

TEST(SharedLibrary, TableOrTheReasonNamingTheLibrary) {
    struct Case {
        const char* soname;
        const char* function;
        const char* says;  // nullptr: loaded
    } cases[] = {
        {"libc.so.6", "strlen", nullptr},
        {"liboltrane-absent.so.0", "strlen", "Cannot load liboltrane-absent.so.0: liboltrane-absent.so.0: cannot open"},
        {"libc.so.6", "oltrane_absent_function", "Cannot load libc.so.6: it has no function oltrane_absent_function"},
    };
    for (const Case& c : cases) {
        gWanted = c.function;
        LibraryFunctions<StringFunctions> library(c.soname, FillString);
        EXPECT_EQ(library.Soname(), QString::fromLatin1(c.soname));
        QString why;
        const StringFunctions* table = library.Get(&why);
        if (!c.says) {
            ASSERT_TRUE(table) << why.toStdString();
            EXPECT_EQ(table->strlen("four"), 4u);
            EXPECT_TRUE(why.isEmpty());
        } else {
            EXPECT_FALSE(table);
            EXPECT_TRUE(why.startsWith(QLatin1String(c.says))) << why.toStdString();
        }
    }
    gWanted = "strlen";
}

// Each thread gets the answer of the one attempt: the failure, then after a
// test's fresh start the same table.
TEST(SharedLibrary, OneAttemptWhateverTheThreads) {
    const auto askFromThreads = [](LibraryFunctions<StringFunctions>& library) {
        std::vector<const StringFunctions*> got(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = library.Get(); });
        for (std::thread& t : threads) t.join();
        return got;
    };
    gFills = 0;
    gWanted = "oltrane_absent_function";
    LibraryFunctions<StringFunctions> library("libc.so.6", FillString);
    for (const StringFunctions* table : askFromThreads(library)) EXPECT_FALSE(table);
    EXPECT_FALSE(library.Get());
    EXPECT_EQ(gFills, 1);

    gWanted = "strlen";
    library.UseForTest(QString());
    const std::vector<const StringFunctions*> got = askFromThreads(library);
    ASSERT_TRUE(got[0]);
    for (const StringFunctions* table : got) EXPECT_EQ(table, got[0]);
    EXPECT_EQ(gFills, 2);
    EXPECT_EQ(got[0]->strlen("ab"), 2u);

    // A table handed out stays valid when a test names another library.
    library.UseForTest(QStringLiteral("liboltrane-absent.so.0"));
    EXPECT_EQ(library.Soname(), QStringLiteral("liboltrane-absent.so.0"));
    EXPECT_FALSE(library.Get());
    EXPECT_EQ(got[0]->strlen("abc"), 3u);
}
