#include "foundation/MyFileHandler.h"

#include "foundation/OKGeneral.h"
#include "foundation/OKMsgfile.h"
#include "platform/Text.h"
#include "platform/Ui.h"

QString ReplaceString(const QString& source, const QString& search, const QString& replacement) {
    // Nothing to look for: cutting at an empty text would lose the source.
    if (search.isEmpty() && replacement.isEmpty()) return source;
    // A replacement holding the search text would be replaced again forever.
    if (search.isEmpty() || FindFirstPos(replacement, search, DontUseCaseSensitive) > 0) {
        LoggedMsgBox(QStringLiteral("Error in ReplaceString:-") + Cr + QStringLiteral("Original=") + search + Cr +
                         QStringLiteral("Final=") + replacement,
                     vbOKCancel);
        return source;
    }
    return ReplaceStrings(source, search, replacement, MayExist, DontUseCaseSensitive, false);
}
