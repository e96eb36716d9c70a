/*
 * Passes message boxes to one replaceable sink; the default prints them, keeps the early ones for
 * a later showing and answers at once.
 */
#include "core/MessageBox.h"

#include <cstdio>
#include <utility>

#include "core/PromptSeam.h"

namespace {

constexpr std::size_t kMaxEarlyBoxes = 32;

std::vector<EarlyMessageBox>& earlyBoxes()
{
    // Built on first use, so a box raised during another file's static initialisation finds the
    // list ready.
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

PromptSeam<int(const CString&, UINT, UINT)>& seam()
{
    static PromptSeam<int(const CString&, UINT, UINT)> seam(writeToStderr);
    return seam;
}

} // namespace

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink)
{
    return seam().Install(std::move(sink));
}

std::vector<EarlyMessageBox> TakeEarlyMessageBoxes()
{
    // The list left behind is empty, so it has room for 32 boxes again.
    return std::exchange(earlyBoxes(), {});
}

int AfxMessageBox(const CString& text, UINT nType, UINT nIDHelp)
{
    return seam()(text, nType, nIDHelp);
}
