#include "GlancioDlg.h"

#include <QApplication>

#include <QClipboard>
#include <QCursor>
#include <QTextEdit>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "Icons.h"
#include "LookupKey.h"
#include "RegistrySettings.h"
#include "SelectAllOnFocus.h"
#include "WordField.h"
#include "core/Exceptions.h"
#include "core/MessageBox.h"
#include "platform/Clipboard.h"
#include "platform/DesktopActivity.h"
#include "platform/KeyboardLayout.h"
#include "platform/Process.h"
#include "platform/WindowFrame.h"
#include "window/DataExchange.h"
#include "window/Menu.h"
#include "window/PaintDC.h"
#include "window/Resources.h"

extern CRegistrySettings theSettings;
extern const HKL g_hklRussian;

namespace {

constexpr COLORREF kLightYellow = RGB(255, 255, 128);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The popup's shape in window coordinates, filled with the even-odd rule.
const POINT kWindowShape[] = {
    {0, 16}, {8, 161}, {262, 161}, {267, 14}, {262, 7}, {234, 2}, {192, 0}, {135, 6},
    {129, 10}, {125, 6}, {88, 1}, {90, 1}, {42, 0}, {9, 5}, {0, 12},
};

// How long a window manager may take to put a shown popup on the screen.
constexpr int kShowExposedWithinMs = 150;

// Where the window manager does not tell its caption's height.
constexpr int kDefaultCaptionHeight = 19;

constexpr int kBackgroundWidth = 268;
constexpr int kBackgroundHeight = 162;

const char kEditorAppPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary";
// The "Keep History." item's state: 1 or 0; no value means on.
const char kKeepHistoryValue[] = "KeepHistory";
const char kLookUpSelectionValue[] = "LookUpSelection";

// Failures of the open itself: the file is missing, locked by the editor at
// this instant, not accessible, or not a file. Anything else failed while writing.
bool isOpenFailure(const CFileException& e)
{
    switch (e.m_cause) {
    case CFileException::fileNotFound:
    case CFileException::badPath:
    case CFileException::accessDenied:
    case CFileException::isDirectory:
    case CFileException::notRegularFile:
    case CFileException::sharingViolation:
    case CFileException::lockViolation:
    case CFileException::tooManyOpenFiles:
        return true;
    default:
        return false;
    }
}

// What a failed write means to the user.
CString describe(const CFileException& e)
{
    switch (e.m_cause) {
    case CFileException::sharingViolation:
    case CFileException::lockViolation:
        return "Another program (the dictionary editor) has it open at this moment.";
    case CFileException::accessDenied:
        return "There is no permission to write it.";
    case CFileException::diskFull:
        return "The disk is full.";
    default:
        return e.m_lOsError ? CString(std::strerror(e.m_lOsError)) + "." : CString(e.what());
    }
}

bool FileExists(const CString& path)
{
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CString countText(int count)
{
    char text[32];
    std::snprintf(text, sizeof text, "- %d -", count);
    return text;
}

BOOL ReadKeepHistory()
{
    // Absent until the user first switches it: on, and no warning.
    DWORD keep = 1;
    theSettings.ReadDwordQuietly(kKeepHistoryValue, &keep);
    return keep != 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CGlancioDlg, CDialog)
    OnWmPaint(&CGlancioDlg::OnPaint),
    OnWmQueryDragIcon(&CGlancioDlg::OnQueryDragIcon),
    OnWmNcHitTest(&CGlancioDlg::OnNcHitTest),
    OnWmSetCursor(&CGlancioDlg::OnSetCursor),
    OnWmActivate(&CGlancioDlg::OnActivate),
    OnWmClose(&CGlancioDlg::OnClose),
    OnWmWindowPosChanged(&CGlancioDlg::OnWindowPosChanged),
    OnWmShowWindow(&CGlancioDlg::OnShowWindow),
    OnWmMouseMove(&CGlancioDlg::OnMouseMove),
    OnEnSetFocus(IDC_TRANSLATION, &CGlancioDlg::OnSetFocusTranslation),
    OnCommandId(ID_GOTO_DICTIONARY, &CGlancioDlg::OnGoToDictionary),
    OnCommandId(ID_ADD_WORD_MODE, &CGlancioDlg::OnAddWordMode),
    OnCommandId(ID_KEEP_HISTORY, &CGlancioDlg::OnKeepHistory),
    OnCommandId(ID_LOOK_UP_SELECTION, &CGlancioDlg::OnLookUpSelection),
    OnCommandId(ID_SHUTDOWN, &CGlancioDlg::OnShutdown),
    OnBnClicked(IDC_ADD, &CGlancioDlg::OnAddWord),
END_MESSAGE_MAP()

CGlancioDlg::CGlancioDlg(CWnd* pParent)
    : CDialog(IDD, pParent)
    , m_btnAdd(IDB_ADD_BUTTON, CSize(23, 23))
    , m_brBackground(kLightYellow)
    , m_watch([this] { FollowTerms(); },
              [this] {
                  // The popup runs modally itself; any other modal box makes the new version wait.
                  const QWidget* modal = QApplication::activeModalWidget();
                  return !modal || modal == GetSafeWidget();
              })
{
    m_bAddWordMode = FALSE;
    m_bFirstShow = TRUE;
    m_strWord.clear();
    m_strTranslation.clear();
    m_strCount.clear();
    m_hIcon = LoadIconResource(IDR_MAINFRAME);
}

CGlancioDlg::~CGlancioDlg() = default;

void CGlancioDlg::LoadTerms(const CString& path)
{
    TermFileLoad load(path);
    TakeTerms(load);
}

void CGlancioDlg::TakeTerms(TermFileLoad& load)
{
    load.TakeInto(m_file, m_terms, m_lookup);
    m_watch.Watch(load.Path());
}

void CGlancioDlg::TakeTermsWhenMade(std::unique_ptr<TermFileLoad> load)
{
    m_termLoad = std::move(load);
}

void CGlancioDlg::SaveTerms(const CString& path)
{
    if (m_file.Save(path, m_terms, CDictionaryFile::Missing::fail))
        m_lookup.Rebuild(); // the other program's changes were merged in
    m_pending.AllWritten();
    m_watch.Watch(path);
}

void CGlancioDlg::TellLostTerms()
{
    if (const auto notice = m_pending.LostNotice())
        AfxMessageBox(*notice, MB_ICONEXCLAMATION);
}

void CGlancioDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Typed: not what the field was given (the stored translation or a suggestion).
    if (!m_strWord.empty() && !m_strTranslation.empty() && m_strTranslation != m_shownTranslation) {
        // Written with the dictionary as the spy ends.
        m_terms[m_strWord] = m_strTranslation;
        m_lookup.Added(m_strWord);
        m_pending.Add(m_strWord);
    }
    EndDialog(IDOK);
}

void CGlancioDlg::FollowTerms()
{
    switch (m_file.Follow(m_terms)) {
    case CDictionaryFile::Followed::taken:
        m_lookup.Rebuild();
        m_strCount = countText(m_terms.GetCount());
        // Only the counter: the fields may hold what the user is typing.
        if (GetSafeWidget() && IsWindowVisible())
            SetDlgItemText(IDC_COUNT, m_strCount);
        break;
    case CDictionaryFile::Followed::busy:
        m_watch.Retry();
        break;
    case CDictionaryFile::Followed::refused: // the spy is silent; it keeps its words
    case CDictionaryFile::Followed::unchanged:
        break;
    }
}

void CGlancioDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADD, m_btnAdd);
    DDX_WordText(pDX, IDC_WORD, m_strWord);
    DDX_Text(pDX, IDC_TRANSLATION, m_strTranslation);
    DDV_MaxChars(pDX, m_strTranslation, 100);
    DDX_Text(pDX, IDC_COUNT, m_strCount);
    if (!pDX->m_bSaveAndValidate)
        m_shownTranslation = m_strTranslation;
    // The counter is the program's own text: a dictionary of a million terms
    // or more must not keep the spy from shutting down.
    if (!pDX->m_bSaveAndValidate)
        DDV_MaxChars(pDX, m_strCount, 10);
}

BOOL CGlancioDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    CString caption;
    AfxLoadString(IDS_CAPTION, caption);
    SetWindowText(caption);

    m_bKeepHistory = ReadKeepHistory();
    // Off until the user switches it on; the value exists only from then.
    DWORD lookUpSelection = 0;
    theSettings.ReadDwordQuietly(kLookUpSelectionValue, &lookUpSelection);
    m_bLookUpSelection = lookUpSelection != 0;
    WatchSelection();
    m_history.Trim();

    // Each change of the clipboard's text reaches every listener by itself.
    m_hNextViewer = nullptr;
    m_clipboardWatch = QObject::connect(&platform::Clipboard::instance(), &platform::Clipboard::textChanged, widget(),
                                        [this](const QString& text) { OnDrawClipboard(text); });

    auto& desktop = platform::DesktopActivity::instance();
    m_pressWatch = QObject::connect(&desktop, &platform::DesktopActivity::buttonPressed, widget(),
                                    [this](quintptr window) { OnDesktopButtonPress(window); });
    QObject::connect(&m_focusOffers, &platform::FocusOffers::offered, widget(), [this] { OnFocusChosen(); });
    m_activeWindowWatch = QObject::connect(&desktop, &platform::DesktopActivity::activeWindowChanged, widget(),
                                           [this](quintptr window, std::chrono::steady_clock::time_point changedAt) {
                                               OnActiveWindowChanged(window, changedAt);
                                           });
    // The modal run is the program's only loop, but it must not shut out the
    // tray icon: its clicks and menu work while the popup is up.
    widget()->setWindowModality(Qt::NonModal);
    // Framed once: a window manager that frames the popup anew at every
    // show (openbox) makes each lookup wait for it.
    HideByIconifying();

    if (m_hIcon)
        widget()->setWindowIcon(*m_hIcon);

    m_bmpBackground.LoadBitmap(IDB_BACKGROUND);
    CDC dc;
    dc.AttachWindow(widget());
    m_dcBackground.CreateCompatibleDC(&dc);
    if (m_bmpBackground.GetSafeHandle())
        m_dcBackground.SelectObject(&m_bmpBackground);

    m_rgnWindow.CreatePolygonRgn(kWindowShape, static_cast<int>(std::size(kWindowShape)), ALTERNATE);
    widget()->setMask(m_rgnWindow.region());

    const CPoint corner = PopupCorner();
    SetWindowPos(&wndBottom, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_HIDEWINDOW);

    m_tooltip.Create(this);
    m_tooltip.Activate(TRUE);
    m_tooltip.AddTool(&m_btnAdd, IDS_INSERT_WORD);

    if (auto* field = qobject_cast<QTextEdit*>(GetDlgItemWidget(IDC_TRANSLATION)))
        m_selectAllOnFocus = std::make_unique<SelectAllOnFocus>(field);

    ApplyColors();
    // The size-all cursor of the background (OnSetCursor): the widget shows it
    // wherever no control sets its own.
    widget()->setCursor(Qt::SizeAllCursor);

    // The window is made; the dictionary, read meanwhile on a thread of its
    // own, comes before the tray icon: a file that cannot be used ends the run.
    if (m_termLoad) {
        const std::unique_ptr<TermFileLoad> load = std::move(m_termLoad);
        try {
            TakeTerms(*load);
        } catch (const CArchiveException&) {
            m_loadFailure = LoadFailure::damaged;
        } catch (const CFileException&) {
            m_loadFailure = LoadFailure::unreadable;
        }
        if (m_loadFailure != LoadFailure::none) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }

    UpdateIcon(LoadIconResource(IDI_TRAY), caption.c_str());

    // Off this thread and after the dictionary: neither start nor the first
    // lookup waits for it.
    m_stemmer = std::make_unique<EnglishStemmer>();
    m_lookup.SetStemmer(m_stemmer.get());

    return TRUE;
}

BOOL CGlancioDlg::PreTranslateMessage(MSG* pMsg)
{
    m_tooltip.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CGlancioDlg::DestroyWindow()
{
    QObject::disconnect(m_clipboardWatch);
    QObject::disconnect(m_pressWatch);
    QObject::disconnect(m_activeWindowWatch);
    QObject::disconnect(m_selectionWatch);
    m_history.Trim();
    return CDialog::DestroyWindow();
}

CPoint CGlancioDlg::PopupCorner()
{
    // The client area of a full-screen window: the primary screen without its
    // panels, less a caption, so the whole book stands above the panels.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int caption = platform::WindowFrame::instance().CaptionHeight().value_or(kDefaultCaptionHeight);
    return {area.x() + area.width() - 280, area.y() + area.height() - caption - 150};
}

void CGlancioDlg::OnIconLButtonDown()
{
    ShowPopup(Activation::take);
}

void CGlancioDlg::ShowPopup(Activation activation)
{
    m_strCount = countText(m_terms.GetCount());
    // Showing without activation is not enough: some window managers give
    // every newly mapped window the focus (IceWM does). An active popup keeps
    // the keyboard the user gave it. Under Xwayland the hint cannot help:
    // sway focuses every window it maps that its no_focus rule does not name
    // (the spy's sway rules name the popup), whatever the hint; the hint then
    // only withholds the X focus: the window typed in loses the keys all the
    // same, and the popup misses the focus moving on to a Wayland window.
    static const bool underXwayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (activation == Activation::take || (!underXwayland && !widget()->isActiveWindow()))
        SetAcceptsFocus(activation == Activation::take);
    m_shownAt = std::chrono::steady_clock::now();
    ShowAtCorner(activation);
    if (activation == Activation::take)
        SetForegroundWindow();
    m_pressIntoPopup.watch(widget()->windowHandle());
    m_focusOffers.watch(widget()->windowHandle());
    UpdateData(FALSE);
    WatchShow(activation);
}

void CGlancioDlg::SetAcceptsFocus(bool accepts)
{
    const Qt::WindowFlags flags = widget()->windowFlags();
    const Qt::WindowFlags wanted = accepts ? flags & ~Qt::WindowDoesNotAcceptFocus : flags | Qt::WindowDoesNotAcceptFocus;
    if (wanted == flags)
        return;
    // Changes the window's input hint in place, without withdrawing it.
    widget()->overrideWindowFlags(wanted);
    if (QWindow* window = widget()->windowHandle())
        window->setFlags(wanted);
}

void CGlancioDlg::OnFocusChosen()
{
    // Input to the spy: from now on it takes the keyboard, as any window does.
    if (!(widget()->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        return;
    SetAcceptsFocus(true);
    SetForegroundWindow();
}

void CGlancioDlg::WatchShow(Activation activation)
{
    // A window manager still withdrawing the popup from a hide a moment ago
    // can drop the show that follows (IceWM does): the popup would stay off
    // the screen while the spy takes it for shown, and every later show
    // would be a no-op. A show that brings no exposure is made once more.
    const auto shown = ++m_showCount;
    QTimer::singleShot(kShowExposedWithinMs, widget(), [this, activation, shown] {
        const QWindow* window = widget()->windowHandle();
        if (shown != m_showCount || !IsWindowVisible() || !window || window->isExposed())
            return;
        m_bOwnShow = true;
        ShowWindow(SW_HIDE);
        m_bOwnShow = false;
        ShowAtCorner(activation);
    });
}

void CGlancioDlg::ShowAtCorner(Activation activation)
{
    const CPoint corner = PopupCorner();
    const UINT activate = activation == Activation::take ? 0 : SWP_NOACTIVATE;
    m_bOwnShow = true;
    SetWindowPos(&wndTopMost, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | activate);
    m_bOwnShow = false;
}

bool CGlancioDlg::IsOwnWindow(quintptr window)
{
    // Only windows that exist already: winId() would make one.
    const auto windows = QGuiApplication::allWindows();
    return window && std::any_of(windows.begin(), windows.end(), [window](QWindow* w) {
        return w->handle() && w->winId() == window;
    });
}

void CGlancioDlg::OnDesktopButtonPress(quintptr window)
{
    // A press on the tray icon or the tray menu is the spy's own.
    if (IsWindowVisible() && !IsOwnWindow(window))
        ShowWindow(SW_HIDE);
}

void CGlancioDlg::OnActiveWindowChanged(quintptr window, std::chrono::steady_clock::time_point changedAt)
{
    // A focus move is reported once it has settled: one made before this
    // show, told only now, is not the user leaving this popup.
    if (changedAt < m_shownAt)
        return;
    if (IsWindowVisible() && !IsOwnWindow(window))
        ShowWindow(SW_HIDE);
}

void CGlancioDlg::OnIconRButtonDown()
{
    CMenu menu;
    menu.LoadMenu(IDR_TRAY_MENU);
    const CPoint cursor(QCursor::pos());
    // A hidden popup stays out of reach: activated now, it would take the
    // keyboard at the next lookup's show.
    if (IsWindowVisible()) {
        SetAcceptsFocus(true);
        SetForegroundWindow();
    }
    CMenu* popup = menu.GetSubMenu(0);
    if (popup) {
        popup->CheckMenuItem(0, MF_BYPOSITION | (m_bAddWordMode ? MF_CHECKED : MF_UNCHECKED));
        popup->CheckMenuItem(ID_KEEP_HISTORY, MF_BYCOMMAND | (m_bKeepHistory ? MF_CHECKED : MF_UNCHECKED));
        popup->CheckMenuItem(ID_LOOK_UP_SELECTION, MF_BYCOMMAND | (m_bLookUpSelection ? MF_CHECKED : MF_UNCHECKED));
        const BOOL read = theSettings.ReadStringFromSubkey(HKEY_LOCAL_MACHINE, kEditorAppPath, "", m_strEditorPath);
        const BOOL exists = read && FileExists(m_strEditorPath);
        popup->EnableMenuItem(1, MF_BYPOSITION | (exists ? MF_ENABLED : MF_GRAYED));
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
    }
    PostMessage(WM_MOUSEMOVE, 0, 0);
    menu.DestroyMenu();
}

void CGlancioDlg::OnPaint()
{
    CPaintDC dc(this);
    if (IsIconic()) {
        CRect rect;
        GetClientRect(&rect);
        const int size = 32;
        const int x = (rect.Width() - size + 1) / 2;
        const int y = (rect.Height() - size + 1) / 2;
        if (m_hIcon && dc.painter())
            dc.painter()->drawPixmap(x, y, m_hIcon->pixmap(size));
        return;
    }
    dc.BitBlt(0, 0, kBackgroundWidth, kBackgroundHeight, &m_dcBackground, 0, 0, SRCCOPY);
}

LRESULT CGlancioDlg::OnQueryDragIcon()
{
    return reinterpret_cast<LRESULT>(m_hIcon);
}

LRESULT CGlancioDlg::OnNcHitTest(CPoint point)
{
    // The background moves the window, as a caption would.
    CPoint client = point;
    ScreenToClient(&client);
    const QWidget* child = widget()->childAt(client.toQPoint());
    return child ? HTCLIENT : HTCAPTION;
}

BOOL CGlancioDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCAPTION && message != 0) {
        widget()->setCursor(Qt::SizeAllCursor);
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CGlancioDlg::OnActivate(UINT nState, CWnd*, BOOL)
{
    if (nState == WA_INACTIVE)
        ShowWindow(SW_HIDE);
}

void CGlancioDlg::OnClose()
{
    ShowWindow(SW_HIDE);
}

void CGlancioDlg::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    // The modal run shows the dialog once when it first goes idle: the spy
    // starts hidden, so that show is undone. A copy looked up before then
    // shows the popup itself, and that show stays.
    if (m_bFirstShow && !m_bOwnShow && lpwndpos && (lpwndpos->flags & SWP_SHOWWINDOW)) {
        m_bFirstShow = FALSE;
        ShowWindow(SW_HIDE);
        return;
    }
    Default();
}

void CGlancioDlg::OnShowWindow(BOOL, UINT)
{
    Default();
}

void CGlancioDlg::OnMouseMove(UINT, CPoint)
{
    Default();
}

void CGlancioDlg::OnSetFocusTranslation()
{
    ActivateKeyboardLayout(g_hklRussian, KLF_REORDER);
}

void CGlancioDlg::OnGoToDictionary()
{
    platform::StartDetached(m_strEditorPath);
}

void CGlancioDlg::OnAddWordMode()
{
    m_bAddWordMode = !m_bAddWordMode;
}

void CGlancioDlg::OnShutdown()
{
    OnOK();
}

void CGlancioDlg::OnDrawClipboard(const QString& text)
{
    const CString copied = text.toStdString();
    if (MakeLookupKey(copied).empty())
        return;
    // A version saved a moment ago, before the watch has settled, counts too.
    FollowTerms();
    // The popup shows the dictionary's own word, so an add writes to that
    // term; an unknown word is offered without the punctuation around it.
    const std::optional<TermMatch> match = m_lookup.Find(copied);
    CString translation;
    const BOOL found = match && m_terms.Lookup(match->term, translation);
    RecordLookup(copied, found ? match : std::nullopt);
    if (found)
        m_strTranslation = translation;
    m_strWord = found ? match->term : TermLookup::Cleaned(copied);
    if (found) {
        ShowPopup(Activation::leave);
    } else {
        m_strTranslation.clear();
        if (m_bAddWordMode) {
            m_strTranslation = SuggestTranslation(m_strWord);
            ShowPopup(Activation::leave);
        }
    }
    UpdateData(FALSE);
}

void CGlancioDlg::RecordLookup(const CString& copied, const std::optional<TermMatch>& match)
{
    if (!m_bKeepHistory)
        return;
    // The copied text decides, so a sentence or a password never gets in.
    const CString cleaned = TermLookup::Cleaned(copied);
    if (LookupHistory::IsRecordable(cleaned))
        m_history.Record(match ? match->term : cleaned, match.has_value(), match ? LookupRuleName(match->rule) : "");
}

void CGlancioDlg::OnLookUpSelection()
{
    m_bLookUpSelection = !m_bLookUpSelection;
    theSettings.WriteDword(kLookUpSelectionValue, m_bLookUpSelection ? 1 : 0);
    WatchSelection();
}

void CGlancioDlg::WatchSelection()
{
    // Selections are read only while the option is on.
    QObject::disconnect(m_selectionWatch);
    if (m_bLookUpSelection)
        m_selectionWatch = QObject::connect(&platform::Clipboard::selection(), &platform::Clipboard::textChanged,
                                            widget(), [this](const QString& text) { OnSelectionChanged(text); });
}

void CGlancioDlg::OnSelectionChanged(const QString& text)
{
    // Text selected in the popup itself is the spy's own selection.
    if (!m_bLookUpSelection || QGuiApplication::clipboard()->ownsSelection())
        return;
    OnDrawClipboard(text);
}

void CGlancioDlg::OnKeepHistory()
{
    m_bKeepHistory = !m_bKeepHistory;
    theSettings.WriteDword(kKeepHistoryValue, m_bKeepHistory ? 1 : 0);
}

CString CGlancioDlg::SuggestTranslation(const CString& word)
{
    if (!m_suggester)
        m_suggester = TranslationSuggester::FromSettings();
    // No headword is this long: a copied paragraph is not looked up.
    constexpr std::size_t kLongestHeadword = 200;
    if (m_suggester->IsEmpty() || word.size() > kLongestHeadword)
        return {};
    std::vector<CString> candidates{word};
    if (m_stemmer)
        for (CString& stem : m_stemmer->Stems(word))
            candidates.push_back(std::move(stem));
    return m_suggester->Suggest(candidates).value_or(CString());
}

void CGlancioDlg::OnChangeCbChain(const void* hWndRemove, const void* hWndAfter)
{
    if (hWndRemove == m_hNextViewer)
        m_hNextViewer = hWndAfter;
}

void CGlancioDlg::OnAddWord()
{
    UpdateData(TRUE);
    if (m_strWord.empty() || m_strTranslation.empty()) {
        UpdateData(FALSE);
        return;
    }
    const CString word = m_strWord;
    m_terms[word] = m_strTranslation;
    m_lookup.Added(word);
    m_pending.Add(word);
    m_strTranslation.clear();
    m_strWord.clear();

    // Until it is written the word stays in memory; the user hears once what failed.
    auto tell = [&](PendingTerms::Cause cause, const CString& path, const CString& detail = {}) {
        if (const auto notice = m_pending.FailureNotice(cause, path, word, detail))
            AfxMessageBox(*notice, MB_ICONEXCLAMATION);
    };
    CString path;
    if (!theSettings.ReadString("DefaultDocument", path) || path.empty()) {
        tell(PendingTerms::Cause::noFile, path);
    } else {
        try {
            SaveTerms(path);
            return; // stays shown with the term just added
        } catch (const CFileException& e) {
            if (!isOpenFailure(e)) {
                // Failed while writing: the old file is whole, the popup stays as it is.
                tell(PendingTerms::Cause::notWritable, path, describe(e));
                return;
            }
            const bool gone = e.m_cause == CFileException::fileNotFound || e.m_cause == CFileException::badPath;
            tell(gone ? PendingTerms::Cause::fileGone : PendingTerms::Cause::notWritable, path, describe(e));
        } catch (const CArchiveException&) {
            // The file changed on disk and cannot be read: it is not overwritten.
            tell(PendingTerms::Cause::notWritable, path, "The file on disk is damaged; Glancio does not overwrite it.");
        }
    }
    ShowWindow(SW_HIDE);
    UpdateData(FALSE);
}

HBRUSH CGlancioDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT)
{
    pDC->SetBkColor(kLightYellow);
    pDC->SetTextColor(pWnd && pWnd->GetDlgCtrlID() == IDC_COUNT ? kLightGrey : kBlack);
    return m_brBackground;
}

void CGlancioDlg::ApplyColors()
{
    // Colours are asked once per control and kept in its palette.
    auto apply = [this](CWnd* wnd, QWidget* w) {
        CDC dc;
        OnCtlColor(&dc, wnd, 0);
        QPalette palette = w->palette();
        const COLORREF bk = dc.GetBkColor();
        const COLORREF fg = dc.GetTextColor();
        const QColor background(GetRValue(bk), GetGValue(bk), GetBValue(bk));
        const QColor text(GetRValue(fg), GetGValue(fg), GetBValue(fg));
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, background);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, text);
        w->setPalette(palette);
    };
    apply(this, widget());
    for (int id : {IDC_WORD, IDC_TRANSLATION, IDC_COUNT})
        if (QWidget* w = GetDlgItemWidget(id))
            apply(GetDlgItem(id), w);
}
