// The message box seam: an installed sink answers, the default one answers
// OK and keeps what it was asked to show for the program to show later.
#include <gtest/gtest.h>

#include "MessageBoxRecorder.h"
#include "core/MessageBox.h"

TEST(MessageBox, InstalledSinkAnswersAndDefaultKeepsEarlyBoxes)
{
    TakeEarlyMessageBoxes();
    EXPECT_EQ(AfxMessageBox("before any window", MB_ICONWARNING), IDOK);
    {
        test::MessageBoxRecorder recorder(IDNO);
        EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNOCANCEL | MB_ICONQUESTION, 7), IDNO);
        ASSERT_EQ(recorder.shown().size(), 1u);
        EXPECT_EQ(recorder.shown()[0].text, "Save changes?");
        EXPECT_EQ(recorder.shown()[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(recorder.shown()[0].helpId, 7u);
    }
    const std::vector<EarlyMessageBox> early = TakeEarlyMessageBoxes();
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].text, "before any window");
    EXPECT_EQ(early[0].nType, MB_ICONWARNING);
    EXPECT_TRUE(TakeEarlyMessageBoxes().empty());

    SetMessageBoxSink([](const CString&, UINT, UINT) { return IDCANCEL; });
    EXPECT_EQ(AfxMessageBox("x", MB_OKCANCEL), IDCANCEL);
    SetMessageBoxSink(nullptr); // back to the default
    EXPECT_EQ(AfxMessageBox("y", MB_OKCANCEL), IDOK);
    EXPECT_EQ(TakeEarlyMessageBoxes().size(), 1u);
}
