#pragma once
// What the loaders call in the GPO content readers, which are built above
// this library: app/ installs both entries. Without them (a test of the
// loaders alone) the rows stay as read and a GPO's folder is not read; the
// debug trace says so.
#include "platform/Wiring.h"

#include <QString>

struct ReaderHooks {
    // Rewrites a security-template row (extension index, key path, value
    // name, value) into its display form; other rows are left unchanged.
    Hook<void(short ext, QString& keyPath, QString& valueName, QString& value)> TranslateSecuritySetting{
        QStringLiteral("ReaderCalls.TranslateSecuritySetting"), QStringLiteral("the security-template reader")};
    // Reads the SYSVOL folder of the last GPO entry (gpoFolder without a
    // trailing backslash) into NewSettings and sets its RevisionNumber.
    Hook<void(const QString& gpoFolder, qint32 gpoIndex, const QString& userExtensions,
              const QString& machineExtensions)>
        FetchFiles{QStringLiteral("ReaderCalls.FetchFiles"), QStringLiteral("the GPO content reader")};
};

inline ReaderHooks ReaderCalls;
