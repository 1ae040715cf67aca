// rivizurereruv speaks Czech whatever the user's locale: its menus, its controls' texts and hints,
// and every dialog and message box its commands show, reached by real keys and clicks, hold no
// English. The program's own start-up; the toolkit's dialogs are built as it builds them and read by
// the modal-dialog hook instead of being shown.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "forms/testing.h"
#include "rivizurereruv/ui/app.h"
#include "rivizurereruv/ui/frm_hlavni.h"
#include "testing/files.h"
#include "wxglue/test_env.h"

namespace rivizurereruv {
namespace {

// The save dialog's entries, 1-based as the scripted answers give them.
enum class SaveFormat { Bmp = 1, Png, Jpeg, Hpgl, Svg, Slc };

// Words of English that are no Czech words; a path (a word with '/') is nobody's language.
const std::set<std::string> kEnglish = {
    "about",   "an",     "and",    "are",       "be",    "cancel", "cannot", "choose",  "color", "colour",
    "could",   "denied", "device", "directory", "enter", "error",  "exit",   "failed",  "file",  "files",
    "folder",  "for",    "from",   "has",       "have",  "image",  "in",     "invalid", "is",    "it",
    "large",   "left",   "memory", "new",       "not",   "of",     "open",   "or",      "out",   "permission",
    "picture", "please", "quit",   "read",      "save",  "select", "space",  "such",    "that",  "the",
    "this",    "too",    "unable", "value",     "was",   "with",   "write"};

// The first English word of a text, or "".
std::string englishWord(const std::string& text) {
  // Letters, UTF-8 bytes of 0x80 and up, and '/', '.', '-' and '_' build up a lowercased word. Any
  // other character ends the word, and check then looks it up in kEnglish.
  std::string word;
  bool path = false;
  // check empties both the word and the path flag before it answers, so each word starts fresh. A
  // word that held a '/' is never reported.
  auto check = [&] {
    std::string w = word;
    word.clear();
    const bool p = path;
    path = false;
    return !p && kEnglish.count(w) ? w : std::string();
  };
  // The added space ends the last word, so that word is checked too.
  for (char c : text + " ") {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/') path = true;
    // Because bytes of 0x80 and up count as letters, a Czech word stays whole. "Uložit" is kept as
    // one word, where splitting at the two bytes of 'ž' would leave "it", which is in kEnglish.
    if (std::isalpha(u) || u >= 0x80 || c == '/' || c == '.' || c == '-' || c == '_') {
      word += char(std::tolower(u));
      continue;
    }
    while (!word.empty() && (word.back() == '.' || word.back() == '-')) word.pop_back();
    if (std::string w = check(); !w.empty()) return w;
  }
  return {};
}

// where names the text's source for the failure message.
struct Seen {
  std::string where, text;
};

// Takes the label, the hint and any wxChoice entries of w and of its children, recursing.
// Top-level children are skipped because they are separate windows.
void collectWindowTexts(wxWindow* w, std::vector<Seen>& out) {
  const std::string name = forms::str(w->GetClassInfo()->GetClassName());
  if (!w->GetLabel().empty()) out.push_back({name, forms::str(w->GetLabel())});
  if (!w->GetToolTipText().empty()) out.push_back({name + " hint", forms::str(w->GetToolTipText())});
  if (auto* choice = dynamic_cast<wxChoice*>(w))
    for (unsigned i = 0; i < choice->GetCount(); ++i) out.push_back({name + " item", forms::str(choice->GetString(i))});
  for (wxWindow* child : w->GetChildren())
    if (!child->IsTopLevel()) collectWindowTexts(child, out);
}

// Returns the first top-level window that is a TFrmHlavni, or nullptr if there is none.
TFrmHlavni* mainForm() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* f = dynamic_cast<TFrmHlavni*>(w)) return f;
  return nullptr;
}

TEST(Language, EveryMenuControlDialogAndMessageBoxIsCzech) {
  TFrmHlavni* form = mainForm();
  ASSERT_NE(form, nullptr);
  // The form must be on screen and idle before its texts are read and keys are sent to it.
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return form->IsShownOnScreen() && !form->Computing(); }));
  std::vector<Seen> seen;
  seen.push_back({"title", forms::str(form->GetTitle())});
  wxMenuBar* bar = form->GetMenuBar();
  for (std::size_t m = 0; m < bar->GetMenuCount(); ++m) {
    seen.push_back({"menu", forms::str(bar->GetMenuLabelText(m))});
    for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
      seen.push_back({"menu item", forms::str(item->GetItemLabelText())});
  }
  collectWindowTexts(form, seen);

  // boxes takes the place of the toolkit dialogs: it holds the scripted answers in opens and
  // saves, and records each box in shown with its title and text.
  forms::testing::ToolkitDialogs boxes;
  figures::test::TempDir tmp("rivi-jazyk");
  // missing is never written, so opening it fails.
  const std::string missing = tmp.file("chybi.slc"), binary = tmp.file("obraz.slc"), large = tmp.file("velky.slc");
  std::ofstream(binary, std::ios::binary) << "\xFF\xFE\x00\x01\r\n";
  std::ofstream(large, std::ios::binary) << std::string(70000, '1');
  // If focus is outside the form, it is first put in EdtUhel so that xdotool's keys reach the
  // form's shortcuts.
  const auto keys = [&](const std::string& k) {
    form->Raise();
    if (wxGetTopLevelParent(wxWindow::FindFocus()) != form) {
      form->EdtUhel->SetFocus();
      wxglue::test::waitUntil([&] { return wxWindow::FindFocus() == form->EdtUhel; });
    }
    forms::testing::xdotoolKey(k);
  };
  // Builds an action that types text, presses Return and waits for a box and for computing to end.
  // It then puts the old text back, so each later row starts from the field's earlier value.
  const auto typeAndEnter = [&](forms::Edit* field, const char* text) {
    return [&, field, text] {
      const std::string before = field->Text();
      forms::testing::typeInto(field, text);
      wxglue::test::waitUntil([&] { return field->Text() == text; });
      forms::testing::xdotoolKey("Return");
      wxglue::test::waitUntil([&] { return !boxes.shown.empty() && !form->Computing(); });
      field->SetText(before);
    };
  };
  const auto open = [&](const std::string& path) {
    return [&, path] {
      // The open dialog answers with path and entry 1. The row then expects two boxes: the file
      // dialog and the error it causes.
      boxes.opens = {forms::FileChoice{path, 1}};
      keys("ctrl+o");
    };
  };
  const auto save = [&](SaveFormat format) {
    return [&, format] {
      // A new file cannot be created under /proc, so each save fails after the dialog. int(format)
      // picks the 1-based entry named by SaveFormat.
      boxes.saves = {forms::FileChoice{"/proc/x", int(format)}};
      keys("ctrl+s");
    };
  };
  bool aboutShown = false;
  struct Row {
    const char* what;
    std::function<void()> input;
    std::size_t shown;  // dialogs it shows
  };
  const Row rows[] = {
      {"Nový", [&] { keys("ctrl+n"); }, 1},
      {"Otevřít", [&] { keys("ctrl+o"); }, 1},
      {"Uložit", [&] { keys("ctrl+s"); }, 1},
      {"a missing file", open(missing), 2},
      {"not a parameter file", open(binary), 2},
      {"a file too large", open(large), 2},
      {"BMP into /proc", save(SaveFormat::Bmp), 2},
      {"PNG into /proc", save(SaveFormat::Png), 2},
      {"JPEG into /proc", save(SaveFormat::Jpeg), 2},
      {"HPGL into /proc", save(SaveFormat::Hpgl), 2},
      {"SVG into /proc", save(SaveFormat::Svg), 2},
      {"parameters into /proc", save(SaveFormat::Slc), 2},
      {"a colour", [&] { forms::testing::xdotoolClick(form->Panel3); }, 1},
      {"segments", typeAndEnter(form->EdtSegment, "x"), 1},
      {"repetitions", typeAndEnter(form->EdtOpak, "-1"), 1},
      {"angle", typeAndEnter(form->EdtUhel, "400"), 1},
      {"reversed steps", typeAndEnter(form->EdtOpacKrok, "a;b"), 1},
      {"a flat figure", typeAndEnter(form->EdtUhel, "180"), 1},
      {"O programu",
       [&] {
         // The about box is a wxDialog and not a toolkit box. This hook reads its texts and
         // returns wxID_OK instead of showing it, which is why the row expects no entries in
         // shown.
         wxglue::test::dialogs().push([&](wxDialog* d) {
           seen.push_back({"about", forms::str(d->GetTitle())});
           collectWindowTexts(d, seen);
           aboutShown = true;
           return wxID_OK;
         });
         keys("alt+o");
         wxglue::test::waitUntil([&] { return aboutShown; });
         keys("Escape");
       },
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Clearing shown first makes the count cover only this row's boxes.
    boxes.shown.clear();
    row.input();
    // Waits up to ten seconds for exactly the expected number of boxes and prints the real count
    // on failure.
    EXPECT_TRUE(wxglue::test::waitUntil([&] { return boxes.shown.size() == row.shown; }, std::chrono::seconds(10)))
        << boxes.shown.size() << " dialogs";
    for (const auto& s : boxes.shown) {
      seen.push_back({std::string(row.what) + ": title", s.title});
      if (!s.text.empty()) seen.push_back({std::string(row.what) + ": text", s.text});
    }
    // In two-box rows the second box is the error and must have text. It is checked only when both
    // boxes appeared, so index 1 exists.
    if (row.shown == 2 && boxes.shown.size() == 2) {
      EXPECT_FALSE(boxes.shown[1].text.empty()) << "the error box";
    }
  }
  EXPECT_TRUE(aboutShown);
  // Every collected text must be non-empty and hold no word from kEnglish.
  for (const Seen& s : seen) {
    EXPECT_FALSE(s.text.empty()) << s.where;
    EXPECT_EQ(englishWord(s.text), "") << s.where << ": " << s.text;
  }
}

}  // namespace
}  // namespace rivizurereruv

// The program's own start-up, for a user who reads English.
int main(int argc, char** argv) {
  // With LC_ALL and LC_MESSAGES cleared and LANG and LANGUAGE set to English, the environment is
  // that of an English reader, so any Czech found comes from the program.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "C.UTF-8", 1);
  setenv("LANGUAGE", "en", 1);
  // SpiroApp is the application, so its OnInit builds the TFrmHlavni that mainForm finds.
  return wxglue::test::runAllTests(argc, argv, [] { return new rivizurereruv::SpiroApp; });
}
