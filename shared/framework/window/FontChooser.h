#pragma once

// The font chooser: CFontDialog works on a caller's LOGFONT and a colour, as
// the programs call it. Its DoModal goes through one seam, so tests answer
// it instead of a person; the default answer is FontChooser, a Russian
// dialog that offers face, style, size, strike-out, underline and colour.
#include <functional>

#include <QDialog>

#include "core/String.h"
#include "core/Types.h"
#include "window/GdiObjects.h"

class CDC;
class CWnd;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Copies face into lfFaceName, cut to at most 31 bytes on a character
// boundary so that a long UTF-8 name never ends in half a character.
void SetFaceName(LOGFONT& lf, const CString& face);

// Chooser flags.
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100; // offer strike-out, underline and colour
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;

// The chooser's request and answer.
struct CHOOSEFONT {
    DWORD lStructSize = 0;
    CWnd* hwndOwner = nullptr;
    CDC* hDC = nullptr;
    LOGFONT* lpLogFont = nullptr; // read at start (CF_INITTOLOGFONTSTRUCT), written on OK only
    int iPointSize = 0;           // tenths of a point, set on OK
    DWORD Flags = 0;
    COLORREF rgbColors = 0;       // start colour with CF_EFFECTS; the chosen one on OK
};

class CFontDialog {
public:
    // Works on *lplfInitial when given (the chooser starts from it and writes
    // the chosen font into it on OK), else on its own m_lf.
    explicit CFontDialog(LOGFONT* lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
        CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
    virtual ~CFontDialog() = default;

    virtual int DoModal(); // IDOK or IDCANCEL

    COLORREF GetColor() const { return m_cf.rgbColors; }
    int GetSize() const { return m_cf.iPointSize; }

    CHOOSEFONT m_cf;
    LOGFONT m_lf;
};

// Answers a chooser: reads and, on IDOK, writes the record; returns IDOK or IDCANCEL.
using FontChooserSink = std::function<int(CHOOSEFONT& cf)>;

// Installs sink (an empty one restores the real dialog) and returns the one it replaces.
FontChooserSink SetFontChooserSink(FontChooserSink sink);

// Pixels per logical inch that lfHeight is measured in.
int LogicalPixelsPerInch();

// The Russian font dialog behind the default sink.
class FontChooser : public QDialog {
    Q_OBJECT
public:
    explicit FontChooser(const CHOOSEFONT& cf, QWidget* parent = nullptr);

    // Whether the face and size typed in name a font that may be taken.
    bool IsAcceptable() const;
    // Writes the choice into cf: the font into *cf.lpLogFont, the size and
    // the colour (with CF_EFFECTS).
    void Store(CHOOSEFONT& cf) const;

private:
    void FillFaces(const QString& current);
    void SelectFace(const QString& face);
    void SelectColour(COLORREF colour);
    void Refresh();
    QString ListedFace(const QString& typed) const;
    int TypedSize() const; // points; 0 when empty, -1 when not a valid size
    COLORREF ChosenColour() const;

    DWORD m_flags = 0;
    LOGFONT m_initial;
    QLineEdit* m_face = nullptr;
    QListWidget* m_faces = nullptr;
    QListWidget* m_styles = nullptr;
    QLineEdit* m_size = nullptr;
    QListWidget* m_sizes = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    QCheckBox* m_underline = nullptr;
    QComboBox* m_colour = nullptr;
    QLabel* m_sample = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_ok = nullptr;
};
