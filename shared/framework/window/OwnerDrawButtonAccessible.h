#pragma once

// What assistive technology (AT-SPI, through Qt's accessibility) learns of an
// owner-drawn push button: a PushButton named by its caption as it reads
// (the '&' of the mnemonic dropped, trailing blanks that only pad the
// drawing trimmed) or, without a caption, by its tooltip; enabled, focused
// and pressed as it is; pressing it through the reader clicks it.
#include <QAccessibleWidget>

class OwnerDrawButton;

class OwnerDrawButtonAccessible : public QAccessibleWidget {
public:
    explicit OwnerDrawButtonAccessible(OwnerDrawButton* button);

    // Called by every owner-drawn button when it is made.
    static void Attach(OwnerDrawButton* button);

    // The caption as it is read: "&Добавить  " reads "Добавить".
    static QString readableCaption(const QString& caption);

    // QAccessibleInterface
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    OwnerDrawButton* button() const;
};
