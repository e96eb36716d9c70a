// The one source that includes <xcb/xkb.h>: it names a field "explicit",
// which C++ does not allow.
#include "platform/x11/Xkb_p.h"

#include <QRegularExpression>
#include <QStringList>
#include <bit>
#include <cstdlib>

#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace platform::x11 {

namespace {

// Owns a reply that xcb allocated with malloc and frees it at the end of the scope, on early
// returns too. A copy would free the same reply twice, so keep it as a local built in place.
template <class Reply>
struct Freed {
    Reply* reply;
    ~Freed() { free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// The server expects this handshake before other XKB requests on a connection, so both create
// functions run it first. A missing reply counts as no support.
bool useXkb(xcb_connection_t* c)
{
    Freed<xcb_xkb_use_extension_reply_t> reply{xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr)};
    return reply && reply->supported;
}

} // namespace

// The index in the result is the zero-based group. For "pc+de(nodeadkeys)+us:3", pc is dropped, de
// takes group 0 and us group 2, giving {"de", "", "us"}; the empty entry marks a group that no
// part named.
std::vector<QString> ParseSymbolsLayouts(const QString& symbols)
{
    // Parts are "layout(variant):group"; the first layout has no group
    // number. The rest (pc, inet(evdev), group(...), ...) are not layouts.
    static const QStringList kNotLayouts = {
        QStringLiteral("pc"), QStringLiteral("inet"), QStringLiteral("group"), QStringLiteral("compose"),
        QStringLiteral("ctrl"), QStringLiteral("altwin"), QStringLiteral("capslock"), QStringLiteral("level3"),
        QStringLiteral("level5"), QStringLiteral("lv3"), QStringLiteral("lv5"), QStringLiteral("terminate"),
        QStringLiteral("keypad"), QStringLiteral("kpdl"), QStringLiteral("nbsp"), QStringLiteral("shift"),
        QStringLiteral("eurosign"), QStringLiteral("rupeesign"), QStringLiteral("japan"), QStringLiteral("korean"),
        QStringLiteral("srvr_ctrl"), QStringLiteral("caps"), QStringLiteral("numpad"), QStringLiteral("empty"),
        QStringLiteral("typo"), QStringLiteral("mod_led"), QStringLiteral("grp_led"), QStringLiteral("lock"),
    };
    // Captures the name, the optional variant in parentheses and the optional group number. The
    // whole part must match, otherwise it is skipped.
    static const QRegularExpression kPart(QStringLiteral("^([a-z0-9_]+)(\\([^)]*\\))?(?::([0-9]+))?$"));
    std::vector<QString> layouts;
    bool first = true;
    for (const QString& part : symbols.split(QRegularExpression(QStringLiteral("[+|]")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = kPart.match(part);
        if (!m.hasMatch() || kNotLayouts.contains(m.captured(1)))
            continue;
        // Group numbers in the string start at 1, so ":2" becomes index 1. Without a number, only
        // the first accepted layout is taken, as group 0.
        int group = 0;
        if (m.hasCaptured(3))
            group = m.captured(3).toInt() - 1;
        else if (!first)
            continue; // an option file such as "inet(evdev)"
        first = false;
        // XKB has at most four groups. ":0" gives -1 and ":5" gives 4, so both are dropped before
        // they can index the vector.
        if (group < 0 || group > 3)
            continue;
        if (layouts.size() <= static_cast<size_t>(group))
            layouts.resize(group + 1);
        // The first part to name a group keeps it; later ones for the same group are ignored.
        if (layouts[group].isEmpty())
            layouts[group] = m.captured(1);
    }
    return layouts;
}

// ---- keyboard layout

std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::create(std::shared_ptr<Connection> connection)
{
    if (!connection || !useXkb(connection->xcb()))
        return {};
    return std::unique_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(connection)));
}

// Asks the server on every call, so the result follows keymap changes at the cost of a round trip.
// The symbols string is used first and group names fill the remaining gaps; with no reply the list
// is empty.
std::vector<QString> XkbKeyboardLayout::GroupLayouts() const
{
    xcb_connection_t* c = m_connection->xcb();
    const uint32_t which = XCB_XKB_NAME_DETAIL_SYMBOLS | XCB_XKB_NAME_DETAIL_GROUP_NAMES;
    Freed<xcb_xkb_get_names_reply_t> reply{
        xcb_xkb_get_names_reply(c, xcb_xkb_get_names(c, XCB_XKB_ID_USE_CORE_KBD, which), nullptr)};
    if (!reply)
        return {};
    // The value list holds only the parts flagged in which, so the reply's own counts and masks
    // are needed to unpack it. names.groups points into the reply's memory and must not be used
    // after the reply is freed.
    xcb_xkb_get_names_value_list_t names{};
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(reply.reply), reply->nTypes, reply->indicators,
        reply->virtualMods, reply->groupNames, reply->nKeys, reply->nKeyAliases, reply->nRadioGroups, reply->which,
        &names);

    std::vector<QString> layouts;
    if (reply->which & XCB_XKB_NAME_DETAIL_SYMBOLS)
        layouts = ParseSymbolsLayouts(m_connection->atomName(names.symbolsName));
    // Group names ("English (US)", "Russian") stand in where the symbols name no layout.
    const int groupCount = std::popcount(static_cast<unsigned>(reply->groupNames));
    if ((reply->which & XCB_XKB_NAME_DETAIL_GROUP_NAMES) && names.groups) {
        // Only ever grows the list, so groups already found in the symbols are kept.
        if (layouts.size() < static_cast<size_t>(groupCount))
            layouts.resize(groupCount);
        for (int i = 0; i < groupCount; ++i)
            if (layouts[i].isEmpty())
                layouts[i] = m_connection->atomName(names.groups[i]);
    }
    return layouts;
}

// Looks the group up in a fresh list, so its number fits the keymap now in use. Returns true once
// the request is sent, without waiting for the server to apply it.
bool XkbKeyboardLayout::Activate(HKL hkl)
{
    const int group = FindLayoutGroup(GroupLayouts(), hkl);
    if (group < 0)
        return false;
    xcb_connection_t* c = m_connection->xcb();
    // The zero modifier masks and latch arguments leave modifiers and latches untouched; only the
    // locked group changes.
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, static_cast<uint8_t>(group), 0, 0, 0);
    m_connection->flush();
    return true;
}

// Returns -1 when the server gives no reply, which cannot be mistaken for a group since those
// start at 0.
int XkbKeyboardLayout::LockedGroup() const
{
    xcb_connection_t* c = m_connection->xcb();
    Freed<xcb_xkb_get_state_reply_t> reply{
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr)};
    return reply ? reply->lockedGroup : -1;
}

// ---- lock keys

std::unique_ptr<XkbLockKeys> XkbLockKeys::create(std::shared_ptr<Connection> connection)
{
    if (!connection)
        return {};
    xcb_connection_t* c = connection->xcb();
    if (!useXkb(c))
        return {};
    std::unique_ptr<XkbLockKeys> keys(new XkbLockKeys(connection));
    // The server assigns extension event codes at run time, so onEvent compares against this
    // stored value.
    keys->m_xkbEvent = xcb_get_extension_data(c, &xcb_xkb_id)->first_event;

    // Indicator numbers differ between keymaps: look them up by name.
    auto lookUp = [&](const char* name, int& index, bool& on) {
        // If the indicator is not found, the index stays -1 and setState treats that lock as off.
        Freed<xcb_xkb_get_named_indicator_reply_t> reply{xcb_xkb_get_named_indicator_reply(c,
            xcb_xkb_get_named_indicator(
                c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID, connection->atom(name)),
            nullptr)};
        if (reply && reply->found) {
            index = reply->ndx;
            on = reply->on;
        }
    };
    // Reads the starting state directly, since events report only later changes.
    lookUp("Caps Lock", keys->m_capsIndex, keys->m_caps);
    lookUp("Num Lock", keys->m_numIndex, keys->m_num);

    // Naming the event in the select-all argument as well takes every indicator change, so no
    // detail list is needed.
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0,
        XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0, 0, nullptr);
    // The object stays at the same heap address when the unique_ptr is returned, so the raw
    // pointer remains valid until the destructor removes the handler.
    XkbLockKeys* raw = keys.get();
    keys->m_handler = connection->addHandler([raw](const xcb_generic_event_t& event) { raw->onEvent(event); });
    connection->flush();
    return keys;
}

XkbLockKeys::~XkbLockKeys()
{
    // Zero means create never got as far as registering a handler.
    if (m_handler)
        m_connection->removeHandler(m_handler);
}

void XkbLockKeys::onEvent(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7F) != m_xkbEvent)
        return;
    // Every XKB event carries its own type in the second byte.
    const auto& any = reinterpret_cast<const xcb_xkb_indicator_state_notify_event_t&>(event);
    // All XKB events share one event code, so state may be read only after the type matches.
    if (any.xkbType == XCB_XKB_INDICATOR_STATE_NOTIFY)
        setState(any.state);
}

// Each index is a bit position in state. With Caps at 0 and Num at 1, state 0b10 means Caps off
// and Num on. A change in some other indicator, such as 0b010 to 0b110, leaves both values equal
// and emits nothing.
void XkbLockKeys::setState(uint32_t state)
{
    const bool caps = m_capsIndex >= 0 && (state >> m_capsIndex & 1);
    const bool num = m_numIndex >= 0 && (state >> m_numIndex & 1);
    if (caps == m_caps && num == m_num)
        return;
    m_caps = caps;
    m_num = num;
    emit changed();
}

} // namespace platform::x11
