#pragma once
// The program's wiring: the entries (Hook) through which a library calls
// code that is built above it (another subsystem's window or model, another
// edition). app/ installs every entry of the subsystems the program holds;
// each entry is named and listed in one table, so a test can find the ones
// left empty, and ResetPlatformState empties them all.
//
// A required entry that is called while empty never passes unnoticed: the
// call does nothing (it returns the result type's default) and the debug
// trace names the entry and what is not built. An
// optional entry has a meaning when empty (nothing to prepare, the library's
// own way), so its empty call is no gap and is not traced.
//
// A window's services that the code below it calls (the load-status window's
// label and list, the settings viewer's progress line) are interfaces: the
// window registers itself in a ServiceSlot while it exists; while none is
// registered, the slot answers with the interface's own defaults, what that
// code does without a window.
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

enum class EntryKind { Required, Optional };

class WiringEntry {
public:
    // name: how the code spells the entry ("StartupCalls.ShowTaskWizard");
    // missing: what is not built while it is empty ("the task wizard").
    WiringEntry(QString name, QString missing, EntryKind kind);
    virtual ~WiringEntry();
    WiringEntry(const WiringEntry&) = delete;
    WiringEntry& operator=(const WiringEntry&) = delete;

    const QString& Name() const { return name_; }
    const QString& Missing() const { return missing_; }
    EntryKind Kind() const { return kind_; }
    virtual bool Installed() const = 0;
    virtual void Clear() = 0;

    // True when installed; otherwise false, and the trace says what is
    // missing (for a caller that does something else without it).
    bool Available() const;

    // The function the entry was connected to (Hook::Connect), so a test can
    // compare it with the one the entry must reach; empty while the entry is
    // empty or filled some other way.
    const std::any& Target() const { return target_; }

protected:
    void ReportMissing() const;
    std::any target_;

private:
    QString name_;
    QString missing_;
    EntryKind kind_;
};

template <class Signature>
class Hook;

template <class R, class... A>
class Hook<R(A...)> final : public WiringEntry {
public:
    using Function = std::function<R(A...)>;

    Hook(QString name, QString missing, EntryKind kind = EntryKind::Required)
        : WiringEntry(std::move(name), std::move(missing), kind) {}

    Hook& operator=(Function f) {
        f_ = std::move(f);
        target_.reset();
        return *this;
    }
    // Fills the entry with a function of the library that provides it and
    // records which one (Target).
    template <class F>
    requires std::is_function_v<F>
    void Connect(F* target) {
        f_ = target;
        target_ = target;
    }
    // The same for a member function, called on the window that object
    // gives each time; the member function is what is recorded.
    template <class C, class M>
    void Connect(C* (*object)(), M C::*member) {
        f_ = [object, member](A... args) -> R {
            if constexpr (std::is_void_v<R>)
                (object()->*member)(std::forward<A>(args)...);
            else
                return (object()->*member)(std::forward<A>(args)...);
        };
        target_ = member;
    }
    explicit operator bool() const { return bool(f_); }
    bool Installed() const override { return bool(f_); }
    void Clear() override {
        f_ = nullptr;
        target_.reset();
    }

    // The installed function, or (traced when required) nothing.
    R operator()(A... args) const {
        if (f_) return f_(std::forward<A>(args)...);
        if (Kind() == EntryKind::Required) ReportMissing();
        if constexpr (!std::is_void_v<R>) return R{};
    }

private:
    Function f_;
};

// Every entry of the table, in the order they were made.
std::vector<const WiringEntry*> WiringEntries();
// The names of the required entries nobody installed.
QStringList MissingEntries();
// Empties every entry and withdraws every registered service.
void ResetWiring();
// Where the missing-entry lines go; the debug trace of foundation installs
// itself here, so this library needs none of it.
void SetWiringTrace(std::function<void(const QString& line)> trace);

// The window of one interface that is registered now, or the interface's
// defaults while none is.
template <class Interface>
class ServiceSlot final : public WiringEntry {
public:
    explicit ServiceSlot(QString name) : WiringEntry(std::move(name), QString(), EntryKind::Optional) {}

    Interface& operator()() { return current_ ? *current_ : defaults_; }
    Interface* Current() const { return current_; }
    void Register(Interface* service) { current_ = service; }
    // A window withdraws only itself: a newer one may have registered since.
    void Withdraw(Interface* service) {
        if (current_ == service) current_ = nullptr;
    }
    bool Installed() const override { return current_ != nullptr; }
    void Clear() override { current_ = nullptr; }

private:
    Interface* current_ = nullptr;
    Interface defaults_;
};
