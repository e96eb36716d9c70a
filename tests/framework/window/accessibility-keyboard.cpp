// Template dialogs used from the keyboard alone: Tab walks the controls in the
// template's order, skipping labels, group boxes and disabled controls, also
// out of a multi-line field.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "TemplateControl.h"
#include "window/ControlFactory.h"
#include "window/Styles.h"
#include "window/WidgetProperties_p.h"

namespace {

using test::control;

// The ids of the controls that Tab reaches, from the first one round to it again.
std::vector<UINT> tabWalk(QWidget& dialog, UINT first, int steps)
{
    afx::findChildById(&dialog, first)->setFocus();
    std::vector<UINT> ids;
    for (int i = 0; i < steps; ++i) {
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
        QWidget* focused = QApplication::focusWidget();
        while (focused && afx::widgetId(focused) == 0xFFFF && focused->parentWidget() != &dialog)
            focused = focused->parentWidget();
        ids.push_back(focused ? afx::widgetId(focused) : 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return ids;
}

} // namespace

TEST(AccessibleKeyboard, TabWalksTheTemplatesOrder)
{
    struct Row {
        const char* name;
        DLGTEMPLATE tmpl;
        UINT first;
        std::vector<UINT> walk;
    };
    DLGTEMPLATE form; // the editor's form, Delete disabled
    form.size = CSize(258, 278);
    form.controls = {
        control(1016, "LISTBOX", "", 7, 45, 244, 145, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | WS_TABSTOP),
        control(1020, "EDIT", "", 89, 17, 140, 16, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        control(1008, "EDIT", "", 15, 220, 110, 12, WS_BORDER | WS_TABSTOP),
        control(1005, "EDIT", "", 136, 220, 104, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        control(1009, "BUTTON", "Добавить  ", 10, 245, 51, 20, BS_OWNERDRAW | WS_TABSTOP),
        control(1010, "BUTTON", "Удалить  ", 65, 245, 54, 20, BS_OWNERDRAW | WS_TABSTOP | WS_DISABLED),
        control(1011, "BUTTON", "Редактировать", 123, 245, 68, 20, BS_OWNERDRAW | WS_TABSTOP),
        control(0xFFFF, "BUTTON", "Интерфейс поиска", 7, 5, 244, 35, BS_GROUPBOX),
        control(0xFFFF, "STATIC", "Английское слово:", 22, 20, 65, 8),
    };
    DLGTEMPLATE popup; // the spy's popup: the translation field and the add button
    popup.size = CSize(178, 101);
    popup.controls = {
        control(1001, "STATIC", "Static", 14, 12, 65, 64, SS_CENTER | WS_GROUP),
        control(1000, "EDIT", "", 90, 12, 81, 64, ES_CENTER | ES_MULTILINE | WS_TABSTOP),
        control(1003, "STATIC", "Static", 37, 76, 18, 8, SS_CENTER | WS_GROUP),
        control(1006, "BUTTON", "", 161, 2, 15, 11, BS_OWNERDRAW | WS_TABSTOP),
    };
    const std::vector<Row> rows = {
        {"the editor's form", form, 1016, {1016, 1020, 1008, 1005, 1009, 1011, 1016}},
        {"the spy's popup", popup, 1000, {1000, 1006, 1000, 1006}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget dialog;
        AfxCreateDialogControls(row.tmpl, &dialog);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(tabWalk(dialog, row.first, static_cast<int>(row.walk.size())), row.walk);
    }
}
