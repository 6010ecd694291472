// Row helpers every GPO content reader shares.
#include "readers/ReadFrame.h"

#include "acquisition/PolicyInfo.h"
#include "foundation/OKMsgfile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Ui.h"

#include <QStringList>

SettingEntry& AppendSettingRow(qint32 gpoIndex) {
    SettingEntry row;
    row.GPOSource = gpoIndex;
    row.Class = 2;
    row.UserMach = CurrentSide;
    row.ExtInt = CurrentExt;
    NewSettings.push_back(std::move(row));
    return NewSettings.back();
}

short SideOfPath(const QString& path) {
    const QStringList parts = QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'));
    auto sideOf = [](const QString& part) -> short {
        if (part.compare(QLatin1String("Machine"), Qt::CaseInsensitive) == 0) return 0;
        if (part.compare(QLatin1String("User"), Qt::CaseInsensitive) == 0) return 1;
        return -1;
    };
    for (qsizetype i = parts.size() - 2; i >= 0; --i) {
        if (!IsGuidForm(parts[i])) continue;
        const short side = sideOf(parts[i + 1]);
        if (side >= 0) return side;
        break;
    }
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        const short side = sideOf(parts[i]);
        if (side >= 0) return side;
    }
    return CurrentSide;
}

void MarkExtensionPresent(const QString& path) {
    if (GPOs.size() < 2 || CurrentExt <= 0) return;
    auto& table = GPOs.back().ExtSettings[size_t(SideOfPath(path))];
    if (size_t(CurrentExt) >= table.size()) table.resize(size_t(CurrentExt) + 1);
    table[size_t(CurrentExt)].Listed = true;
}

QString RemoveReservedChars(QString line) {
    line.remove(QChar(0xFE));
    line.remove(QChar(0xFF));
    return line;
}

void AddLoadError(const QString& comment, const QString& policy, const QString& domain) {
    if (LoadSteps.AddLoadError) {
        LoadSteps.AddLoadError(comment, policy, domain);
        return;
    }
    DebugLog(QStringLiteral("Load error: ") + domain + QStringLiteral(" - ") + policy + QStringLiteral(" - ") + comment);
}

bool ReadGpoFile(const QString& path, QByteArray& bytes) {
    const int e = ReadWholeFile(ToLinuxPath(path), bytes);
    if (e == 0) return true;
    MsgBox(QStringLiteral("Unable to read the file (error") + Str(e) + QStringLiteral(").") + Cr + QStringLiteral("filename:") +
               DQ + path + DQ,
           vbOKOnly);
    return false;
}
