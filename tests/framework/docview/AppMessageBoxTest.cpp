// Message boxes of an application: its name is their title, and the button
// pressed is the answer.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/MessageBox.h"
#include "docview/WinApp.h"

namespace {

TEST(MessageBoxes, ShowTheProgramTitleAndAnswerWithTheButtonPressed)
{
    CWinApp app("Проба");
    struct Row {
        UINT type;
        QMessageBox::StandardButton press;
        int answer;
    };
    // The icon flag in the second row must not change which buttons are shown or what they answer.
    for (const Row& r : {Row{MB_OK, QMessageBox::Ok, IDOK}, Row{MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::No, IDNO},
                         Row{MB_YESNOCANCEL, QMessageBox::Cancel, IDCANCEL}}) {
        QString title, text;
        // AfxMessageBox returns only when the box is answered, so the press is queued before the
        // call. The timer fires inside the box's own event loop, while the box is the active modal
        // widget and the captured locals are still alive.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            box->button(r.press)->click();
        });
        EXPECT_EQ(AfxMessageBox("Сохранить?", r.type), r.answer);
        EXPECT_EQ(title, QStringLiteral("Проба"));
        EXPECT_EQ(text, QStringLiteral("Сохранить?"));
    }
}

} // namespace
