#pragma once
// What the loaders call in the GPO content readers, which are built above
// this library: app/ installs each entry when the readers are part of the
// program. An empty entry is skipped (the rows stay as read).
#include <QString>

#include <functional>

struct ReaderHooks {
    // Rewrites a security-template row (extension index, key path, value
    // name, value) into its display form; other rows are left unchanged.
    std::function<void(short ext, QString& keyPath, QString& valueName, QString& value)> TranslateSecuritySetting;
    // Reads the SYSVOL folder of the last GPO entry (gpoFolder without a
    // trailing backslash) into NewSettings and sets its RevisionNumber.
    std::function<void(const QString& gpoFolder, qint32 gpoIndex, const QString& userExtensions,
                       const QString& machineExtensions)>
        FetchFiles;
};

inline ReaderHooks ReaderCalls;
