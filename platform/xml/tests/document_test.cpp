#include "xml/document.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "killed_save.h"
#include "testing/files.h"

using namespace figures::xml;
namespace fs = std::filesystem;

namespace {

using figures::test::readFile;
using figures::test::writeFile;

class XmlDocument : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& text) { return writeFile(dir_ / name, text); }
  static std::string Read(const fs::path& p) { return readFile(p); }
  figures::test::TempDir tmp_{"figures-xml"};
  const fs::path dir_ = tmp_.path();
};

}  // namespace

TEST_F(XmlDocument, WrittenFileHasOneDeclarationAndReadsBackWithPugixml) {
  Document doc;
  doc.AppendProcessingInstruction("xml", "version='1.0'");
  Element root = doc.CreateRoot("attractSaved");
  Element a = root.AppendElement("attractor");
  a.SetAttribute("config", "E<&\"'>\\[]^");
  a.SetAttribute("pointsCount", 50000);
  a.SetAttribute("zoom", 2.5f);
  a.SetAttribute("text", "ěščř");
  a.SetAttribute("lines", "a\tb\nc\rd");
  fs::path p = dir_ / "a.atr";
  doc.Save(p);

  std::string text = Read(p);
  // escaped as the files saved so far have them
  EXPECT_NE(text.find("config=\"E&lt;&amp;&quot;'>\\[]^\""), std::string::npos) << text;
  EXPECT_NE(text.find("lines=\"a&#09;b&#10;c&#13;d\""), std::string::npos) << text;
  EXPECT_EQ(text.rfind("<?xml version='1.0'?>", 0), 0u) << text;
  EXPECT_EQ(text.find("<?xml", 1), std::string::npos);

  pugi::xml_document check;  // independent reader
  ASSERT_TRUE(check.load_file(p.c_str()));
  pugi::xml_node e = check.child("attractSaved").child("attractor");
  EXPECT_STREQ(e.attribute("config").value(), "E<&\"'>\\[]^");
  EXPECT_STREQ(e.attribute("pointsCount").value(), "50000");
  EXPECT_STREQ(e.attribute("zoom").value(), "2.5");
  EXPECT_STREQ(e.attribute("text").value(), "ěščř");
  EXPECT_STREQ(e.attribute("lines").value(), "a\tb\nc\rd");

  Document back;
  ASSERT_TRUE(back.Load(p));
  Element r = back.DocumentElement();
  EXPECT_EQ(r.Name(), "attractSaved");
  ASSERT_EQ(r.ChildCount(), 1u);
  EXPECT_EQ(r.Child(0).AsElement().Attribute("config"), "E<&\"'>\\[]^");
  EXPECT_EQ(r.Child(0).AsElement().Attribute("missing"), std::nullopt);
}

TEST_F(XmlDocument, ChildrenKeepCommentsTextAndInstructionsButNotWhiteSpace) {
  Document doc;
  ASSERT_TRUE(
      doc.LoadString("<?xml version='1.0'?>\n<!-- top -->\n<r>\n  <a x=''/>\n  <!-- c -->\n"
                     "  <?pi data?>\n  text\n  <b/>\n</r>\n"));
  Element r = doc.DocumentElement();
  std::vector<Node> kids = r.Children();
  ASSERT_EQ(kids.size(), 5u);
  EXPECT_EQ(kids[0].Type(), NodeType::Element);
  EXPECT_EQ(kids[1].Type(), NodeType::Comment);
  EXPECT_EQ(kids[2].Type(), NodeType::ProcessingInstruction);
  EXPECT_EQ(kids[3].Type(), NodeType::Text);
  EXPECT_EQ(kids[4].Name(), "b");
  EXPECT_THROW(kids[1].AsElement(), Error);
  EXPECT_THROW(kids[3].AsElement(), Error);
  EXPECT_THROW(r.Child(5), Error);
  Element a = kids[0].AsElement();
  EXPECT_EQ(a.Attribute("x"), "");
  EXPECT_EQ(a.NonEmptyAttribute("x"), std::nullopt);
}

// Text that the reader keeps must be written so that it reads back, white space given as references
// included (the reader drops literal white space between elements and reads a carriage return as a
// line feed).
TEST_F(XmlDocument, TextOfWhiteSpaceReferencesSurvivesSavingAndReading) {
  const struct {
    const char* in;
    std::vector<std::string> children;  // text values, "<name>" for an element
  } cases[] = {
      {"<a>&#32;</a>", {" "}},
      {"<a t=\"&lt;F/;\">&#x20;<![CDATA[<x>]]></a>", {" ", "<x>"}},
      {"<a>&#9;&#10;</a>", {"\t\n"}},
      {"<a>&#13;</a>", {"\r"}},
      {"<a>x&#13;y</a>", {"x\ry"}},
      {"<a><b/>&#10;<c/>&#32; <d/></a>", {"<b>", "\n", "<c>", "  ", "<d>"}},
      {"<a>&#32;<b/><![CDATA[ ]]></a>", {" ", "<b>", " "}},
      {"<a> x <b/>\n  <c/>\n</a>", {" x ", "<b>", "<c>"}},  // literal white space alone is not kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Document doc;
    ASSERT_TRUE(doc.LoadString(c.in)) << doc.LoadError();
    EXPECT_EQ(doc.DocumentElement().ChildCount(), c.children.size());
    const std::string written = doc.ToString();

    pugi::xml_document check;  // independent reader, its default options
    ASSERT_TRUE(check.load_string(written.c_str())) << written;
    std::vector<std::string> got;
    for (pugi::xml_node n : check.document_element().children())
      got.push_back(n.type() == pugi::node_element ? std::string("<").append(n.name()).append(">") : n.value());
    EXPECT_EQ(got, c.children) << written;

    Document again;
    ASSERT_TRUE(again.LoadString(written)) << again.LoadError();
    EXPECT_EQ(again.DocumentElement().ChildCount(), c.children.size());
    EXPECT_EQ(again.ToString(), written);
  }
}

TEST_F(XmlDocument, ElementsByTagNameFindsDescendantsInOrderEvenWhenDeep) {
  Document doc;
  ASSERT_TRUE(doc.LoadString("<r><h n='1'><h n='2'/></h><x><h n='3'/></x></r>"));
  std::vector<Element> hs = doc.ElementsByTagName("h");
  ASSERT_EQ(hs.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(hs[i].Attribute("n"), std::to_string(i + 1));
  EXPECT_EQ(doc.DocumentElement().ElementsByTagName("r").size(), 0u);  // descendants only

  // as deep as the reader takes; one more level is refused
  const auto nested = [](int depth) {
    std::string deep;
    for (int i = 0; i < depth; ++i) deep += "<d>";
    for (int i = 0; i < depth; ++i) deep += "</d>";
    return deep;
  };
  Document d;
  ASSERT_TRUE(d.LoadString(nested(1000))) << d.LoadError();
  EXPECT_EQ(d.ElementsByTagName("d").size(), 1000u);
  EXPECT_FALSE(d.LoadString(nested(1001)));
  EXPECT_EQ(d.LoadError(), "Not accepted: elements nested more than 1000 deep");
}

// Hostile documents get a reason, not a tree: an entity expansion bomb, a DOCTYPE whose unread
// outside definitions would let an undeclared entity pass, any declaration in a DOCTYPE. A bare
// DOCTYPE declares nothing and leaves nothing in the tree.
TEST_F(XmlDocument, DeclarationsInADoctypeAreRefusedWithAReason) {
  std::string bomb = "<?xml version='1.0'?>\n<!DOCTYPE r [\n<!ENTITY e0 'lol'>\n";
  for (int i = 1; i < 10; ++i) {
    bomb += "<!ENTITY e" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) bomb += "&e" + std::to_string(i - 1) + ";";
    bomb += "'>\n";
  }
  bomb += "]>\n<r a='&e9;'>&e9;</r>\n";
  const std::string refused[] = {
      bomb,
      "<!DOCTYPE r SYSTEM 'defs.dtd'><r a='&undeclared;'>&undeclared;</r>",
      "<!DOCTYPE r PUBLIC '-//x//y//EN' 'defs.dtd'><r/>",
      "<!DOCTYPE r [<!ATTLIST r a CDATA 'added'>]><r/>",
      "<!DOCTYPE r [<!ENTITY % p 'x'>]><r/>",
      "<!DOCTYPE r [ ]><r/>",
  };
  Document doc;
  for (const std::string& text : refused) {
    EXPECT_FALSE(doc.Load(Write("hostile.xml", text))) << text;
    EXPECT_EQ(doc.LoadError().rfind("Not accepted: a DOCTYPE that declares", 0), 0u) << doc.LoadError();
    EXPECT_THROW(doc.DocumentElement(), Error);
  }
  ASSERT_TRUE(doc.LoadString("<?xml version='1.0'?><!DOCTYPE r><r a='1'/>")) << doc.LoadError();
  EXPECT_EQ(doc.ToString(), "<?xml version=\"1.0\"?>\n<r a=\"1\" />\n");
}

// Reading a file removes what a killed save left beside it (the name a save gives its temporary,
// under a writer that is gone), and nothing else.
TEST_F(XmlDocument, LoadingAFileRemovesWhatAKilledSaveLeftBesideIt) {
  const fs::path p = Write("c.xml", "<r/>");
  const fs::path stale = figures::test::leaveTemporaryOf(p);
  const fs::path live = figures::test::leaveTemporaryOf(p, getpid());
  Document doc;
  ASSERT_TRUE(doc.Load(p));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
}

TEST_F(XmlDocument, DamagedInputIsALoadFailureNotACrash) {
  Document doc;
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xff);
  for (const std::string& text : {garbage, std::string("<r><a></r>"), std::string("<!-- only -->"), std::string(""),
                                  std::string("<r a='1' a='2'/>")}) {
    EXPECT_FALSE(doc.Load(Write("bad.xml", text))) << text.substr(0, 20);
    EXPECT_FALSE(doc.LoadError().empty());
    EXPECT_THROW(doc.DocumentElement(), Error);
  }
  EXPECT_FALSE(doc.Load(dir_ / "missing.xml"));
  EXPECT_FALSE(doc.Load(dir_));
}

// What pugixml lets through but XML forbids is a load failure too; the references XML allows are
// decoded when a value is read.
TEST_F(XmlDocument, OnlyWellFormedXmlLoads) {
  Document doc;
  for (const std::string& text :
       {std::string("<r a='E\xff\xfeM'/>"), std::string("<r a='x&#1;y'/>"), std::string("<r a='x&#0;y'/>"),
        std::string("<r a='&#xFFFE;'/>"), std::string("<r a='&#xD800;'/>"), std::string("<r a='&#x110000;'/>"),
        std::string("<r a='&foo;'/>"), std::string("<r a='a & b'/>"), std::string("<r a='&#X41;'/>"),
        std::string("<r a='<'/>"), std::string("<r a='\x01'/>"), std::string("<r>\xc3\x28</r>"),
        std::string("<r>&#8;</r>"), std::string("<r><!-- \xed\xa0\x80 --></r>"), std::string("<r\xff/>"),
        std::string("<r a='\xc0\x80'/>"), std::string("<r a='x\0y'/>", 12)}) {
    EXPECT_FALSE(doc.LoadString(text)) << text;
    EXPECT_FALSE(doc.LoadError().empty());
  }
  ASSERT_TRUE(doc.LoadString("<r a='&lt;&amp;&gt;&quot;&apos;' b='&#9;&#x10FFFF;&#233;\xc3\xa9' c='t\tn'>&amp;</r>"));
  const Element r = doc.DocumentElement();
  EXPECT_EQ(r.Attribute("a"), "<&>\"'");
  EXPECT_EQ(r.Attribute("b"), "\t\xf4\x8f\xbf\xbf\xc3\xa9\xc3\xa9");
  EXPECT_EQ(r.Attribute("c"), "t n");  // a literal tab in an attribute is a space, &#9; a tab
  // The tree holds the characters, so writing it and reading it again gives the same tree.
  const std::string written = doc.ToString();
  Document again;
  ASSERT_TRUE(again.LoadString(written));
  EXPECT_EQ(again.DocumentElement().Attribute("a"), "<&>\"'");
  EXPECT_EQ(again.ToString(), written);
}

// Around the document element only white space, comments and processing instructions may stand,
// and a declaration only first and as the grammar writes it; xmllint judges every case the same.
// pugixml takes any character beyond ASCII in a name; XML allows only some, and what is read is written
// back, so a name the reader takes must be one.
TEST_F(XmlDocument, NamesHoldOnlyCharactersXmlAllowsInNames) {
  Document doc;
  for (const char* text : {"<r\xe2\x93\x80/>",                // U+24C0 in an element name
                           "<r n\xc4\x8d\xe2\x93\x80='1'/>",  // and in an attribute name
                           "<r><?p\xe2\x93\x80 x?></r>",      // and in an instruction's target
                           "<r \xcc\x80"
                           "a='1'/>",  // a combining mark cannot begin one
                           "<\xc2\xb7r/>", "<r \xe2\x80\x80='1'/>", "<r\xef\xbf\xbe/>"}) {
    EXPECT_FALSE(doc.LoadString(text)) << text;
    EXPECT_FALSE(doc.LoadError().empty());
  }
  ASSERT_TRUE(doc.LoadString("<r\xc4\x8d n\xc3\xa1\xcc\x80\xc2\xb7-.9='1'><\xe6\x97\xa5/><?p\xc3\xa9 x?></r\xc4\x8d>"))
      << doc.LoadError();
  EXPECT_EQ(doc.DocumentElement().Name(), "r\xc4\x8d");
  EXPECT_EQ(doc.DocumentElement().Attribute("n\xc3\xa1\xcc\x80\xc2\xb7-.9"), "1");
  EXPECT_EQ(doc.DocumentElement().Child(0).Name(), "\xe6\x97\xa5");
  EXPECT_EQ(doc.DocumentElement().Child(1).Name(), "p\xc3\xa9");
}

TEST_F(XmlDocument, OnlyOneDocumentElementAndASoundPrologLoad) {
  const std::string refused[] = {"x<r/>",
                                 "<r/>x",
                                 " x <r/>",
                                 "<r/><r/>",
                                 "<r/><!-- c --><s/>",
                                 "<![CDATA[x]]><r/>",
                                 "<r/><![CDATA[ ]]>",
                                 "<?xml vers\xe7\xbb\xbfion='1.0'?><r/>",
                                 "<?xml?><r/>",
                                 "<?xml encoding='UTF-8'?><r/>",
                                 "<?xml encoding='UTF-8' version='1.0'?><r/>",
                                 "<?xml version='2.0'?><r/>",
                                 "<?xml version='1.0a'?><r/>",
                                 "<?xml version='1.0' standalone='maybe'?><r/>",
                                 "<?xml version='1.0' encoding='-x'?><r/>",
                                 "<?xml version='1.0' other='1'?><r/>",
                                 "<?XML version='1.0'?><r/>",
                                 "<?Xml version='1.0'?><r/>",
                                 " <?xml version='1.0'?><r/>",
                                 "\n<?xml version='1.0'?><r/>",
                                 "<!-- c --><?xml version='1.0'?><r/>",
                                 "<r/><?xml version='1.0'?>"};
  const std::string accepted[] = {"<r/>",
                                  "\n <r/> \n\t",
                                  "<?xml version='1.0'?><r/>",
                                  "\xEF\xBB\xBF<?xml version='1.0'?><r/>",
                                  "<?xml version = \"1.0\" ?>\n<r/>\n",
                                  "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><r/>",
                                  "<?xml version='1.1' standalone='no'?><r/>",
                                  "<!-- a --><?pi x?><r><s/>t</r><!-- b --><?pi y?>\n",
                                  "<?xml-stylesheet href='s.css'?><r/>"};
  const auto xmllintAccepts = [&](const std::string& text) {
    const fs::path p = Write("lint.xml", text);
    return std::system(("xmllint --noout '" + p.string() + "' >/dev/null 2>&1").c_str()) == 0;
  };
  Document doc;
  for (const std::string& text : refused) {
    EXPECT_FALSE(xmllintAccepts(text)) << "reference accepts " << text;
    EXPECT_FALSE(doc.LoadString(text)) << text << " -> " << doc.ToString();
    EXPECT_EQ(doc.LoadError().rfind("Not well-formed", 0), 0u) << text << ": " << doc.LoadError();
    EXPECT_THROW(doc.DocumentElement(), Error);
  }
  for (const std::string& text : accepted) {
    EXPECT_TRUE(xmllintAccepts(text)) << "reference refuses " << text;
    ASSERT_TRUE(doc.LoadString(text)) << text << ": " << doc.LoadError();
    EXPECT_EQ(doc.DocumentElement().Name(), "r");
    const std::string written = doc.ToString();
    EXPECT_TRUE(xmllintAccepts(written)) << written;
    Document again;
    ASSERT_TRUE(again.LoadString(written)) << written << ": " << again.LoadError();
    EXPECT_EQ(again.ToString(), written);
  }
  // Comments and instructions around the root stay in the tree and in what is written.
  ASSERT_TRUE(doc.LoadString("<?xml version='1.0'?><!-- a --><r/><?pi y?>"));
  EXPECT_EQ(doc.ToString(), "<?xml version=\"1.0\"?>\n<!-- a -->\n<r />\n<?pi y?>\n");
}

// Nothing is written that a reader would refuse; what is written passes xmllint and reads back.
TEST_F(XmlDocument, OnlyWellFormedTextIsWritten) {
  Document doc;
  doc.AppendProcessingInstruction("xml", "version='1.0'");
  Element root = doc.CreateRoot("r");
  for (const std::string& bad : {std::string("\x01"), std::string("a\xff"), std::string("\xed\xa0\x80"),
                                 std::string("\xef\xbf\xbe"), std::string("x\0y", 3)})
    EXPECT_THROW(root.SetAttribute("a", bad), Error) << bad;
  EXPECT_THROW(root.SetAttribute("f", std::numeric_limits<float>::quiet_NaN()), Error);
  EXPECT_THROW(root.SetAttribute("f", std::numeric_limits<float>::infinity()), Error);
  const std::string tricky = "<&>\"' \t\n\r \xc4\x9b\xf0\x9f\x98\x80";
  root.SetAttribute("a", tricky);
  doc.Save(dir_ / "t.xml");
  EXPECT_EQ(std::system(("xmllint --noout '" + (dir_ / "t.xml").string() + "' 2>/dev/null").c_str()), 0);
  Document back;
  ASSERT_TRUE(back.Load(dir_ / "t.xml"));
  EXPECT_EQ(back.DocumentElement().Attribute("a"), tricky);
}

// A hostile element with a huge number of attributes: the duplicate check must stay near linear
// (checking every pair would take hours here), and still find a duplicate far apart.
TEST_F(XmlDocument, ManyAttributesAreCheckedForDuplicates) {
  std::string attrs;
  for (int i = 0; i < 200000; ++i) attrs += " a" + std::to_string(i) + "=''";
  Document doc;
  EXPECT_TRUE(doc.LoadString("<r><e" + attrs + "/></r>"));
  EXPECT_FALSE(doc.LoadString("<r><e a199999='x'" + attrs + "/></r>"));
  EXPECT_EQ(doc.LoadError(), "Duplicate attribute");
  EXPECT_FALSE(doc.LoadString("<r><e b='1'/><e c='1' b='2' c='3'/></r>"));
  EXPECT_TRUE(doc.LoadString("<r><e b='1'/><e b='2'/></r>"));  // one per element is fine
}

TEST_F(XmlDocument, AFailedSaveThrowsAndKeepsTheOldFile) {
  fs::path p = Write("keep.xml", "<old/>");
  Document doc;
  doc.CreateRoot("new");
  EXPECT_THROW(doc.CreateRoot("second"), Error);

  // Failures that even root meets: a folder in the way of the file, a file in the way of a folder.
  fs::create_directories(dir_ / "taken" / "inside");
  EXPECT_THROW(doc.Save(dir_ / "taken"), Error);
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
  EXPECT_THROW(doc.Save(p / "below-a-file.xml"), Error);
  EXPECT_EQ(Read(p), "<old/>");
  if (geteuid() != 0) {
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(doc.Save(p), Error);
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(Read(p), "<old/>");
  }

  chmod(p.c_str(), 0640);
  doc.Save(p);  // replaces the file, keeping its permissions, and leaves no temporary behind
  struct stat st {};
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_NE(Read(p).find("<new"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // + "taken"
}

TEST_F(XmlDocument, SavingThroughALinkReplacesTheFileItPointsAt) {
  fs::path real = Write("real.xml", "<old/>");
  fs::create_symlink(real, dir_ / "link.xml");
  Document doc;
  doc.CreateRoot("new");
  doc.Save(dir_ / "link.xml");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.xml"));
  EXPECT_NE(Read(real).find("<new"), std::string::npos);
}
