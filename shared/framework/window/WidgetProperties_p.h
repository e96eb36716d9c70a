#pragma once

// Internal: what the layer keeps on each widget (id, control class, styles)
// and text access that works for every kind of control widget.
#include <QByteArray>
#include <QString>

#include "core/Types.h"

class QWidget;

namespace afx {

inline constexpr const char* kId = "afxId";
inline constexpr const char* kClass = "afxClass";
inline constexpr const char* kStyle = "afxStyle";
inline constexpr const char* kExStyle = "afxExStyle";
inline constexpr const char* kTemporary = "afxTemporary";
inline constexpr const char* kText = "afxText";

// Sets id (also the object name, so tests find controls), class and styles.
void stamp(QWidget* w, UINT id, const char* className, DWORD style, DWORD exStyle);
UINT widgetId(const QWidget* w);
void setWidgetId(QWidget* w, UINT id);
QByteArray widgetClass(const QWidget* w);
DWORD widgetStyle(const QWidget* w);
DWORD widgetExStyle(const QWidget* w);
void setExStyleBit(QWidget* w, DWORD bit, bool on);
bool isTemporary(const QWidget* w);
void setTemporary(QWidget* w, bool on);

// The first descendant (breadth first) whose id is id.
QWidget* findChildById(const QWidget* parent, UINT id);

QString widgetText(const QWidget* w);
void setWidgetText(QWidget* w, const QString& text);

} // namespace afx

namespace afx {
// The typing limit of an edit field (0: the platform's maximum).
void setTypingLimit(QWidget* w, int nChars);
int typingLimit(const QWidget* w);
} // namespace afx
