#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/collection.h"
#include "platform/dictionary.h"
#include "platform/folder_item.h"
#include "platform/memory_block.h"
#include "prefs/xml_dictionary.h"
#include "value_text.h"

namespace {

using platform::Collection;
using platform::Color;
using platform::Dictionary;
using platform::MemoryBlock;
using platform::Variant;

std::shared_ptr<Dictionary> load(const std::string& text, bool* accepted = nullptr) {
  auto target = std::make_shared<Dictionary>();
  bool ok = XMLDictionary::LoadXML(target, text);
  if (accepted) *accepted = ok;
  return target;
}

std::string xmldict(const std::string& body) { return "<xmldict version=\"1.1\">" + body + "</xmldict>"; }

TEST(XmlDictionaryReader, RoundTripsEveryKindThroughBothDialects) {
  const auto file = std::filesystem::temp_directory_path();
  auto dictionary = std::make_shared<Dictionary>();
  auto nested = std::make_shared<Dictionary>();
  nested->setValue("left", 12);
  nested->setValue("empty", std::make_shared<Dictionary>());
  auto list = std::make_shared<Collection>();
  list->add(1);
  list->add("two");
  list->add(std::make_shared<Collection>());
  dictionary->setValue("integer", std::int32_t{-2147483648});
  dictionary->setValue("real", 0.1);
  dictionary->setValue("date", platform::Date(1999, 12, 31, 23, 59, 58));
  dictionary->setValue("text", "  <Grand> & \"piano\"\r\n\ttabbed  ");
  dictionary->setValue("unicode", "Flügel ♪");
  dictionary->setValue("", "empty key");
  dictionary->setValue("yes", true);
  dictionary->setValue("no", false);
  dictionary->setValue("nested", nested);
  dictionary->setValue("list", list);
  dictionary->setValue("bytes", std::make_shared<MemoryBlock>(std::string("\0\1\2\xff" "binary", 10)));
  dictionary->setValue("no bytes", std::make_shared<MemoryBlock>(std::string()));
  dictionary->setValue(7, "integer key");
  dictionary->setValue("nil", Variant());
  dictionary->setValue("tint", Color{0xFF8000});
  dictionary->setValue("file", std::make_shared<platform::FolderItem>(file));

  const std::string common =
      "integer=i:-2147483648, real=r:0.10000000000000001, date=d:1999-12-31 23:59:58, "
      "text=s:\"  <Grand> & \"piano\"\r\n\ttabbed  \", unicode=s:\"Flügel ♪\", =s:\"empty key\", "
      "yes=true, no=false, nested={left=i:12, empty={}}, list=[i:1, s:\"two\", []], "
      "bytes=data:AAEC/2JpbmFyeQ==, no bytes=data:, 7=s:\"integer key\", ";
  bool accepted = false;
  auto read = load(XMLDictionary::ExportXMLString(dictionary, false), &accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(valueText(read), "{" + common + "nil=nil, tint=#FF8000, file=file:" + file.string() + "}");

  read = load(XMLDictionary::ExportXMLString(dictionary, true), &accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(valueText(read), "{" + common + "nil=false, tint=false, file=false}");
}

TEST(XmlDictionaryReader, RootsAndVersions) {
  struct Case {
    std::string document;
    bool accepted;
  };
  const std::string entry = "<key>a</key><integer>1</integer>";
  const Case cases[] = {
      {"<xmldict version=\"1.1\">" + entry + "</xmldict>", true},
      {"<xmldict version=\"1.10\">" + entry + "</xmldict>", true},
      {"<xmldict version=\"0.5\">" + entry + "</xmldict>", true},
      {"<xmldict version=\"\">" + entry + "</xmldict>", true},
      {"<xmldict>" + entry + "</xmldict>", true},
      {"<anything version=\"1.0\">" + entry + "</anything>", true},
      {"<xmldict version=\"1.2\">" + entry + "</xmldict>", false},
      {"<xmldict version=\"2\">" + entry + "</xmldict>", false},
      {"<plist version=\"1.0\"><dict>" + entry + "</dict></plist>", true},
      {"<plist><dict>" + entry + "</dict></plist>", true},
      {"<plist version=\"1.05\"><dict>" + entry + "</dict></plist>", false},
      {"<plist version=\"1.1\"><dict>" + entry + "</dict></plist>", false},
      {"<plist>\n <!-- c -->\n<dict>" + entry + "</dict><dict><key>b</key><true/></dict></plist>", true},
      {"<plist><array/><dict>" + entry + "</dict></plist>", false},
      {"<plist> \n\t </plist>", false},
      {"", false},
      {"not xml", false},
      {"<xmldict><key>a</key></xmldct>", false},
      {"<?xml version=\"1.0\"?>", false},
      {"<?xml version=\"1.0\"?>\n<!-- c -->\n<xmldict>" + entry + "</xmldict>\n<?pi x?>\n", true},
      {"<xmldict>" + entry + "</xmldict>junk", false},
      {"junk<xmldict>" + entry + "</xmldict>", false},
      {"<xmldict>" + entry + "</xmldict><xmldict/>", false},
      {"<xmldict>" + entry + "</xmldict><![CDATA[x]]>", false},
  };
  for (const auto& c : cases) {
    bool accepted = false;
    auto read = load(c.document, &accepted);
    EXPECT_EQ(accepted, c.accepted) << c.document;
    EXPECT_EQ(valueText(read), c.accepted ? "{a=i:1}" : "{}") << c.document;
  }
}

TEST(XmlDictionaryReader, ElementsAndPairing) {
  struct Case {
    std::string body;
    std::string read;
  };
  const Case cases[] = {
      {"<key>a</key>\n\t<!-- note -->\n\t<integer>1</integer>", "{a=i:1}"},
      {"<key>a</key><key>b</key><integer>1</integer>", "{}"},
      {"<key>a</key><foo/><string>x</string>", "{}"},
      {"<integer>1</integer><key>a</key><true/>", "{a=true}"},
      {"<key>a</key><array><key>k</key><integer>1</integer><string>s</string></array>",
       "{a=[i:1, s:\"s\"]}"},
      {"<key>a</key><integer>1</integer><key>a</key><integer>2</integer>", "{a=i:2}"},
      {"<key></key><integer>3</integer>", "{=i:3}"},
      {"<key>i</key><integer>42</integer><key>j</key><integer>-17</integer><key>k</key><integer/>"
       "<key>l</key><integer>99999999999</integer><key>m</key><integer>3.9</integer>",
       "{i=i:42, j=i:-17, k=i:0, l=i:2147483647, m=i:3}"},
      {"<key>r</key><real>1234567.125</real><key>s</key><real>-2.5e3x</real><key>t</key><real>abc</real>",
       "{r=r:1234567.125, s=r:-2500, t=r:0}"},
      {"<key>c</key><color>#FF8000</color><key>d</key><color>#FF</color><key>e</key><color>#1234567</color>",
       "{c=#FF8000, d=#0000FF, e=#234567}"},
      {"<key>d</key><date>2024-02-29 13:05:09</date><key>e</key><date>2023-02-29</date>",
       "{d=d:2024-02-29 13:05:09, e=nil}"},
      {"<key>s</key><string>   </string><key>t</key><string/><key>u</key><string>a<b x=\"1\">c</b>d</string>",
       "{s=s:\"   \", t=s:\"\", u=s:\"a<b x=\"1\">c</b>d\"}"},
      {"<key>n</key><null/><key>y</key><true/><key>f</key><false/>", "{n=nil, y=true, f=false}"},
      {"<key>d</key><data>\n\t\tAAEC\n\t\t/2Jp\n  bmFy eQ==\n\t</data>", "{d=data:AAEC/2JpbmFyeQ==}"},
      {"<key>f</key><file>L25vL3N1Y2gvZmlsZQ==</file>", "{f=nil}"},
  };
  for (const auto& c : cases) {
    bool accepted = false;
    auto read = load(xmldict(c.body), &accepted);
    EXPECT_TRUE(accepted) << c.body;
    EXPECT_EQ(valueText(read), c.read) << c.body;
  }
}

TEST(XmlDictionaryReader, PropertyListRootReadsEveryElementKind) {
  auto read = load("<plist version=\"1.0\"><dict><key>n</key><null/><key>c</key><color>#010203</color>"
                   "<key>f</key><file>Lw==</file></dict></plist>");
  EXPECT_EQ(valueText(read), "{n=nil, c=#010203, f=file:/}");
}

TEST(XmlDictionaryReader, MergesNestedDictionariesAndReplacesEverythingElse) {
  auto target = std::make_shared<Dictionary>();
  auto existing = std::make_shared<Dictionary>();
  existing->setValue("c", 3);
  existing->setValue("b", 1);
  auto list = std::make_shared<Collection>();
  list->add(9);
  target->setValue("a", existing);
  target->setValue("x", 1);
  target->setValue("other", "text");
  target->setValue("list", list);

  ASSERT_TRUE(XMLDictionary::LoadXML(
      target, xmldict("<key>a</key><dict><key>b</key><integer>2</integer></dict>"
                      "<key>other</key><dict><key>b</key><integer>2</integer></dict>"
                      "<key>list</key><array><integer>8</integer></array><key>y</key><integer>2</integer>")));
  EXPECT_EQ(target->value("a").objectValue<Dictionary>(), existing) << "the same dictionary, filled";
  EXPECT_EQ(valueText(target), "{a={c=i:3, b=i:2}, x=i:1, other={b=i:2}, list=[i:8], y=i:2}");
  EXPECT_EQ(valueText(list), "[i:9]") << "lists are replaced, never merged";
}

TEST(XmlDictionaryReader, NestingDeeperThanTheLimitIsRefused) {
  auto nestedArrays = [](int depth) {
    std::string text = "<xmldict>";  // the root is the first level
    for (int i = 1; i < depth; ++i) text += "<array>";
    for (int i = 1; i < depth; ++i) text += "</array>";
    return text + "</xmldict>";
  };
  bool accepted = false;
  load(nestedArrays(XMLDictionary::kMaxDepth), &accepted);
  EXPECT_TRUE(accepted);
  load(nestedArrays(XMLDictionary::kMaxDepth + 1), &accepted);
  EXPECT_FALSE(accepted);
  auto target = load(nestedArrays(200000), &accepted);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(target->count(), 0);
}

TEST(XmlDictionaryReader, FileForm) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("marivel-reader-file-form-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "a folder");
  std::ofstream(folder / "good.xml") << xmldict("<key>a</key><integer>1</integer>");
  std::ofstream(folder / "empty.xml");

  auto target = std::make_shared<Dictionary>();
  EXPECT_TRUE(XMLDictionary::LoadXML(target, platform::FolderItem(folder / "good.xml")));
  EXPECT_EQ(valueText(target), "{a=i:1}");
  for (const char* name : {"empty.xml", "missing.xml", "a folder"}) {
    EXPECT_FALSE(XMLDictionary::LoadXML(target, platform::FolderItem(folder / name))) << name;
  }
  EXPECT_EQ(valueText(target), "{a=i:1}");
  std::filesystem::remove_all(folder);
}

TEST(XmlDictionaryReader, NodeContentsKeepsMarkupOfEveryOtherNode) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<s>a&amp;<b/><!--c--><![CDATA[<d>]]> </s>",
                                   pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata));
  EXPECT_EQ(XMLDictionary::NodeContents(document.first_child()), "a&<b/><!--c--><![CDATA[<d>]]> ");
  EXPECT_EQ(XMLDictionary::NodeContents(document.first_child().child("b")), "");
}

}  // namespace
