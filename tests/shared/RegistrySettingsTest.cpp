// The settings store over the user's settings file: what it reads and writes,
// when it warns and with which name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ConfigHomeTest.h"
#include "HeldFileLock.h"
#include "MessageBoxRecorder.h"
#include "RegistrySettings.h"
#include "core/MemoryException.h"

namespace {

// Drives the settings store through a settings file in registry export format. A test writes the
// file, constructs CRegistrySettings and then checks return values, output variables, the file's
// text and the message boxes caught by m_boxes. The constructor opens the options key and then the
// Run key and warns about each one it cannot open, so the file has to be in place before the store
// is constructed. Values are read from the file at the time of the call, and only one store may
// exist at a time.
const std::string kOptionsSection = "[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n";
const std::string kRunSection = "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n";
// "@=" sets the default value of a key, the one without a name.
const std::string kAppPathSection =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary]\n"
    "@=\"/usr/bin/dictionary\"\n";
const std::string kSpyPath = "\"Glancio program path\"=\"/usr/bin/Glancio\"\n";

// Builds the full expected text, so the tests compare the exact wording and differ only in the
// name. The name is a key path without its root, or the name of a single value.
CString warning(const CString& name)
{
    return "Please, reinstall Dictionary !\n\nCan't access the registry information in section:\n" + name;
}
const CString kOptionsWarning = warning("Dictionary.Document\\Options");
const CString kRunWarning = warning("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

using Texts = std::vector<CString>;

class RegistrySettingsTest : public test::ConfigHomeTest {
protected:
    // An entry in the autostart folder is what starts a program at login on a Linux desktop. It
    // stands in for a value under the Run key.
    QString spyEntryPath() const { return m_home.path() + "/autostart/Glancio.exe.desktop"; }

    void writeSettings(const std::string& sections) { writeFile(settingsPath(), "REGEDIT4\n\n" + sections); }
    // The options key with the given values, the Run key and the editor's path.
    void install(const std::string& optionValues = kSpyPath)
    {
        writeSettings(kOptionsSection + optionValues + kRunSection + kAppPathSection);
    }
    std::string settingsText() const { return readFile(settingsPath()); }

    // As a fixture member it exists before the test body runs, so it also catches the warnings
    // given by a store's constructor.
    test::MessageBoxRecorder m_boxes;
};

} // namespace

TEST_F(RegistrySettingsTest, WarningIsTheOneTextWithTheWarningIconAndNoHelp)
{
    // No settings were written, so neither key can be opened: one warning for each, options first.
    CRegistrySettings settings;
    ASSERT_EQ(m_boxes.shown().size(), 2u);
    EXPECT_EQ(m_boxes.shown()[0].text, kOptionsWarning);
    EXPECT_EQ(m_boxes.shown()[0].type, MB_ICONWARNING);
    // Pins the number behind the constant as well, so a changed definition of MB_ICONWARNING would
    // be noticed.
    EXPECT_EQ(m_boxes.shown()[0].type, 0x30u);
    EXPECT_EQ(m_boxes.shown()[0].helpId, 0u);
    EXPECT_EQ(m_boxes.shown()[1].text, kRunWarning);
}

TEST_F(RegistrySettingsTest, SecondInstanceIsRefusedAndOpensNothing)
{
    {
        CRegistrySettings first;
        ASSERT_EQ(m_boxes.shown().size(), 2u);
        // The count of boxes stays at 2, which shows that the second instance is refused before it
        // tries to open the keys. If it had tried, it would have added two more warnings.
        EXPECT_THROW(CRegistrySettings second, CMemoryException);
        EXPECT_EQ(m_boxes.shown().size(), 2u);
    }
    install();
    m_boxes.clear();
    CRegistrySettings again; // the guard is released by destruction
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(RegistrySettingsTest, StringsRoundTripAndTheEmptyStringIsOneZeroByte)
{
    install();
    CRegistrySettings settings;
    EXPECT_TRUE(settings.WriteString("DefaultDocument", ""));
    EXPECT_NE(settingsText().find("\"DefaultDocument\"=\"\"\n"), std::string::npos) << settingsText();
    // Starts with a different text, so a read that reports success without storing anything would
    // be caught.
    CString out = "old";
    EXPECT_TRUE(settings.ReadString("DefaultDocument", out));
    EXPECT_EQ(out, "");

    EXPECT_TRUE(settings.WriteString("EnglishFontName", "Liberation Sans"));
    // Value names are matched without regard to case: the value was written as EnglishFontName.
    EXPECT_TRUE(settings.ReadString("englishfontname", out));
    EXPECT_EQ(out, "Liberation Sans");
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(RegistrySettingsTest, ReadFailuresWarnWithTheValueNameAndLeaveTheOutput)
{
    // hex(1) is string data given as bytes, and here there are none, not even a terminator. A
    // string without any data counts as a failed read, just like a value that does not exist.
    install(kSpyPath + "\"NoData\"=hex(1):\n\"Text\"=\"x\"\n");
    CRegistrySettings settings;
    CString out = "kept";
    EXPECT_FALSE(settings.ReadString("NoData", out));
    EXPECT_FALSE(settings.ReadString("DefaultDocument", out));
    EXPECT_EQ(out, "kept");
    // Here the warning carries the name of the value, not the path of its key.
    EXPECT_EQ(m_boxes.texts(), (Texts{warning("NoData"), warning("DefaultDocument")}));
}

TEST_F(RegistrySettingsTest, QuietReadsFailWithoutTheWarning)
{
    install(kSpyPath + "\"NoData\"=hex(1):\n\"Text\"=\"x\"\n\"Keep\"=dword:00000000\n");
    CString text = "kept";
    DWORD number = 7;
    {
        // The store lives in its own block because the one constructed further down would
        // otherwise be refused as a second instance.
        CRegistrySettings settings;
        EXPECT_FALSE(settings.ReadStringQuietly("Absent", text));
        EXPECT_FALSE(settings.ReadStringQuietly("NoData", text));
        EXPECT_FALSE(settings.ReadDwordQuietly("Absent", &number));
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(number, 7u);
        EXPECT_TRUE(m_boxes.shown().empty());
        // Reads that can succeed do so as usual, again without regard to case. The quiet form
        // changes only what happens on failure.
        EXPECT_TRUE(settings.ReadStringQuietly("text", text));
        EXPECT_EQ(text, "x");
        EXPECT_TRUE(settings.ReadDwordQuietly("Keep", &number));
        EXPECT_EQ(number, 0u);
    }
    // Without the options key they fail too, adding nothing to the store's one warning at start.
    writeSettings(kRunSection);
    // Forgets earlier boxes, so the next check sees only what the new store's constructor shows.
    m_boxes.clear();
    CRegistrySettings settings;
    EXPECT_EQ(m_boxes.texts(), Texts{kOptionsWarning});
    EXPECT_FALSE(settings.ReadStringQuietly("Text", text));
    EXPECT_FALSE(settings.ReadDwordQuietly("Keep", &number));
    EXPECT_EQ(m_boxes.texts(), Texts{kOptionsWarning});
}

// The length is counted without the terminating zero byte.
struct LengthCase {
    std::size_t length;
    bool readable;
};

class StringLength : public RegistrySettingsTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(StringLength, FitsTheBufferWithItsTerminatorOrFails)
{
    install();
    CRegistrySettings settings;
    const CString text(GetParam().length, 'a');
    // Writing succeeds at every length. The limit applies on reading: 259 characters and the
    // terminator make 260 bytes and fit the buffer, while 260 characters make 261 and do not.
    EXPECT_TRUE(settings.WriteString("DefaultDocument", text));
    CString out = "kept";
    // The result is a BOOL, so it is compared with TRUE or FALSE rather than with a bool.
    EXPECT_EQ(settings.ReadString("DefaultDocument", out), GetParam().readable ? TRUE : FALSE);
    EXPECT_EQ(out, GetParam().readable ? text : "kept");
    EXPECT_EQ(m_boxes.texts(), GetParam().readable ? Texts{} : Texts{warning("DefaultDocument")});
}

INSTANTIATE_TEST_SUITE_P(Lengths, StringLength,
                         testing::Values(LengthCase{0, true}, LengthCase{259, true}, LengthCase{260, false}));

TEST_F(RegistrySettingsTest, UnterminatedDataIsReadWholeUpToTheBufferSize)
{
    // Lists n bytes of value 62, the letter b, with commas between them: hexOf(3) gives
    // "62,62,62".
    auto hexOf = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += i ? ",62" : "62";
        return s;
    };
    install(kSpyPath + "\"B259\"=hex(1):" + hexOf(259) + "\n\"B260\"=hex(1):" + hexOf(260) + "\n");
    CRegistrySettings settings;
    CString out;
    EXPECT_TRUE(settings.ReadString("B259", out));
    EXPECT_EQ(out, CString(259, 'b'));
    // Without a terminator all 260 bytes are text and just fill the buffer. A text of the same
    // length written by WriteString fails, because its terminator is byte 261.
    EXPECT_TRUE(settings.ReadString("B260", out));
    EXPECT_EQ(out, CString(260, 'b'));
}

TEST_F(RegistrySettingsTest, DwordsOfEveryLength)
{
    // hex(4) is number data given as bytes, which allows lengths other than the usual four: one,
    // five and none.
    install(kSpyPath + "\"Short\"=hex(4):05\n\"Long\"=hex(4):01,02,03,04,05\n\"Empty\"=hex(4):\n");
    CRegistrySettings settings;

    // -13 is stored as its unsigned 32-bit pattern: 2^32 - 13 is fffffff3. Reading it into a LONG
    // gives the negative number back.
    EXPECT_TRUE(settings.WriteDword("EnglishFontHeight", static_cast<DWORD>(-13)));
    EXPECT_NE(settingsText().find("\"EnglishFontHeight\"=dword:fffffff3\n"), std::string::npos);
    LONG height = 0;
    EXPECT_TRUE(settings.ReadDword("EnglishFontHeight", &height));
    EXPECT_EQ(height, -13);

    COLORREF color = 0x11223344;
    // The bytes are in little-endian order, so the single byte 05 replaces the lowest one, 44, and
    // the other three keep what the variable held before.
    EXPECT_TRUE(settings.ReadDword("Short", &color));
    EXPECT_EQ(color, 0x11223305u); // only the leading byte replaced
    color = 0x11223344;
    // A number without data is read successfully and changes nothing, unlike a string without
    // data, which fails.
    EXPECT_TRUE(settings.ReadDword("Empty", &color));
    EXPECT_EQ(color, 0x11223344u);

    // Five bytes do not fit in a DWORD, so the read fails and no part of them is stored.
    EXPECT_FALSE(settings.ReadDword("Long", &color));
    EXPECT_FALSE(settings.ReadDword("EnglishFontColor", &color));
    EXPECT_EQ(color, 0x11223344u);
    EXPECT_EQ(m_boxes.texts(), (Texts{warning("Long"), warning("EnglishFontColor")}));
}

TEST_F(RegistrySettingsTest, WithoutTheOptionsKeyEverySettingFailsSilently)
{
    writeSettings(kRunSection);
    CRegistrySettings settings;
    EXPECT_EQ(m_boxes.texts(), Texts{kOptionsWarning});
    m_boxes.clear();

    CString text = "kept";
    DWORD number = 7;
    // Silent even for the reads that normally warn: the missing key was already reported once,
    // when the store was constructed.
    EXPECT_FALSE(settings.ReadString("DefaultDocument", text));
    EXPECT_FALSE(settings.ReadDword("EnglishFontColor", &number));
    EXPECT_FALSE(settings.WriteString("DefaultDocument", "x"));
    EXPECT_FALSE(settings.WriteDword("EnglishFontColor", 1));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(number, 7u);

    EXPECT_FALSE(settings.m_bAutoStart);
    // The flag is set although the program's path cannot be read and no entry is created, so the
    // flag alone does not prove that autostart works.
    settings.EnableAutoStart();
    EXPECT_TRUE(settings.m_bAutoStart);
    EXPECT_FALSE(QFile::exists(spyEntryPath()));
    EXPECT_TRUE(m_boxes.shown().empty());
    // The failed writes did not create the missing key or touch the file in any other way.
    EXPECT_EQ(settingsText(), "REGEDIT4\n\n" + kRunSection);
}

TEST_F(RegistrySettingsTest, WithoutTheRunKeyAutostartCannotBeRegistered)
{
    writeSettings(kOptionsSection + kSpyPath);
    writeFile(spyEntryPath(), "[Desktop Entry]\nExec=\"/usr/bin/Glancio\"\n");
    CRegistrySettings settings;
    EXPECT_EQ(m_boxes.texts(), Texts{kRunWarning});
    // The desktop entry exists, yet without the Run key it is not looked at and the flag stays
    // off.
    EXPECT_FALSE(settings.m_bAutoStart);
    m_boxes.clear();

    settings.EnableAutoStart();
    EXPECT_EQ(m_boxes.texts(), Texts{kRunWarning});
    EXPECT_FALSE(settings.m_bAutoStart);

    // Set by hand, since the flag is already off and otherwise nothing would show that
    // DisableAutoStart clears it.
    settings.m_bAutoStart = TRUE;
    m_boxes.clear();
    settings.DisableAutoStart();
    EXPECT_FALSE(settings.m_bAutoStart);
    EXPECT_TRUE(m_boxes.shown().empty());
    EXPECT_TRUE(QFile::exists(spyEntryPath())); // not ours to touch without the key
}

TEST_F(RegistrySettingsTest, AutostartActsOnTheDesktopEntry)
{
    install();
    {
        CRegistrySettings settings;
        EXPECT_FALSE(settings.m_bAutoStart);
        settings.EnableAutoStart();
        EXPECT_TRUE(settings.m_bAutoStart);
        QFile entry(spyEntryPath());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        // The leading line break requires Exec to start a line of its own, and the path must be in
        // quotes.
        EXPECT_TRUE(entry.readAll().contains("\nExec=\"/usr/bin/Glancio\"\n"));
    }
    {
        // The flag is worked out by the constructor, so a new instance is needed to see that the
        // entry outlives the one that wrote it.
        CRegistrySettings settings; // a later run sees the entry
        EXPECT_TRUE(settings.m_bAutoStart);
        settings.DisableAutoStart();
        EXPECT_FALSE(settings.m_bAutoStart);
        EXPECT_FALSE(QFile::exists(spyEntryPath()));
        settings.DisableAutoStart(); // again, with nothing to delete
        EXPECT_FALSE(settings.m_bAutoStart);
    }
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(RegistrySettingsTest, AutostartWithoutTheSpyPathWarnsAndSetsTheFlag)
{
    install("");
    CRegistrySettings settings;
    settings.EnableAutoStart();
    // The warning names the value that holds the program's path. The flag is set all the same, but
    // no desktop entry is written.
    EXPECT_EQ(m_boxes.texts(), Texts{warning("Glancio program path")});
    EXPECT_TRUE(settings.m_bAutoStart);
    EXPECT_FALSE(QFile::exists(spyEntryPath()));
}

TEST_F(RegistrySettingsTest, ReadStringFromSubkeyNamesTheKeyPath)
{
    install();
    CRegistrySettings settings;
    const CString appPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dictionary";
    CString out = "kept";
    EXPECT_TRUE(settings.ReadStringFromSubkey(HKEY_LOCAL_MACHINE, appPath, "", out));
    EXPECT_EQ(out, "/usr/bin/dictionary");
    EXPECT_TRUE(m_boxes.shown().empty());

    out = "kept";
    // Whether the value or the whole key is missing, the warning names the key path that was
    // passed in, never the value. The output is left alone in both cases.
    EXPECT_FALSE(settings.ReadStringFromSubkey(HKEY_LOCAL_MACHINE, appPath, "Missing", out));
    EXPECT_FALSE(settings.ReadStringFromSubkey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nowhere", "", out));
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(m_boxes.texts(), (Texts{warning(appPath), warning("SOFTWARE\\Nowhere")}));
}

TEST_F(RegistrySettingsTest, OneProgramSeesTheOthersWrite)
{
    install();
    CRegistrySettings settings;
    // The file is replaced while the store is open, and the store must not answer from an older
    // copy. The test writes the file itself, because a second store in the same process would
    // throw.
    writeSettings(kOptionsSection + "\"DefaultDocument\"=\"/data/words.dic\"\n" + kRunSection);
    CString out;
    EXPECT_TRUE(settings.ReadString("DefaultDocument", out));
    EXPECT_EQ(out, "/data/words.dic");
}

TEST_F(RegistrySettingsTest, WriteGivesUpOnALockHeldElsewhereWithTheStoresWarning)
{
    install();
    CRegistrySettings settings;
    const std::string before = settingsText();
    test::HeldFileLock lock(settingsPath() + ".lock");
    ASSERT_TRUE(lock.held());
    // Starts as TRUE, so the FALSE checked below can only come from WriteString.
    BOOL written = TRUE;
    // The write runs while the lock is held and has to return by itself, not wait until the lock
    // is free.
    EXPECT_TRUE(lock.finishesWhileHeld([&] { written = settings.WriteString("DefaultDocument", "/data/words.dic"); }));
    EXPECT_FALSE(written);
    EXPECT_EQ(m_boxes.texts(), (Texts{warning("DefaultDocument")}));
    EXPECT_EQ(settingsText(), before);

    // The failure does not last: the same store writes normally once the lock is free.
    lock.release();
    m_boxes.clear();
    EXPECT_TRUE(settings.WriteString("DefaultDocument", "/data/words.dic"));
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(RegistrySettingsTest, DamagedFileIsNamedAndKeptWhole)
{
    const std::string damaged = "REGEDIT4\n\n" + kOptionsSection + "\"DefaultDocument\"=dword:xyz\n" + kRunSection;
    writeFile(settingsPath(), damaged);
    CRegistrySettings settings;
    // One box for the damage and one for each key. The Run section is well formed, but one bad
    // line makes the whole file unusable, so its key does not open either.
    ASSERT_EQ(m_boxes.shown().size(), 3u);
    EXPECT_NE(m_boxes.shown()[0].text.find(settingsPath().toStdString() + " is damaged at line 4"), CString::npos)
        << m_boxes.shown()[0].text;
    EXPECT_EQ(m_boxes.shown()[1].text, kOptionsWarning);
    EXPECT_EQ(m_boxes.shown()[2].text, kRunWarning);
    EXPECT_FALSE(settings.WriteString("DefaultDocument", "x")); // the options key is not open
    // A write must not replace a file that could not be read, or the settings still in it would be
    // lost.
    EXPECT_EQ(settingsText(), damaged);
}
