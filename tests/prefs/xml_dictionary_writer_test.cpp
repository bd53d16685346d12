/*
 * Tests XMLDictionary's writer. ExportXMLString is checked line by line for each kind of value in
 * both dialects, for replacing characters XML cannot hold, and for shared and self-containing
 * containers. SaveXML is checked replacing a file on disk. Expected text comes either from fixture
 * files or from the value lines that entryLines cuts out between the root tags. The SaveXML tests
 * require the whole document or nothing. On failure the old content, mode, owner and symbolic link
 * stay as they were, and only leftover temporary files in the writer's own form are cleaned up.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "prefs/folder_item.h"
#include "prefs/xml_dictionary.h"
#include "values/collection.h"
#include "values/dictionary.h"
#include "values/memory_block.h"
#include "value_text.h"

namespace {

using values::Collection;
using values::Color;
using values::Dictionary;
using values::MemoryBlock;
using values::Variant;

// A final newline makes no empty last element, so expectSameLines checks for it separately.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The fixture folder comes from the MARIVEL_PREFS_FIXTURES macro. A missing fixture reads as empty
// text, and then every line differs.
std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(MARIVEL_PREFS_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void expectSameLines(const std::string& expected, const std::string& actual) {
  auto want = lines(expected), got = lines(actual);
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    EXPECT_EQ(i < want.size() ? want[i] : "<none>", i < got.size() ? got[i] : "<none>")
        << "line " << i + 1;
  }
  EXPECT_TRUE(actual.ends_with("\n"));
}

std::shared_ptr<Dictionary> dictionaryOf(std::initializer_list<std::pair<Variant, Variant>> entries) {
  auto dictionary = std::make_shared<Dictionary>();
  for (const auto& [key, value] : entries) dictionary->setValue(key, value);
  return dictionary;
}

std::shared_ptr<Collection> collectionOf(std::initializer_list<Variant> items) {
  auto collection = std::make_shared<Collection>();
  for (const auto& item : items) collection->add(item);
  return collection;
}

// An object of a class that no document can hold, as a window would be.
class Unwritable : public values::Object {};

// The lines between the root's start and end tags of a one-entry xmldict document.
std::vector<std::string> entryLines(const Variant& value, bool plist = false) {
  auto all = lines(XMLDictionary::ExportXMLString(dictionaryOf({{"k", value}}), plist));
  // The first value line is index 4 in xmldict (declaration, DOCTYPE, root, the "<key>k</key>"
  // line) and index 5 in a property list (the same plus the dict line). The end drops the closing
  // root, and the closing dict too in a property list.
  const std::size_t first = plist ? 5 : 4;  // past the declaration, DOCTYPE, root (and dict)
  return std::vector<std::string>(all.begin() + first, all.end() - (plist ? 2 : 1));
}

TEST(XmlDictionaryWriter, WritesTheExampleDocumentsLineByLine) {
  auto list = collectionOf({1, "two"});
  // These entries cover each kind the xmldict fixture shows. The plist document keeps tint and
  // missing, which that dialect writes as false.
  auto xmldict = dictionaryOf({{"open_counter", 5},
                               {"ratio", 2.5},
                               {"title", "Grand"},
                               {"enabled", true},
                               {"list", list},
                               {"window", dictionaryOf({{"left", 12}})},
                               {"icon", std::make_shared<MemoryBlock>(std::string("\1\2\3\4\5"))},
                               {"tint", Color{0xFF8000}},
                               {"missing", Variant()}});
  expectSameLines(readFixture("example_xmldict.xml"), XMLDictionary::ExportXMLString(xmldict, false));

  auto plist = dictionaryOf({{"open_counter", 5},
                             {"enabled", true},
                             {"list", list},
                             {"tint", Color{0xFF8000}},
                             {"missing", Variant()}});
  expectSameLines(readFixture("example_plist.xml"), XMLDictionary::ExportXMLString(plist, true));
}

TEST(XmlDictionaryWriter, EmptyDictionaryIsTheFrameAlone) {
  auto empty = std::make_shared<Dictionary>();
  auto xmldict = lines(XMLDictionary::ExportXMLString(empty, false));
  // Four lines: the declaration, the DOCTYPE, and the root's start and end tags at indexes 2 and
  // 3.
  ASSERT_EQ(xmldict.size(), 4u);
  EXPECT_EQ(xmldict[2], "<xmldict version=\"1.1\">");
  EXPECT_EQ(xmldict[3], "</xmldict>");

  auto plist = lines(XMLDictionary::ExportXMLString(empty, true));
  // The property list adds an empty dict inside plist, giving six lines.
  ASSERT_EQ(plist.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(plist.begin() + 2, plist.end()),
            (std::vector<std::string>{"<plist version=\"1.0\">", "<dict>", "</dict>", "</plist>"}));
}

TEST(XmlDictionaryWriter, ValueTexts) {
  struct Case {
    Variant value;
    std::vector<std::string> xmldict;
  };
  const std::string block40(40, 'x'), block45(45, 'x');
  // Reals drop a leading zero (0.75 as .75) and always show a fraction digit. 1E-16 and -1E-16
  // print as .0, and 1E20 is written in full. Text escapes & and <. CR becomes &#13;, while LF
  // stays a real line break. Data is base64 on lines of at most 45 characters, indented like the
  // tags. 40 bytes make 56 characters, split 45 + 11. An empty block has no line between its tags.
  // An Unwritable object gives <null/>.
  const Case cases[] = {
      {3.0, {"\t<real>3.0</real>"}},
      {-2.5, {"\t<real>-2.5</real>"}},
      {0.75, {"\t<real>.75</real>"}},
      {1E-16, {"\t<real>.0</real>"}},
      {-1E-16, {"\t<real>.0</real>"}},
      {1234567.125, {"\t<real>1234567.125</real>"}},
      {0.1, {"\t<real>.1</real>"}},
      {1E20, {"\t<real>100000000000000000000.0</real>"}},
      {std::int32_t{-2147483648}, {"\t<integer>-2147483648</integer>"}},
      {0, {"\t<integer>0</integer>"}},
      {"a & b < c", {"\t<string>a &amp; b &lt; c</string>"}},
      {"line\r\nend", {"\t<string>line&#13;", "end</string>"}},
      {Color{0x00000F}, {"\t<color>#00000F</color>"}},
      {values::Date(2024, 2, 29, 13, 5, 9), {"\t<date>2024-02-29 13:05:09</date>"}},
      {std::make_shared<MemoryBlock>(std::string("12345")), {"\t<data>", "\tMTIzNDU=", "\t</data>"}},
      {std::make_shared<MemoryBlock>(block40),
       {"\t<data>", "\t" + std::string("eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4e"), "\tHh4eHh4eA==",
        "\t</data>"}},
      {std::make_shared<MemoryBlock>(block45),
       {"\t<data>", "\t" + std::string("eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4e"),
        "\tHh4eHh4eHh4eHh4", "\t</data>"}},
      {std::make_shared<MemoryBlock>(std::string()), {"\t<data>", "\t</data>"}},
      {std::make_shared<Unwritable>(), {"\t<null/>"}},
  };
  // Each case is written as the only entry of a dictionary. The failure message names the case's
  // first expected line.
  for (const auto& c : cases) {
    EXPECT_EQ(entryLines(c.value), c.xmldict) << c.xmldict.front();
  }
}

// XML cannot hold some characters at all, not even as references: each becomes U+FFFD, so
// that every document written is one that the reader, or any XML parser, reads.
TEST(XmlDictionaryWriter, EveryValueIsWrittenAsTextThatReadsBack) {
  // U+FFFD is written in place of each character XML cannot hold.
  const std::string r = "\uFFFD";
  struct Case {
    std::string text;
    std::string read;
  };
  // C0 controls other than tab, LF and CR each become one U+FFFD, as do U+FFFE and U+FFFF. DEL, C1
  // controls, other noncharacters and characters beyond U+FFFF pass as they are. Each byte of an
  // overlong, surrogate or out-of-range sequence becomes its own U+FFFD, while a sequence cut
  // short becomes just one.
  const Case texts[] = {
      {std::string("a\0b", 3), "a" + r + "b"},
      {"\x01\x08\x0b\x0c\x0e\x1f", r + r + r + r + r + r},
      {"\t\n\r", "\t\n\r"},
      {"\x7f\u0080\u009f\uFFFD\uFDD0\U0001F3B9\U0010FFFF", "\x7f\u0080\u009f\uFFFD\uFDD0\U0001F3B9\U0010FFFF"},
      {"\xef\xbf\xbe\xef\xbf\xbf", r + r},          // U+FFFE, U+FFFF
      {"a\xff" "b\xfe", "a" + r + "b" + r},
      {"\xc0\xaf\xe0\x80\xaf", r + r + r + r + r},    // overlong forms of "/"
      {"\xed\xa0\x80", r + r + r},                      // a surrogate
      {"\xf4\x90\x80\x80", r + r + r + r},              // above U+10FFFF
      {"\xe2\x99" "x\xf0\x9f\x8e", r + "x" + r},       // sequences cut short
  };
  auto dictionary = std::make_shared<Dictionary>();
  auto nested = std::make_shared<Dictionary>();
  auto list = std::make_shared<Collection>();
  std::string expected;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    dictionary->setValue("s" + std::to_string(i), texts[i].text);
    expected += "s" + std::to_string(i) + "=s:\"" + texts[i].read + "\", ";
    list->add(texts[i].text);
  }
  // A key with the same faults is cleaned too: "\x02", NUL and "\xff" give three U+FFFD, as the
  // check below expects.
  nested->setValue("key\x02" + std::string(1, '\0') + "\xff", list);
  dictionary->setValue("nested", nested);
  // NaN, the infinities and 5e-324 all read back as 0, while 1e308 keeps its value.
  dictionary->setValue("reals", collectionOf({NAN, INFINITY, -INFINITY, 1e308, 5e-324}));
  // Every other kind, including a FolderItem path with a control character and markup, and an
  // Unwritable object, must still leave a document that reads back.
  dictionary->setValue("others", collectionOf({Variant(), true, std::int32_t{-2147483648},
                                               values::Date(1, 1, 1), Color{0xFFFFFF},
                                               std::make_shared<MemoryBlock>(std::string("\0\xff<&", 4)),
                                               std::make_shared<FolderItem>("/tmp/a\x01<&>"),
                                               std::make_shared<Unwritable>()}));

  for (bool plist : {false, true}) {
    SCOPED_TRACE(plist ? "property list" : "xmldict");
    const std::string text = XMLDictionary::ExportXMLString(dictionary, plist);
    auto read = std::make_shared<Dictionary>();
    ASSERT_TRUE(XMLDictionary::LoadXML(read, text)) << text;
    const std::string all = valueText(read);
    // Only the text up to the nested list is fixed. The list's items and the "others" entry only
    // have to read back.
    EXPECT_TRUE(all.starts_with("{" + expected + "nested={key" + r + r + r + "=[")) << all;
    EXPECT_EQ(valueText(read->value("reals")), "[r:0, r:0, r:0, r:1e+308, r:0]");
  }
}

TEST(XmlDictionaryWriter, KeysAreEscapedAndEmptyKeysKept) {
  auto written = lines(XMLDictionary::ExportXMLString(dictionaryOf({{"R&D <1>", 1}, {"", 2}}), false));
  // Index 3 is the first key line, after the declaration, DOCTYPE and root, and index 5 is the
  // second key, after the first value. '>' is escaped in keys as well.
  EXPECT_EQ(written[3], "\t<key>R&amp;D &lt;1&gt;</key>");
  EXPECT_EQ(written[5], "\t<key></key>");
}

TEST(XmlDictionaryWriter, PropertyListWritesFalseForWhatItCannotHold) {
  auto file = std::make_shared<FolderItem>("/");
  for (const Variant& value : {Variant(), Variant(Color{0x123456}), Variant(file),
                               Variant(std::make_shared<Unwritable>())}) {
    EXPECT_EQ(entryLines(value, true), std::vector<std::string>{"\t<false/>"});
  }
  EXPECT_EQ(entryLines(file, false), (std::vector<std::string>{"\t<file>", "\tLw==", "\t</file>"}));
}

TEST(XmlDictionaryWriter, SelfContainingDictionaryEndsWithAnEmptyInnerDict) {
  auto outer = dictionaryOf({{"n", 1}});
  auto inner = dictionaryOf({{"m", 2}});
  outer->setValue("inner", inner);
  inner->setValue("outer", outer);  // a cycle, two levels deep
  outer->setValue("self", outer);

  // A dictionary met again while it is still being written is written as an empty dict at that
  // point, so both the direct and the two-level cycle end there.
  auto written = lines(XMLDictionary::ExportXMLString(outer, false));
  std::vector<std::string> body(written.begin() + 3, written.end() - 1);
  EXPECT_EQ(body, (std::vector<std::string>{
                      "\t<key>n</key>", "\t<integer>1</integer>",
                      "\t<key>inner</key>", "\t<dict>",
                      "\t\t<key>m</key>", "\t\t<integer>2</integer>",
                      "\t\t<key>outer</key>", "\t\t<dict>", "\t\t</dict>",
                      "\t</dict>",
                      "\t<key>self</key>", "\t<dict>", "\t</dict>"}));
  inner->setValue("outer", Variant());  // let the cycle be freed
  outer->setValue("self", Variant());
}

TEST(XmlDictionaryWriter, SharedContainerIsWrittenInFullOnlyWhereMetFirst) {
  auto shared = collectionOf({7});
  auto sharedDict = dictionaryOf({{"x", 1}});
  auto dictionary = dictionaryOf({{"nested", dictionaryOf({{"deep", shared}})},
                                  {"list", shared},
                                  {"a", sharedDict},
                                  {"b", sharedDict},
                                  {"empty", collectionOf({})}});
  // A container met a second time anywhere in the document is written empty, whether or not it
  // contains itself. shared is full under nested.deep and empty at list. sharedDict is full at a
  // and empty at b. An unshared empty list is just empty.
  auto written = lines(XMLDictionary::ExportXMLString(dictionary, false));
  std::vector<std::string> body(written.begin() + 3, written.end() - 1);
  EXPECT_EQ(body, (std::vector<std::string>{
                      "\t<key>nested</key>", "\t<dict>",
                      "\t\t<key>deep</key>", "\t\t<array>", "\t\t\t<integer>7</integer>", "\t\t</array>",
                      "\t</dict>",
                      "\t<key>list</key>", "\t<array>", "\t</array>",
                      "\t<key>a</key>", "\t<dict>", "\t\t<key>x</key>", "\t\t<integer>1</integer>", "\t</dict>",
                      "\t<key>b</key>", "\t<dict>", "\t</dict>",
                      "\t<key>empty</key>", "\t<array>", "\t</array>"}));
}

class SaveXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and test name, with the folder cleared first, give each test an empty folder whose
    // entry counts the checks rely on.
    folder_ = std::filesystem::temp_directory_path() /
              ("marivel-savexml-" + std::to_string(::getpid()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

// Whatever SaveXML writes, LoadXML reads back to the same values, but for the conversions
// the dialect makes (the property list has no nil, colour or file): so the values read back
// write the very same text. What cannot be written so (too deep, too large once escaped)
// makes SaveXML fail and leaves the file as it was.
TEST_F(SaveXmlTest, WhatSaveXmlWritesLoadXmlReadsBack) {
  const std::size_t cap = XMLDictionary::kMaxDocumentSize;
  // The entry k gets a chain of `levels` collections. Counting the root as one more level,
  // kMaxDepth - 1 fills the reader's limit exactly.
  auto nestedLists = [](int levels) {  // levels of value elements under the top-level entry
    Variant value = std::make_shared<Collection>();
    for (int i = 1; i < levels; ++i) value = collectionOf({value});
    return dictionaryOf({{"k", value}});
  };
  auto text = [](std::string value) { return dictionaryOf({{"k", std::move(value)}}); };
  auto repeated = [](std::string_view piece, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) all += piece;
    return all;
  };
  auto shared = collectionOf({1});
  struct Case {
    const char* what;
    std::shared_ptr<Dictionary> dictionary;
    bool saved;
  };
  // é is two UTF-8 bytes, so cap/2 - 200 of them leave about 400 bytes for the rest of the
  // document, and cap/2 + 1 of them exceed the cap alone. '>' grows to the four bytes of &gt;, so
  // cap/4 + 1 of them exceed it once escaped. CR grows to the five bytes of &#13;, so cap/5 + 1
  // exceed it.
  const Case cases[] = {
      {"every kind of value",
       dictionaryOf({{"n", Variant()}, {"i", -7}, {"r", 1.0 / 3}, {"d", values::Date(2024, 2, 29, 1, 2, 3)},
                     {"s", "a <!--c--> & \r\n"}, {"b", true}, {"c", Color{0xFF8000}},
                     {"m", std::make_shared<MemoryBlock>(std::string("\0\1", 2))},
                     {"f", std::make_shared<FolderItem>("/")}, {"u", std::make_shared<Unwritable>()},
                     {"a", shared}, {"again", shared}, {"x", dictionaryOf({{"y", "z"}})}}),
       true},
      {"a text of 2-byte characters filling the cap", text(repeated("\u00e9", cap / 2 - 200)), true},
      {"a text of 2-byte characters over the cap", text(repeated("\u00e9", cap / 2 + 1)), false},
      {"a text of 10,000,001 bytes with a comment in it",
       text(repeated("\u00e9", 5'000'000) + "<!---->"), false},
      {"a text of '>' that escaping takes over the cap", text(std::string(cap / 4 + 1, '>')), false},
      {"a text of CRs that escaping takes over the cap", text(std::string(cap / 5 + 1, '\r')), false},
      {"values nested as deep as the reader reads", nestedLists(XMLDictionary::kMaxDepth - 1), true},
      {"values nested one level deeper", nestedLists(XMLDictionary::kMaxDepth), false},
  };
  FolderItem file(folder_ / "settings.xml");
  for (const auto& c : cases) {
    for (bool plist : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (plist ? ", property list" : ", xmldict"));
      // Each save starts over the content "old", so a failed save can be seen to leave it.
      std::ofstream(file.path(), std::ios::trunc) << "old";
      const bool saved = XMLDictionary::SaveXML(c.dictionary, file, plist);
      EXPECT_EQ(saved, c.saved);
      // Whether the save succeeds or fails, the folder holds only settings.xml afterwards: no
      // temporary file remains.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << "one file, no other";
      if (!saved) {
        std::ifstream in(file.path(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
        continue;
      }
      auto read = std::make_shared<Dictionary>();
      EXPECT_TRUE(XMLDictionary::LoadXML(read, file));
      // Equal text from the original and from what was read back shows the values survived. The
      // dialect's conversions apply to both sides alike.
      EXPECT_TRUE(XMLDictionary::ExportXMLString(read, plist) == XMLDictionary::ExportXMLString(c.dictionary, plist));
    }
  }
}

TEST_F(SaveXmlTest, ReplacesTheFileWithTheDocumentText) {
  FolderItem file(folder_ / "out.xml");
  // Old content longer than the new document shows that none of its tail survives.
  std::ofstream(file.path()) << "old content that is longer than the new document will be......"
                             << std::string(500, '.');
  file.setMacType("XXXX");
  auto dictionary = dictionaryOf({{"a", 1}});

  ASSERT_TRUE(XMLDictionary::SaveXML(dictionary, file, false));
  std::ifstream in(file.path(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            XMLDictionary::ExportXMLString(dictionary, false));
  // A successful save clears the type set before. The failing save further down keeps it.
  EXPECT_EQ(file.macType(), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1)
      << "no temporary file is left behind";
}

// A writer killed mid-write leaves its temporary file beside the settings file; the next
// write that succeeds removes it, and nothing that another write, of this process or of
// another, may still be using, nor any file of another program or another user.
TEST_F(SaveXmlTest, RemovesOnlyTheTemporaryFilesThatKilledWritesLeft) {
  namespace fs = std::filesystem;
  constexpr uid_t kNobody = 65534;
  enum class Age { Hours, Now };
  struct Case {
    std::string name;  // in the folder of out.xml, or with "real/" in the folder a link there names
    Age age;
    bool removed;
    bool nobodys = false;  // run as root only: another user's
    bool folder = false;
  };
  // Removed are only regular files named as in the first case: a dot, the file's name, the same
  // suffix and exactly six letters or digits. They must be older than a running write and belong
  // to the current user. Kept are a fresh file, another user's file, a folder, the mkstemp form,
  // five or seven characters, another file's name, a name without the leading dot, and a file in
  // the folder a link leads to.
  const Case cases[] = {
      {".out.xml.marivel-a1B2c3", Age::Hours, true},
      {".out.xml.marivel-XXXXXX", Age::Hours, true},
      {".out.xml.marivel-b1B2c3", Age::Now, false},  // a write under way
      {".out.xml.marivel-c1B2c3", Age::Hours, false, true},
      {".out.xml.marivel-folder", Age::Hours, false, false, true},
      {".out.xml.a1B2c3", Age::Hours, false},  // the form of mkstemp, which other programs use
      {".out.xml.marivel-a1B2c", Age::Hours, false},
      {".out.xml.marivel-a1B2c3d", Age::Hours, false},
      {".other.xml.marivel-a1B2c3", Age::Hours, false},
      {"out.xml.marivel-a1B2c3", Age::Hours, false},
      {"real/.out.xml.marivel-a1B2c3", Age::Hours, false},  // where a link at the name leads
  };
  fs::create_directory(folder_ / "real");
  std::ofstream(folder_ / "real" / "out.xml") << "old";
  fs::create_symlink(folder_ / "real" / "out.xml", folder_ / "linked.xml");
  const bool root = ::geteuid() == 0;
  for (const auto& c : cases) {
    // Without root, chown to kNobody fails, so these cases are skipped here and in the check
    // below.
    if (c.nobodys && !root) continue;
    const fs::path path = folder_ / c.name;
    if (c.folder) {
      fs::create_directory(path);
    } else {
      std::ofstream(path) << std::string(1000, 'x');
    }
    if (c.nobodys) ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    // Two hours back marks a leftover. A file just written is taken as a save still under way.
    if (c.age == Age::Hours) fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2));
  }

  FolderItem file(folder_ / "out.xml");
  FolderItem linked(folder_ / "linked.xml");
  ASSERT_TRUE(XMLDictionary::SaveXML(dictionaryOf({{"a", 1}}), file, false));
  // The second save goes through the link, so leftovers beside its target are exposed to any
  // cleanup, which must not touch them.
  ASSERT_TRUE(XMLDictionary::SaveXML(dictionaryOf({{"a", 1}}), linked, false));
  for (const auto& c : cases) {
    if (c.nobodys && !root) continue;
    EXPECT_EQ(fs::exists(folder_ / c.name), !c.removed) << c.name;
  }
}

TEST_F(SaveXmlTest, KeepsPermissionsAndWritesThroughASymbolicLink) {
  namespace fs = std::filesystem;
  fs::create_directories(folder_ / "real");
  std::ofstream(folder_ / "real" / "settings.xml") << "old";
  fs::permissions(folder_ / "real" / "settings.xml", fs::perms::owner_read | fs::perms::owner_write |
                                                         fs::perms::group_read);
  fs::create_symlink(folder_ / "real" / "settings.xml", folder_ / "link.xml");
  FolderItem link(folder_ / "link.xml");

  ASSERT_TRUE(XMLDictionary::SaveXML(dictionaryOf({{"a", 1}}), link, false));
  // The link stays a link while the file it names gets the new text. That file keeps its mode
  // rather than getting one from the umask.
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.xml"));
  std::ifstream in(folder_ / "real" / "settings.xml", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            XMLDictionary::ExportXMLString(dictionaryOf({{"a", 1}}), false));
  EXPECT_EQ(fs::status(folder_ / "real" / "settings.xml").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SaveXmlTest, ReplacedFileKeepsItsOwnerAndGroup) {
  // Only root may give a file to someone else, as it does writing a user's settings file
  // under sudo.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kNobody = 65534;
  const auto file = folder_ / "settings.xml";
  std::ofstream(file) << "old";
  ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

  FolderItem item(file);
  ASSERT_TRUE(XMLDictionary::SaveXML(dictionaryOf({{"a", 1}}), item, false));
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // Owner, group and mode all come from the old file, even though root wrote it.
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            XMLDictionary::ExportXMLString(dictionaryOf({{"a", 1}}), false));
}

TEST_F(SaveXmlTest, FolderThatCannotHoldTheFileGivesFalseAndWritesNothing) {
  // Root ignores permissions, so the folder is made impossible: its name is a regular file.
  std::ofstream(folder_ / "plain") << "not a folder";
  FolderItem file(folder_ / "plain" / "out.xml");
  file.setMacType("XXXX");

  // Root ignores permission bits, so a regular file as the parent is what makes the save fail.
  // Nothing is created, and macType keeps "XXXX".
  EXPECT_FALSE(XMLDictionary::SaveXML(dictionaryOf({{"a", 1}}), file, false));
  EXPECT_EQ(file.macType(), "XXXX");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);

  std::filesystem::create_directory(folder_ / "taken");
  FolderItem folderInTheWay(folder_ / "taken");  // a folder where the file should be
  EXPECT_FALSE(XMLDictionary::SaveXML(dictionaryOf({{"a", 1}}), folderInTheWay, false));
  // The two entries are "plain" and "taken": the temporary file made beside taken is removed after
  // the failure.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2)
      << "the temporary file beside it is removed again";

  // Renaming over a FIFO would work, and put a file where something else stands.
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  FolderItem fifo(folder_ / "fifo");
  // A FIFO at the name is refused rather than replaced, and it stays a FIFO. The count of 3
  // includes it.
  EXPECT_FALSE(XMLDictionary::SaveXML(dictionaryOf({{"a", 1}}), fifo, false));
  EXPECT_TRUE(std::filesystem::is_fifo(folder_ / "fifo"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 3);
}

TEST_F(SaveXmlTest, ReadOnlyFileIsKept) {
  // Root may write any file, so the save runs in a child as an ordinary user.
  const auto file = folder_ / "settings.xml";
  std::ofstream(file) << "old";
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  constexpr uid_t kNobody = 65534;
  const bool root = ::geteuid() == 0;
  // As root, folder and file are given to kNobody. The child, once it becomes kNobody, then owns
  // them, so only the read-only mode can stop the write.
  if (root) {
    ASSERT_EQ(::chown(folder_.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  }

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // setgid must come before setuid, because it fails once the child has given up root. Exit 3
    // marks that failure, 1 a save that succeeded and 0 a refusal. _exit skips the parent's test
    // teardown in the child.
    if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
    FolderItem item(file);
    ::_exit(XMLDictionary::SaveXML(dictionaryOf({{"a", 1}}), item, false) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "SaveXML gave True";
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  // Only settings.xml remains, still holding "old": no temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

}  // namespace
