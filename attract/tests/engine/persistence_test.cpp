// The engine's files: the ".atr" documents and the configuration file, read and written.
// Sections, in order:
//   fixture: a document over a recording host in a temporary folder, and the codes used
//   documents: every attribute round trip, defaults, damaged files, join, failed saves, huge files
//   configuration: round trip, History's limit, switches, unreadable kept aside, folder, merge, failure
//   well-formed XML: ill-formed files refused, everything written accepted by xmllint
//   bad configuration values: nothing lost, a configured count too large for the machine
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

#include "attract/attract_doc.h"
#include "comma_locale.h"
#include "test_host.h"
#include "testing/files.h"

using namespace attract;
using attract::testing::GlobalDefaultsTest;
using attract::testing::RecordingHost;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- fixture

namespace {

class Files : public GlobalDefaultsTest {
 protected:
  std::unique_ptr<CAttractDoc> NewDoc(const fs::path& config = {}) {
    auto d = std::make_unique<CAttractDoc>(host, config, std::make_unique<Rand15>(1));
    d->SetPollPolicy(1024, std::chrono::hours(1));
    return d;
  }
  fs::path Write(const std::string& name, const std::string& text) {
    return figures::test::writeFile(dir / name, text);
  }
  static std::string Read(const fs::path& p) { return figures::test::readFile(p); }
  static std::vector<std::string> Codes(const CAttractorList& l) {
    std::vector<std::string> out;
    for (const CAttractorRef& a : l) out.push_back(a->Code());
    return out;
  }
  void Fill(CAttractorList& l, std::initializer_list<const char*> codes) {
    for (const char* c : codes) l.AddTail(CAttractor::FromCode(c));
  }
  figures::test::TempDir tmp{"attract-files"};
  const fs::path dir = tmp.path();
  RecordingHost host;
};

const char* kE1 = "EWM?MPMMWMMMM";
const char* kE2 = "EAAAAAAAAAAAA";
const char* kY = "YNMMMMMMMMM";

}  // namespace

// ---------------------------------------------------------------- documents

TEST_F(Files, EveryAttributeRoundTrips) {
  figures::testing::CommaLocale comma;  // files keep a decimal point whatever the locale
  auto doc = NewDoc();
  CAttractorRef a = CAttractor::FromCode(kY);
  a->m_nPoints = 123456;
  a->m_fov = 45.5f, a->m_zoom = 3.25f, a->m_yaw = -10.4f, a->m_pitch = 271.2f, a->m_tx = 0.005f, a->m_ty = -1e-7f;
  CDisplaySettings& d = a->m_display;
  d.x0 = 0.1f, d.y0 = -0.2f, d.z0 = 0.3f, d.w0 = 1e20f;
  d.coordX = 3, d.coordY = 2, d.coordZ = 4, d.colorR = 1, d.colorG = 4, d.colorB = 0;
  d.fgColor = {0.5f, 0.25f, 1.0f};
  d.bgColor = {0.0f, 0.1f, 0.9f};
  doc->Saved().AddTail(a);
  doc->Saved().AddTail(CAttractor::FromCode(kE1));
  ASSERT_TRUE(doc->OnSaveDocument(dir / "a.atr"));
  EXPECT_FALSE(doc->IsModified());

  const std::string text = Read(dir / "a.atr");
  EXPECT_EQ(text.rfind("<?xml version='1.0'?>", 0), 0u) << text;
  pugi::xml_document check;  // an independent reader sees the attribute texts
  ASSERT_TRUE(check.load_file((dir / "a.atr").c_str()));
  pugi::xml_node e = check.child("attractSaved").child("attractor");
  const char* expected[][2] = {{"config", kY},
                               {"pointsCount", "123456"},
                               {"fov", "45.5"},
                               {"zoom", "3.25"},
                               {"yaw", "-10.4"},
                               {"pitch", "271.2"},
                               {"tx", "0.005"},
                               {"ty", "-1e-07"},
                               {"x0", "0.1"},
                               {"y0", "-0.2"},
                               {"z0", "0.3"},
                               {"w0", "1e+20"},
                               {"coordX", "3"},
                               {"coordY", "2"},
                               {"coordZ", "4"},
                               {"colorR", "1"},
                               {"colorG", "4"},
                               {"colorB", "0"},
                               {"fgColor", "0.500000 0.250000 1.000000"},
                               {"bgColor", "0.000000 0.100000 0.900000"}};
  pugi::xml_attribute attr = e.first_attribute();
  for (auto& [name, value] : expected) {  // in this order
    ASSERT_TRUE(attr) << name;
    EXPECT_STREQ(attr.name(), name);
    EXPECT_STREQ(attr.value(), value);
    attr = attr.next_attribute();
  }
  EXPECT_FALSE(attr);
  pugi::xml_node defaults = check.child("attractSaved").child("attractor").next_sibling();
  EXPECT_STREQ(defaults.attribute("fov").value(), "60");
  EXPECT_STREQ(defaults.attribute("zoom").value(), "2.5");
  EXPECT_STREQ(defaults.attribute("x0").value(), "0.05");

  auto back = NewDoc();
  ASSERT_TRUE(back->OnOpenDocument(dir / "a.atr"));
  ASSERT_EQ(back->Saved().GetCount(), 2u);
  CAttractorRef b = back->Saved().GetAt(0);
  EXPECT_TRUE(b->IsValid());
  EXPECT_EQ(b->Code(), kY);
  EXPECT_EQ(b->m_nPoints, 123456);
  EXPECT_EQ(b->m_fov, a->m_fov);
  EXPECT_EQ(b->m_zoom, a->m_zoom);
  EXPECT_EQ(b->m_yaw, a->m_yaw);
  EXPECT_EQ(b->m_pitch, a->m_pitch);
  EXPECT_EQ(b->m_tx, a->m_tx);
  EXPECT_EQ(b->m_ty, a->m_ty);
  const CDisplaySettings& bd = b->m_display;
  EXPECT_EQ((std::array<float, 4>{bd.x0, bd.y0, bd.z0, bd.w0}), (std::array<float, 4>{d.x0, d.y0, d.z0, d.w0}));
  EXPECT_EQ((std::array<int, 6>{bd.coordX, bd.coordY, bd.coordZ, bd.colorR, bd.colorG, bd.colorB}),
            (std::array<int, 6>{3, 2, 4, 1, 4, 0}));
  EXPECT_EQ(bd.fgColor, d.fgColor);
  EXPECT_EQ(bd.bgColor, d.bgColor);
  EXPECT_NE(b->Thumbnail()[0], 0);  // drawn when read
  EXPECT_EQ(host.hints.back(), kHintSavedReloaded);
  EXPECT_EQ(host.savedPanelShown, 1);
}

TEST_F(Files, MissingAndEmptyAttributesKeepTheDefaults) {
  g_pointsCount = 777;
  g_defaults2D.x0 = 0.5f;
  Write("m.atr",
        "<?xml version='1.0'?>\n<!-- made by hand -->\n<?editor something?>\n<attractSaved>\n"
        "  <attractor config='EWM?MPMMWMMMM' pointsCount='' fov='' y0='0.25'/>\n"
        "</attractSaved>\n");
  auto doc = NewDoc();
  ASSERT_TRUE(doc->OnOpenDocument(dir / "m.atr"));
  ASSERT_EQ(doc->Saved().GetCount(), 1u);
  CAttractorRef a = doc->Saved().GetAt(0);
  EXPECT_TRUE(a->IsValid());
  EXPECT_EQ(a->m_nPoints, 777);
  EXPECT_EQ(a->m_fov, 60);
  EXPECT_EQ(a->m_display.x0, 0.5f);  // the defaults of its dimension
  EXPECT_EQ(a->m_display.y0, 0.25f);
  EXPECT_TRUE(host.messages.empty());
}

// A document that is not there, is not XML, or holds a value or an entry that cannot be used is
// refused as a whole, by Open and by Join: the message names the file and says why, and Saved, the
// modified flag and the file stay as they were.
TEST_F(Files, DamagedDocumentsChangeNothing) {
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xff);
  auto one = [](const std::string& attributes) {
    return "<?xml version='1.0'?><attractSaved><attractor config='EWM?MPMMWMMMM'/><attractor " + attributes +
           "/></attractSaved>";
  };
  struct Case {
    const char* name;
    std::string text;
    const char* reason;  // a part of the message's second line
  };
  const Case cases[] = {
      {"garbage", garbage, ""},
      {"truncated", "<?xml version='1.0'?><attractSaved><attractor config='EWM?MPMMWMMMM'/><attr", ""},
      {"empty", "", ""},
      {"comment in the list",
       "<attractSaved><attractor config='EWM?MPMMWMMMM'/><!-- x --><attractor config='EWM?MPMMWMMMM'/></attractSaved>",
       ""},
      {"text in the list", "<attractSaved><attractor config='EWM?MPMMWMMMM'/>words</attractSaved>", ""},
      {"instruction in the list", "<attractSaved><attractor config='EWM?MPMMWMMMM'/><?pi x?></attractSaved>", ""},
      {"unknown code", one("config='ZZZ!!'"), "attractor 2: the code \"ZZZ!!\" is not an attractor code."},
      {"code one letter short", one("config='EWM?MPMMWMMM'"), "attractor 2: the code \"EWM?MPMMWMMM\" is not"},
      {"no code", one("zoom='3'"), "attractor 2: it has no code."},
      {"negative count", one("config='EWM?MPMMWMMMM' pointsCount='-7'"),
       "attractor 2: pointsCount \"-7\" is not a whole number from 0 to 2147483647."},
      {"count beyond 32 bits", one("config='EWM?MPMMWMMMM' pointsCount='900000000000'"),
       "pointsCount \"900000000000\" is not"},
      {"not a number", one("config='EWM?MPMMWMMMM' fov='nan'"), "fov \"nan\" is not a number from 0 to 180."},
      {"infinite", one("config='EWM?MPMMWMMMM' x0='1e999'"), "x0 \"1e999\" is not a finite number."},
      {"selector", one("config='EWM?MPMMWMMMM' coordY='5'"), "coordY \"5\" is not a whole number from 0 to 4."},
      {"colour", one("config='EWM?MPMMWMMMM' bgColor='1 1'"), "bgColor \"1 1\" is not three numbers from 0 to 1."},
  };
  auto doc = NewDoc();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc->Saved().RemoveAll();
    Fill(doc->Saved(), {kE1, kE2});
    doc->SetModifiedFlag(true);
    host.Clear();
    fs::path p = Write("bad.atr", c.text);
    const std::string damaged = "The file \"bad.atr\" is damaged or is not an attractor file.";

    EXPECT_FALSE(doc->OnOpenDocument(p));
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string text = host.messages[0].text;
    EXPECT_EQ(text.rfind(damaged + "\n", 0), 0u) << text;
    EXPECT_GT(text.size(), damaged.size() + 1) << "no reason";
    EXPECT_NE(text.find(c.reason, damaged.size()), std::string::npos) << text;
    EXPECT_EQ(host.messages[0].title, "Error");
    EXPECT_FALSE(host.messages[0].owned);
    EXPECT_EQ(Codes(doc->Saved()), (std::vector<std::string>{kE1, kE2}));

    doc->OnSavedJoin(p);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, damaged + " Nothing was joined." + text.substr(damaged.size()));
    EXPECT_EQ(Codes(doc->Saved()), (std::vector<std::string>{kE1, kE2}));
    EXPECT_TRUE(host.hints.empty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Read(p), c.text);
  }
  // Not there, or a folder: the prescribed words, then the whole path and the system's reason.
  fs::create_directories(dir / "folder.atr");
  const std::pair<const char*, const char*> unreadable[] = {{"missing.atr", "No such file or directory"},
                                                            {"folder.atr", "Is a directory"}};
  for (const auto& [name, reason] : unreadable) {
    SCOPED_TRACE(name);
    host.Clear();
    EXPECT_FALSE(doc->OnOpenDocument(dir / name));
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string where = fs::absolute(dir / name).string() + ": " + reason;
    EXPECT_EQ(host.messages[0].text, "File not found.\n" + where);
    doc->OnSavedJoin(dir / name);
    EXPECT_EQ(host.messages.at(1).text, "File not found. Nothing was joined.\n" + where);
    EXPECT_EQ(Codes(doc->Saved()), (std::vector<std::string>{kE1, kE2}));
  }
}

TEST_F(Files, JoinAppendsTheChildrenOfAnyRoot) {
  Write("j.atr", "<other><attractor config='YNMMMMMMMMM'/><attractor config='EAAAAAAAAAAAA'/></other>");
  auto doc = NewDoc();
  Fill(doc->Saved(), {kE1});
  doc->OnSavedJoin(dir / "j.atr");
  EXPECT_EQ(Codes(doc->Saved()), (std::vector<std::string>{kE1, kY, kE2}));
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(host.hints, std::vector<int>{kHintSavedReloaded});
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Files, SavingToAnImpossiblePlaceReportsAndKeepsTheList) {
  fs::path file = Write("plain.txt", "x");
  auto doc = NewDoc();
  Fill(doc->Saved(), {kE1});
  doc->SetModifiedFlag(true);
  EXPECT_FALSE(doc->OnSaveDocument(file / "below.atr"));
  ASSERT_EQ(host.messages.size(), 1u);
  // the prescribed words, then the file and the system's reason
  EXPECT_EQ(host.messages[0].text,
            "Exception occurred in OnSaveDocument\n" + (file / "below.atr").string() + ": Not a directory");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->Saved().GetCount(), 1u);
}

TEST_F(Files, HugeFileIsReadWithoutHarm) {
  // 50 MB: one attractor whose code is far too long, and a lot of white space: refused, and the
  // message quotes the start of the code only.
  std::string text = "<?xml version='1.0'?><attractSaved><attractor config='E" + std::string(30'000'000, 'M') + "'/>" +
                     std::string(20'000'000, ' ') + "<attractor config='EWM?MPMMWMMMM'/></attractSaved>";
  fs::path p = Write("huge.atr", text);
  ASSERT_GE(fs::file_size(p), 50'000'000u);
  auto doc = NewDoc();
  Fill(doc->Saved(), {kE1});
  EXPECT_FALSE(doc->OnOpenDocument(p));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("attractor 1: the code \"E" + std::string(39, 'M') + "...\" is not"),
            std::string::npos);
  EXPECT_LT(host.messages[0].text.size(), 300u);
  EXPECT_EQ(Codes(doc->Saved()), std::vector<std::string>{kE1});
}

// ---------------------------------------------------------------- configuration

TEST_F(Files, ConfigurationRoundTripAndDefaults) {
  fs::path cfg = dir / "vodizov.xml";
  {
    auto doc = NewDoc(cfg);  // no file yet: built-in defaults, no message
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(doc->Prefix(), 'H');
    EXPECT_EQ(g_pointsCount, 50000);
    EXPECT_TRUE(doc->ViewAdaptive());
    EXPECT_FALSE(doc->ViewBox());
    EXPECT_EQ(doc->Antialias(), 0);
    EXPECT_EQ(doc->HistoryLimit(), -1);
    doc->SetPrefix('^');
    doc->SetViewBox(true), doc->SetViewAdaptive(false), doc->SetViewBlackWhite(true);
    doc->SetAntialias(1);
    g_pointsCount = 100000;
    g_defaults3D.coordZ = 4;
    PrepareStartupDefaults();
    Fill(doc->Favorites(), {kY, kE2});
    Fill(doc->History(), {kE1, kE2, kY});
  }  // written at exit
  pugi::xml_document check;
  ASSERT_TRUE(check.load_file(cfg.c_str()));
  pugi::xml_node settings = check.child("attract").child("settings");
  std::string order;
  for (pugi::xml_attribute a : settings.attributes()) order += std::string(a.name()) + "=" + a.value() + " ";
  EXPECT_EQ(order,
            "prefix=^ pointsCount=100000 antialias=1 viewCross=0 viewBox=1 viewBlackWhite=1 "
            "viewDefaultColors=0 viewAdaptive=0 historyLimit=-1 ");
  EXPECT_STREQ(settings.child("defaults4D").attribute("colorR").value(), "3");
  EXPECT_STREQ(check.child("attract").first_child().next_sibling().name(), "favorites");

  ResetGlobalDefaults();
  auto doc = NewDoc(cfg);
  EXPECT_EQ(doc->Prefix(), '^');
  EXPECT_TRUE(doc->ViewBox());
  EXPECT_FALSE(doc->ViewAdaptive());
  EXPECT_EQ(doc->Antialias(), 1);
  EXPECT_EQ(g_pointsCount, 100000);
  EXPECT_EQ(g_defaults3D.coordZ, 4);
  EXPECT_EQ(g_defaults4D.colorB, 3);
  EXPECT_EQ(Codes(doc->Favorites()), (std::vector<std::string>{kY, kE2}));
  EXPECT_EQ(Codes(doc->History()), (std::vector<std::string>{kE1, kE2, kY}));
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Files, HistoryLimitKeepsTheNewestEntries) {
  fs::path cfg = dir / "vodizov.xml";
  for (int limit : {3, 0, -1}) {
    SCOPED_TRACE(limit);
    {
      auto doc = NewDoc(cfg);
      doc->History().RemoveAll();
      for (int i = 0; i < 5; ++i) {
        std::string code(13, static_cast<char>('A' + i));
        code[0] = 'E';
        doc->History().AddHead(CAttractor::FromCode(code));
      }
      doc->SetHistoryLimit(limit);
    }
    auto doc = NewDoc(cfg);
    const std::size_t expected = limit < 0 ? 5u : static_cast<std::size_t>(limit);
    ASSERT_EQ(doc->History().GetCount(), expected);
    if (expected > 0) {
      EXPECT_EQ(doc->History().GetAt(0)->Code(), "EEEEEEEEEEEEE");  // newest first
    }
    EXPECT_EQ(doc->HistoryLimit(), limit);
    doc->History().RemoveAll();
  }
}

TEST_F(Files, SwitchesAreOnOnlyForOne) {
  fs::path cfg = Write("vodizov.xml",
                       "<attract><settings viewBox='2' viewCross='1' viewAdaptive='0' prefix='q' "
                       "historyLimit='abc' pointsCount=''/></attract>");
  auto doc = NewDoc(cfg);
  EXPECT_FALSE(doc->ViewBox());
  EXPECT_TRUE(doc->ViewCross());
  EXPECT_FALSE(doc->ViewAdaptive());
  EXPECT_EQ(doc->Prefix(), 'H');       // not a case
  EXPECT_EQ(doc->HistoryLimit(), -1);  // a word is no number: the default, not atoi's 0
  EXPECT_EQ(g_pointsCount, 50000);     // empty counts as absent
}

TEST_F(Files, UnreadableConfigurationIsKeptAside) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t favorites;
    bool readCfgMessage;
  };
  const Case cases[] = {
      {"garbage", std::string("\x01\xff<<attract", 11), 0, false},
      {"comment in favorites",
       "<?xml version='1.0'?><attract><favorites><attractor config='YNMMMMMMMMM'/><!-- c -->"
       "<attractor config='EAAAAAAAAAAAA'/></favorites><history/></attract>",
       1, true},
      // well-formed, but another program's: nothing of it is read
      {"foreign root",
       "<?xml version='1.0'?><other><settings pointsCount='7'/><favorites><attractor config='YNMMMMMMMMM'/>"
       "</favorites></other>",
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    host.Clear();
    fs::path cfg = Write("vodizov.xml", c.text);
    {
      auto doc = NewDoc(cfg);
      EXPECT_EQ(doc->Favorites().GetCount(), c.favorites);  // entries before the failure stay
      ASSERT_EQ(host.messages.size(), c.readCfgMessage ? 2u : 1u);
      if (c.readCfgMessage) {
        EXPECT_EQ(host.messages[0].text,
                  "Exception occurred in ReadCfg. It's probably because of incorrect version \t\t\tof MSXML "
                  "library. Program will continue but you'll no be able to load or save any data.");
      }
      EXPECT_NE(host.messages.back().text.find("vodizov.xml.unreadable"), std::string::npos);
      EXPECT_EQ(Read(dir / "vodizov.xml.unreadable"), c.text);
    }
    // A new configuration is written at exit; the unreadable one is still there.
    pugi::xml_document check;
    EXPECT_TRUE(check.load_file(cfg.c_str()));
    EXPECT_EQ(Read(dir / "vodizov.xml.unreadable"), c.text);
  }
}

TEST_F(Files, ConfigurationLivesInTheConfigFolderAndTakesOverTheOldOne) {
  // Puts an environment variable back as it was when the test ends.
  struct Env {
    explicit Env(const char* n) : name(n), had(std::getenv(n) != nullptr), old(had ? std::getenv(n) : "") {}
    ~Env() { had ? setenv(name, old.c_str(), 1) : unsetenv(name); }
    const char* name;
    bool had;
    std::string old;
  } xdg("XDG_CONFIG_HOME"), home("HOME");
  auto text = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  // the program's folder is writable, yet nothing goes there
  const fs::path prog = dir / "bin" / "vodizov";
  fs::create_directories(prog.parent_path());
  setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
  EXPECT_EQ(DefaultConfigPath(prog), dir / "xdg" / "vodizov" / "vodizov.xml");
  EXPECT_TRUE(fs::is_directory(dir / "xdg" / "vodizov"));
  EXPECT_FALSE(fs::exists(dir / "bin" / "vodizov.xml"));

  // a relative $XDG_CONFIG_HOME is ignored in favour of ~/.config; the file an earlier version kept
  // beside the program is taken over once, and later changes to it are not
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", (dir / "home").c_str(), 1);
  std::ofstream(dir / "bin" / "vodizov.xml") << "<old/>";
  const fs::path moved = dir / "home" / ".config" / "vodizov" / "vodizov.xml";
  EXPECT_EQ(DefaultConfigPath(prog), moved);
  EXPECT_EQ(text(moved), "<old/>");
  std::ofstream(dir / "bin" / "vodizov.xml") << "<older/>";
  EXPECT_EQ(DefaultConfigPath(prog), moved);
  EXPECT_EQ(text(moved), "<old/>");

  // the earlier fallback, directly in the configuration folder, is taken over too
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", (dir / "home2").c_str(), 1);
  fs::create_directories(dir / "home2" / ".config");
  std::ofstream(dir / "home2" / ".config" / "vodizov.xml") << "<fallback/>";
  const fs::path nowhere = dir / "missing" / "vodizov";
  EXPECT_EQ(text(DefaultConfigPath(nowhere)), "<fallback/>");
}

// Two documents on one configuration file, as two instances are: the one that ends last keeps what
// the other wrote meanwhile, less what it removed itself, within the History limit.
TEST_F(Files, AConfigurationWrittenMeanwhileKeepsTheOtherInstancesAdditions) {
  const fs::path cfg = dir / "shared.xml";
  struct Case {
    const char* name;
    std::function<void(CAttractDoc&)> second;  // what the instance that ends last does
    int limit;
    std::vector<std::string> history, favorites;
  };
  const std::vector<Case> cases = {
      {"adds", [](CAttractDoc& d) { d.History().AddHead(CAttractor::FromCode(kY)); }, -1, {kY, kE2, kE1}, {kE1, kE2}},
      {"clears what it read",
       [](CAttractDoc& d) {
         d.History().RemoveAll();
         d.Favorites().RemoveAll();
       },
       -1,
       {kE2},
       {kE2}},
      {"keeps its limit",
       [](CAttractDoc& d) { d.History().AddHead(CAttractor::FromCode(kY)); },
       2,
       {kY, kE2},
       {kE1, kE2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("shared.xml", std::string("<?xml version='1.0'?><attract><settings/><favorites><attractor config='") + kE1 +
                            "'/></favorites><history><attractor config='" + kE1 + "'/></history></attract>");
    auto first = NewDoc(cfg), second = NewDoc(cfg);
    first->History().AddHead(CAttractor::FromCode(kE2));
    first->Favorites().AddTail(CAttractor::FromCode(kE2));
    first.reset();  // writes the file with its additions
    c.second(*second);
    second->SetHistoryLimit(c.limit);
    second.reset();
    auto after = NewDoc();
    after->ReadCfg(cfg);
    EXPECT_EQ(Codes(after->History()), c.history);
    EXPECT_EQ(Codes(after->Favorites()), c.favorites);
    EXPECT_TRUE(host.messages.empty());
  }
}

TEST_F(Files, FailedConfigurationWriteIsReported) {
  fs::path file = Write("plain.txt", "x");
  { auto doc = NewDoc(file / "vodizov.xml"); }
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            "Exception occurred in WriteCfg\n" + (file / "vodizov.xml").string() + ": Not a directory");
}

// ---------------------------------------------------------------- well-formed XML

namespace {

bool XmllintAccepts(const fs::path& p) {
  const std::string cmd = "xmllint --noout '" + p.string() + "' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

fs::path Fixture(const char* name) { return fs::path(ATTRACT_FIXTURES) / name; }

}  // namespace

// Invalid UTF-8 and a reference to a character XML forbids are not XML: they are the malformed
// file of every operation, and the open document, Saved and the file stay as they were.
TEST_F(Files, IllFormedFilesAreMalformed) {
  for (const char* name : {"invalid_utf8_13bytes.atr", "control_char_ref.atr"}) {
    SCOPED_TRACE(name);
    const std::string text = Read(Fixture(name));
    ASSERT_FALSE(text.empty());
    const fs::path atr = Write(name, text);
    ASSERT_FALSE(XmllintAccepts(atr));  // the independent judge agrees it is not XML
    auto doc = NewDoc();
    Fill(doc->Saved(), {kE1});
    host.Clear();
    EXPECT_FALSE(doc->OnOpenDocument(atr));
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string damaged = "The file \"" + std::string(name) + "\" is damaged or is not an attractor file.";
    const std::string reason = "\nNot well-formed";  // the XML layer's words
    EXPECT_EQ(host.messages[0].text.rfind(damaged + reason, 0), 0u) << host.messages[0].text;
    doc->OnSavedJoin(atr);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text.rfind(damaged + " Nothing was joined." + reason, 0), 0u) << host.messages[1].text;
    EXPECT_EQ(Codes(doc->Saved()), std::vector<std::string>{kE1});
    EXPECT_EQ(Read(atr), text);

    // As the configuration: kept aside with a message, and a well-formed one written at exit.
    const fs::path cfg = Write("vodizov.xml", text);
    host.Clear();
    {
      auto withConfig = NewDoc(cfg);
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_NE(host.messages[0].text.find(cfg.string() + "\" could not be read (Not well-formed"), std::string::npos)
          << host.messages[0].text;
    }
    EXPECT_EQ(Read(dir / "vodizov.xml.unreadable"), text);
    EXPECT_TRUE(XmllintAccepts(cfg));
    fs::remove(dir / "vodizov.xml.unreadable");
  }
}

// What is saved is always XML: codes with the characters XML escapes, codes kept as read, and the
// characters no file could hold never get into a code.
TEST_F(Files, EverythingWrittenIsWellFormed) {
  auto doc = NewDoc();
  for (const char* code : {"E<&\"'>MMMMMMM", "YNMMMMMMM&<", "EWM?MPMMWMMMM"}) {
    CAttractorRef a = CAttractor::FromCode(code);
    ASSERT_TRUE(a->IsValid()) << code;
    doc->Saved().AddTail(a);
  }
  // Not storable as a code: control characters and bytes of multi-byte characters.
  for (const std::string& code : {std::string("EWM?MPMMWMMM\x01"), std::string("EWM?MPMMWMM\xc3\xa9"),
                                  std::string("EWM?MPMMWMMM\xff"), std::string("EWM?MPMMWMMM\t")})
    EXPECT_FALSE(CAttractor::FromCode(code)->IsValid()) << code;
  ASSERT_TRUE(doc->OnSaveDocument(dir / "out.atr"));
  EXPECT_TRUE(XmllintAccepts(dir / "out.atr"));
  auto back = NewDoc();
  ASSERT_TRUE(back->OnOpenDocument(dir / "out.atr"));
  ASSERT_EQ(back->Saved().GetCount(), 3u);
  EXPECT_EQ(back->Saved().GetAt(0)->Code(), "E<&\"'>MMMMMMM");
  EXPECT_EQ(back->Saved().GetAt(1)->Code(), "YNMMMMMMM&<");
  // An unusable code the configuration keeps is written back as it was read.
  const std::string kept = "E\xc3\xa9&\xf0\x9f\x98\x80";
  const fs::path cfg = Write("vodizov.xml",
                             "<?xml version='1.0'?><attract><favorites><attractor config='E\xc3\xa9&amp;&#x1F600;'/>"
                             "</favorites><history/></attract>");
  for (int pass = 0; pass < 2; ++pass) {
    auto withConfig = NewDoc(cfg);
    ASSERT_EQ(withConfig->Favorites().GetCount(), 1u);
    EXPECT_EQ(withConfig->Favorites().GetAt(0)->UnusableCode(), kept);
  }
  EXPECT_TRUE(XmllintAccepts(cfg));
}

// A value that is not a number, not finite or out of its range falls back to its default; an
// entry whose code cannot be used is kept as it was written; nothing non-finite is written.
// ---------------------------------------------------------------- bad configuration values

TEST_F(Files, BadValuesInTheConfigurationLoseNothing) {
  const fs::path cfg =
      Write("vodizov.xml",
            "<?xml version='1.0'?><attract>"
            "<settings prefix='E' pointsCount='-1' antialias='7' viewBox='nan' viewAdaptive='0x1' historyLimit='0x10'>"
            "<defaults2D x0='nan' y0='1e999' z0='0.05abc' w0='-inf' coordX='7' coordY='-1' colorR='x' "
            "fgColor='nan 1 1' bgColor='0.5 0.5'/>"
            "<defaults3D x0=' 0.25 ' coordZ='+4' fgColor='0.5 0.25 1'/></settings>"
            "<favorites><attractor config='EWM?MP' pointsCount='1e3' fov='1e999' zoom='-3' yaw='inf' x0='NaN'/>"
            "<attractor config='EWM?MPMMWMMMM' pointsCount='20000' yaw='12.5' tx='-0.25'/></favorites>"
            "<history><attractor config='QQQ'/><attractor config='EWM?MPMMWMMMM' pointsCount='-1'/>"
            "<attractor config='EAAAAAAAAAAAA'/></history></attract>");
  {
    auto doc = NewDoc(cfg);
    // Said once, in one message naming the file: what was replaced by what, and the unusable entries.
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string said = host.messages[0].text;
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(said.rfind("The configuration file \"" + cfg.string() + "\" holds values that cannot be used:\n", 0), 0u)
        << said;
    for (const char* line : {"\nsettings: pointsCount \"-1\" is not a whole number from 0 to 2147483647, 50000 is "
                             "used instead.\n",
                             "\nsettings: viewBox \"nan\" is not a whole number, 0 is used instead.\n",
                             "\ndefaults2D: x0 \"nan\" is not a finite number, 0.05 is used instead.\n",
                             "\ndefaults2D: colorR \"x\" is not a whole number from 0 to 4, 0 is used instead.\n"})
      EXPECT_NE(said.find(line), std::string::npos) << line << "\nin\n" << said;
    EXPECT_TRUE(said.ends_with("\n... and 10 more.")) << said;
    // Settings: the defaults, not atoi's or atof's guesses.
    EXPECT_EQ(g_pointsCount, 50000);
    EXPECT_EQ(doc->Antialias(), 0);
    EXPECT_FALSE(doc->ViewBox());
    EXPECT_TRUE(doc->ViewAdaptive());
    EXPECT_EQ(doc->HistoryLimit(), -1);
    EXPECT_EQ(doc->Prefix(), 'E');
    const CDisplaySettings defaults;
    EXPECT_EQ(g_defaults2D.x0, defaults.x0);
    EXPECT_EQ(g_defaults2D.y0, defaults.y0);
    EXPECT_EQ(g_defaults2D.z0, defaults.z0);
    EXPECT_EQ(g_defaults2D.w0, defaults.w0);
    EXPECT_EQ(g_defaults2D.coordX, 0);
    EXPECT_EQ(g_defaults2D.coordY, 1);
    EXPECT_EQ(g_defaults2D.colorR, 0);
    EXPECT_EQ(g_defaults2D.fgColor, defaults.fgColor);
    EXPECT_EQ(g_defaults2D.bgColor, defaults.bgColor);
    // Well-formed values are read as atof and atoi read them.
    EXPECT_EQ(g_defaults3D.x0, 0.25f);
    EXPECT_EQ(g_defaults3D.coordZ, 4);
    EXPECT_EQ(g_defaults3D.fgColor, (std::array<float, 3>{0.5f, 0.25f, 1.0f}));
    // Lists: every entry kept, the unusable codes as written.
    ASSERT_EQ(doc->Favorites().GetCount(), 2u);
    CAttractorRef bad = doc->Favorites().GetAt(0);
    EXPECT_FALSE(bad->IsValid());
    EXPECT_EQ(bad->UnusableCode(), "EWM?MP");
    EXPECT_EQ(bad->m_nPoints, 50000);
    EXPECT_EQ(bad->m_fov, 60);
    EXPECT_EQ(bad->m_zoom, 2.5f);
    EXPECT_EQ(bad->m_yaw, 0);
    EXPECT_EQ(bad->m_display.x0, defaults.x0);
    CAttractorRef good = doc->Favorites().GetAt(1);
    EXPECT_EQ(good->m_nPoints, 20000);
    EXPECT_EQ(good->m_yaw, 12.5f);
    EXPECT_EQ(good->m_tx, -0.25f);
    ASSERT_EQ(doc->History().GetCount(), 3u);
    EXPECT_EQ(doc->History().GetAt(0)->UnusableCode(), "QQQ");
    EXPECT_EQ(doc->History().GetAt(1)->m_nPoints, 50000);
    // The start-up attractor still comes up with these defaults.
    doc->ShowStartupAttractor();
    EXPECT_TRUE(doc->Ready());
    // Values that are not finite in memory are written as their defaults.
    good->m_pitch = std::numeric_limits<float>::quiet_NaN();
    good->m_display.fgColor[1] = std::numeric_limits<float>::infinity();
    g_defaults4D.w0 = -std::numeric_limits<float>::infinity();
  }  // written at exit
  EXPECT_TRUE(XmllintAccepts(cfg));
  pugi::xml_document check;
  ASSERT_TRUE(check.load_file(cfg.c_str()));
  // Every number written is finite (atof of every attribute that holds numbers).
  struct Walk : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& n) override {
      for (pugi::xml_attribute a : n.attributes()) {
        const std::string name = a.name();
        if (name == "config" || name == "prefix") continue;
        std::istringstream in(a.value());
        for (std::string word; in >> word;) {
          char* end = nullptr;
          const double v = std::strtod(word.c_str(), &end);
          if (*end != '\0' || !std::isfinite(v)) bad.push_back(name + "=" + a.value());
        }
      }
      return true;
    }
    std::vector<std::string> bad;
  } walk;
  check.traverse(walk);
  EXPECT_TRUE(walk.bad.empty()) << walk.bad.front();
  pugi::xml_node fav = check.child("attract").child("favorites").first_child();
  EXPECT_STREQ(fav.attribute("config").value(), "EWM?MP");
  EXPECT_STREQ(fav.next_sibling().attribute("pitch").value(), "0");
  EXPECT_STREQ(fav.next_sibling().attribute("fgColor").value(), "1.000000 1.000000 1.000000");
  pugi::xml_node history = check.child("attract").child("history");
  EXPECT_STREQ(history.first_child().attribute("config").value(), "EWM?MPMMWMMMM");  // the start-up one
  EXPECT_STREQ(history.first_child().next_sibling().attribute("config").value(), "QQQ");
  // "0x10" no longer drops the History: all of it (and the start-up attractor) is kept.
  EXPECT_EQ(std::distance(history.children().begin(), history.children().end()), 4);

  // The values replaced are not said again; the unusable entries kept are.
  host.Clear();
  auto again = NewDoc(cfg);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_TRUE(host.messages[0].text.ends_with(
      ":\nFavorites entry 1: the code \"EWM?MP\" is not an attractor code; the entry is kept but not listed.\n"
      "History entry 2: the code \"QQQ\" is not an attractor code; the entry is kept but not listed."))
      << host.messages[0].text;
}

// A default count whose buffer would take more than a quarter of the machine is not computed at
// start-up: the default count instead, said with the file's other values; smaller counts stay.
TEST_F(Files, StartUpRefusesAConfiguredCountTooLargeForTheMachine) {
  ASSERT_TRUE(IsLargePointCount(2147483647));  // 86 GB: more than a quarter of any test machine
  for (const int asked : {2147483647, 60000}) {
    SCOPED_TRACE(asked);
    ResetGlobalDefaults();
    const fs::path cfg = Write("vodizov.xml", "<?xml version='1.0'?><attract><settings pointsCount='" +
                                                  std::to_string(asked) + "'/><favorites/><history/></attract>");
    host.Clear();
    auto doc = NewDoc(cfg);
    doc->ShowStartupAttractor();
    const bool large = asked == 2147483647;
    EXPECT_EQ(g_pointsCount, large ? kDefaultPointsCount : asked);
    EXPECT_EQ(doc->Attractor()->m_nPoints, g_pointsCount);
    EXPECT_EQ(host.Last(0), "Done");
    if (large) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0].text, "The configuration file \"" + cfg.string() +
                                           "\" holds values that cannot be used:\nsettings: pointsCount "
                                           "\"2147483647\" is not a count that fits in a quarter of the memory (it "
                                           "needs 85.9 GB), 50000 is used instead.");
    } else {
      EXPECT_TRUE(host.messages.empty());
    }
  }
}

namespace {
fs::path Regressions(const char* kind) { return fs::path(ATTRACT_REGRESSIONS) / kind; }
}  // namespace

// Every damaged configuration kept as a regression: said in a message that names the file and the
// reason; then either kept aside untouched (it could not be read) or written back at exit as XML
// with the replaced values gone, so that reading it again says at most the entries kept unlisted.
TEST_F(Files, DamagedConfigurationsAreSaidAndNeverLost) {
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(Regressions("config"))) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    ResetGlobalDefaults();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string original = Read(entry.path());
    const fs::path cfg = Write("vodizov.xml", original);
    host.Clear();
    { auto doc = NewDoc(cfg); }  // read at start, written at exit
    const bool large = original.find("pointsCount=\"200000000\"") != std::string::npos;
    if (large && !IsLargePointCount(200000000)) continue;  // a machine that holds 200 million points
    ASSERT_FALSE(host.messages.empty());
    const std::string& said = host.messages.back().text;
    const std::size_t named = said.find("\"" + cfg.string() + "\"");
    ASSERT_NE(named, std::string::npos) << said;
    EXPECT_GT(said.size(), named + cfg.string().size() + 40) << "no reason: " << said;
    const fs::path aside = dir / "vodizov.xml.unreadable";
    if (fs::exists(aside)) {
      EXPECT_EQ(Read(aside), original);
      EXPECT_NE(said.find("could not be read ("), std::string::npos) << said;
      continue;
    }
    EXPECT_NE(said.find("cannot be used:\n"), std::string::npos) << said;
    EXPECT_TRUE(XmllintAccepts(cfg));
    host.Clear();
    { auto again = NewDoc(cfg); }
    for (const attract::testing::Message& m : host.messages) {
      std::istringstream lines(m.text.substr(m.text.find(":\n") + 2));
      for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.ends_with("the entry is kept but not listed.")) << line;
    }
  }
  EXPECT_GE(files, 10u);
}
