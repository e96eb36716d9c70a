#pragma once

// Builds the child controls of a dialog template inside a widget: one Qt
// widget per control, in tab order, at its dialog-unit geometry, with its id,
// styles and text, wired to send its notifications to the parent window.
//   BUTTON  push / default push (QPushButton), check box (QCheckBox), radio
//           (QRadioButton), group box (QGroupBox, below its siblings and
//           transparent to the mouse), owner-drawn (OwnerDrawButton)
//   EDIT    QLineEdit, or QTextEdit with ES_MULTILINE
//   STATIC  QLabel
//   LISTBOX QListWidget, or OwnerDrawListBox when owner-drawn
#include <functional>

#include "window/Resources.h"

class QWidget;

void AfxCreateDialogControls(const DLGTEMPLATE& tmpl, QWidget* parent);
QWidget* AfxCreateControl(const DLGITEMTEMPLATE& item, QWidget* parent);

// Replaces the widget of an owner-drawn control kind ("BUTTON" for
// BS_OWNERDRAW, "LISTBOX" for LBS_OWNERDRAW*); without one the layer makes
// an OwnerDrawButton or OwnerDrawListBox (OwnerDraw*.h).
using OwnerDrawWidgetFactory = std::function<QWidget*(const DLGITEMTEMPLATE& item, QWidget* parent)>;
void AfxSetOwnerDrawWidgetFactory(const CString& className, OwnerDrawWidgetFactory factory);

// Wires a control widget's Qt signals and focus events to notifications of
// its parent window (AfxNotifyParent); the factory calls it for every control.
void AfxConnectNotifications(QWidget* control, const CString& className);
