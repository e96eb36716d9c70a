// A window of the layer's owner-drawn controls for the accessibility bus
// tests: a search field that selects the first item beginning with what is
// typed (as the editor's search does), a list whose owner describes each item,
// and owner-drawn buttons, one disabled.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <map>

#include "window/OwnerDrawButton.h"
#include "window/OwnerDrawListBox.h"
#include "window/OwnerDrawListBoxAccessible.h"

namespace {

// Draws the list's items and supplies their spoken descriptions. It keeps a reference to the
// caller's pointer variable, not a copy of the pointer, so that variable must outlive this object.
class DescribingOwner : public OwnerDrawHandler, public AccessibleItemText {
public:
    explicit DescribingOwner(const OwnerDrawListBox*& list) : m_list(list) {}
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        dis->hDC->TextOut(dis->rcItem.left + 2, dis->rcItem.top, m_list->text(static_cast<int>(dis->itemID)));
    }
    CString GetAccessibleItemDescription(int nIndex) const override
    {
        // Looks up by the item's text, so the list's order need not follow the map's; a term
        // without a translation gives an empty description.
        auto it = translations.find(m_list->text(nIndex));
        return it == translations.end() ? CString() : it->second;
    }
    std::map<CString, CString> translations = {
        {"apple", "яблоко"}, {"apricot", "абрикос"}, {"banana", "банан"}, {"cherry", "вишня"}};

private:
    const OwnerDrawListBox*& m_list;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("accessibility-probe"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Probe"));
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Английское слово:"));
    auto* search = new QLineEdit;
    label->setBuddy(search);
    auto* list = new OwnerDrawListBox;
    // The constructor takes a reference to a pointer to const, which cannot bind to the non-const
    // pointer above, hence this second variable.
    const OwnerDrawListBox* listRef = list;
    DescribingOwner owner(listRef);
    list->setSorted(true);
    list->setOwnerDrawHandler(&owner);
    for (const auto& [term, translation] : owner.translations)
        list->addString(term);
    // The captions end in blanks, while the bus test expects the names without them.
    auto* add = new OwnerDrawButton(QStringLiteral("Добавить  "));
    auto* remove = new OwnerDrawButton(QStringLiteral("Удалить  "));
    remove->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(search), static_cast<QWidget*>(list),
                       static_cast<QWidget*>(add), static_cast<QWidget*>(remove)})
        layout->addWidget(w);
    // textEdited reports the user's typing, not text set by the program. With the sorted terms
    // "apr" selects index 1, "apricot"; when nothing is found, index 0 is selected.
    QObject::connect(search, &QLineEdit::textEdited, list, [list](const QString& text) {
        const int found = list->findString(0, text.toStdString());
        list->setCurSel(found >= 0 ? found : 0);
    });
    window.resize(300, 300);
    window.show();
    // Typing then reaches the search field as soon as the window is active.
    search->setFocus();
    return app.exec();
}
