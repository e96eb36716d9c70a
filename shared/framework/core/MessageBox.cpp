#include "MessageBox.h"

#include <cstdio>
#include <utility>

namespace {

int writeToStderr(const CString& text, UINT nType, UINT)
{
    const char* kind = "";
    switch (nType & MB_ICONMASK) {
    case MB_ICONERROR: kind = "error: "; break;
    case MB_ICONWARNING: kind = "warning: "; break;
    default: break;
    }
    std::fprintf(stderr, "%s%s\n", kind, text.c_str());
    std::fflush(stderr);
    return IDOK;
}

MessageBoxSink& currentSink()
{
    static MessageBoxSink sink = writeToStderr;
    return sink;
}

} // namespace

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink)
{
    if (!sink)
        sink = writeToStderr;
    return std::exchange(currentSink(), std::move(sink));
}

int AfxMessageBox(const CString& text, UINT nType, UINT nIDHelp)
{
    // Copied so that a sink may replace itself while it runs.
    const MessageBoxSink sink = currentSink();
    return sink(text, nType, nIDHelp);
}
