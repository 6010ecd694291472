// Attribute access on the element just returned, needed by targeting and
// its tests before the Preferences walk lands.
#include "foundation/OKMsgfile.h"
#include "readers/Preferences.h"

// placeholder until prefread lands
QString GetAttribute(const QString& name, bool keepCase, bool mayBeMissing) {
    for (size_t i = 1; i < XMLAttributes.size(); ++i) {
        if (XMLAttributes[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return keepCase ? XMLAttributes[i].Value : XMLAttributes[i].Value.toUpper();
    }
    if (!mayBeMissing) DebugLog(QStringLiteral("Could not locate Attribute in GetAttribute:") + name);
    return QString();
}

// placeholder until prefread lands
bool HasAttribute(const QString& name) {
    for (size_t i = 1; i < XMLAttributes.size(); ++i)
        if (XMLAttributes[i].Name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// placeholder until prefread lands
QString AttributePlaceholder(const QString& name) {
    return QStringLiteral("&") + name.toUpper() + QStringLiteral("&else=&");
}
