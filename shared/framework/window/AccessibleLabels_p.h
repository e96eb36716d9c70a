#pragma once

// Dialog templates place a field's label beside it or just above it but do
// not say which field it labels. A screen reader needs to know: each field
// without a name of its own is named by the label ending in a colon that
// stands right before it on its row or right above it, which becomes the
// label's buddy (Qt's way of naming a field by a label). Only such fixed
// captions without a '&' are taken: a buddy turns a '&' into a mnemonic, so a
// label whose text changes (the spy's word) could come to show otherwise.
// A field no label names takes the caption of a check box ending in a colon
// right above or before it ("Open automatically:" over a path), or else the
// caption of the group box it lies in.
class QWidget;

namespace afx {
void labelFieldsByPosition(QWidget* dialog);
}
