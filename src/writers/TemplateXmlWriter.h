#pragma once
// The streaming XML text output of the ADMX/ADML writer: an element stack
// known by names, one pending start tag and its pending content, lines
// indented by TABs and ended by CR LF. Each line is encoded to UTF-8 once,
// as it is written, into a buffer that the save drains into its temporary
// file; nothing is built as a document.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The text with &, <, > and " as entities. A character XML 1.0 cannot hold
// (XmlUnholdableAt) stays as it is: no writer drops or replaces one, it
// refuses the text (TemplateXmlOutput::OnUnholdable).
QString XMLEscape(const QString& text);
// The position of the first character of the text that XML 1.0 cannot hold
// (a control other than TAB, CR and LF, U+FFFE, U+FFFF, a lone surrogate),
// else -1.
qsizetype XmlUnholdableAt(const QString& text);
// For a policy of the model: the first of its registry keys, value names,
// string values and texts (display name, explain text, part captions, item
// names) that XML 1.0 cannot hold, described for a message
// ("value name \"Va[U+0001]lue\""), else empty. An ADMX file cannot hold
// the policy without changing what it writes.
QString PolicyXmlUnholdable(qint32 policy);
// The text with each character XML cannot hold shown as its code
// ("Poli[U+0007]cies").
QString ShownWithCodes(const QString& text);
// How a message names a character XML cannot hold ("U+0007").
QString UnholdableCode(QChar c);
// The UTF-8 bytes of the text, one character per byte.
QString UTF8Encode(const QString& text);
// Appends the UTF-8 form of the text to out.
void AppendUtf8(QByteArray& out, QStringView text);
// depth - 1 TABs; none below 2.
QString IndentTabs(int depth);
// "TRUE" for a set flag, else "".
QString BoolText(bool flag);

class TemplateXmlOutput {
public:
    // The parent was not open: the message the user sees, once per miss.
    using MissingParent = std::function<void(const QString& message)>;
    // An emitted text holds a character XML cannot hold: the element, the
    // attribute (empty for the element's text) and the text as given.
    using Unholdable = std::function<void(const QString& element, const QString& attribute, const QString& text)>;

    // Stack work happens only while active; lines reach the buffer only
    // while it also emits (the ADMX side of a one-language save is active
    // without emitting, so the walk's names still resolve).
    void SetMode(bool active, bool emits) {
        active_ = active;
        emits_ = active && emits;
    }
    bool Active() const { return active_; }
    bool Emits() const { return emits_; }
    void OnMissingParent(MissingParent handler) { missingParent_ = std::move(handler); }
    void OnUnholdable(Unholdable handler) { unholdable_ = std::move(handler); }

    // Stack back to the document level; pending tag and content emptied.
    void Reset();
    // Adds element under the open parent of that name (case ignored; the
    // occurrence counts same-named open elements from the outside in, 0
    // acting as 1). False, with the message, when no such parent is open.
    bool AddElement(const QString& parent, const QString& name, int occurrence = 1);
    // An empty value is left out unless forced.
    void AddAttribute(const QString& name, const QString& value, bool force = false);
    void AddText(const QString& text);
    void AddComment(const QString& text);
    // Closes every open element.
    void Finish() { AddElement(QString(), QString(), 0); }
    // Writes a line as it stands (the declaration) at the document level.
    void WriteRawLine(const QString& line);

    // The bytes written so far; the caller drains them.
    QByteArray& Buffer() { return buffer_; }
    int Depth() const { return depth_; }

private:
    void Line(std::initializer_list<QStringView> pieces);
    // The name of the element whose start tag is pending.
    QString PendingName() const;
    void CheckHoldable(const QString& attribute, const QString& text);

    QStringList stack_{QString()};
    int depth_ = 0;
    QString pendingTag_;
    QString pendingContent_;
    QByteArray buffer_;
    bool active_ = true;
    bool emits_ = true;
    MissingParent missingParent_;
    Unholdable unholdable_;
};
