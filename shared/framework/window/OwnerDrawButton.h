#pragma once

// A push button drawn by its owner. It keeps an image of itself: a full
// paint (first show, resize, new caption or font, enabling or disabling,
// a new handler) clears the image and asks for draw-entire with the current
// state; pressing and releasing ask for a selection change, focus for a focus
// change, each drawing over what is there:
//   press 17, release 16, dragging off while pressed 16 and back on 17,
//   focus gained 16, lost 0.
// Clicks (BN_CLICKED) come as QAbstractButton::clicked; Space presses it and
// the '&' of the caption is its mnemonic.
#include <QImage>
#include <QPushButton>

#include "window/OwnerDraw.h"

class OwnerDrawButton : public QPushButton {
    Q_OBJECT
public:
    explicit OwnerDrawButton(QWidget* parent = nullptr);
    OwnerDrawButton(const QString& caption, QWidget* parent = nullptr);
    ~OwnerDrawButton() override;

    void setOwnerDrawHandler(OwnerDrawHandler* handler);
    OwnerDrawHandler* ownerDrawHandler() const { return m_handler; }
    void setControlId(UINT id) { m_controlId = id; }
    UINT controlId() const { return m_controlId; }

    // The state bits as the owner sees them now.
    UINT itemState() const;
    // The kept pixels (device-independent size of the button).
    const QImage& image() const { return m_image; }
    // Full repaint now, as after invalidating and updating the window.
    void redrawEntire();

protected:
    // QWidget
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawItem(UINT action);
    void drawPressedLook();
    bool imageIsCurrent() const;

    OwnerDrawHandler* m_handler = nullptr;
    UINT m_controlId = 0;
    QImage m_image;
    QString m_paintedCaption;
    gdi::Font m_fontObject; // the control's font as the owner's context holds it
    bool m_fullPaintPending = true;
    bool m_drawnDown = false; // the pressed look as last drawn
};
