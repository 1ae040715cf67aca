#pragma once
// Saving a picture, one way for every program: the formats a program offers, in its filter's order,
// and a function that renders the picture at a size. The service asks the size when the program
// wants it asked, shows the file chooser (one test seam), decides the format by the suite's rule
// (imageio::saveTarget: a typed known extension, else the chosen filter; another is refused), writes
// through the atomic writer and words every refusal and failure with the file and the reason in the
// program's language.
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imageio/formats.h"
#include "paint/bitmap.h"
#include "wxglue/startup.h"

namespace picturesave {

struct Size {
  int width = 0, height = 0;
};

// One entry of the chooser's filter. A raster entry is a row of imageio's table: the picture is
// rendered and encoded by the row. Any other entry is a format the program writes itself (a vector
// drawing, a data file): `write` gets the path and the size.
struct Offer {
  std::string label;                             // "PNG File (*.png)"
  std::string glob;                              // "*.png"
  std::vector<std::string_view> extensions;      // lower case with the dot; the first is appended
  std::optional<imageio::PictureFormat> raster;  // set: a row of the table
  std::function<void(const std::string& path, Size size)> write;
};
// A row of imageio's table as an entry: in label "{name}" stands for the row's name and
// "{pattern}" for its first pattern; the glob is that pattern, or every extension's when everyExtension.
Offer picture(imageio::PictureFormat format, std::string_view label, bool everyExtension = false);
// A format of the program's own.
Offer other(std::string label, std::string glob, std::vector<std::string_view> extensions,
            std::function<void(const std::string& path, Size size)> write);
// The chooser's filter: "LABEL|GLOB|LABEL|GLOB".
std::string filterOf(const std::vector<Offer>& offers);

// The size question: the sides from 1 to maxSide, at most maxPixels in all (0: no bound).
struct SizeQuestion {
  Size initial;
  int maxSide = 1000000;
  std::int64_t maxPixels = 0;
};

struct Request {
  wxWindow* parent = nullptr;
  wxglue::Language language = wxglue::Language::English;
  std::string title;  // of the size question and the chooser: the command's name
  std::vector<Offer> offers;
  std::string proposedPath;  // where the chooser starts (a folder and a name), may be empty
  bool askBeforeReplacing = false;
  std::optional<SizeQuestion> size;                // asked when set; otherwise `picture` is taken at its own size
  std::function<paint::Bitmap(Size size)> render;  // the raster picture at the size asked
  imageio::EncodeOptions options;
  // The program's words for a failure the system gave no error number for (a refused allocation);
  // empty: the service's own.
  std::function<std::string(const std::exception& e)> reason;
  // How the program shows a message, and asks Yes or No (true for Yes).
  std::function<void(wxWindow* over, const std::string& text)> tell;
  std::function<bool(const std::string& text)> ask;
};

// Runs the whole save. Returns the path written, or nothing when the user cancelled or was told
// why nothing was written; a failure leaves the old file as it was.
std::optional<std::string> save(const Request& request);

// The chooser, replaced by tests: the parent, the title, the filter, the path it starts from; the
// path chosen and the 0-based filter entry, or nothing when cancelled.
struct Choice {
  std::string path;
  int filter = 0;
};
using Chooser =
    std::function<std::optional<Choice>(wxWindow* parent, const std::string& title, const std::string& filter,
                                        const std::string& start, bool askBeforeReplacing)>;
void setChooser(Chooser chooser);  // empty: the toolkit's file dialog

// The texts the service shows (also what tests compare against).
std::string refusalText(wxglue::Language language, const std::string& path, const std::vector<Offer>& offers);
std::string failureText(wxglue::Language language, const std::string& path, const std::exception& e,
                        const std::function<std::string(const std::exception&)>& reason = {});
// The system's reason for a failed file operation (an errno) in the language.
std::string systemReason(wxglue::Language language, int code);

}  // namespace picturesave
