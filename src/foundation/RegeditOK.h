#pragma once
// The quiet registry wrappers: they never show anything and return True (-1)
// or the Win32 code of the step that failed; RegResult holds the last code.
#include "foundation/Regedit.h"

#include <QByteArray>

bool OpenRegKeyQuiet(HKEY hive, const QString& keyPath, quint32 access, HKEY& handle);
qint32 CreateRegKeyAccess(HKEY hive, const QString& keyPath, quint32 access);
qint32 OpenOrCreateRegKey(HKEY hive, const QString& keyPath, quint32 access, HKEY& handle);
qint32 GetRegDword(HKEY hive, const QString& keyPath, const QString& valueName, qint32& number);
qint32 GetRegBinary(HKEY hive, const QString& keyPath, const QString& valueName, QByteArray& data);
qint32 PutRegString(HKEY hive, const QString& keyPath, const QString& valueName, const QString& text);
qint32 PutRegDword(HKEY hive, const QString& keyPath, const QString& valueName, qint32 number);
QString TrimKeySlashes(const QString& keyPath);
