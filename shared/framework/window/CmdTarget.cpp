/*
 * Finds handlers in chained static message maps and calls them: commands go through OnCmdMsg,
 * other window messages through DispatchMessageEntry. Both rely on FindMessageEntry, which starts
 * at the map of the object's own class. CCmdUI::DoUpdate uses the command route to refresh an
 * item's state.
 */
#include "window/CmdTarget.h"

const CRuntimeClass* CCmdTarget::GetThisClass()
{
    static const CRuntimeClass rc{"CCmdTarget", nullptr, nullptr};
    return &rc;
}
const CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return GetThisClass(); }

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP map{nullptr, {}};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, int nCode, UINT nID) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pBaseMap) {
        for (const AFX_MSGMAP_ENTRY& e : map->entries) {
            if (e.nMessage != nMessage || e.nCode != nCode)
                continue;
            // Ids matter only for WM_COMMAND. The first match wins, so a derived class's entry
            // hides its base's.
            if (nMessage != WM_COMMAND || (nID >= e.nID && nID <= e.nLastID))
                return &e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, nCode, nID);
    if (!e)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    // The result starts as TRUE because void handlers leave it alone and still count as having
    // handled the command.
    CMessage msg{WM_COMMAND, nID, 0, pExtra, TRUE};
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* cmdUI = static_cast<CCmdUI*>(pExtra);
        // Cleared before the call, so that FALSE comes back only if this handler asks to continue
        // routing.
        cmdUI->m_bContinueRouting = FALSE;
        e->pfn(this, msg);
        return !cmdUI->m_bContinueRouting;
    }
    e->pfn(this, msg);
    // OnCommandEx handlers may decline by returning FALSE.
    return msg.result != 0;
}

BOOL CCmdTarget::DispatchMessageEntry(CMessage& msg)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(msg.message, 0, 0);
    if (!e)
        return FALSE;
    e->pfn(this, msg);
    return TRUE;
}

void CCmdUI::Enable(BOOL) { m_bEnableChanged = TRUE; }
void CCmdUI::SetCheck(int) {}
void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }
void CCmdUI::SetText(const CString&) {}

void CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        return;
    // The base Enable sets this again, which keeps the fallback below from overriding a handler
    // that declined afterwards.
    m_bEnableChanged = FALSE;
    const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !handled && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // Passing info makes CCmdTarget::OnCmdMsg look for a CN_COMMAND handler without running
        // it.
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
}
