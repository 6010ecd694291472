#include "platform/SharedLibrary.h"

#include <QFile>

#include <dlfcn.h>

namespace {
QString LoaderError() {
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}
}  // namespace

bool SharedLibrary::Open(const QString& soname) {
    soname_ = soname;
    error_.clear();
    // Its own symbols stay its own (RTLD_LOCAL): the program reaches them
    // only through the table, and a missing one shows now, not mid-call.
    handle_ = dlopen(QFile::encodeName(soname).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) error_ = QStringLiteral("Cannot load %1: %2").arg(soname, LoaderError());
    return handle_ != nullptr;
}

void* SharedLibrary::Symbol(const char* name) {
    if (!handle_) return nullptr;
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address)
        error_ = QStringLiteral("Cannot load %1: it has no function %2 (%3)")
                     .arg(soname_, QString::fromLatin1(name), LoaderError());
    return address;
}
