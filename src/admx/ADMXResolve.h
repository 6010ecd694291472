#pragma once
// Turns the references of ADMX files (parent categories, presentations,
// supportedOn names, strings) into indexes of the template model, following
// the namespace prefixes of the referencing file. Lookups go through indexes
// per file that give the first match of the files' own order; they are
// rebuilt when the records they cover change.
#include "templatemodel/TemplateModel.h"

#include <QString>

#include <string_view>

// The Presentations index after the one found last: tried first next time.
inline qint32 PresentationCursor = 0;

// Whether the texts are equal once upper-cased, without copies for ASCII.
bool SameUpperText(QStringView a, QStringView b);

// The file a prefix names ("prefix:name"); the reference becomes the
// upper-cased name. Without a prefix: file, reference unchanged.
qint32 FindPrefixFile(QString& reference, qint32 file);
qint32 FindCategoryReference(const QString& reference, qint32 file);
qint32 ResolvePresentationRef(const QString& reference, qint32 file);
// Unresolved: a row of the resolution-error report, kind 0; the row's
// error names the reference and the policy that names it (usedBy, its name
// attribute; may be empty).
SupportedOnEntry ResolveSupportedOnRef(const QString& reference, qint32 file, const QString& usedBy = QString());
// The first string of the file's range with that ID (any case), 0 when none.
qint32 FindStringByID(qint32 file, const QString& id);
qint32 ResolveStringRef(const QString& reference, qint32 file);
// The same for a reference as the parser holds it (UTF-8): a text is made
// only when it does not resolve.
qint32 ResolveStringRefUtf8(std::string_view reference, qint32 file);

// Resolves the supportedOn reference of every policy from first to the
// policy count into its SupportedOnEntry; when some fail, one box tells how
// many (their rows are in the resolution-error report). Returns that number.
qint32 ResolvePolicySupportedOnRefs(qint32 firstPolicy);

// Forgets every index, and the prefixes already reported, so the next
// lookups see the model as it now stands. Each load starts with it.
void ClearResolveIndexes();

bool ADMXResolveResetLinked();
inline const bool ADMXResolveResetAnchor = ADMXResolveResetLinked();
