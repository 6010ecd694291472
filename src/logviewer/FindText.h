#pragma once
// The log viewer's find: whether a message holds the searched text in any
// case, with exactly the answer of QStringMatcher(text, Qt::CaseInsensitive).
// An ASCII search over ASCII messages, nearly all a log holds, runs a
// Horspool search that folds case inline; QStringMatcher folds every
// character through the Unicode tables and costs several times more.
#include "logviewer/LineStore.h"
#include "platform/Text.h"

#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <array>

class AsciiFoldSearch {
public:
    enum class Found { No, Yes, Unsure };

    AsciiFoldSearch() = default;
    // Only for a pattern of ASCII characters (IsAscii, platform/Text.h).
    explicit AsciiFoldSearch(QStringView pattern) : pattern_(pattern.size(), Qt::Uninitialized) {
        const qsizetype m = pattern.size();
        char16_t* p = reinterpret_cast<char16_t*>(pattern_.data());
        for (qsizetype q = 0; q < m; ++q) p[q] = Lower(pattern.utf16()[q]);
        skip_.fill(m);
        for (qsizetype q = 0; q + 1 < m; ++q) skip_[p[q]] = m - 1 - q;
    }

    // Unsure when the search had to compare or skip by a character beyond
    // ASCII: some of those fold onto ASCII letters (U+017F onto s, U+212A
    // onto k), so only the Unicode tables can tell. Characters skipped over
    // unread do not count: a skip rests only on the character it read.
    // A narrow text (Latin-1 bytes) is searched as it stands: a byte of 0x80
    // or above is as unsure as the character it stands for.
    Found In(QStringView text) const { return In(text.utf16(), text.size()); }
    Found In(const LineText& text) const {
        return text.IsWide() ? In(text.Utf16(), text.size())
                             : In(reinterpret_cast<const uchar*>(text.Latin1()), text.size());
    }

    qsizetype Size() const { return pattern_.size(); }

private:
    template <typename C>
    Found In(const C* t, qsizetype n) const {
        const qsizetype m = pattern_.size();
        if (m == 0) return Found::Yes;  // as QStringMatcher: found at 0, also in an empty text
        if (n < m) return Found::No;
        const char16_t* p = reinterpret_cast<const char16_t*>(pattern_.constData());
        const char16_t last = p[m - 1];
        for (qsizetype end = m - 1; end < n;) {
            const char16_t c = t[end];
            if (c >= 0x80) return Found::Unsure;
            const char16_t lc = Lower(c);
            if (lc == last) {
                const C* w = t + end - (m - 1);
                qsizetype k = m - 2;
                for (; k >= 0; --k) {
                    const char16_t d = w[k];
                    if (d >= 0x80) return Found::Unsure;
                    if (Lower(d) != p[k]) break;
                }
                if (k < 0) return Found::Yes;
            }
            end += skip_[lc];
        }
        return Found::No;
    }

    static char16_t Lower(char16_t c) { return unsigned(c - u'A') < 26u ? char16_t(c + (u'a' - u'A')) : c; }

    QString pattern_;  // lower-cased
    std::array<qsizetype, 128> skip_{};
};

// The find of one search text over many messages.
class MessageFinder {
public:
    explicit MessageFinder(const QString& search) : ascii_(IsAscii(search)), matcher_(search, Qt::CaseInsensitive) {
        if (ascii_) fast_ = AsciiFoldSearch(search);
    }
    bool In(QStringView message) const { return In(LineText(message)); }
    // A narrow message the fast search cannot decide is searched as the
    // UTF-16 text it stands for, so both forms give the same answer.
    bool In(const LineText& message) const {
        if (ascii_) {
            const AsciiFoldSearch::Found f = fast_.In(message);
            if (f != AsciiFoldSearch::Found::Unsure) return f == AsciiFoldSearch::Found::Yes;
        }
        return matcher_.indexIn(message.WideIn(scratch_)) >= 0;
    }
    // How far into a message of n characters the search first reads (-1:
    // not at all), for prefetching it.
    qsizetype FirstRead(qsizetype n) const {
        if (!ascii_) return n > 0 ? 0 : -1;
        return fast_.Size() == 0 || n < fast_.Size() ? -1 : fast_.Size() - 1;
    }

private:
    bool ascii_;
    AsciiFoldSearch fast_;
    QStringMatcher matcher_;
    mutable QString scratch_;
};
