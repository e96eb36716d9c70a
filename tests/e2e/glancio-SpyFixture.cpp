/*
 * Builds the spy's files in a temporary folder, runs the spy in the fixture's X session and drives
 * it by clicks, window searches and file reads. SetUp makes the folders that writeSettings and
 * writeDictionary fill, and spyEnvironment points the spy at them. After startSpy, tests find the
 * popup by its title and the tray menu by its class and size. Dictionary files are encoded and
 * parsed here independently of the spy, so a test can compare what the spy wrote with plain terms.
 * TearDown ends the spy and then judges its error output.
 */
#include "glancio-SpyFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace e2e {

namespace {

// Windows-1251 for the characters the tests use: ASCII and Cyrillic.
QByteArray toCp1251(const std::string& utf8)
{
    QByteArray out;
    for (const QChar ch : QString::fromStdString(utf8)) {
        // The letters U+0410 to U+044F map in one run to 0xC0 to 0xFF: U+043A is 0x2A past the
        // start, giving 0xEA. U+0401 and U+0451 lie outside that run and need cases of their own.
        const char16_t u = ch.unicode();
        if (u < 0x80) out.append(static_cast<char>(u));
        else if (u >= 0x410 && u <= 0x44F) out.append(static_cast<char>(0xC0 + (u - 0x410)));
        else if (u == 0x401) out.append('\xA8');
        else if (u == 0x451) out.append('\xB8');
        else out.append('?');
    }
    return out;
}

std::string fromCp1251(const QByteArray& bytes)
{
    QString s;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The reverse of toCp1251, so 0xEA becomes U+043A again. A byte the tests' alphabet lacks
        // becomes U+FFFD, which keeps it distinct from a real question mark.
        if (b < 0x80) s.append(QChar(b));
        else if (b >= 0xC0) s.append(QChar(char16_t(0x410 + (b - 0xC0))));
        else if (b == 0xA8) s.append(QChar(char16_t(0x401)));
        else if (b == 0xB8) s.append(QChar(char16_t(0x451)));
        else s.append(QChar(char16_t(0xFFFD)));
    }
    return s.toStdString();
}

void appendLength(QByteArray& out, quint32 n)
{
    // Lengths up to 254 take one byte, since 0xFF marks a longer form. 300 is 0x12C and is written
    // FF 2C 01, low byte first. From 65534 on, the two-byte field holds FF FF as a second marker
    // and four bytes follow.
    if (n < 255) {
        out.append(static_cast<char>(n));
    } else if (n < 65534) {
        out.append('\xFF');
        out.append(static_cast<char>(n & 0xFF)).append(static_cast<char>(n >> 8));
    } else {
        out.append("\xFF\xFF\xFF", 3);
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    }
}

} // namespace

QByteArray dictionaryBytes(const Terms& terms)
{
    // The layout is a count, then a length and bytes for each key and each value. {"Cat", "кот"}
    // gives 01 00, 03 43 61 74, 03 EA EE F2. Pairs come out in the map's key order, so equal terms
    // give equal bytes.
    QByteArray out;
    const auto n = static_cast<quint32>(terms.size());
    // The count has no one-byte form: it starts at two bytes, and FF FF there announces four more.
    if (n < 65535) {
        out.append(static_cast<char>(n & 0xFF)).append(static_cast<char>(n >> 8));
    } else {
        out.append("\xFF\xFF", 2);
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    }
    for (const auto& [key, value] : terms) {
        for (const QByteArray& s : {toCp1251(key), toCp1251(value)}) {
            appendLength(out, static_cast<quint32>(s.size()));
            out.append(s);
        }
    }
    return out;
}

std::optional<Terms> parseDictionary(const QByteArray& bytes)
{
    qsizetype at = 0;
    // Reads n bytes, low byte first, and moves on only when all of them are there. The target is
    // zeroed first, so a marker such as 0xFFFF leaves no bits in the longer number read over it.
    auto take = [&](int n, quint32* v) {
        if (at + n > bytes.size())
            return false;
        *v = 0;
        for (int i = 0; i < n; ++i)
            *v |= quint32(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        at += n;
        return true;
    };
    quint32 count = 0;
    if (!take(2, &count))
        return std::nullopt;
    if (count == 0xFFFF && !take(4, &count))
        return std::nullopt;
    Terms terms;
    for (quint32 i = 0; i < count; ++i) {
        std::string kv[2];
        for (auto& s : kv) {
            quint32 len = 0;
            if (!take(1, &len))
                return std::nullopt;
            // Undoes appendLength: FF 2C 01 reads 255, then 0x012C, so the length is 300.
            if (len == 0xFF) {
                if (!take(2, &len))
                    return std::nullopt;
                if (len == 0xFFFF && !take(4, &len))
                    return std::nullopt;
            }
            // Checked before the copy because mid() would quietly return a shorter string for a
            // file that is cut off.
            if (at + len > static_cast<quint32>(bytes.size()))
                return std::nullopt;
            s = fromCp1251(bytes.mid(at, len));
            at += len;
        }
        // A key that occurs twice keeps its last value, so the result can hold fewer terms than
        // the count says.
        terms[kv[0]] = kv[1];
    }
    return terms;
}

void SpyTest::SetUp()
{
    // A failed assertion here makes GoogleTest skip the test body but still call TearDown, which
    // therefore has to cope with a spy that was never started.
    ASSERT_TRUE(x.isRunning());
    ASSERT_TRUE(home.isValid());
    for (const char* dir : {"config/personal-dictionary", "data", "runtime"})
        QDir().mkpath(home.filePath(QString::fromLatin1(dir)));
    // Qt warns about a runtime folder that others can access, and an unexpected line on standard
    // error can fail the test.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void SpyTest::TearDown()
{
    // The spy is ended before the check so that what it prints while exiting is already written.
    if (spy && spy->state() != QProcess::NotRunning) {
        spy->terminate();
        spy->waitForFinished(3000);
    }
    errors.check();
}

void SpyTest::startDesktop()
{
    ASSERT_TRUE(x.startWindowManager());
    ASSERT_TRUE(x.startTrayHost());
    // Starts as a failure, so the assertion holds only if run stores a zero exit code.
    int rc = -1;
    x.run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us,ru")}, &rc);
    ASSERT_EQ(rc, 0);
}

void SpyTest::writeSettings(const std::optional<QString>& documentPath, const QString& editorPath)
{
    QByteArray text = "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\r\n";
    if (documentPath)
        text += "\"DefaultDocument\"=\"" + documentPath->toUtf8() + "\"\r\n";
    // The editor's term font, as the setup step writes it.
    text += "\"EnglishFontName\"=\"Arial\"\r\n\"EnglishFontHeight\"=dword:fffffff3\r\n\"EnglishFontColor\"=dword:000000ff\r\n";
    // Must stay ahead of the next bracketed header, since values belong to the key above them.
    // Tests set extraOptions before calling this.
    text += extraOptions;
    // The editor's application path; a path without a file greys its menu item.
    const QString editor = editorPath.isEmpty() ? home.filePath(QStringLiteral("no-editor")) : editorPath;
    text += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary]\r\n@=\"" +
            editor.toUtf8() + "\"\r\n";
    text += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n";
    QFile f(home.filePath(QStringLiteral("config/personal-dictionary/registry.reg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QString SpyTest::writeDictionary(const Terms& terms, const QString& name)
{
    // Remembered for fileTerms, which reads the file written last.
    dictionaryPath = home.filePath(QStringLiteral("data/") + name);
    QFile f(dictionaryPath);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dictionaryBytes(terms));
    return dictionaryPath;
}

QProcessEnvironment SpyTest::spyEnvironment() const
{
    // All three folders lie in the test's temporary home, so the spy finds the files written above
    // and leaves the user's own alone.
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    return env;
}

QProcess* SpyTest::startSpy()
{
    spy = x.start(QStringLiteral(GLANCIO_PROGRAM), {}, spyEnvironment());
    errors.watch(spy, QStringLiteral("the spy"));
    return spy;
}

bool SpyTest::waitForTrayIcon(QPoint* centre)
{
    // Docked, and where the tray host finished placing it: inside its panel,
    // which stands at the screen's right edge, and at the same place as at
    // the read before.
    std::optional<QPoint> last;
    return waitFor([&] {
        WindowGeometry panel;
        const auto icons = x.trayIcons(&panel);
        if (icons.empty()) {
            // An icon that disappears starts the comparison over, so two equal reads on either
            // side of a gap do not count as settled.
            last.reset();
            return false;
        }
        const WindowGeometry& icon = icons.front();
        const QPoint now(icon.x + icon.width / 2, icon.y + icon.height / 2);
        // 1024 is the width of the session's screen. While the panel is still growing or moving,
        // its right edge or the icon's place in it fails this test.
        const bool placed = panel.x + panel.width == 1024 && icon.x >= panel.x
                            && icon.x + icon.width <= panel.x + panel.width;
        const bool settled = placed && last && *last == now;
        last = now;
        *centre = now;
        // The centre is stored on every read that finds an icon, so it is only meaningful once the
        // wait returns true.
        return settled;
    }, 15s);
}

bool SpyTest::popupVisible()
{
    return !x.findWindows(QStringLiteral("^Glancio Book$")).isEmpty();
}

WindowGeometry SpyTest::popupGeometry()
{
    const QStringList ids = x.findWindows(QStringLiteral("^Glancio Book$"));
    // With no popup this is a default geometry, whose valid() is false; clickIntoPopup polls on
    // that.
    return ids.isEmpty() ? WindowGeometry{} : x.geometry(ids.first());
}

QString SpyTest::popupWindow()
{
    return x.findWindows(QStringLiteral("^Glancio Book$")).value(0);
}

void SpyTest::clickIntoPopup(PopupPart part)
{
    // Read until it answers: a search can miss a window while others come and go.
    WindowGeometry g;
    ASSERT_TRUE(waitFor([&] { return (g = popupGeometry()).valid(); })) << "the popup is shown";
    // Offsets count from the popup's top left corner and fit its size of 267 by 164. The button
    // click returns at once, without waiting for the focus.
    if (part == PopupPart::addButton) {
        x.click(g.x + 253, g.y + 14);
        return;
    }
    x.click(g.x + 195, g.y + 70);
    ASSERT_TRUE(waitFor([&] { return x.focusedWindow() == popupWindow(); })) << "a click into the popup activates it";
}

Terms SpyTest::fileTerms() const
{
    QFile f(dictionaryPath);
    // A file that cannot be opened, one that does not parse and one with no terms all give an
    // empty map.
    return f.open(QIODevice::ReadOnly) ? parseDictionary(f.readAll()).value_or(Terms{}) : Terms{};
}

QPoint SpyTest::corner() const
{
    // _NET_WORKAREA(CARDINAL) = x, y, width, height, ...
    const QString out = const_cast<XSession&>(x).run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    static const QRegularExpression re(QStringLiteral(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))"));
    const auto m = re.match(out);
    // Without the property the whole screen counts as the work area: with a caption of 19 that is
    // (744, 599). A work area of 0, 0, 1024, 740 would give (744, 571).
    if (!m.hasMatch())
        return {1024 - 280, 768 - caption - 150};
    return {m.captured(1).toInt() + m.captured(3).toInt() - 280,
            m.captured(2).toInt() + m.captured(4).toInt() - caption - 150};
}

void SpyTest::measureCaption()
{
    focusOtherWindow();
    const QStringList ids = x.findWindows(QStringLiteral("^xmessage$"));
    ASSERT_FALSE(ids.isEmpty());
    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    static const QRegularExpression re(QStringLiteral(R"(=\s*\d+,\s*\d+,\s*(\d+),\s*\d+)"));
    QRegularExpressionMatch m;
    // Polled because the window manager may set the property after the window shows. If it never
    // does, caption keeps its earlier value.
    waitFor([&] {
        m = re.match(x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), ids.first(), QStringLiteral("_NET_FRAME_EXTENTS")}));
        return m.hasMatch();
    }, 3s);
    if (m.hasMatch())
        caption = m.captured(1).toInt();
}

void SpyTest::selectText(const QByteArray& text)
{
    // With -quiet xclip stays in the foreground, so the session's child process is the one that
    // holds the selection.
    QProcess* xclip = x.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary")});
    xclip->write(text);
    // xclip reads to the end of its input before it offers the text, so the channel has to be
    // closed.
    xclip->closeWriteChannel();
}

bool SpyTest::startTypingWindow()
{
    typing = x.start(QStringLiteral(TYPING_WINDOW_PROGRAM));
    typed.clear();
    return waitFor([&] {
        const QStringList ids = x.findWindows(QStringLiteral("^typing window$"));
        if (ids.isEmpty())
            return false;
        typingWindow = ids.first();
        // Having a window is not enough: keys sent before it has the focus would go to another
        // program.
        return x.focusedWindow() == typingWindow;
    });
}

QString SpyTest::typedText()
{
    // Reading empties the pipe, so the last report is kept in typed and returned again when
    // nothing new has come.
    const QStringList lines = QString::fromUtf8(typing->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        typed = lines.last();
    return typed;
}

void SpyTest::focusOtherWindow()
{
    if (!other || other->state() == QProcess::NotRunning)
        other = x.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+40+40"), QStringLiteral("another program")});
    // A loaded machine may take many seconds to start it and map its window.
    QStringList ids;
    ASSERT_TRUE(waitFor([&] {
        ids = x.findWindows(QStringLiteral("^xmessage$"));
        return !ids.isEmpty();
    }, 60s)) << "xmessage's window never showed";
    const WindowGeometry g = x.geometry(ids.first());
    // Near the top edge, clear of xmessage's button, which would close the window.
    x.click(g.x + g.width / 2, g.y + 8);
}

WindowGeometry SpyTest::openTrayMenu(QPoint icon)
{
    auto findMenu = [&] {
        for (const QString& id : x.findWindowsByClass(QStringLiteral("^Glancio$"))) {
            const WindowGeometry g = x.geometry(id);
            // Neither the tray icon nor the popup.
            if (g.width > 60 && g.height > 40 && !(g.width == 267 && g.height == 164))
                return g;
        }
        return WindowGeometry{};
    };
    WindowGeometry menu;
    // Up to three right clicks, each given three seconds. A failure returns an invalid geometry,
    // which the caller has to check.
    for (int attempt = 0; attempt < 3 && !menu.valid(); ++attempt) {
        x.click(icon.x(), icon.y(), 3);
        waitFor([&] { menu = findMenu(); return menu.valid(); }, 3s);
    }
    if (!menu.valid())
        std::printf("no tray menu; screenshot: %s\n",
                    qPrintable(x.saveScreenshot(artifactPath(QStringLiteral("glancio-no-menu.png")))));
    return menu;
}

void SpyTest::chooseMenuItem(const WindowGeometry& menu, int index, int items)
{
    // Items share the menu's height; the separator is thinner, so aim at
    // the first and last items by their edges and the rest by share.
    int y = menu.y + menu.height * (2 * index + 1) / (2 * items);
    // For a menu at y 100, 80 high, with 4 items, the rows aimed at are 112, 130, 150 and 168.
    if (index == 0)
        y = menu.y + 12;
    else if (index == items - 1)
        y = menu.y + menu.height - 12;
    // The menu takes the click once it highlights the item under the pointer:
    // most of the item's row changes colour.
    const auto row = [&](const QImage& shot) {
        QList<QRgb> pixels;
        for (int xx = menu.x + 4; xx < menu.x + menu.width - 4; ++xx)
            pixels << shot.pixel(xx, y);
        return pixels;
    };
    // Taken before the pointer moves. An item already highlighted at this point would show no
    // change and the wait would fail.
    const QList<QRgb> before = row(x.screenshot());
    x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(menu.x + menu.width / 2), QString::number(y)});
    ASSERT_TRUE(waitFor([&] {
        const QList<QRgb> now = row(x.screenshot());
        qsizetype changed = 0;
        for (qsizetype i = 0; i < now.size() && i < before.size(); ++i)
            changed += now[i] != before[i];
        // In a menu 200 wide, 192 pixels are compared and at least 97 must differ, so a small
        // change in the row is not taken for the highlight.
        return changed > now.size() / 2;
    })) << "the item under the pointer is highlighted";
    x.click(menu.x + menu.width / 2, y);
}

QString SpyTest::artifactPath(const QString& name) const
{
    const QString dir = QStringLiteral(E2E_ARTIFACTS_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace e2e
