/*
 * Tests XMLDictionary::LoadXML on text and on files, in both the xmldict dialect and the property
 * list. The tests cover which roots and versions it accepts, how it refuses malformed XML and
 * declared entities without printing, which encodings it detects, how element text becomes values,
 * how it merges into an existing dictionary, and its depth and size limits. Each result is turned
 * into valueText and compared whole. A refused document must leave the target empty, so the
 * expected text is then "{}". ReaderFiles gives each test its own folder, and FileWatch uses
 * inotify to prove that a named file was never opened or read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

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

// Each call reads into a new, empty dictionary, so a refusal shows as "{}" and any partial entries
// would show up. The bool is reported only when asked for.
std::shared_ptr<Dictionary> load(const std::string& text, bool* accepted = nullptr) {
  auto target = std::make_shared<Dictionary>();
  bool ok = XMLDictionary::LoadXML(target, text);
  if (accepted) *accepted = ok;
  return target;
}

// Wraps entries in the root, at version 1.1, the version the writer puts on the root.
std::string xmldict(const std::string& body) { return "<xmldict version=\"1.1\">" + body + "</xmldict>"; }

// A folder of its own for each test that needs files, removed afterwards.
class ReaderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps the tests of one process apart, and the pid keeps processes apart.
    // remove_all first clears anything a crashed run left behind.
    folder_ = std::filesystem::temp_directory_path() /
              ("marivel-reader-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

// Reports whether a file has been opened, or read, since the watch began.
class FileWatch {
 public:
  FileWatch(const std::filesystem::path& file, std::uint32_t events)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(::inotify_add_watch(fd_, file.c_str(), events), 0);
  }
  ~FileWatch() { ::close(fd_); }
  // Any bytes read mean the watched event occurred at least once since the watch began. With
  // nothing queued, read fails at once and this gives false. Reading consumes the events.
  bool happened() const {
    alignas(inotify_event) char buffer[4096];
    return ::read(fd_, buffer, sizeof buffer) > 0;
  }

 private:
  int fd_;
};

TEST(XmlDictionaryReader, RoundTripsEveryKindThroughBothDialects) {
  // The temp directory serves only as a path that exists, for the FolderItem value below.
  const auto file = std::filesystem::temp_directory_path();
  auto dictionary = std::make_shared<Dictionary>();
  auto nested = std::make_shared<Dictionary>();
  nested->setValue("left", 12);
  nested->setValue("empty", std::make_shared<Dictionary>());
  auto list = std::make_shared<Collection>();
  list->add(1);
  list->add("two");
  list->add(std::make_shared<Collection>());
  // The lowest int32 and 0.1 probe the edges of integer and real text.
  dictionary->setValue("integer", std::int32_t{-2147483648});
  dictionary->setValue("real", 0.1);
  dictionary->setValue("date", values::Date(1999, 12, 31, 23, 59, 58));
  // Leading and trailing spaces, markup characters, CR LF and a tab must all survive escaping on
  // write and reading back.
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
  dictionary->setValue("file", std::make_shared<FolderItem>(file));

  // Entries both dialects read back alike, in insertion order. The last three, nil, tint and file,
  // differ by dialect.
  const std::string common =
      "integer=i:-2147483648, real=r:0.10000000000000001, date=d:1999-12-31 23:59:58, "
      "text=s:\"  <Grand> & \"piano\"\r\n\ttabbed  \", unicode=s:\"Flügel ♪\", =s:\"empty key\", "
      "yes=true, no=false, nested={left=i:12, empty={}}, list=[i:1, s:\"two\", []], "
      "bytes=data:AAEC/2JpbmFyeQ==, no bytes=data:, 7=s:\"integer key\", ";
  bool accepted = false;
  // false writes the xmldict dialect and true the property list.
  auto read = load(XMLDictionary::ExportXMLString(dictionary, false), &accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(valueText(read), "{" + common + "nil=nil, tint=#FF8000, file=file:" + file.string() + "}");

  read = load(XMLDictionary::ExportXMLString(dictionary, true), &accepted);
  EXPECT_TRUE(accepted);
  // The property list has no element for nil, colour or file, so the writer puts false there, and
  // false is what reads back.
  EXPECT_EQ(valueText(read), "{" + common + "nil=false, tint=false, file=false}");
}

TEST(XmlDictionaryReader, RootsAndVersions) {
  struct Case {
    std::string document;
    bool accepted;
  };
  const std::string entry = "<key>a</key><integer>1</integer>";
  // In xmldict, any root name passes with a version of 1.1 or lower. 1.10 passes while 1.2 and 2
  // fail, and an empty or missing version passes. A version set by a DTD attribute default still
  // counts. A plist root takes only versions up to 1.0 and reads its first dict, ignoring later
  // ones, but refuses an array before it. A declaration, comments and processing instructions may
  // surround the root, but not text, CDATA or a second element. The padded case exceeds
  // kMaxDocumentSize.
  const Case cases[] = {
      {"<xmldict version=\"1.1\">" + entry + "</xmldict>", true},
      {"<xmldict version=\"1.10\">" + entry + "</xmldict>", true},
      {"<xmldict version=\"0.5\">" + entry + "</xmldict>", true},
      {"<xmldict version=\"\">" + entry + "</xmldict>", true},
      {"<xmldict>" + entry + "</xmldict>", true},
      {"<anything version=\"1.0\">" + entry + "</anything>", true},
      {"<xmldict version=\"1.2\">" + entry + "</xmldict>", false},
      {"<xmldict version=\"2\">" + entry + "</xmldict>", false},
      {"<!DOCTYPE xmldict [<!ATTLIST xmldict version CDATA \"1.2\">]><xmldict>" + entry + "</xmldict>", false},
      {"<xmldict>" + entry + "</xmldict>" + std::string(XMLDictionary::kMaxDocumentSize, ' '), false},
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
      {"<?xml version=\"1.10\" standalone=\"yes\"?><xmldict>" + entry + "</xmldict>", true},
      {"<xmldict>" + entry + "</xmldict>junk", false},
      {"junk<xmldict>" + entry + "</xmldict>", false},
      {"<xmldict>" + entry + "</xmldict><xmldict/>", false},
      {"<xmldict>" + entry + "</xmldict><![CDATA[x]]>", false},
  };
  for (const auto& c : cases) {
    bool accepted = false;
    auto read = load(c.document, &accepted);
    EXPECT_EQ(accepted, c.accepted) << c.document;
    // On refusal the target must hold nothing at all, not the entries read before the fault.
    EXPECT_EQ(valueText(read), c.accepted ? "{a=i:1}" : "{}") << c.document;
  }
}

TEST(XmlDictionaryReader, TextThatIsNotWellFormedIsRefusedSilently) {
  const std::string entry = "<key>a</key><integer>1</integer>";
  // Each text breaks an XML rule. The faults are a bare ampersand, an undeclared entity, a
  // repeated attribute, a '<' in an attribute, "--" inside a comment, control characters and NUL,
  // bytes that are not valid UTF-8, and a declaration not at the very start or given twice. The
  // rest are a DOCTYPE after the root, "]]>" in text, character references to characters XML
  // forbids, an unknown encoding and malformed or 2.0 XML versions.
  const std::string cases[] = {
      xmldict(entry + "<key>b</key><string>a & b</string>"),
      xmldict(entry + "<key>b</key><string>&foo;</string>"),
      "<xmldict version=\"1.1\" version=\"1.0\">" + entry + "</xmldict>",
      "<xmldict version=\"1<2\">" + entry + "</xmldict>",
      xmldict(entry + "<!-- a -- b -->"),
      xmldict(entry + "<key>b</key><string>a\x01b</string>"),
      xmldict(entry + "<key>b</key><string>a\x1f</string>"),
      xmldict(entry + "<key>b</key><string>" + std::string("a\0b", 3) + "</string>"),
      xmldict(entry + "<key>b</key><string>a\xff" "b</string>"),
      xmldict(entry + "<key>b</key><string>\xc0\xaf</string>"),      // overlong "/"
      xmldict(entry + "<key>b</key><string>\xed\xa0\x80</string>"),  // a surrogate
      xmldict(entry + "<key>b</key><string>\xef\xbf\xbe</string>"),  // U+FFFE
      " <?xml version=\"1.0\"?>" + xmldict(entry),
      "<?xml version=\"1.0\"?><?xml version=\"1.0\"?>" + xmldict(entry),
      xmldict(entry) + "<!DOCTYPE xmldict>",
      xmldict(entry + "<key>b</key><string>a]]>b</string>"),
      xmldict(entry + "<key>b</key><string>a&#0;b</string>"),
      xmldict(entry + "<key>b</key><string>&#xD800;</string>"),
      xmldict(entry + "<key>b</key><string>&#x110000;</string>"),
      xmldict(entry + "<key>b</key><string>&#1;</string>"),
      "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?>" + xmldict(entry),
      "<?xml version=\"2.0\"?>" + xmldict(entry),
      "<?xml version=\"1.\"?>" + xmldict(entry),
      "<?xml version=\"1.0a\"?>" + xmldict(entry),
  };
  ::testing::internal::CaptureStderr();
  for (const auto& text : cases) {
    bool accepted = true;
    auto read = load(text, &accepted);
    EXPECT_FALSE(accepted) << text;
    EXPECT_EQ(valueText(read), "{}") << text;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the parser's complaints stay unprinted";
}

TEST_F(ReaderFiles, EntitiesAreNeitherExpandedNorFetched) {
  const std::string entry = "<key>a</key><integer>1</integer>";
  const auto outside = folder_ / "outside.xml";
  std::ofstream(outside) << "<!ENTITY leak \"<key>leak</key><true/>\">";
  // A PUBLIC DOCTYPE whose system id is the file above, which declares the entity "leak". Only a
  // reader that fetched the file would know it.
  const std::string doctypeLine =
      "<!DOCTYPE xmldict PUBLIC \"-//Quobrin//DTD XMLDICT 1.1//EN\" \"" + outside.string() + "\">";
  // Ten entities, each made of ten references to the one before, so &l9; would expand to 10^9
  // copies of "ha". The reader must refuse this rather than expand it.
  std::string laughs = "<!DOCTYPE xmldict [<!ENTITY l0 \"ha\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
      std::string ten;
      for (int j = 0; j < 10; ++j) ten += "&l" + std::to_string(i - 1) + ";";
      return ten;
    }() + "\">";
  }
  laughs += "]>";
  struct Case {
    std::string document;
    bool accepted;
  };
  // Any internal ENTITY declaration refuses the document, even one never used. Other declarations,
  // such as ELEMENT, are accepted. A PUBLIC external DTD is accepted as long as nothing refers to
  // an entity it might declare.
  const Case cases[] = {
      {"<!DOCTYPE xmldict [<!ENTITY e \"unused\">]>" + xmldict(entry), false},  // declared is enough
      {"<!DOCTYPE xmldict [<!ELEMENT xmldict ANY>]>" + xmldict(entry), true},
      {"<!DOCTYPE xmldict [<!ENTITY e \"<key>b</key><true/>\">]>" + xmldict(entry + "&e;"), false},
      {"<!DOCTYPE xmldict [<!ENTITY e \"x\">]>" + xmldict(entry + "<key>b</key><string>&e;</string>"), false},
      {"<!DOCTYPE xmldict [<!ENTITY v \"1.1\">]><xmldict version=\"&v;\">" + entry + "</xmldict>", false},
      {"<!DOCTYPE xmldict [<!ENTITY x SYSTEM \"" + outside.string() + "\">]>" + xmldict(entry + "&x;"), false},
      {"<!DOCTYPE xmldict [<!ENTITY % p SYSTEM \"" + outside.string() + "\"> %p;]>" + xmldict(entry + "&leak;"),
       false},
      {doctypeLine + xmldict(entry), true},
      {doctypeLine + xmldict(entry + "&leak;"), false},  // declared, if anywhere, only outside
      {laughs + xmldict(entry + "<key>b</key><string>&l9;</string>"), false},
  };
  // The watch begins after the file was written, so any IN_OPEN event can only come from loading
  // the cases.
  FileWatch opened(outside, IN_OPEN);
  for (const auto& c : cases) {
    // accepted starts at the opposite of the expected value, so the check proves that load set it.
    bool accepted = !c.accepted;
    auto read = load(c.document, &accepted);
    EXPECT_EQ(accepted, c.accepted) << c.document;
    EXPECT_EQ(valueText(read), c.accepted ? "{a=i:1}" : "{}") << c.document;
  }
  EXPECT_FALSE(opened.happened()) << "a file named by the document was opened";
}

TEST_F(ReaderFiles, EncodingsFromTheByteOrderMarkOrTheDeclaration) {
  // The document in Latin-1, one byte per character: "\xfc" is "ü".
  auto document = [](const std::string& encoding) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\"?>\n<xmldict><key>Fl\xfcgel</key><string>\xfc \xa0<b>\xfc</b></string></xmldict>\n";
  };
  // The byte order mark comes first, and each Latin-1 byte becomes one UTF-16 code unit, with the
  // zero byte after it (little-endian) or before it (big-endian).
  auto utf16 = [](const std::string& latin1, bool littleEndian) {
    std::string bytes = littleEndian ? "\xff\xfe" : "\xfe\xff";
    for (char c : latin1) {
      bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
  };
  // Bytes of 0x80 and above become two UTF-8 bytes: 0xFC gives 0xC0|(0xFC>>6) = 0xC3, then
  // 0x80|(0xFC&0x3F) = 0xBC.
  auto utf8 = [](const std::string& latin1) {
    std::string bytes;
    for (unsigned char c : latin1) {
      if (c < 0x80) {
        bytes += static_cast<char>(c);
      } else {
        bytes += static_cast<char>(0xC0 | c >> 6);
        bytes += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return bytes;
  };
  // Each case names its encoding in the declaration, and the UTF ones also start with a byte order
  // mark. All four must read to the same text, including the no-break space U+00A0 and the markup
  // kept inside the string.
  const std::pair<const char*, std::string> cases[] = {
      {"Latin-1", document("ISO-8859-1")},
      {"UTF-16LE", utf16(document("UTF-16"), true)},
      {"UTF-16BE", utf16(document("UTF-16"), false)},
      {"UTF-8 with a byte order mark", "\xef\xbb\xbf" + utf8(document("UTF-8"))},
  };
  for (const auto& [name, bytes] : cases) {
    std::ofstream(folder_ / "settings.xml", std::ios::binary | std::ios::trunc) << bytes;
    auto target = std::make_shared<Dictionary>();
    EXPECT_TRUE(XMLDictionary::LoadXML(target, FolderItem(folder_ / "settings.xml"))) << name;
    EXPECT_EQ(valueText(target), "{Fl\u00fcgel=s:\"\u00fc \u00a0<b>\u00fc</b>\"}") << name;
  }
}

TEST(XmlDictionaryReader, ElementsAndPairing) {
  struct Case {
    std::string body;
    std::string read;
  };
  // A key followed by another key or by an unknown element loses that entry. A value with no key
  // before it is skipped, and a key inside an array is ignored. A repeated key keeps its last
  // value. Integers clamp to int32 and stop at the first non-digit, giving 0 when nothing parses.
  // Reals read their numeric prefix. Colours keep the low six hex digits and pad short ones.
  // Invalid calendar dates or times give nil. Strings keep whitespace and inner markup. Data
  // ignores whitespace inside base64.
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
      {"<key>i</key><integer>--5</integer><key>j</key><integer>+-5</integer><key>r</key><real>--5</real>",
       "{i=i:0, j=i:0, r=r:0}"},
      {"<key>r</key><real>1234567.125</real><key>s</key><real>-2.5e3x</real><key>t</key><real>abc</real>",
       "{r=r:1234567.125, s=r:-2500, t=r:0}"},
      {"<key>c</key><color>#FF8000</color><key>d</key><color>#FF</color><key>e</key><color>#1234567</color>",
       "{c=#FF8000, d=#0000FF, e=#234567}"},
      {"<key>d</key><date>2024-02-29 13:05:09</date><key>e</key><date>2023-02-29</date>",
       "{d=d:2024-02-29 13:05:09, e=nil}"},
      {"<key>a</key><date>2024x01-01</date><key>b</key><date>2024-01x01</date><key>c</key><date>2024-01-01x</date>"
       "<key>d</key><date>2024-01-01 12:00x00</date><key>e</key><date>2024-01-01 24:00:00</date>"
       "<key>f</key><date>2024-01-01 23:60:00</date><key>g</key><date>2024-12-31 23:59:60</date>",
       "{a=nil, b=nil, c=nil, d=nil, e=nil, f=nil, g=nil}"},
      {"<key>s</key><string>   </string><key>t</key><string/><key>u</key><string>a<b x=\"1\">c</b>d</string>",
       "{s=s:\"   \", t=s:\"\", u=s:\"a<b x=\"1\">c</b>d\"}"},
      {"<key>n</key><null/><key>y</key><true/><key>f</key><false/>", "{n=nil, y=true, f=false}"},
      {"<key>d</key><data>\n\t\tAAEC\n\t\t/2Jp\n  bmFy eQ==\n\t</data>", "{d=data:AAEC/2JpbmFyeQ==}"},
      {"<key>f</key><file>L25vL3N1Y2gvZmlsZQ==</file>", "{f=nil}"},
  };
  // Every body here is accepted: a faulty entry or value gives nil, 0 or a skipped entry, never a
  // refused document.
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
  // The plist root still reads null, color and file elements, even though the property list writer
  // never writes them.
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

  // A dict over a key that already holds a dictionary merges into that same object and keeps its
  // other keys. A dict over any other value replaces it, as an array replaces an array. Keys
  // absent from the document are left alone.
  ASSERT_TRUE(XMLDictionary::LoadXML(
      target, xmldict("<key>a</key><dict><key>b</key><integer>2</integer></dict>"
                      "<key>other</key><dict><key>b</key><integer>2</integer></dict>"
                      "<key>list</key><array><integer>8</integer></array><key>y</key><integer>2</integer>")));
  EXPECT_EQ(target->value("a").objectValue<Dictionary>(), existing) << "the same dictionary, filled";
  EXPECT_EQ(valueText(target), "{a={c=i:3, b=i:2}, x=i:1, other={b=i:2}, list=[i:8], y=i:2}");
  // list still names the old collection. The key now holds a new one, so the old one keeps its
  // item.
  EXPECT_EQ(valueText(list), "[i:9]") << "lists are replaced, never merged";
}

TEST(XmlDictionaryReader, NestingDeeperThanTheLimitIsRefused) {
  // The root counts as level one, so depth d adds d - 1 nested arrays. kMaxDepth levels pass, and
  // one more fails.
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
  // A document far deeper than the limit is refused as well, and leaves nothing in the target.
  auto target = load(nestedArrays(200000), &accepted);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(target->count(), 0);
}

TEST(XmlDictionaryReader, DeepestDocumentsReadBackWrittenInEitherDialect) {
  // The entry "k" holds lists nested until the document has `levels` levels, counted from
  // the element that holds the entries: the root, or the "dict" inside "plist".
  auto nestedArrays = [](int levels, bool plist) {
    std::string text = plist ? "<plist version=\"1.0\"><dict><key>k</key>" : "<xmldict><key>k</key>";
    for (int i = 1; i < levels; ++i) text += "<array>";
    for (int i = 1; i < levels; ++i) text += "</array>";
    return text + (plist ? "</dict></plist>" : "</xmldict>");
  };
  for (bool plist : {false, true}) {
    SCOPED_TRACE(plist ? "read as a property list" : "read as xmldict");
    bool accepted = false;
    load(nestedArrays(XMLDictionary::kMaxDepth + 1, plist), &accepted);
    EXPECT_FALSE(accepted);

    // The deepest document each dialect accepts must, once written in either dialect, read back
    // and give the same xmldict text. So the writer never produces a document too deep for the
    // reader.
    auto read = load(nestedArrays(XMLDictionary::kMaxDepth, plist), &accepted);
    ASSERT_TRUE(accepted);
    for (bool writtenAsPlist : {false, true}) {
      auto reread = load(XMLDictionary::ExportXMLString(read, writtenAsPlist), &accepted);
      EXPECT_TRUE(accepted) << (writtenAsPlist ? "written as a property list" : "written as xmldict");
      EXPECT_EQ(XMLDictionary::ExportXMLString(reread, false), XMLDictionary::ExportXMLString(read, false));
    }
  }
}

TEST_F(ReaderFiles, FileLargerThanTheCapIsRefusedUnread) {
  const auto file = folder_ / "settings.xml";
  std::ofstream(file) << xmldict("<key>a</key><integer>1</integer>");
  // resize_file pads the file with zeros, making it one byte over the cap while its start stays a
  // valid document.
  std::filesystem::resize_file(file, XMLDictionary::kMaxDocumentSize + 1);  // sparse: no disk used
  // IN_ACCESS fires on any read of the file's contents, so only a refusal made from the size alone
  // leaves it silent.
  FileWatch read(file, IN_ACCESS);
  auto target = std::make_shared<Dictionary>();
  EXPECT_FALSE(XMLDictionary::LoadXML(target, FolderItem(file)));
  EXPECT_FALSE(read.happened()) << "not one byte is read";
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
  EXPECT_TRUE(XMLDictionary::LoadXML(target, FolderItem(folder / "good.xml")));
  EXPECT_EQ(valueText(target), "{a=i:1}");
  // An empty file, a missing file and a folder each give false and leave the values read from
  // good.xml untouched.
  for (const char* name : {"empty.xml", "missing.xml", "a folder"}) {
    EXPECT_FALSE(XMLDictionary::LoadXML(target, FolderItem(folder / name))) << name;
  }
  EXPECT_EQ(valueText(target), "{a=i:1}");
  std::filesystem::remove_all(folder);
}

TEST(XmlDictionaryReader, TextOfAnElementKeepsTheMarkupOfEveryOtherNode) {
  // Only the element's own text is unescaped: "a&amp;" gives "a&". Every child element, comment,
  // CDATA section and processing instruction is kept as markup. Attributes are re-quoted in double
  // quotes and escaped again, so the newline shows as "&#10;", and text inside a child stays
  // escaped.
  auto read = load(xmldict("<key>s</key><string>a&amp;<b/><!--c--><![CDATA[<d>]]> <?pi x?>"
                           "<e f='&lt;&quot;&#10;'>g&gt;<h>i</h></e></string>"));
  EXPECT_EQ(valueText(read), "{s=s:\"a&<b/><!--c--><![CDATA[<d>]]> <?pi x?><e f=\"&lt;&quot;&#10;\">g&gt;<h>i</h></e>\"}");
}

// One start tag can hold many attributes; each must still be told from the others.
TEST(XmlDictionaryReader, ManyAttributesAreReadAndADuplicateAmongThemRefused) {
  std::string attributes;
  // 20000 distinct attributes must all be accepted. Adding a7 again at the end must still be found
  // as a duplicate of one far back.
  for (int i = 0; i < 20000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  bool accepted = false;
  auto read = load("<xmldict" + attributes + "><key>a</key><integer>1</integer></xmldict>", &accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(valueText(read), "{a=i:1}");
  load("<xmldict" + attributes + " a7=\"\"><key>a</key><integer>1</integer></xmldict>", &accepted);
  EXPECT_FALSE(accepted);
}

}  // namespace
