#pragma once
// Libraries that only some features use (the directory client, the
// spreadsheet writer), opened by their soname when first used rather than
// named as the program's needed libraries: the dynamic loader would
// otherwise map and relocate them, and everything they bring, at every
// start of every edition.
//
// A library's functions are one table, a struct whose members are the
// header's own prototypes (decltype(&function)), so a call through the
// table cannot drift from the signature the code was compiled against.
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// An open library. Opened for good: it is never closed, as the libraries
// keep state (their own initialisation, handlers at exit) for the process.
class SharedLibrary {
public:
    // dlopen of the soname, every symbol bound at once. False with Error()
    // set when it cannot be opened.
    bool Open(const QString& soname);
    // The function of that name, or false with Error() set.
    template <class F>
    bool Take(const char* name, F& function) {
        void* address = Symbol(name);
        function = reinterpret_cast<F>(address);
        return address != nullptr;
    }
    // "Cannot load <soname>: <the loader's reason>".
    QString Error() const { return error_; }

private:
    void* Symbol(const char* name);
    void* handle_ = nullptr;
    QString soname_;
    QString error_;
};

// A library's table of functions, filled the first time it is asked for;
// that answer, success or failure, holds for the rest of the process, and
// threads asking at once wait for the one that loads.
template <class Table>
class LibraryFunctions {
public:
    // Takes every function of the table from the open library; false when
    // one is missing.
    using Fill = bool (*)(SharedLibrary& library, Table& table);

    LibraryFunctions(const char* soname, Fill fill) : soname_(QString::fromLatin1(soname)), fill_(fill) {
        UseForTest(QString());
    }
    LibraryFunctions(const LibraryFunctions&) = delete;
    LibraryFunctions& operator=(const LibraryFunctions&) = delete;

    QString Soname() const { return current_.load()->soname; }

    // The table, or nullptr with why set to the reason.
    const Table* Get(QString* why = nullptr) {
        State& s = *current_.load();
        std::call_once(s.once, [&] {
            SharedLibrary library;
            s.loaded = library.Open(s.soname) && fill_(library, s.table);
            if (!s.loaded) s.error = library.Error();
        });
        if (!s.loaded && why) *why = s.error;
        return s.loaded ? &s.table : nullptr;
    }

    // Tests: the next Get opens this soname (empty: the built one) afresh.
    // Only while no other thread asks. A table handed out before stays
    // valid, as its library stays open.
    void UseForTest(const QString& soname) {
        states_.push_back(std::make_unique<State>());
        states_.back()->soname = soname.isEmpty() ? soname_ : soname;
        current_ = states_.back().get();
    }

private:
    struct State {
        QString soname;
        std::once_flag once;
        bool loaded = false;
        QString error;
        Table table{};
    };
    const QString soname_;
    const Fill fill_;
    // Every table handed out lives as long as this object.
    std::vector<std::unique_ptr<State>> states_;
    std::atomic<State*> current_{nullptr};
};

// The members and the fill of a table from one list of the library's
// functions, so no member can be left unfilled:
//   #define MY_FUNCTIONS(X) X(lib_open) X(lib_close)
//   struct MyFunctions { MY_FUNCTIONS(OLTRANE_LIBRARY_MEMBER) };
//   bool FillMy(SharedLibrary& library, MyFunctions& table) { return MY_FUNCTIONS(OLTRANE_LIBRARY_TAKE) true; }
#define OLTRANE_LIBRARY_MEMBER(function) decltype(&::function) function = nullptr;
#define OLTRANE_LIBRARY_TAKE(function) library.Take(#function, table.function)&&
