#pragma once

// The spy's only window: a small shaped popup near the bottom right corner
// of the screen that shows a copied word, its translation and the size of the
// dictionary. It starts hidden, shows itself on a left click of the tray icon
// or when a lookup finds a word, and hides again when it loses activation.
// Through its tray-icon base it owns the notification-area icon and menu.
#include <QMetaObject>

#include <chrono>
#include <memory>

#include "DictionaryFile.h"
#include "DictionaryWatch.h"
#include "EnglishStemmer.h"
#include "HoverBitmapButton.h"
#include "LookupHistory.h"
#include "Resource.h"
#include "PendingTerms.h"
#include "PressWatch.h"
#include "TaskBarIcon.h"
#include "TermFileLoad.h"
#include "TermLookup.h"
#include "TranslationSuggester.h"
#include "core/MapStringToString.h"
#include "platform/FocusOffers.h"
#include "window/DC.h"
#include "window/Dialog.h"
#include "window/GdiObjects.h"
#include "window/ToolTipCtrl.h"

class QString;

class CGlancioDlg : public CDialog, public CTaskBarIcon {
public:
    explicit CGlancioDlg(CWnd* pParent = nullptr);
    ~CGlancioDlg() override;

    enum { IDD = IDD_GLANCIO_DIALOG };

    // The dictionary file: read at start-up; written after every added word
    // and at shutdown. Both throw the file's exceptions. In between it is
    // followed: a version another program writes is taken in at once, with
    // the spy's own unwritten words on top.
    void LoadTerms(const CString& path);
    // The same, from a read already under way: the popup takes its result
    // as it is made, before the tray icon shows. When the read failed the
    // modal run ends at once, and GetLoadFailure says why.
    void TakeTermsWhenMade(std::unique_ptr<TermFileLoad> load);
    enum class LoadFailure { none, damaged, unreadable };
    LoadFailure GetLoadFailure() const { return m_loadFailure; }
    void SaveTerms(const CString& path);
    void FollowTerms();
    // Names the words added during the run that never reached the file
    // (called as the spy ends, after its last write).
    void TellLostTerms();

    // CDialog
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL DestroyWindow() override;
    // Enter in the translation field, and "Shutdown Glancio.": a translation
    // typed for the word shown goes into the dictionary before the spy ends.
    void OnOK() override;

    BOOL IsAddWordMode() const { return m_bAddWordMode; }

    // CTaskBarIcon
    void OnIconLButtonDown() override; // shows the popup
    void OnIconRButtonDown() override; // the tray menu

    // Clipboard lookup and adding.
    void OnDrawClipboard(const QString& text);
    // A translation from the installed dictd dictionaries for a word the map
    // lacks: the word itself, then its English stems; empty when none has one.
    CString SuggestTranslation(const CString& word);
    // Notes a lookup in the history while it is kept.
    void RecordLookup(const CString& copied, const std::optional<TermMatch>& match);
    void OnKeepHistory();
    void OnLookUpSelection();
    // A selection made elsewhere, looked up as a copy is while the option is on.
    void OnSelectionChanged(const QString& text);
    void WatchSelection();
    void OnChangeCbChain(const void* hWndRemove, const void* hWndAfter);
    void OnAddWord();

protected:
    void OnPaint();
    LRESULT OnQueryDragIcon();
    LRESULT OnNcHitTest(CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnClose();
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnSetFocusTranslation();
    void OnGoToDictionary();
    void OnAddWordMode();
    void OnShutdown();
    // The colours of a control or of the background (the brush is the background).
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // Gives every control and the background the colours OnCtlColor chooses.
    void ApplyColors();
    // Where every show puts the popup.
    static CPoint PopupCorner();
    // A lookup shows the popup without taking the keyboard from the program
    // the user works in; a tray click, which is input to the spy, activates it.
    enum class Activation { take, leave };
    void ShowPopup(Activation activation);
    void WatchShow(Activation activation);
    void ShowAtCorner(Activation activation);
    // Whether the window manager may give the popup the keyboard focus.
    void SetAcceptsFocus(bool accepts);
    // A press into the popup, or the user picking it in the window manager.
    void OnFocusChosen();
    // Takes what a read of the dictionary gave (throws what the read threw)
    // and follows its file from then on.
    void TakeTerms(TermFileLoad& load);
    // Until it is activated, a popup shown by a lookup hides on a click
    // outside it or when another window becomes active.
    void OnDesktopButtonPress(quintptr window);
    void OnActiveWindowChanged(quintptr window, std::chrono::steady_clock::time_point changedAt);
    static bool IsOwnWindow(quintptr window);

    CHoverBitmapButton m_btnAdd;
    CString m_strWord;
    CString m_strTranslation;
    CString m_strCount;
    CToolTipCtrl m_tooltip;
    HICON m_hIcon = nullptr;
    CString m_strEditorPath;
    BYTE m_bFirstShow = TRUE;
    // Set while the spy shows the popup itself: only the modal run's show is undone.
    bool m_bOwnShow = false;
    unsigned m_showCount = 0; // the shows so far: only the last one is watched
    std::chrono::steady_clock::time_point m_shownAt; // the last show's
    BOOL m_bAddWordMode = FALSE;
    CBrush m_brBackground;
    CBitmap m_bmpBackground;
    CRgn m_rgnWindow;
    CDC m_dcBackground;
    const void* m_hNextViewer = nullptr; // no viewer chain here: each listener is told by itself
public:
    CMapStringToString m_terms{10};
protected:
    CDictionaryFile m_file;
    DictionaryWatch m_watch;
    std::unique_ptr<EnglishStemmer> m_stemmer; // loads on its own thread once the popup exists
    TermLookup m_lookup{m_terms};
    PendingTerms m_pending; // added words not in the file yet
    std::unique_ptr<TermFileLoad> m_termLoad; // taken in OnInitDialog
    LoadFailure m_loadFailure = LoadFailure::none;
    CString m_shownTranslation; // what the translation field was last given
    std::unique_ptr<TranslationSuggester> m_suggester; // opened at the first word the map lacks
    LookupHistory m_history;
    BOOL m_bLookUpSelection = FALSE; // the tray's "Look Up Selection.", kept as "LookUpSelection"
    QMetaObject::Connection m_selectionWatch;
    BOOL m_bKeepHistory = TRUE; // the tray's "Keep History.", kept as "KeepHistory"
    QMetaObject::Connection m_clipboardWatch;
    std::unique_ptr<QObject> m_selectAllOnFocus; // the translation field's
    PressWatch m_pressIntoPopup{[this] { OnFocusChosen(); }};
    platform::FocusOffers m_focusOffers;
    QMetaObject::Connection m_pressWatch;
    QMetaObject::Connection m_activeWindowWatch;

    friend class GlancioDlgProbe; // tests look at the members

    DECLARE_MESSAGE_MAP()
};
