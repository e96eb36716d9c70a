// The About box as it is opened: its texts, the picture painted at (15, 10)
// in the rendered window, the ways to close it, and opening it many times.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "AboutDlg.h"
#include "core/MessageBox.h"
#include "window/Gdi.h"
#include "window/ResourcePath.h"

namespace {

const bool g_editorResources = (framework::setResourceRoot(":/dictionary"), true);

// Calls script with the modal window once it is shown (polling, with a deadline).
void WhenShown(const std::function<void(QWidget*)>& script, QDeadlineTimer deadline = QDeadlineTimer(5000))
{
    QTimer::singleShot(1, [=] {
        QWidget* box = QApplication::activeModalWidget();
        if (box && box->isVisible())
            script(box);
        else if (!deadline.hasExpired())
            WhenShown(script, deadline);
        else
            ADD_FAILURE() << "no modal window was shown";
    });
}

// Runs the box modally; script plays the user and must close it.
INT_PTR RunAboutBox(const std::function<void(QWidget* box)>& script)
{
    WhenShown([script](QWidget* box) {
        script(box);
        if (QApplication::activeModalWidget() == box && box->isVisible()) {
            ADD_FAILURE() << "the script left the box open";
            box->findChild<QPushButton*>(QString::number(IDOK))->click();
        }
    });
    CAboutDlg dlg;
    return dlg.DoModal();
}

QPushButton* OkButton(QWidget* box)
{
    return box->findChild<QPushButton*>(QString::number(IDOK));
}

TEST(AboutDialog, ShowsItsTextsAndThePictureAt15By10)
{
    const QByteArray dib = packed_dib::FindBitmapResource(161);
    const QImage picture = packed_dib::Decode(packed_dib::Bytes(dib), 256);
    ASSERT_EQ(picture.size(), QSize(64, 77));

    RunAboutBox([&](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "О программе");
        QStringList texts;
        for (QLabel* label : box->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains("Словарь."));
        EXPECT_TRUE(texts.contains("Версия: \t3.2 "));
        EXPECT_TRUE(texts.contains("Дата создания: 22.08.98"));
        EXPECT_TRUE(texts.contains("Разработчик:\nPersonal Dictionary team")) << texts.join('|').toStdString();
        ASSERT_TRUE(OkButton(box));
        EXPECT_EQ(OkButton(box)->text(), "Ok    ");

        const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = shown.pixel(5, 5);
        EXPECT_EQ(shown.copy(15, 10, 64, 77), picture);
        // the copy is exactly 64 x 77: the pixels around it are the dialog's
        for (const auto& [x, y] : {std::pair{14, 10}, {15, 9}, {79, 10}, {15, 87}, {79, 87}})
            EXPECT_EQ(shown.pixel(x, y), background) << x << "," << y;
        // the OK button is the round one: its dark shadow crescent is painted
        const QRect button = OkButton(box)->geometry();
        const QRgb shadow = gdi::toQColor(GetSysColor(COLOR_3DDKSHADOW)).rgb();
        int shadowPixels = 0;
        for (int y = button.top(); y <= button.bottom(); ++y)
            for (int x = button.left(); x <= button.right(); ++x)
                shadowPixels += shown.pixel(x, y) == shadow;
        EXPECT_GT(shadowPixels, button.width()) << "no round button drawn";
        OkButton(box)->click();
    });
}

enum class Close { OkButton, EscapeKey, CloseBox };

class AboutDialogClose : public testing::TestWithParam<Close> {};

TEST_P(AboutDialogClose, EndsTheBox)
{
    bool stillOpen = true;
    const INT_PTR result = RunAboutBox([&](QWidget* box) {
        switch (GetParam()) {
        case Close::OkButton: OkButton(box)->click(); break;
        case Close::EscapeKey: {
            box->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            QWidget* focus = box->focusWidget();
            QTest::keyClick(focus ? focus : box, Qt::Key_Escape);
            break;
        }
        case Close::CloseBox: box->close(); break;
        }
        stillOpen = QApplication::activeModalWidget() == box;
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(result, GetParam() == Close::OkButton ? IDOK : IDCANCEL);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutDialogClose, testing::Values(Close::OkButton, Close::EscapeKey, Close::CloseBox));

// A box whose window creation fails: WM_CREATE answers -1.
class FailingBox : public CDialog {
public:
    FailingBox() : CDialog(IDD_ABOUTBOX) {}
    int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FailingBox, CDialog)
    OnWmCreate(&FailingBox::OnCreate),
END_MESSAGE_MAP()

TEST(AboutDialog, AFailedCreationShowsNothing)
{
    // Looks twice, after the dialog's own show: a shown box is closed again.
    auto shown = std::make_shared<bool>(false);
    QTimer::singleShot(0, [shown] {
        QTimer::singleShot(0, [shown] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                *shown = true;
                w->close();
            }
        });
    });
    FailingBox box;
    EXPECT_EQ(box.DoModal(), -1);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(*shown);
    EXPECT_EQ(box.GetSafeWidget(), nullptr);
}

// Run under valgrind or a leak sanitizer (see CMakeLists.txt): every opening
// makes a bitmap and a palette, and each must go with its box.
TEST(AboutDialog, OpeningManyTimesLeavesNothingBehind)
{
    for (int i = 0; i < 50; ++i) {
        const INT_PTR result = RunAboutBox([](QWidget* box) {
            box->grab(); // paint once: a memory context per paint
            OkButton(box)->click();
        });
        ASSERT_EQ(result, IDOK) << i;
    }
}

} // namespace
