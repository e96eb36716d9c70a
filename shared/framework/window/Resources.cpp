/*
 * Reads dialog, menu, accelerator and toolbar templates and the string table from JSON files under
 * the resource root, and keeps them in one cache for the process. A template is read when first
 * asked for: the AfxFind functions go through cache and lookup to readJson and a parser. Strings
 * are loaded all together on the first request, with built-in texts behind them for the
 * framework's own messages. The pointers handed out lead into the cache and are valid until the
 * root changes or the cache is reset. The remaining functions format strings, translate style
 * names and convert sizes.
 */
#include "window/Resources.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdlib>
#include <unordered_map>

#include "window/CommandIds.h"
#include "window/ResourcePath.h"
#include "window/Styles.h"

namespace {

// The maps hold optionals so that an empty one can record "looked for and not found". Map nodes do
// not move, so pointers to templates survive later additions.
struct Cache {
    QString root;
    std::map<UINT, std::optional<DLGTEMPLATE>> dialogs;
    std::map<UINT, std::optional<MENUTEMPLATE>> menus;
    std::map<UINT, std::optional<std::vector<ACCELENTRY>>> accelerators;
    std::map<UINT, std::optional<TOOLBARTEMPLATE>> toolbars;
    bool stringsLoaded = false;
    std::unordered_map<UINT, CString> strings;
};

// The root is compared on every access, and a change drops everything loaded under the old one.
// Pointers obtained earlier are then invalid.
Cache& cache()
{
    static Cache c;
    const QString root = framework::resourceRoot();
    if (c.root != root) {
        c = Cache{};
        c.root = root;
    }
    return c;
}

std::optional<QJsonObject> readJson(const QString& path)
{
    QFile f(path);
    // A missing file is normal and gives no message; a malformed one is reported below.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning("resources: %s: %s", qPrintable(path), qPrintable(err.errorString()));
        return std::nullopt;
    }
    return doc.object();
}

QString tablePath(const char* kind, UINT id) { return framework::resourcePath(QString::fromLatin1(kind), id, QStringLiteral("json")); }

CString str(const QJsonValue& v) { return v.toString().toStdString(); }

// Builds a style mask from an array of numbers and names, working from left to right. "NOT X"
// clears bits set by earlier entries, so its position matters: "WS_BORDER", "NOT WS_BORDER" ends
// at 0, and the reverse order leaves the border set.
DWORD styleBits(const QJsonValue& v, bool* hidden = nullptr)
{
    DWORD bits = 0;
    for (const QJsonValue& item : v.toArray()) {
        if (item.isDouble()) {
            bits |= static_cast<DWORD>(item.toDouble());
            continue;
        }
        const QString name = item.toString().trimmed();
        if (name.startsWith(QLatin1String("NOT "))) {
            const QString what = name.mid(4).trimmed();
            // Controls count as visible unless told otherwise, so "NOT WS_VISIBLE" is passed on
            // through hidden; clearing a bit that was never set would leave no trace.
            if (what == QLatin1String("WS_VISIBLE") && hidden)
                *hidden = true;
            else if (auto b = AfxStyleFromName(what.toStdString()))
                bits &= ~*b;
            continue;
        }
        if (auto b = AfxStyleFromName(name.toStdString()))
            bits |= *b;
        else
            qWarning("resources: unknown style %s", qPrintable(name));
    }
    return bits;
}

// The file gives left, top, width and height, the CRect needs edges: 10, 20, 50, 14 becomes 10,
// 20, 60, 34. Missing numbers count as 0.
CRect rectFrom(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    const int x = a.at(0).toInt(), y = a.at(1).toInt(), cx = a.at(2).toInt(), cy = a.at(3).toInt();
    return {x, y, x + cx, y + cy};
}

std::optional<DLGTEMPLATE> parseDialog(UINT id, const QJsonObject& o)
{
    DLGTEMPLATE t;
    t.id = id;
    t.style = styleBits(o.value(QLatin1String("style")));
    t.exStyle = styleBits(o.value(QLatin1String("exstyle")));
    const QJsonArray size = o.value(QLatin1String("size")).toArray();
    t.size = {size.at(0).toInt(), size.at(1).toInt()};
    t.caption = str(o.value(QLatin1String("caption")));
    const QJsonArray font = o.value(QLatin1String("font")).toArray();
    // Without a complete pair of face and size the template keeps its default font values.
    if (font.size() == 2) {
        t.fontName = str(font.at(0));
        t.pointSize = font.at(1).toInt();
    }
    for (const QJsonValue& cv : o.value(QLatin1String("controls")).toArray()) {
        const QJsonObject c = cv.toObject();
        DLGITEMTEMPLATE item;
        // Ids are kept to 16 bits: a missing id and -1 both become 65535.
        item.id = static_cast<UINT>(c.value(QLatin1String("id")).toInt(0xFFFF)) & 0xFFFF;
        item.className = str(c.value(QLatin1String("class")));
        item.text = str(c.value(QLatin1String("text")));
        item.rect = rectFrom(c.value(QLatin1String("rect")));
        bool hidden = false;
        item.style = styleBits(c.value(QLatin1String("style")), &hidden);
        item.exStyle = styleBits(c.value(QLatin1String("exstyle")));
        item.visible = !hidden;
        t.controls.push_back(std::move(item));
    }
    return t;
}

MENUITEMTEMPLATE parseMenuItem(const QJsonObject& o)
{
    MENUITEMTEMPLATE m;
    m.text = str(o.value(QLatin1String("text")));
    m.id = static_cast<UINT>(o.value(QLatin1String("id")).toInt());
    m.separator = o.value(QLatin1String("separator")).toBool();
    m.grayed = o.value(QLatin1String("grayed")).toBool();
    m.checked = o.value(QLatin1String("checked")).toBool();
    const QJsonValue items = o.value(QLatin1String("items"));
    // An items array makes a popup even when it is empty, for example a submenu filled at run
    // time.
    m.popup = items.isArray() || o.value(QLatin1String("popup")).toBool();
    // Submenus nest to any depth through this recursion.
    for (const QJsonValue& v : items.toArray())
        m.items.push_back(parseMenuItem(v.toObject()));
    return m;
}

// Finds a template in its table, reading and parsing the file on the first request. A failed read
// is stored as an empty optional, so later requests return nullptr without touching the file
// again.
template <class T, class Parse>
const T* lookup(std::map<UINT, std::optional<T>>& table, const char* kind, UINT id, Parse parse)
{
    auto it = table.find(id);
    if (it == table.end()) {
        std::optional<T> value;
        if (auto o = readJson(tablePath(kind, id)))
            value = parse(id, *o);
        it = table.emplace(id, std::move(value)).first;
    }
    return it->second ? &*it->second : nullptr;
}

void loadStrings(Cache& c)
{
    if (c.stringsLoaded)
        return;
    // Set before reading, so that a missing folder or a bad file is not tried again on each
    // request.
    c.stringsLoaded = true;
    const QDir dir(c.root + QStringLiteral("/string"));
    // Sorted by name, so that when two files define the same id, the later name wins every time.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const auto o = readJson(dir.filePath(name));
        if (!o)
            continue;
        for (auto it = o->begin(); it != o->end(); ++it) {
            bool ok = false;
            const UINT id = it.key().toUInt(&ok);
            // Keys that are not plain unsigned numbers are skipped.
            if (ok)
                c.strings[id] = it.value().toString().toStdString();
        }
    }
}

// English fallbacks for the framework's messages, used by AfxFrameworkString alone; AfxLoadString
// does not see them.
const std::unordered_map<UINT, CString>& builtInStrings()
{
    static const std::unordered_map<UINT, CString> s{
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {AFX_IDS_UNTITLED, "Untitled"},
        {AFX_IDP_ASK_TO_SAVE, "Save changes to %1?"},
        {AFX_IDP_FAILED_TO_OPEN_DOC, "Could not open the document \"%1\": %2."},
        {AFX_IDP_FAILED_TO_SAVE_DOC, "Could not save the document \"%1\": %2. The file on disk was left unchanged."},
        {AFX_IDP_FAILED_TO_CREATE_DOC, "Could not create an empty document."},
        {AFX_IDP_FILE_DAMAGED, "the file is damaged"},
        {AFX_IDP_HELP_NOT_OPENED, "The help cannot be shown: no web browser or other program for HTML files was found.\n\nThe help file is %1"},
        {AFX_IDS_ALLFILTER, "All files (*)"},
        {AFX_IDP_PARSE_INT, "Enter an integer."},
        {AFX_IDP_PARSE_INT_RANGE, "Enter an integer between %1 and %2."},
        {AFX_IDP_PARSE_STRING_SIZE, "Enter no more than %1 characters."},
    };
    return s;
}

} // namespace

const DLGTEMPLATE* AfxFindDialogTemplate(UINT nID) { return lookup(cache().dialogs, "dialog", nID, parseDialog); }

const MENUTEMPLATE* AfxFindMenuTemplate(UINT nID)
{
    return lookup(cache().menus, "menu", nID, [](UINT, const QJsonObject& o) {
        MENUTEMPLATE m;
        for (const QJsonValue& v : o.value(QLatin1String("items")).toArray())
            m.items.push_back(parseMenuItem(v.toObject()));
        return std::optional<MENUTEMPLATE>(std::move(m));
    });
}

const std::vector<ACCELENTRY>* AfxFindAcceleratorTable(UINT nID)
{
    return lookup(cache().accelerators, "accelerator", nID, [](UINT, const QJsonObject& o) {
        std::vector<ACCELENTRY> keys;
        for (const QJsonValue& v : o.value(QLatin1String("keys")).toArray()) {
            const QJsonObject k = v.toObject();
            // An entry without a key or id is still added, with an empty key or id 0.
            keys.push_back({str(k.value(QLatin1String("key"))), static_cast<UINT>(k.value(QLatin1String("id")).toInt())});
        }
        return std::optional<std::vector<ACCELENTRY>>(std::move(keys));
    });
}

const TOOLBARTEMPLATE* AfxFindToolBarTemplate(UINT nID)
{
    return lookup(cache().toolbars, "toolbar", nID, [](UINT, const QJsonObject& o) {
        TOOLBARTEMPLATE t;
        t.bitmapId = static_cast<UINT>(o.value(QLatin1String("bitmap")).toInt());
        const QJsonArray size = o.value(QLatin1String("button")).toArray();
        // An incomplete size leaves the template's default button size.
        if (size.size() == 2)
            t.buttonSize = {size.at(0).toInt(), size.at(1).toInt()};
        for (const QJsonValue& v : o.value(QLatin1String("items")).toArray())
            t.items.push_back(static_cast<UINT>(v.toInt()));
        return std::optional<TOOLBARTEMPLATE>(std::move(t));
    });
}

// The next access starts from empty tables and reads the files again. Template pointers obtained
// before this call must no longer be used.
void AfxResetResourceCache() { cache() = Cache{}; }

// rString is left untouched when the id is unknown, so a caller can preset a default.
BOOL AfxLoadString(UINT nID, CString& rString)
{
    Cache& c = cache();
    loadStrings(c);
    const auto it = c.strings.find(nID);
    if (it == c.strings.end())
        return FALSE;
    rString = it->second;
    return TRUE;
}

// A program can replace a built-in text by defining the same id in its own strings. An id found in
// neither gives an empty string.
CString AfxFrameworkString(UINT nID)
{
    CString s;
    if (AfxLoadString(nID, s))
        return s;
    const auto& defaults = builtInStrings();
    const auto it = defaults.find(nID);
    return it == defaults.end() ? CString() : it->second;
}

CString AfxFormatString2(const CString& format, const CString& arg1, const CString& arg2)
{
    CString out;
    out.reserve(format.size() + arg1.size() + arg2.size());
    // One pass over the format, so a "%2" that comes in with an argument is not replaced: "Save
    // %1?" with "a%2" gives "Save a%2?". Other percent signs are copied as they are.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '1' || format[i + 1] == '2')) {
            out += format[i + 1] == '1' ? arg1 : arg2;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// A "%2" in the format is replaced by nothing.
CString AfxFormatString1(const CString& format, const CString& arg1) { return AfxFormatString2(format, arg1, CString()); }

// Returns the field at a zero-based index: in "a;b;c", 1 gives "b" and 3 gives an empty string. An
// empty result can thus mean an empty field or one past the end, and a negative index gives the
// first field.
CString AfxExtractSubString(const CString& full, int index, char separator)
{
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = full.find(separator, start);
        if (start == CString::npos)
            return CString();
        ++start;
    }
    const size_t end = full.find(separator, start);
    return full.substr(start, end == CString::npos ? CString::npos : end - start);
}

std::optional<DWORD> AfxStyleFromName(const CString& name)
{
// Pairs a constant's spelling with its value, so the two cannot drift apart. A style not listed
// here is unknown to the templates.
#define S(n) {#n, n}
    static const QHash<QString, DWORD> names{
        S(WS_OVERLAPPED), S(WS_POPUP), S(WS_CHILD), S(WS_MINIMIZE), S(WS_VISIBLE), S(WS_DISABLED),
        S(WS_CLIPSIBLINGS), S(WS_CLIPCHILDREN), S(WS_MAXIMIZE), S(WS_CAPTION), S(WS_BORDER), S(WS_DLGFRAME),
        S(WS_VSCROLL), S(WS_HSCROLL), S(WS_SYSMENU), S(WS_THICKFRAME), S(WS_GROUP), S(WS_TABSTOP),
        S(WS_MINIMIZEBOX), S(WS_MAXIMIZEBOX), S(WS_OVERLAPPEDWINDOW),
        S(WS_EX_DLGMODALFRAME), S(WS_EX_TOPMOST), S(WS_EX_ACCEPTFILES), S(WS_EX_TRANSPARENT), S(WS_EX_TOOLWINDOW),
        S(WS_EX_CLIENTEDGE), S(WS_EX_STATICEDGE), S(WS_EX_APPWINDOW),
        S(DS_SETFONT), S(DS_MODALFRAME), S(DS_3DLOOK), S(DS_CONTROL), S(DS_CENTER),
        S(BS_PUSHBUTTON), S(BS_DEFPUSHBUTTON), S(BS_CHECKBOX), S(BS_AUTOCHECKBOX), S(BS_RADIOBUTTON), S(BS_3STATE),
        S(BS_AUTO3STATE), S(BS_GROUPBOX), S(BS_AUTORADIOBUTTON), S(BS_OWNERDRAW), S(BS_BITMAP),
        S(ES_LEFT), S(ES_CENTER), S(ES_RIGHT), S(ES_MULTILINE), S(ES_UPPERCASE), S(ES_LOWERCASE), S(ES_PASSWORD),
        S(ES_AUTOVSCROLL), S(ES_AUTOHSCROLL), S(ES_NOHIDESEL), S(ES_READONLY), S(ES_WANTRETURN),
        S(SS_LEFT), S(SS_CENTER), S(SS_RIGHT), S(SS_ICON), S(SS_BITMAP), S(SS_NOPREFIX),
        S(LBS_NOTIFY), S(LBS_SORT), S(LBS_NOREDRAW), S(LBS_MULTIPLESEL), S(LBS_OWNERDRAWFIXED),
        S(LBS_OWNERDRAWVARIABLE), S(LBS_HASSTRINGS), S(LBS_USETABSTOPS), S(LBS_NOINTEGRALHEIGHT), S(LBS_STANDARD),
    };
#undef S
    const auto it = names.constFind(QString::fromStdString(name));
    // The optional keeps an unknown name apart from a known style whose value is 0.
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

// Multiplies in 64 bits, so the product cannot overflow, and rounds halves away from zero: 5 * 6 /
// 4 is 7.5 and gives 8, and -5 gives -8. A zero denominator gives -1.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long p = static_cast<long long>(number) * numerator;
    const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    const long long r = (p >= 0) == (denominator > 0) ? (std::llabs(p) + half) / std::llabs(static_cast<long long>(denominator))
                                                       : -((std::llabs(p) + half) / std::llabs(static_cast<long long>(denominator)));
    return static_cast<int>(r);
}

// Dialog units are quarters of a character's width and eighths of its height, here fixed at 6 and
// 13 pixels: 50 across is 75 pixels, 14 down is 22.75, rounded to 23.
int AfxDluToPixelsX(int dlu) { return MulDiv(dlu, 6, 4); }
int AfxDluToPixelsY(int dlu) { return MulDiv(dlu, 13, 8); }

QFont AfxDialogFont(const CString& faceName, int pointSize)
{
    QString face = QString::fromStdString(faceName);
    // The usual Windows dialog faces, and an empty name, are mapped to one substitute; other names
    // are passed to Qt unchanged.
    if (face.isEmpty() || face == QLatin1String("MS Sans Serif") || face == QLatin1String("MS Shell Dlg")
        || face == QLatin1String("Arial"))
        face = QStringLiteral("Liberation Sans");
    // 8 points come to 10.67, rounded to 11 pixels; a size of zero or less counts as 8.
    QFont f(face);
    // Points at the platform's 96 dots per inch, as the templates assume.
    f.setPixelSize(MulDiv(pointSize > 0 ? pointSize : 8, 96, 72));
    return f;
}
