#pragma once
// The handles of this program's widgets in the window enumeration of
// platform/Process.h: small numbers given on first use, 0 standing for the
// desktop. A deleted widget's handle is no longer valid.
#include <QtGlobal>

class QWidget;

// The handle of a widget (given on first use); 0 for nullptr.
quint32 WindowHandleOf(QWidget* widget);
// The handle the widget was given, 0 while it has none.
quint32 KnownWindowHandle(QWidget* widget);
// The widget behind a handle; nullptr for 0 and for invalid handles.
QWidget* WidgetOfWindow(quint32 window);
