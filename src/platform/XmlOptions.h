#pragma once
// Whether the parses this thread makes keep whitespace-only text that is an
// element's only content. The template readers keep it (a string of blanks
// is a string); every other reader never sees it.
void KeepWhitespaceOnlyText(bool keep);
bool KeepsWhitespaceOnlyText();

// Keeps it for the parses made while it lives.
class WhitespaceOnlyTextKept {
public:
    explicit WhitespaceOnlyTextKept(bool keep) : before_(KeepsWhitespaceOnlyText()) { KeepWhitespaceOnlyText(keep); }
    ~WhitespaceOnlyTextKept() { KeepWhitespaceOnlyText(before_); }
    WhitespaceOnlyTextKept(const WhitespaceOnlyTextKept&) = delete;
    WhitespaceOnlyTextKept& operator=(const WhitespaceOnlyTextKept&) = delete;

private:
    bool before_;
};
