#pragma once
// The registry XML of the Policy Maker extension (PolicyMaker\Registry.XML of
// a side folder): every "Registry" element, with the attributes of its
// "Properties" child, becomes one row of NewSettings.
#include <QString>
#include <QStringList>

// ProcessXMLFile (declared with the other readers in ReadFrame.h) reads the
// file; this is its scan of the file's text, one line at a time as the lines
// are joined with nothing between them.
void ScanRegistryXmlLines(const QStringList& lines, qint32 gpoIndex);

// An attribute value with the predefined entities (&amp; &lt; &gt; &quot;
// &apos;) and the numeric ones (&#n; &#xh;) decoded; an unknown or malformed
// reference stays as written.
QString DecodeXmlEntities(const QString& value);
