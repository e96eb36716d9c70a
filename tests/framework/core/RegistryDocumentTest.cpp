// The settings file's text form: every value form round trips, names compare
// without regard to case, and each damaged form is refused with its line.
#include <gtest/gtest.h>

#include <functional>

#include "core/RegistryDocument.h"

namespace {

// Copies the characters as they are and adds no terminator, so a case whose data should end in
// zero must append it. The "Bare" case relies on this to store just 61,62.
std::vector<BYTE> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A case's label as a test name: letters and digits, the rest as _.
std::string testName(const char* label)
{
    // GoogleTest accepts only letters, digits and underscores here and needs the names in a suite
    // to be unique, so two labels that differ only in punctuation would collide. "text with a line
    // break" becomes text_with_a_line_break.
    std::string name;
    // The cast matters because isalnum is undefined for a negative char.
    for (const char* p = label; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// For text that a test expects to be valid. A refusal is recorded as a non-fatal failure with its
// line and reason, and an empty document is returned, so the caller goes on without dereferencing
// a document that is not there.
RegistryDocument parsed(std::string_view text)
{
    RegistryDocument::ParseResult r = RegistryDocument::parse(text);
    EXPECT_TRUE(r.document) << "line " << r.error.line << ": " << r.error.reason;
    return r.document ? std::move(*r.document) : RegistryDocument();
}

// The left operand is taken by value, so it can be extended and returned without changing the
// caller's vector. The cases use it to append the terminating zero.
std::vector<BYTE> operator+(std::vector<BYTE> a, const std::vector<BYTE>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct FormCase {
    const char* label;
    RegistryValue value;
    // Null when the value is too long for one line; then only the line width and the round trip
    // are checked.
    const char* line; // how toText writes it
};

std::vector<FormCase> formCases()
{
    // As hex, 100 bytes take 200 digits and 99 commas, far over the 80 columns the test allows, so
    // this value must be wrapped.
    std::string longData(100, '\x5a');
    // The cases pin down which form is chosen. REG_SZ is quoted when its data is UTF-8 without a
    // line break and ends in a zero; otherwise it falls back to hex(1), so that the exact bytes
    // survive. REG_DWORD needs exactly four bytes, low byte first: F3 FF FF FF gives fffffff3,
    // while two or six bytes give hex(4). REG_BINARY is plain hex: and the empty name is written
    // as @.
    return {
        {"text", {"Name", REG_SZ, bytes(std::string_view("C:\\x\"y\"", 7)) + std::vector<BYTE>{0}}, R"("Name"="C:\\x\"y\"")"},
        {"empty text", {"Empty", REG_SZ, {0}}, R"("Empty"="")"},
        {"no data", {"Nothing", REG_SZ, {}}, R"("Nothing"=hex(1):)"},
        {"text without terminator", {"Bare", REG_SZ, bytes("ab")}, R"("Bare"=hex(1):61,62)"},
        {"text with a line break", {"Lines", REG_SZ, {'a', '\n', 'b', 0}}, R"("Lines"=hex(1):61,0a,62,00)"},
        {"text that is not UTF-8", {"Latin", REG_SZ, {0xE9, 0}}, R"("Latin"=hex(1):e9,00)"},
        {"Cyrillic text", {"Ru", REG_SZ, bytes("\xD0\xBA\xD0\xBE\xD1\x82") + std::vector<BYTE>{0}}, "\"Ru\"=\"\xD0\xBA\xD0\xBE\xD1\x82\""},
        {"dword", {"Height", REG_DWORD, {0xF3, 0xFF, 0xFF, 0xFF}}, R"("Height"=dword:fffffff3)"},
        {"short dword", {"Short", REG_DWORD, {0x01, 0x02}}, R"("Short"=hex(4):01,02)"},
        {"long dword", {"Long", REG_DWORD, {1, 2, 3, 4, 5, 6}}, R"("Long"=hex(4):01,02,03,04,05,06)"},
        {"empty binary", {"Bin", REG_BINARY, {}}, R"("Bin"=hex:)"},
        {"none type", {"None", REG_NONE, {0xAB}}, R"("None"=hex(0):ab)"},
        {"large type", {"Odd", 0xFFFFFFFF, {0}}, R"("Odd"=hex(ffffffff):00)"},
        {"default value", {"", REG_SZ, bytes("/usr/bin/dictionary") + std::vector<BYTE>{0}}, R"(@="/usr/bin/dictionary")"},
        {"long binary", {"Wide", REG_BINARY, bytes(longData)}, nullptr},
    };
}

} // namespace

class RegistryValueForm : public testing::TestWithParam<FormCase> {};

// Stores one value in a new document and takes it through toText, parse and toText again.
TEST_P(RegistryValueForm, RoundTripsThroughText)
{
    const FormCase& c = GetParam();
    RegistryDocument doc;
    doc.createKey("HKEY_CURRENT_USER\\Software\\Test").setValue(c.value);
    const std::string text = doc.toText();
    if (c.line) {
        // The newlines on both sides make the match cover a whole line, so an unexpected prefix or
        // tail fails too.
        EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos) << text;
    }
    // Measures the lines without their newline; exactly 80 columns still pass.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << "a line longer than 80 columns in\n" << text;

    // Equal documents show that no data was lost. Writing the parsed copy again shows that the
    // text is stable, so loading and saving does not alter it.
    const RegistryDocument back = parsed(text);
    EXPECT_EQ(back, doc) << text;
    EXPECT_EQ(back.toText(), text);
}

INSTANTIATE_TEST_SUITE_P(Forms, RegistryValueForm, testing::ValuesIn(formCases()),
                         [](const testing::TestParamInfo<FormCase>& info) { return testName(info.param.label); });

// The second section header and the second value name differ from the first ones only in case, so
// they must merge into the first key and value instead of adding new ones.
TEST(RegistryDocument, NamesCompareWithoutCaseAndKeepTheirCase)
{
    RegistryDocument doc = parsed("REGEDIT4\n\n"
                                  "[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\n"
                                  "\"DefaultDocument\"=\"a\"\n"
                                  "[hkey_classes_root\\DICTIONARY.document\\options]\n"
                                  "\"defaultdocument\"=\"b\"\n"
                                  "\"\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C\"=\"c\"\n");
    // Fatal, as are the next checks of the pointer and the value count, because the lines after
    // them dereference and index the results.
    ASSERT_EQ(doc.keys().size(), 1u);
    const RegistryKey* key = doc.findKey("HKEY_CLASSES_ROOT\\dictionary.document\\OPTIONS");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->path(), "HKEY_CLASSES_ROOT\\Dictionary.Document\\Options");
    // Two values remain from three lines: the merged DefaultDocument and the Cyrillic name.
    ASSERT_EQ(key->values().size(), 2u);
    // The first spelling of the name stays, while the data comes from the last line: 'b', not 'a'.
    EXPECT_EQ(key->values()[0].name, "DefaultDocument");
    EXPECT_EQ(key->values()[0].data, (std::vector<BYTE>{'b', 0}));
    // Cyrillic names fold too: "Путь" and "пУТЬ".
    EXPECT_TRUE(key->findValue("\xD0\xBF\xD0\xA3\xD0\xA2\xD0\xAC"));
    // A parent exists although it has no section of its own. The match goes by whole path
    // components, so the shorter "Dictionary" is not found in "Dictionary.Document".
    EXPECT_TRUE(doc.keyExists("HKEY_CLASSES_ROOT\\Dictionary.Document"));
    EXPECT_FALSE(doc.keyExists("HKEY_CLASSES_ROOT\\Dictionary"));
}

TEST(RegistryDocument, ReadsWhatOtherToolsWrite)
{
    // CR LF lines, a byte order mark, comments, blanks around =, upper-case
    // hex, short dword digits, continued hex lines.
    const RegistryDocument doc = parsed("\xEF\xBB\xBFREGEDIT4\r\n\r\n; written by hand\r\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Test]\r\n"
                                        "  \"A\" = dword:D\r\n"
                                        "\"B\"=hex(2):41,\\\r\n    42,00\r\n"
                                        "\"C\"=HEX:FF, 0\r\n");
    const RegistryKey* key = doc.findKey("HKEY_LOCAL_MACHINE\\Software\\Test");
    ASSERT_TRUE(key);
    // The single digit D is the number 0x0000000D, stored low byte first as 0D 00 00 00.
    EXPECT_EQ(key->findValue("A")->data, (std::vector<BYTE>{0x0D, 0, 0, 0}));
    EXPECT_EQ(key->findValue("B")->type, REG_EXPAND_SZ);
    // The backslash joins both lines into 41,42,00; the indent of the second line is skipped.
    EXPECT_EQ(key->findValue("B")->data, (std::vector<BYTE>{'A', 'B', 0}));
    // A lone 0 counts as a full byte, and the blank after the comma is ignored.
    EXPECT_EQ(key->findValue("C")->data, (std::vector<BYTE>{0xFF, 0x00}));
    // The REGEDIT4 header may be absent only where there is no content: empty or blank text gives
    // a document, while other text without the header is refused in the cases below.
    EXPECT_TRUE(RegistryDocument::parse("").document);
    EXPECT_TRUE(RegistryDocument::parse(" \n\n").document);
}

struct DamagedCase {
    const char* text;
    // Counted from 1, blank lines included.
    int line;
    const char* reason; // a part of the reason
};

class DamagedRegistryText : public testing::TestWithParam<DamagedCase> {};

// Checks that no document comes back, then where the error was found and why. Only a part of the
// reason is compared, so its wording can grow without breaking the cases.
TEST_P(DamagedRegistryText, IsRefusedWithItsLine)
{
    const DamagedCase& c = GetParam();
    const RegistryDocument::ParseResult r = RegistryDocument::parse(c.text);
    ASSERT_FALSE(r.document) << c.text;
    EXPECT_EQ(r.error.line, c.line) << r.error.reason;
    EXPECT_NE(r.error.reason.find(c.reason), std::string::npos) << r.error.reason;
}

#define KEY "[HKEY_CURRENT_USER\\K]\n"
INSTANTIATE_TEST_SUITE_P(
    Forms, DamagedRegistryText,
    testing::Values(DamagedCase{"Windows Registry Editor Version 5.00\n", 1, "REGEDIT4"},
                    DamagedCase{"\x01garbage", 1, "REGEDIT4"},
                    DamagedCase{"REGEDIT4\n\"A\"=\"x\"\n", 2, "follow a [key]"},
                    DamagedCase{"REGEDIT4\n[HKEY_CURRENT_USER\\K\n", 2, "end with ]"},
                    DamagedCase{"REGEDIT4\n[HKEY_NOWHERE\\K]\n", 2, "key path"},
                    DamagedCase{"REGEDIT4\n[HKEY_CURRENT_USER\\\\K]\n", 2, "empty name"},
                    DamagedCase{"REGEDIT4\n[HKEY_CURRENT_USER\\K\\]\n", 2, "empty name"},
                    DamagedCase{"REGEDIT4\n[-HKEY_CURRENT_USER\\K]\n", 2, "deletion"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=-\n", 3, "deletion"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=\"open\n", 3, "not closed"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=\"x\\n\"\n", 3, "backslash"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=\"x\" tail\n", 3, "after the closing quote"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"\n", 3, "expected ="},
                    DamagedCase{"REGEDIT4\n" KEY "A=\"x\"\n", 3, "expected a [key] line"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=dword:\n", 3, "dword:"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=dword:123456789\n", 3, "dword:"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=dword:12z\n", 3, "dword:"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=hex(:00\n", 3, "hex("},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=hex(123456789):00\n", 3, "hex("},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=hex:0g\n", 3, "hex bytes"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=hex:100\n", 3, "hex bytes"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=hex:01,,02\n", 3, "hex bytes"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=hex:01,\n", 3, "hex bytes"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=hex:01,\\", 3, "past the end"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=hexagon\n", 3, "hex:"},
                    DamagedCase{"REGEDIT4\n" KEY "\"A\"=qword:1\n", 3, "the value must be"},
                    DamagedCase{"REGEDIT4\n" KEY "\n\n\"ok\"=\"1\"\n\"A\"=\n", 6, "the value must be"}));
#undef KEY

// A file edited by hand: every line a change does not touch is written back
// byte for byte (byte order mark, CR LF, comments, blanks, order, name case).
namespace {

// Holds spellings that toText would not choose itself, such as blanks around =, upper-case
// FFFFFFF3 and two short hex lines for two bytes. A line that is needlessly written anew therefore
// shows up as a difference.
const std::string kHandWritten = "\xEF\xBB\xBFREGEDIT4\r\n"
                                 "\r\n"
                                 "; my settings, written by hand\r\n"
                                 "[HKEY_CLASSES_ROOT\\Dictionary.Document\\Options]\r\n"
                                 "; the dictionary I use\r\n"
                                 "\"defaultDocument\" = \"/home/ann/words.dic\"\r\n"
                                 "\"EnglishFontName\"=\"Arial\"\r\n"
                                 "\"Bytes\"=hex:01,\\\r\n"
                                 "    02\r\n"
                                 "\"EnglishFontHeight\"=dword:FFFFFFF3\r\n"
                                 "\r\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n";
const char kOptions[] = "HKEY_CLASSES_ROOT\\Dictionary.Document\\Options";

// Text as a quoted line stores it, with the final zero. Without that zero the value would be
// written as hex(1).
std::vector<BYTE> text(std::string_view s) { return bytes(s) + std::vector<BYTE>{0}; }

struct HandEditCase {
    const char* label;
    // Applied to the parsed kHandWritten; the complete text written afterwards must equal
    // expected.
    std::function<void(RegistryDocument&)> edit;
    std::string expected;
};

// GoogleTest finds this overload through the type's namespace and prints the label; otherwise it
// would dump the raw bytes of the struct.
void PrintTo(const HandEditCase& c, std::ostream* os) { *os << c.label; }

// Replaces the first occurrence in a copy. The searched text must be present: find would otherwise
// return npos and replace would throw out_of_range.
std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

std::vector<HandEditCase> handEditCases()
{
    // A changed value keeps the name case of the file, even when it is set as "englishfontname". A
    // continued value gives up both of its lines for one. An added value goes right after the
    // key's last value, before the blank line, and new lines take over the CR LF endings.
    return {
        {"nothing changed", [](RegistryDocument&) {}, kHandWritten},
        {"same value set again",
         [](RegistryDocument& d) {
             // The name differs in case from the file and the data is equal, so the line must stay
             // as it is, with its blanks around =.
             d.findKey(kOptions)->setValue({"DefaultDocument", REG_SZ, text("/home/ann/words.dic")});
             // These bytes equal the stored FFFFFFF3. Writing the line anew would turn the digits
             // to lower case, so the expected text shows that an equal value is left alone.
             d.findKey(kOptions)->setValue({"EnglishFontHeight", REG_DWORD, {0xF3, 0xFF, 0xFF, 0xFF}});
         },
         kHandWritten},
        {"one value changed",
         [](RegistryDocument& d) { d.findKey(kOptions)->setValue({"englishfontname", REG_SZ, text("Liberation Serif")}); },
         replaced(kHandWritten, "\"EnglishFontName\"=\"Arial\"\r\n", "\"EnglishFontName\"=\"Liberation Serif\"\r\n")},
        {"continued value changed",
         [](RegistryDocument& d) { d.findKey(kOptions)->setValue({"Bytes", REG_BINARY, {3}}); },
         replaced(kHandWritten, "\"Bytes\"=hex:01,\\\r\n    02\r\n", "\"Bytes\"=hex:03\r\n")},
        {"value removed",
         [](RegistryDocument& d) { d.findKey(kOptions)->removeValue("DEFAULTDOCUMENT"); },
         replaced(kHandWritten, "\"defaultDocument\" = \"/home/ann/words.dic\"\r\n", "")},
        {"value added after the key's last value",
         [](RegistryDocument& d) { d.findKey(kOptions)->setValue({"EnglishFontColor", REG_DWORD, {0xFF, 0, 0, 0}}); },
         replaced(kHandWritten, "dword:FFFFFFF3\r\n", "dword:FFFFFFF3\r\n\"EnglishFontColor\"=dword:000000ff\r\n")},
        {"key added at the end",
         [](RegistryDocument& d) { d.createKey("HKEY_CURRENT_USER\\New").setValue({"A", REG_SZ, text("x")}); },
         kHandWritten + "\r\n[HKEY_CURRENT_USER\\New]\r\n\"A\"=\"x\"\r\n\r\n"},
    };
}

} // namespace

class HandEditedRegistryText : public testing::TestWithParam<HandEditCase> {};

TEST_P(HandEditedRegistryText, KeepsEveryLineTheChangeDoesNotTouch)
{
    RegistryDocument doc = parsed(kHandWritten);
    GetParam().edit(doc);
    const std::string written = doc.toText();
    EXPECT_EQ(written, GetParam().expected);
    // The text could be right while the edited document in memory is not; parsing it back ties the
    // two together.
    EXPECT_EQ(parsed(written), doc);
}

INSTANTIATE_TEST_SUITE_P(Edits, HandEditedRegistryText, testing::ValuesIn(handEditCases()),
                         [](const testing::TestParamInfo<HandEditCase>& info) { return testName(info.param.label); });

// Two lines name the same value, and the last one wins on reading. A change must therefore also
// drop the later line: if "a"="2" stayed below the new "A"="3", the next parse would bring the old
// data back.
TEST(RegistryDocument, DuplicateLinesOfAChangedValueGoAway)
{
    RegistryDocument doc = parsed("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"A\"=\"1\"\n; between\n\"a\"=\"2\"\n");
    doc.findKey("HKEY_CURRENT_USER\\K")->setValue({"A", REG_SZ, text("3")});
    EXPECT_EQ(doc.toText(), "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"A\"=\"3\"\n; between\n");
    // Removal takes the value's remaining line and leaves the comment that stood between the
    // duplicates.
    doc.findKey("HKEY_CURRENT_USER\\K")->removeValue("A");
    EXPECT_EQ(doc.toText(), "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n; between\n");
}
