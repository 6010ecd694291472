#pragma once
// The pictures of the template trees' image lists, drawn here: roots, policy
// sets, files and categories. The editors colour a category or file that
// holds policies (grey, yellow, green) to say what it holds.
#include <QColor>
#include <QIcon>

QIcon FolderIcon(const QColor& fill);
QIcon PageIcon(const QColor& band);
QIcon MachineIcon();
QIcon UserIcon();
QIcon PolicySetIcon(bool configured);
