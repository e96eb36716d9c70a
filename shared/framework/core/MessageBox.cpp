#include "MessageBox.h"

#include <cstdio>
#include <utility>

namespace {

constexpr std::size_t kMaxEarlyBoxes = 32;

std::vector<EarlyMessageBox>& earlyBoxes()
{
    static std::vector<EarlyMessageBox> boxes;
    return boxes;
}

int writeToStderr(const CString& text, UINT nType, UINT nIDHelp)
{
    if (earlyBoxes().size() < kMaxEarlyBoxes)
        earlyBoxes().push_back({text, nType, nIDHelp});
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

std::vector<EarlyMessageBox> TakeEarlyMessageBoxes()
{
    return std::exchange(earlyBoxes(), {});
}

int AfxMessageBox(const CString& text, UINT nType, UINT nIDHelp)
{
    // Copied so that a sink may replace itself while it runs.
    const MessageBoxSink sink = currentSink();
    return sink(text, nType, nIDHelp);
}
