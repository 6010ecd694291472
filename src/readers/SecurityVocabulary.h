#pragma once
// The names the settings viewer shows for security-template keys: a display
// category and name, how the value is shown, and units or value texts. Built
// once at start-up of the analysis edition from the built-in rows, this
// computer's %windir%\inf\sceregvl.inf and the program's own
// SecurityOptions.inf (for the registry values the former lacks); read-only
// afterwards.
#include <QHash>
#include <QString>

#include <vector>

struct SecuritySettingEntry {
    QString InfKey;       // "section|key", a bare key, or "Registry Values|<value path>"
    QString RegType;      // registry type code of a catalogue row; empty for built-in rows
    QString DisplayName;  // "category|name" or a bare name
    QString Kind;         // 0 enabled/disabled, 1 number, 2 text, 3 one code of a list,
                          // 4 multiple values, 5 bit flags, 6 list of accounts
    QString Options;      // units (kinds 1, 2, 4) or TAB-separated "code|text" items (3, 5)
};

// Entries from 1 in the order they were added; element 0 holds none.
inline std::vector<SecuritySettingEntry> SecuritySettings(1);
// The trimmed, upper-cased InfKey of every entry to its SecuritySettings index.
inline QHash<QString, qint32> SecurityHashIndex;

// Recreates both tables and fills them: the built-in rows, then this
// computer's catalogue, then the program folder's SecurityOptions.inf.
void LoadSecurityVocabulary();
// Adds one entry unless an entry with the same inf key (case and surrounding
// blanks ignored) is there already: the first one wins. In the options every
// "," becomes a TAB, and a doubled comma of the source stays one comma.
void AddSecuritySetting(const QString& infKey, const QString& regType, const QString& displayName, const QString& kind,
                        const QString& options);
// The SecuritySettings index of the entry whose InfKey matches the key (case
// and surrounding blanks ignored); 0 when there is none.
qint32 FindSecuritySlot(const QString& key);
// The entry a template row names: its key alone, else "section|key" (then
// throughSection is set); slot 0 when neither is there. The answers are kept
// for each spelling, so a key repeated in every GPO is folded once a run.
struct TemplateSlot {
    qint32 slot = 0;
    bool throughSection = false;
};
TemplateSlot FindTemplateSlot(const QString& section, const QString& key);
// Answers kept per template section and per text (a key, a whole line), so
// that what every GPO's template repeats is worked out once. They hold while
// the vocabulary index is the one they were found with and the caller's
// stamp (whatever else the answers depend on) is unchanged; any change of
// either starts them again, and so do texts that never repeat, past a bound.
template <typename Answer, typename Stamp = int>
class SectionMemo {
public:
    static constexpr qsizetype kMostKept = 8192;

    QHash<QString, Answer>& Of(const QString& section, const Stamp& stamp = Stamp()) {
        if (!index_.isSharedWith(SecurityHashIndex) || !(stamp_ == stamp) || kept_ >= kMostKept) {
            Clear();
            index_ = SecurityHashIndex;
            stamp_ = stamp;
        }
        if (last_ == nullptr || !(section.isSharedWith(lastSection_) || section == lastSection_)) {
            // Taken after the insert: adding a section may move the others.
            last_ = &bySection_[section];
            lastSection_ = section;
        }
        return *last_;
    }
    // One answer was added to what Of returned.
    void Added() { ++kept_; }
    void Clear() {
        index_ = {};
        bySection_.clear();
        lastSection_.clear();
        last_ = nullptr;
        kept_ = 0;
    }

private:
    QHash<QString, qint32> index_;  // shares the index the answers came from
    Stamp stamp_{};
    QHash<QString, QHash<QString, Answer>> bySection_;
    QString lastSection_;
    QHash<QString, Answer>* last_ = nullptr;  // bySection_'s entry of lastSection_
    qsizetype kept_ = 0;
};

// The text of the first TAB-separated "code|text" item whose code (trimmed,
// case ignored) matches the trimmed value; "" when none does.
QString SecurityValueText(const QString& value, const QString& list);

// The module's reset to its start values (registered in its .cpp) is linked
// into every program that includes this header.
bool SecurityVocabularyResetLinked();
inline const bool SecurityVocabularyResetAnchor = SecurityVocabularyResetLinked();
