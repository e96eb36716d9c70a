#pragma once

// Dialog templates place a field's label beside it or just above it but do
// not say which field it labels. A screen reader needs to know: each field
// without a name of its own is named by the label standing right before it on
// its row or right above it, which becomes the label's buddy (Qt's way of
// naming a field by a label). Labels with a '&' are left alone, since a buddy
// would turn it into a mnemonic and change what the label shows.
class QWidget;

namespace afx {
void labelFieldsByPosition(QWidget* dialog);
}
