/*
 * Moves values between dialog controls and variables in the direction set by m_bSaveAndValidate,
 * and checks what the user typed. Each DDX function first prepares its control, which records the
 * id in m_idLastControl; Fail and DDV_MaxChars rely on that id, so a length check has to follow
 * the DDX_Text of the same field. A failure is thrown as CUserException, so the calls after it in
 * the exchange do not run, while values already read stay changed.
 */
#include "window/DataExchange.h"

#include <limits>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QString>
#include <QTextEdit>
#include <QWidget>

#include "core/MessageBox.h"
#include "window/CommandIds.h"
#include "window/Edit.h"
#include "window/Resources.h"
#include "window/WidgetProperties_p.h"
#include "window/Wnd.h"

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

QWidget* CDataExchange::PrepareCtrl(int nIDC)
{
    QWidget* w = m_pDlgWnd->GetDlgItemWidget(nIDC);
    // Recorded before the null test, so the id names the control last asked for even when the
    // dialog lacks it.
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    if (!w) {
        qWarning("data exchange: the dialog has no control %d", nIDC);
        throw CUserException{};
    }
    return w;
}

QWidget* CDataExchange::PrepareEditCtrl(int nIDC)
{
    QWidget* w = PrepareCtrl(nIDC);
    // Set after PrepareCtrl, because that call resets the flag to FALSE for every control.
    m_bEditLastControl = TRUE;
    return w;
}

void CDataExchange::Fail()
{
    if (QWidget* w = m_pDlgWnd->GetDlgItemWidget(m_idLastControl)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
        else if (auto* e = qobject_cast<QTextEdit*>(w))
            e->selectAll();
    }
    throw CUserException{};
}

// Counts the UTF-16 units of the decoded text: a Cyrillic letter of two UTF-8 bytes counts as one.
int AfxCharCount(const CString& s) { return static_cast<int>(QString::fromStdString(s).size()); }

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    QWidget* w = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = afx::widgetText(w).toStdString();
    else if (afx::widgetText(w).toStdString() != value)
        afx::setWidgetText(w, QString::fromStdString(value));
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    QWidget* w = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        const QString text = QString::number(value);
        // A field that already shows the number is left alone, so showing the same value again
        // causes no text change.
        if (afx::widgetText(w) != text)
            afx::setWidgetText(w, text);
        return;
    }
    bool ok = false;
    const QString text = afx::widgetText(w).trimmed();
    // Parsed in 64 bits so that 2147483648 is read as a number and then refused by the range test.
    // Empty text leaves ok false and is refused too. Fail throws, so value keeps its old content.
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        AfxMessageBox(AfxFrameworkString(AFX_IDP_PARSE_INT), MB_OK | MB_ICONEXCLAMATION, AFX_IDP_PARSE_INT);
        pDX->Fail();
    }
    value = static_cast<int>(v);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    QWidget* w = pDX->PrepareCtrl(nIDC);
    auto* check = qobject_cast<QCheckBox*>(w);
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (pDX->m_bSaveAndValidate) {
        if (check)
            value = check->checkState() == Qt::Checked ? 1 : check->checkState() == Qt::PartiallyChecked ? 2 : 0;
        else
            value = button && button->isChecked() ? 1 : 0;
        return;
    }
    if (check) {
        if (value == 2)
            check->setTristate(true);
        check->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    } else if (button) {
        button->setChecked(value != 0);
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // A control that is already bound returns before PrepareCtrl, so later exchanges neither bind
    // it again nor move m_idLastControl.
    if (rControl.GetSafeWidget())
        return;
    QWidget* w = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(w)) {
        qWarning("data exchange: control %d is already bound", nIDC);
        pDX->Fail();
    }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate) {
        if (AfxCharCount(value) > nChars) {
            CString text = AfxFormatString1(AfxFrameworkString(AFX_IDP_PARSE_STRING_SIZE), std::to_string(nChars));
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
            pDX->Fail();
        }
        return;
    }
    if (QWidget* w = pDX->m_pDlgWnd->GetDlgItemWidget(pDX->m_idLastControl))
        afx::setTypingLimit(w, nChars);
}
