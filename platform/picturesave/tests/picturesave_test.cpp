// The picture-saving service under a real display: the size question answered by typed keys, the
// chooser answered through the service's seam, the files read back by libpng, libjpeg and libtiff.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "picturesave/picturesave.h"
#include "testing/files.h"
#include "testing/pictures.h"
#include "wxglue/gtk_lookup.h"
#include "wxglue/test_env.h"
#include "wxglue/test_input.h"

namespace {

namespace fs = std::filesystem;
using picturesave::Size;
using wxglue::Language;
using wxglue::test::dialogs;
using wxglue::test::waitUntil;

// A picture whose every pixel tells its place, so that a size or a flip shows.
paint::Bitmap gradient(Size s) {
  // Red is x*5 and green y*7 as 8-bit values, wrapping past 255, and blue is fixed at 90. At (11,
  // 7) that gives 55 and 49.
  paint::Bitmap b(s.width, s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) b.rgbRow(y)[x] = paint::rgb(std::uint8_t(x * 5), std::uint8_t(y * 7), 90);
  return b;
}

// Each test gets a shown frame as parent and a request offering PNG, JPEG, TIFF and an SVG of the
// program's own, at filter entries 0 to 3. Every callback records what it received.
class PictureSave : public testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "pictures", wxPoint(40, 40), wxSize(300, 200));
    frame_->Show();
    request_.parent = frame_;
    request_.title = "Save Picture";
    request_.offers = {picturesave::picture(imageio::PictureFormat::Png, "{name} File ({pattern})"),
                       picturesave::picture(imageio::PictureFormat::Jpeg, "{name} File ({pattern})"),
                       picturesave::picture(imageio::PictureFormat::Tiff, "{name} File ({pattern})"),
                       picturesave::other("SVG File (*.svg)", "*.svg", {".svg"},
                                          [this](const std::string& p, Size) { written_.push_back(p); })};
    // Records each size asked. With no size question save passes 0 × 0, and the picture is then 12
    // × 8.
    request_.render = [this](Size s) {
      rendered_.push_back(s);
      return gradient(s.width ? s : Size{12, 8});
    };
    request_.tell = [this](wxWindow*, const std::string& text) { told_.push_back(text); };
    // Always answers No, so a replace question sends the save back to the chooser.
    request_.ask = [this](const std::string& text) {
      asked_.push_back(text);
      return false;
    };
    // Answers with choices_ in order and cancels once they run out, recording the title, filter
    // and start of every call.
    picturesave::setChooser([this](wxWindow*, const std::string& title, const std::string& filter,
                                   const std::string& start, bool) -> std::optional<picturesave::Choice> {
      titles_.push_back(title);
      filters_.push_back(filter);
      starts_.push_back(start);
      if (choices_.empty()) return std::nullopt;
      const picturesave::Choice c = choices_.front();
      choices_.erase(choices_.begin());
      return c;
    });
  }
  void TearDown() override {
    // Puts the toolkit's chooser back, so the seam does not outlive the fixture members its lambda
    // captures through this.
    picturesave::setChooser({});
    frame_->Destroy();
    wxglue::test::pumpEvents();
  }
  std::string file(const std::string& name) const { return tmp_.file(name); }

  figures::test::TempDir tmp_{"picturesave"};
  wxFrame* frame_ = nullptr;
  picturesave::Request request_;
  std::vector<picturesave::Choice> choices_;
  std::vector<std::string> titles_, filters_, starts_, told_, asked_, written_;
  std::vector<Size> rendered_;
};

TEST_F(PictureSave, TheChosenNameDecidesTheFormatAndTheFileIsWhatTheRenderGave) {
  // Each case holds the typed name, the 0-based filter entry chosen, and the path that must
  // result.
  const struct {
    std::string typed;
    int filter;
    std::string written;                                           // empty: refused
    std::function<figures::test::RgbImage(const fs::path&)> read;  // empty: the program's own format
  } cases[] = {
      {file("a"), 1, file("a.jpg"), figures::test::readJpegRgb},
      {file("b.TIF"), 0, file("b.TIF"), figures::test::readTiffRgb},
      {file("c.png"), 2, file("c.png"), figures::test::readPngRgb},
      {file("d"), 3, file("d.svg"), {}},
      {file("e.xyz"), 0, "", {}},
      {file("f.bmp"), 0, "", {}},
  };
  // "a" with entry 1 gains .jpg; "b.TIF" keeps its typed extension over entry 0; "c.png" keeps
  // .png over entry 2; "d" with entry 3 gets .svg through the program's writer. "e.xyz" and
  // "f.bmp" are refused, since no offer lists those extensions.
  for (const auto& c : cases) {
    told_.clear();
    written_.clear();
    choices_ = {{c.typed, c.filter}};
    const std::optional<std::string> saved = picturesave::save(request_);
    if (c.written.empty()) {
      EXPECT_FALSE(saved) << c.typed;
      // The listed extensions are every offer's, in offer order.
      EXPECT_EQ(told_, std::vector<std::string>{"The picture was not written to " + c.typed +
                                                ": only names ending in .png, .jpg, .jpeg, .tif, .tiff or .svg can "
                                                "be saved."});
      EXPECT_FALSE(fs::exists(c.typed));
      continue;
    }
    ASSERT_EQ(saved, c.written);
    EXPECT_TRUE(told_.empty()) << told_.front();
    if (!c.read) {
      EXPECT_EQ(written_, std::vector<std::string>{c.written});
      continue;
    }
    const figures::test::RgbImage img = c.read(c.written);
    // With no size question, the picture is the render's fallback of 12 × 8.
    ASSERT_EQ(img.width, 12) << c.written;
    ASSERT_EQ(img.height, 8);
    // The last pixel is (11, 7): red 11 × 5 = 55, green 7 × 7 = 49.
    EXPECT_NEAR(img.at(11, 7)[0], 55, 8) << c.written;  // JPEG is near, the others exact
    EXPECT_NEAR(img.at(11, 7)[1], 49, 8);
  }
  // Each raster entry shows only its first pattern, because picture was called without
  // everyExtension.
  EXPECT_EQ(filters_.front(),
            "PNG File (*.png)|*.png|JPEG File (*.jpg)|*.jpg|TIFF File (*.tif)|*.tif|"
            "SVG File (*.svg)|*.svg");
  EXPECT_EQ(titles_.front(), "Save Picture");
}

TEST_F(PictureSave, AFailedWriteNamesTheFileAndTheReasonInTheProgramsLanguageAndKeepsTheOldFile) {
  request_.language = Language::Czech;
  // A file in a folder that does not exist, so the write fails and the message must carry the
  // Czech words for ENOENT.
  const std::string missing = file("no/such/x.png");
  choices_ = {{missing, 0}};
  EXPECT_FALSE(picturesave::save(request_));
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0],
            "Obrázek „" + missing + "“ nelze uložit: " + picturesave::systemReason(Language::Czech, ENOENT) + ".");
  // Under the test's locale strerror gives no Czech text, so the service's own table must have
  // answered.
  EXPECT_NE(picturesave::systemReason(Language::Czech, ENOENT), std::strerror(ENOENT)) << "in Czech";
  // a refused allocation in the service's words, or in the program's when it has its own
  EXPECT_EQ(picturesave::failureText(Language::English, "p.png", std::bad_alloc()),
            "The picture could not be saved to \"p.png\": not enough memory.");
  EXPECT_EQ(picturesave::failureText(Language::English, "p.png", std::bad_alloc(),
                                     [](const std::exception&) { return std::string("the program's words"); }),
            "The picture could not be saved to \"p.png\": the program's words.");
  // a name that got its extension and exists is asked about; No goes back to the chooser in its folder
  request_.askBeforeReplacing = true;
  // An existing old.png with known contents. Choosing "old" with entry 0 becomes old.png, which
  // differs from the typed name, so the service asks.
  std::ofstream(file("old.png")) << "old";
  choices_ = {{file("old"), 0}};
  // The No answer reopens the chooser, which has no choices left and cancels, so nothing is saved.
  EXPECT_FALSE(picturesave::save(request_));
  EXPECT_EQ(asked_, std::vector<std::string>{"Soubor „old.png“ již existuje. Chcete jej nahradit?"});
  // The reopened chooser starts in the folder, with a trailing slash and no name.
  EXPECT_EQ(starts_.back(), tmp_.path().string() + "/");
  std::ifstream in(file("old.png"));
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old");
}

TEST_F(PictureSave, TheToolkitsChooserShowsTheTitleTheFiltersAndTheProposedName) {
  // The empty seam selects the toolkit's file dialog.
  picturesave::setChooser({});
  request_.proposedPath = file("vzor.png");
  std::string title, name, folder;
  int entries = 0;
  // Reads what the shown dialog displays and cancels it. The title comes from GTK's
  // gtk_window_get_title, looked up at run time, when that function is found.
  dialogs().push([&](wxDialog* d) {
    static const auto gtkTitle = wxglue::gtk<const char* (*)(void*)>("gtk_window_get_title");
    const char* native = d->GetHandle() && gtkTitle ? gtkTitle(d->GetHandle()) : nullptr;
    title = native ? native : "";
    if (auto* f = dynamic_cast<wxFileDialog*>(d)) {
      name = std::string(f->GetFilename().utf8_str());
      folder = std::string(f->GetDirectory().utf8_str());
      // The wildcard is made of label|glob pairs, so half its pieces is the entry count: 8 pieces
      // give 4 entries.
      entries = int(wxSplit(f->GetWildcard(), '|').size() / 2);
    }
    return wxID_CANCEL;
  });
  EXPECT_FALSE(picturesave::save(request_));
  // Zero pending shows the handler was taken up by the dialog that save showed.
  EXPECT_EQ(dialogs().pending(), 0u);
  EXPECT_EQ(title, "Save Picture");
  EXPECT_EQ(name, "vzor.png");
  EXPECT_EQ(folder, tmp_.path().string());
  EXPECT_EQ(entries, 4);
}

// Types keys into the dialog shown now: its X window gets the focus first; xdotool has a time limit.
bool typeInto(wxDialog* d, const std::string& keys) {
  // Without an X window no keys can be sent. The --sync focus comes before typing so the keys
  // reach this dialog, and timeout ends a stalled xdotool after 20 seconds.
  const unsigned long xid = wxglue::test::xWindowOf(d);
  return xid && wxglue::test::runPumping("timeout 20 xdotool windowfocus --sync " + std::to_string(xid) +
                                         " key --delay 30 " + keys) == 0;
}

TEST_F(PictureSave, TheSizeQuestionRefusesWhatItCannotTakeAndStaysOpenForTheCorrection) {
  // The question starts at 300 × 200 and allows sides from 1 to 8192, at most 1000000 pixels in
  // all.
  request_.size = picturesave::SizeQuestion{{300, 200}, 8192, 1000000};
  choices_ = {{file("sized"), 0}};
  // each answer: the keys typed into the question, and the message they must bring (none: it closes)
  const struct {
    const char* keys;
    const char* told;
  } steps[] = {
      {"ctrl+a a b c Return", "Please enter an integer between 1 and 8192."},
      {"ctrl+a 0 Return", "Please enter an integer between 1 and 8192."},
      {"ctrl+a 9 0 0 0 Return", "Please enter an integer between 1 and 8192."},
      {"ctrl+a 2 0 0 0 Tab ctrl+a 6 0 0 Return",
       "A picture of 2000 × 600 pixels is too large: it may have at most 1 million pixels."},
      {"ctrl+a 4 0 Tab ctrl+a 3 0 Return", nullptr},
  };
  std::vector<std::string> offered;
  bool typed = true;
  // Records the two fields' starting texts, then types the steps once the question is running.
  dialogs().push([&](wxDialog* d) {
    for (wxWindow* c : d->GetChildren())
      if (auto* t = dynamic_cast<wxTextCtrl*>(c)) offered.push_back(std::string(t->GetValue().utf8_str()));
    // CallAfter runs the typing from the dialog's own event loop, so the keys reach a shown, modal
    // question.
    d->CallAfter([&, d] {
      for (const auto& s : steps) {
        const std::size_t before = told_.size();
        typed = typed && typeInto(d, s.keys);
        if (s.told) {
          // A refused step must bring exactly one new message and leave the question modal.
          typed = typed && waitUntil([&] { return told_.size() == before + 1; }) && d->IsModal();
          EXPECT_EQ(told_.back(), s.told);
        }
        if (!typed) break;
      }
      // a way out: the case fails, it never hangs
      if (!waitUntil([d] { return !d->IsModal(); }, std::chrono::seconds(8))) {
        ADD_FAILURE() << "the keys left the question open";
        d->EndModal(wxID_CANCEL);
      }
    });
    return wxID_NONE;
  });
  const std::optional<std::string> saved = picturesave::save(request_);
  EXPECT_TRUE(typed);
  EXPECT_EQ(offered, (std::vector<std::string>{"300", "200"}));
  // Entry 0 adds .png to "sized".
  ASSERT_EQ(saved, file("sized.png"));
  // The render runs once, at the accepted 40 × 30.
  ASSERT_EQ(rendered_.size(), 1u);
  const figures::test::RgbImage img = figures::test::readPngRgb(*saved);
  EXPECT_EQ(img.width, 40);
  EXPECT_EQ(img.height, 30);
  // The last pixel's red is 39 × 5 = 195, exact because PNG is lossless.
  EXPECT_EQ(img.at(39, 29)[0], std::uint8_t(39 * 5));
}

}  // namespace
