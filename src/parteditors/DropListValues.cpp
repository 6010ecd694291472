#include "parteditors/DropListValues.h"

#include "foundation/OptionCodes.h"
#include "platform/Text.h"
#include "platform/Ui.h"
#include "runstate/StartupState.h"
#include "templatemodel/EditRoutines.h"
#include "templatemodel/EditWorkingSet.h"
#include "templatemodel/TemplateModel.h"

#include <QHash>

namespace {
bool AllDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// 1, 01 and 001 are one number; text that is not a number keeps its form.
QString NumberKey(const QString& value) {
    const QString t = value.trimmed();
    return AllDigits(t) ? SignificantDigits(t) : t.toUpper();
}

}  // namespace

QString DropTypeName(short kind) {
    return kind >= 0 && size_t(kind) < ValueTypeNames.size() ? ValueTypeNames[size_t(kind)] : ValueTypeNames[0];
}

QString MultiValueLines(const QString& value) {
    QString t = value;
    return t.replace(CrLf, QStringLiteral("\n"));
}

QString MultiValueFromLines(const QString& lines) {
    QString t = lines;
    t.replace(CrLf, QStringLiteral("\n"));
    return t.replace(QLatin1Char('\n'), CrLf);
}

QString DropValueDisplay(const QString& decimal, bool qword, bool grouped) {
    // The low 32 or 64 bits, as the panel shows them; a list row never
    // repeats the panel's overflow message.
    quint64 value = 0;
    for (QChar c : decimal) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        value = value * 10u + (digit ? quint64(c.unicode() - '0') : 0u);
    }
    if (!qword) value &= 0xFFFFFFFFu;
    const QString hex = HexDigits(value).rightJustified(qword ? 16 : 8, QLatin1Char('0'));
    QString shown;
    if (grouped) {
        for (qsizetype k = 0; k < hex.size(); k += 4) {
            if (k > 0) shown += QLatin1Char(' ');
            shown += hex.mid(k, 4);
        }
    } else {
        shown = hex;
    }
    return decimal + QStringLiteral(" (") + shown + QLatin1Char(')');
}

QString StoredDropValue(short kind, const QString& shown) {
    if (kind != TypeNumeric && kind != TypeQword) return shown;
    const qsizetype cut = shown.indexOf(QLatin1Char('('));
    const QString d = (cut < 0 ? shown : shown.left(cut)).trimmed();
    if (kind == TypeQword && d.isEmpty()) return QStringLiteral("0");
    return d;
}

size_t EditedDropListIndex() {
    return EditPartIndex >= 0 && size_t(EditPartIndex) < WorkDropDownListParts.size() ? size_t(EditPartIndex) : 0;
}

bool DropValueInRange(short kind, const QString& digits) {
    // Leading zeros do not make a number larger.
    const QString d = AllDigits(digits) ? SignificantDigits(digits) : digits;
    if (kind == TypeNumeric && !(AllDigits(d) && NumericInRange(d))) {
        MsgBox(QStringLiteral("Numeric values cannot exceed 4,294,967,295"), vbOKOnly);
        return false;
    }
    if (kind == TypeQword && !(AllDigits(d) && QwordInRange(d))) {
        MsgBox(QStringLiteral("QWORD values cannot exceed 18,446,744,073,709,551,615"), vbOKOnly);
        return false;
    }
    return true;
}

std::pair<qint32, qint32> FirstDropClash(const std::vector<DropValueEntry>& entries) {
    QHash<QString, qint32> first;
    first.reserve(qsizetype(entries.size()));
    // The few Type texts, each looked up once.
    QHash<QString, std::pair<QString, bool>> types;
    std::pair<qint32, qint32> best{0, 0};
    for (size_t j = 1; j < entries.size(); ++j) {
        auto known = types.constFind(entries[j].TypeText);
        if (known == types.constEnd()) {
            const QString upper = entries[j].TypeText.trimmed().toUpper();
            const short kind = ValueTypeIndex(upper);
            known = types.insert(entries[j].TypeText,
                                 {upper, (kind == TypeNumeric || kind == TypeQword) && !upper.isEmpty()});
        }
        const QString& type = known->first;
        const bool numeric = known->second;
        const QString key =
            type + QLatin1Char('\n') + (numeric ? NumberKey(entries[j].Value) : entries[j].Value.trimmed().toUpper());
        const auto it = first.constFind(key);
        if (it == first.constEnd()) {
            first.insert(key, qint32(j));
            continue;
        }
        // A later row of a value seen before: (its first row, this row). The
        // pair with the smallest first row wins; for that row this is its
        // smallest j, since a value's second row is met before its others.
        if (best.first == 0 || *it < best.first) best = {*it, qint32(j)};
    }
    return best;
}

QString DropClashMessage(const QString& left, const QString& right) {
    return QStringLiteral(
               "The values for the first Registry key are used by the MMC to determine which selection "
               "was made.") +
           Cr + Cr + QStringLiteral("The values for '") + left + QLatin1Char('\\') + right +
           QStringLiteral("' must be unique.");
}
