/*
 * Lets the user choose a font, size, style, effects and colour, and writes the choice back into a
 * CHOOSEFONT and its LOGFONT. CFontDialog fills the structure and passes it through a replaceable
 * seam, whose default runs FontChooser. The constructor loads the widgets from the initial font
 * before connecting signals; afterwards each user change ends in Refresh, which updates the
 * message, the OK button and the sample. Store runs only after acceptance, so cancelling leaves
 * the caller's data as it was. Sizes are shown in points but stored as pixel heights, converted
 * with the screen's logical DPI.
 */
#include "window/FontChooser.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/PromptSeam.h"

// Copies at most LF_FACESIZE - 1 bytes of the UTF-8 name. With LF_FACESIZE at 32, a long Cyrillic
// name starts at n = 31; byte 31 is the second half of a letter, so n drops to 30 and fifteen
// whole letters remain.
void SetFaceName(LOGFONT& lf, const CString& face)
{
    std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    // back off continuation bytes so that no character is cut in half
    if (n < face.size())
        while (n > 0 && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80)
            --n;
    // Clearing the whole array supplies the terminating zero and removes the rest of a longer
    // earlier name.
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::memcpy(lf.lfFaceName, face.data(), n);
}

// Never returns less than 1, since PointsOf divides by it. Without a screen the usual 96 is used.
int LogicalPixelsPerInch()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return std::max(1, qRound(screen->logicalDotsPerInchY()));
    return 96;
}

// ---------------------------------------------------------------------------
// CFontDialog and its seam

namespace {

constexpr int IDOK_ = 1;     // the dialog results, as the message boxes number them
constexpr int IDCANCEL_ = 2;

int RunFontChooser(CHOOSEFONT& cf)
{
    FontChooser chooser(cf, QApplication::activeWindow());
    if (chooser.exec() != QDialog::Accepted)
        return IDCANCEL_;
    chooser.Store(cf);
    return IDOK_;
}

PromptSeam<int(CHOOSEFONT&)>& Seam()
{
    static PromptSeam<int(CHOOSEFONT&)> seam(RunFontChooser);
    return seam;
}

} // namespace

FontChooserSink SetFontChooserSink(FontChooserSink sink)
{
    return Seam().Install(std::move(sink));
}

// A given LOGFONT is kept by pointer, not copied: it must outlive DoModal, and OK writes the
// choice into it. Without one the result goes to the dialog's own m_lf.
CFontDialog::CFontDialog(LOGFONT* lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd)
{
    m_cf.lStructSize = 60;
    m_cf.hwndOwner = pParentWnd;
    m_cf.hDC = pdcPrinter;
    m_cf.Flags = dwFlags;
    if (lplfInitial) {
        m_cf.lpLogFont = lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    } else {
        m_cf.lpLogFont = &m_lf;
    }
}

int CFontDialog::DoModal()
{
    // Any sink result other than IDOK_ counts as a cancel.
    return Seam()(m_cf) == IDOK_ ? IDOK_ : IDCANCEL_;
}

// ---------------------------------------------------------------------------
// FontChooser

namespace {

struct NamedColour {
    COLORREF colour;
    const char* name;
};

// The sixteen standard colours the chooser offers.
constexpr std::array<NamedColour, 16> kColours{{
    {RGB(0, 0, 0), "Чёрный"},
    {RGB(128, 0, 0), "Бордовый"},
    {RGB(0, 128, 0), "Зелёный"},
    {RGB(128, 128, 0), "Оливковый"},
    {RGB(0, 0, 128), "Тёмно-синий"},
    {RGB(128, 0, 128), "Фиолетовый"},
    {RGB(0, 128, 128), "Сине-зелёный"},
    {RGB(128, 128, 128), "Серый"},
    {RGB(192, 192, 192), "Серебристый"},
    {RGB(255, 0, 0), "Красный"},
    {RGB(0, 255, 0), "Салатовый"},
    {RGB(255, 255, 0), "Жёлтый"},
    {RGB(0, 0, 255), "Синий"},
    {RGB(255, 0, 255), "Фуксия"},
    {RGB(0, 255, 255), "Голубой"},
    {RGB(255, 255, 255), "Белый"},
}};

constexpr std::array<int, 16> kSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int kMaxPoints = 1638;

// The values are also row numbers in m_styles and indexes into kStyleNames, so both orders must
// change together.
enum Style { Regular, Italic, Bold, BoldItalic };
const char* const kStyleNames[] = {"обычный", "курсив", "полужирный", "полужирный курсив"};

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QIcon Swatch(COLORREF c)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(ToQColor(c));
    return QIcon(pixmap);
}

// Points shown for a stored height.
int PointsOf(const LOGFONT& lf, int dpi)
{
    // A negative height is the character height in pixels: -16 at 96 dpi gives 16 * 72 / 96 = 12
    // points.
    if (lf.lfHeight < 0)
        return std::max(1, qRound(-lf.lfHeight * 72.0 / dpi));
    if (lf.lfHeight > 0) {
        // a cell height: take off the font's internal leading
        QFont font(QString::fromUtf8(lf.lfFaceName));
        // The font is measured at lfHeight pixels to learn how much taller its cell is, and the
        // height is scaled down by that ratio. If a height of 20 measures 25, the characters take
        // 20 * 20 / 25 = 16 pixels, which is 12 points at 96 dpi.
        font.setPixelSize(lf.lfHeight);
        const int cell = std::max(1, QFontMetrics(font).height());
        return std::max(1, qRound(lf.lfHeight * double(lf.lfHeight) / cell * 72.0 / dpi));
    }
    // Zero means no size was given; the constructor then leaves the size field empty.
    return 0;
}

} // namespace

FontChooser::FontChooser(const CHOOSEFONT& cf, QWidget* parent)
    : QDialog(parent)
    , m_flags(cf.Flags)
{
    // Without the flag the caller's LOGFONT is ignored as a starting point, though Store still
    // writes to it.
    if (cf.lpLogFont && (cf.Flags & CF_INITTOLOGFONTSTRUCT))
        m_initial = *cf.lpLogFont;
    setWindowTitle(QStringLiteral("Шрифт"));
    setObjectName(QStringLiteral("fontChooser"));

    auto* grid = new QGridLayout;
    // The edit and list pointers are taken by reference, so each call fills in the members passed
    // to it. The object name of the list is that of the edit plus "List".
    auto addColumn = [&](int column, const QString& caption, QLineEdit*& edit, QListWidget*& list, const char* name) {
        auto* label = new QLabel(caption);
        edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        list = new QListWidget;
        list->setObjectName(QString::fromLatin1(name) + QStringLiteral("List"));
        label->setBuddy(edit);
        grid->addWidget(label, 0, column);
        grid->addWidget(edit, 1, column);
        grid->addWidget(list, 2, column);
    };
    QLineEdit* styleEdit = nullptr;
    addColumn(0, QStringLiteral("&Шрифт:"), m_face, m_faces, "face");
    addColumn(1, QStringLiteral("&Начертание:"), styleEdit, m_styles, "style");
    addColumn(2, QStringLiteral("&Размер:"), m_size, m_sizes, "size");
    styleEdit->setReadOnly(true);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);

    for (const char* style : kStyleNames)
        m_styles->addItem(QString::fromUtf8(style));
    for (int size : kSizes)
        m_sizes->addItem(QString::number(size));

    auto* effects = new QGroupBox(QStringLiteral("Видоизменение"));
    auto* effectsLayout = new QVBoxLayout(effects);
    m_strikeOut = new QCheckBox(QStringLiteral("&Зачёркнутый"));
    m_strikeOut->setObjectName(QStringLiteral("strikeOut"));
    m_underline = new QCheckBox(QStringLiteral("&Подчёркнутый"));
    m_underline->setObjectName(QStringLiteral("underline"));
    m_colour = new QComboBox;
    m_colour->setObjectName(QStringLiteral("colour"));
    // The colour travels as a uint in the item data; SelectColour and ChosenColour must use the
    // same type to find and read it.
    for (const NamedColour& c : kColours)
        m_colour->addItem(Swatch(c.colour), QString::fromUtf8(c.name), QVariant::fromValue<uint>(c.colour));
    auto* colourLabel = new QLabel(QStringLiteral("&Цвет:"));
    colourLabel->setBuddy(m_colour);
    effectsLayout->addWidget(m_strikeOut);
    effectsLayout->addWidget(m_underline);
    effectsLayout->addWidget(colourLabel);
    effectsLayout->addWidget(m_colour);
    effectsLayout->addStretch();
    // Only hides the group. The check boxes and the colour list still exist, so the code that
    // fills and reads them needs no null tests.
    effects->setVisible(m_flags & CF_EFFECTS);

    auto* sampleBox = new QGroupBox(QStringLiteral("Образец"));
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    m_sample = new QLabel(QStringLiteral("AaBbЯяЁё"));
    m_sample->setObjectName(QStringLiteral("sample"));
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumSize(180, 60);
    sampleLayout->addWidget(m_sample);

    grid->addWidget(effects, 3, 0);
    grid->addWidget(sampleBox, 3, 1, 1, 2);

    m_problem = new QLabel;
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    m_problem->setWordWrap(true);

    auto* buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // Acceptance tests the input again instead of relying only on the state of the OK button.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (IsAcceptable())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);

    // start from the given font
    const QString face = QString::fromUtf8(m_initial.lfFaceName);
    // The list must be filled before SelectFace searches it. All of this loading comes before the
    // connections below, so no handler runs on half-set widgets.
    FillFaces(face);
    SelectFace(face);
    // Weights from 600 up count as bold. The chooser knows only two weights, so 500 shows as
    // regular.
    const bool bold = m_initial.lfWeight >= 600;
    const bool italic = m_initial.lfItalic != 0;
    m_styles->setCurrentRow(bold ? (italic ? BoldItalic : Bold) : (italic ? Italic : Regular));
    styleEdit->setText(m_styles->currentItem()->text());
    const int points = PointsOf(m_initial, LogicalPixelsPerInch());
    m_size->setText(points > 0 ? QString::number(points) : QString());
    // Remembers the text as first shown, so that Store can tell whether the size was changed.
    m_size->setProperty("initialText", m_size->text());
    m_strikeOut->setChecked(m_initial.lfStrikeOut != 0);
    m_underline->setChecked(m_initial.lfUnderline != 0);
    SelectColour(cf.rgbColors);

    connect(m_faces, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // If the typed name already stands for this row apart from case or outer spaces, the
        // user's spelling stays in the field.
        if (!text.isEmpty() && ListedFace(m_face->text()) != text)
            m_face->setText(text);
        Refresh();
    });
    // textEdited comes only from the user's typing, not from setText, so the list handlers can
    // fill the field without calling this one back.
    connect(m_face, &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto matches = m_faces->findItems(text, Qt::MatchStartsWith);
        if (!matches.isEmpty()) {
            // Without the blocker the row change would run the handler above and replace a
            // half-typed "Ar" with the full name of the first match.
            const QSignalBlocker block(m_faces);
            m_faces->setCurrentItem(matches.first());
            m_faces->scrollToItem(matches.first());
        }
        Refresh();
    });
    connect(m_styles, &QListWidget::currentTextChanged, this, [this, styleEdit](const QString& text) {
        styleEdit->setText(text);
        Refresh();
    });
    connect(m_sizes, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // The field is set silently as far as textEdited goes, hence the explicit Refresh below.
        if (!text.isEmpty() && m_size->text() != text)
            m_size->setText(text);
        Refresh();
    });
    connect(m_size, &QLineEdit::textEdited, this, [this] { Refresh(); });
    connect(m_strikeOut, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(m_underline, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(m_colour, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    // The first call brings the message, the OK button and the sample in line with the loaded
    // values.
    Refresh();
}

void FontChooser::FillFaces(const QString& current)
{
    QStringList families;
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            families << family;
    // A face the system renders through a substitute (a metric-compatible
    // alias) is still the current font and stays choosable.
    if (!current.isEmpty() && !families.contains(current, Qt::CaseInsensitive))
        families << current;
    families.sort(Qt::CaseInsensitive);
    m_faces->addItems(families);
}

void FontChooser::SelectFace(const QString& face)
{
    m_face->setText(face);
    // Matches the whole name without regard to case. A name that is not in the list stays in the
    // field with no row chosen for it.
    const auto matches = m_faces->findItems(face, Qt::MatchFixedString);
    if (!matches.isEmpty()) {
        const QSignalBlocker block(m_faces);
        m_faces->setCurrentItem(matches.first());
    }
}

void FontChooser::SelectColour(COLORREF colour)
{
    // A colour outside the standard sixteen is appended as an extra entry, at index 16, so that
    // accepting the dialog unchanged gives back the same colour.
    int index = m_colour->findData(QVariant::fromValue<uint>(colour));
    if (index < 0) {
        m_colour->addItem(Swatch(colour), QStringLiteral("Другой"), QVariant::fromValue<uint>(colour));
        index = m_colour->count() - 1;
    }
    m_colour->setCurrentIndex(index);
}

// Returns the list's own spelling of a typed name, so " ARIAL " yields "Arial" if that is listed,
// and an empty string when there is no such entry.
QString FontChooser::ListedFace(const QString& typed) const
{
    const auto matches = m_faces->findItems(typed.trimmed(), Qt::MatchFixedString);
    return matches.isEmpty() ? QString() : matches.first()->text();
}

// Returns 0 for an empty field, -1 for unusable text and otherwise the size from 1 to kMaxPoints.
// "12.5" and "1639" both give -1. Callers depend on 0 and -1 being different.
int FontChooser::TypedSize() const
{
    const QString text = m_size->text().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int points = text.toInt(&ok);
    return ok && points >= 1 && points <= kMaxPoints ? points : -1;
}

COLORREF FontChooser::ChosenColour() const
{
    return m_colour->currentData().value<uint>();
}

// Must agree with the conditions in Refresh, which disable the OK button. An empty size is
// accepted, because TypedSize gives 0 for it and Store then keeps the old height.
bool FontChooser::IsAcceptable() const
{
    const QString face = m_face->text().trimmed();
    if (face.isEmpty())
        return false;
    if ((m_flags & CF_FORCEFONTEXIST) && ListedFace(face).isEmpty())
        return false;
    return TypedSize() >= 0;
}

void FontChooser::Refresh()
{
    QString problem;
    // The tests run from the face to the size and only the first problem is shown.
    if (m_face->text().trimmed().isEmpty())
        problem = QStringLiteral("Выберите шрифт из списка.");
    else if ((m_flags & CF_FORCEFONTEXIST) && ListedFace(m_face->text()).isEmpty())
        problem = QStringLiteral("Шрифта с таким именем нет. Выберите шрифт из списка.");
    else if (TypedSize() < 0)
        problem = QStringLiteral("Размер должен быть целым числом от 1 до %1.").arg(kMaxPoints);
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_ok->setEnabled(problem.isEmpty());

    QFont font(m_face->text().trimmed());
    const int style = m_styles->currentRow();
    font.setBold(style == Bold || style == BoldItalic);
    font.setItalic(style == Italic || style == BoldItalic);
    const int points = TypedSize();
    // The sample stops growing at 48 points to keep the dialog's size in bounds, and uses 10 when
    // the size is empty or invalid. The stored size is not affected.
    font.setPointSize(points > 0 ? std::min(points, 48) : 10);
    // Without CF_EFFECTS the hidden check boxes may still hold values from the initial font, so
    // the sample leaves them out.
    if (m_flags & CF_EFFECTS) {
        font.setStrikeOut(m_strikeOut->isChecked());
        font.setUnderline(m_underline->isChecked());
        QPalette palette = m_sample->palette();
        palette.setColor(QPalette::WindowText, ToQColor(ChosenColour()));
        m_sample->setPalette(palette);
    }
    m_sample->setFont(font);
}

void FontChooser::Store(CHOOSEFONT& cf) const
{
    // With no LOGFONT to fill nothing is stored, not even the colour or iPointSize.
    if (!cf.lpLogFont)
        return;
    LOGFONT& lf = *cf.lpLogFont;
    const QString listed = ListedFace(m_face->text());
    // A listed face is stored in the list's spelling; an unlisted one is stored as typed, without
    // outer spaces.
    SetFaceName(lf, (listed.isEmpty() ? m_face->text().trimmed() : listed).toStdString());
    const int style = m_styles->currentRow();
    // The weight is reduced to two values, so an initial 600 comes back as FW_BOLD and 500 as
    // FW_NORMAL.
    lf.lfWeight = style == Bold || style == BoldItalic ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style == Italic || style == BoldItalic;
    // Width zero lets the width follow from the height, instead of stretching the new face to the
    // old one's width.
    lf.lfWidth = 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    // A new size is stored as a negative character height: 12 points at 96 dpi gives -16. Rounding
    // makes the round trip inexact, which is why an unchanged size is not converted: -22 is shown
    // as 17 points, and 17 would come back as -23.
    const int points = TypedSize();
    // an untouched size keeps the exact stored height
    if (points > 0 && m_size->text() != m_size->property("initialText").toString())
        lf.lfHeight = -qRound(points * double(LogicalPixelsPerInch()) / 72.0);
    // In tenths of a point, so 12 points give 120. With an empty size it is worked out from the
    // kept height, and for a positive height it is measured with the face just stored.
    cf.iPointSize = points > 0 ? points * 10 : PointsOf(lf, LogicalPixelsPerInch()) * 10;
    // Without the flag the caller's underline, strike-out and colour stay as they were.
    if (cf.Flags & CF_EFFECTS) {
        lf.lfUnderline = m_underline->isChecked();
        lf.lfStrikeOut = m_strikeOut->isChecked();
        cf.rgbColors = ChosenColour();
    }
}
