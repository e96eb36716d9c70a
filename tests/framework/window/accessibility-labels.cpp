// Fields of dialog templates named by the labels beside or above them, as a
// screen reader reads them.
#include <QAccessible>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include "TemplateControl.h"
#include "window/ControlFactory.h"
#include "window/Styles.h"
#include "window/WidgetProperties_p.h"

namespace {

using test::control;

// Builds dialogs from templates and checks which name each control reports to assistive
// technology. AfxCreateDialogControls links fields to their labels while it creates the controls;
// nameOf then finds a control by id and reads its accessible name, as a screen reader would. An
// unknown id gives a marker text with the id in it, so a wrong template fails as a readable
// mismatch and not as a null pointer. The templates differ in geometry, in order and in the form
// of the captions, since these decide whether a text counts as a label.
QString nameOf(QWidget& dialog, UINT id)
{
    QWidget* w = afx::findChildById(&dialog, id);
    if (!w)
        return QStringLiteral("<no control %1>").arg(id);
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

} // namespace

TEST(AccessibleLabels, FieldsAreNamedByTheLabelBeforeThemOnTheirRowOrAboveThem)
{
    // The editor's form: labels after the fields in tab order, one beside its
    // field and two above theirs, a list without a label.
    DLGTEMPLATE form;
    // In dialog units, the label of 1020 ends at 22 + 65 = 87, just before the field at 89, and
    // lies within its height. The labels of 1008 and 1005 end at 210 + 10 = 220, where the fields
    // begin.
    form.size = CSize(258, 278);
    form.controls = {
        control(1016, "LISTBOX", "", 7, 45, 244, 145, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | WS_TABSTOP),
        control(1020, "EDIT", "", 89, 17, 140, 16, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        control(1008, "EDIT", "", 15, 220, 110, 12, WS_BORDER | WS_TABSTOP),
        control(1005, "EDIT", "", 136, 220, 104, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
        control(1009, "BUTTON", "Добавить  ", 10, 245, 51, 20, BS_OWNERDRAW | WS_TABSTOP),
        control(0xFFFF, "BUTTON", "Интерфейс поиска", 7, 5, 244, 35, BS_GROUPBOX),
        control(0xFFFF, "STATIC", "Английское слово:", 22, 20, 65, 8),
        control(0xFFFF, "STATIC", "Английский термин:", 15, 210, 72, 10),
        control(0xFFFF, "STATIC", "Русский термин:", 136, 210, 75, 10),
    };
    QWidget dialog;
    AfxCreateDialogControls(form, &dialog);
    // The labels come last in the template, so position, not order, has to link them.
    EXPECT_EQ(nameOf(dialog, 1020), "Английское слово:");
    EXPECT_EQ(nameOf(dialog, 1008), "Английский термин:");
    EXPECT_EQ(nameOf(dialog, 1005), "Русский термин:");
    EXPECT_EQ(nameOf(dialog, 1016), "") << "nothing stands before the list";
    // The caption has two trailing blanks, which the name leaves out.
    EXPECT_EQ(nameOf(dialog, 1009), "Добавить") << "a button keeps its caption";
    // Linking a label to its field must not change the visible text, for instance by adding a
    // mnemonic.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_TRUE(label->text().endsWith(u':')) << "labels show what they showed";
}

TEST(AccessibleLabels, FarLabelsAndLabelsWithAMnemonicNameNothing)
{
    DLGTEMPLATE tmpl;
    tmpl.size = CSize(200, 120);
    // Both labels of 1003 end at 60 + 38 = 98, two units before it, so the distance cannot decide
    // and the first in the template wins. The mnemonic label ends at 58, close above the field at
    // 60, so it is not the distance that rules it out.
    tmpl.controls = {
        control(1001, "EDIT", "", 100, 10, 60, 12, WS_TABSTOP),
        control(1002, "EDIT", "", 10, 60, 60, 12, WS_TABSTOP),
        control(1003, "EDIT", "", 100, 90, 60, 12, WS_TABSTOP),
        control(0xFFFF, "STATIC", "far away:", 10, 10, 30, 8),        // 60 dialog units before 1001
        control(0xFFFF, "STATIC", "&Mnemonic:", 10, 50, 40, 8),       // right above 1002
        control(0xFFFF, "STATIC", "beside:", 60, 90, 38, 8),          // right before 1003
        control(0xFFFF, "STATIC", "also beside:", 60, 91, 38, 8),     // as close, second
    };
    QWidget dialog;
    AfxCreateDialogControls(tmpl, &dialog);
    EXPECT_EQ(nameOf(dialog, 1001), "");
    EXPECT_EQ(nameOf(dialog, 1002), "");
    EXPECT_EQ(nameOf(dialog, 1003), "beside:") << "one label per field";
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().startsWith(u'&')) {
            // A buddy would make the label's mnemonic move the focus to the field.
            EXPECT_EQ(label->buddy(), nullptr);
        }
}

TEST(AccessibleLabels, TextsThatAreNoCaptionNameNothing)
{
    // The spy's popup: the word beside the translation field is no label.
    DLGTEMPLATE popup;
    // Both texts have ids of their own and no colon. The larger one ends at 14 + 65 = 79, only 11
    // units before the field at 90, and still must not name it.
    popup.size = CSize(178, 101);
    popup.controls = {
        control(1001, "STATIC", "Static", 14, 12, 65, 64, SS_CENTER | WS_GROUP),
        control(1000, "EDIT", "", 90, 12, 81, 64, ES_CENTER | ES_MULTILINE | WS_TABSTOP),
        control(1003, "STATIC", "Static", 37, 76, 18, 8, SS_CENTER | WS_GROUP),
    };
    QWidget dialog;
    AfxCreateDialogControls(popup, &dialog);
    EXPECT_EQ(nameOf(dialog, 1000), "");
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_EQ(label->buddy(), nullptr) << "a word with a '&' would come to show as a mnemonic";
}

TEST(AccessibleLabels, AFieldWithoutLabelTakesACheckBoxsColonCaptionOrItsGroupsCaption)
{
    // The settings page: a path under "open automatically:", a font sample
    // in the font group, a field with a name of its own.
    DLGTEMPLATE page;
    // Check box 1032 ends at 11 + 10 = 21, close above 1035 at 25. Field 1053 lies inside the font
    // group, which spans 48 to 108, while 1040 at 200 is below it. Check box 1041 ends two units
    // above 1042, but has no colon.
    page.size = CSize(264, 257);
    page.controls = {
        control(0xFFFF, "BUTTON", "", 5, 2, 255, 44, BS_GROUPBOX),
        control(1032, "BUTTON", "Автоматически открывать документ:", 10, 11, 139, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
        control(1037, "BUTTON", "Обзор...", 200, 10, 49, 13, BS_PUSHBUTTON | WS_TABSTOP),
        control(1035, "EDIT", "", 15, 25, 235, 13, ES_AUTOHSCROLL | WS_BORDER),
        control(0xFFFF, "BUTTON", "&Шрифт английского термина", 5, 48, 255, 60, BS_GROUPBOX),
        control(1053, "EDIT", "", 15, 64, 80, 18, ES_CENTER | WS_BORDER | WS_TABSTOP),
        control(1075, "BUTTON", "Изменить...", 102, 67, 59, 13, BS_PUSHBUTTON | WS_TABSTOP),
        control(1040, "EDIT", "", 15, 200, 80, 18, WS_BORDER | WS_TABSTOP),
        control(1041, "BUTTON", "Without colon", 15, 150, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
        control(1042, "EDIT", "", 15, 162, 80, 12, WS_BORDER | WS_TABSTOP),
    };
    QWidget dialog;
    AfxCreateDialogControls(page, &dialog);
    EXPECT_EQ(nameOf(dialog, 1035), "Автоматически открывать документ:");
    // The group's '&' marks a mnemonic and is left out of the name.
    EXPECT_EQ(nameOf(dialog, 1053), "Шрифт английского термина");
    EXPECT_EQ(nameOf(dialog, 1040), "") << "nothing names it";
    EXPECT_EQ(nameOf(dialog, 1042), "") << "a check box without a colon is no label";
    EXPECT_EQ(nameOf(dialog, 1032), "Автоматически открывать документ:") << "the check box keeps its caption";
}

TEST(AccessibleLabels, ADialogMadeFromATemplateIsReadAsADialog)
{
    QWidget dialog(nullptr, Qt::Dialog);
    // "#32770" is the class name Windows gives to dialogs. The stamp marks this widget as a
    // template dialog, which the plain one below is not.
    afx::stamp(&dialog, 0, "#32770", WS_POPUP | WS_CAPTION, 0);
    dialog.setWindowTitle(QStringLiteral("О программе"));
    DLGTEMPLATE tmpl;
    tmpl.controls = {control(0xFFFF, "STATIC", "Словарь.", 64, 7, 48, 10, SS_NOPREFIX)};
    AfxCreateDialogControls(tmpl, &dialog);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&dialog);
    EXPECT_EQ(a->role(), QAccessible::Dialog);
    EXPECT_EQ(a->text(QAccessible::Name), "О программе");
    // Stops here on a wrong count, since the next line uses child 0.
    ASSERT_EQ(a->childCount(), 1);
    EXPECT_EQ(a->child(0)->text(QAccessible::Name), "Словарь.");

    QWidget plain(nullptr, Qt::Dialog); // a window of another kind keeps Qt's reading
    EXPECT_NE(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::Dialog);
}
