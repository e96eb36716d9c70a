#pragma once

// Where a dictionary document shows its state: the term count and a line in
// the status bar. The editor's main frame implements it; the document finds
// it among its views' frames, so it needs no header of the frame.
#include "core/String.h"

class DictionaryStatus {
public:
    // The document's term count changed.
    virtual void UpdateTermCount() = 0;
    // A message about the document for the status bar.
    virtual void SayInStatusBar(const CString& text) = 0;

protected:
    ~DictionaryStatus() = default;
};
