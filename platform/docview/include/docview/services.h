#pragma once
// Small services the programs call: message boxes (with a hook for tests), the clipboard's images
// as packed DIBs, help beside the program, the per-user profile and printing
// to a PDF file without a dialog.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/window.h>

#include "paint/bitmap.h"
#include "paint/dc.h"
#include "paint/types.h"

namespace docview {

// Returns wxOK, wxYES, wxNO or wxCANCEL.
int messageBox(const wxString& text, const wxString& caption, long style = wxOK | wxICON_EXCLAMATION,
               wxWindow* parent = nullptr);
// Tests answer message boxes here instead of a modal dialog.
using MessageHook = std::function<int(const wxString& text, long style)>;
void setMessageHook(MessageHook hook);

// Clipboard images as packed DIBs (on X11 the clipboard carries PNG; converted at this layer).
bool clipboardHasImage();
std::optional<std::vector<std::uint8_t>> clipboardGetDib();
bool clipboardSetDib(const std::vector<std::uint8_t>& dib);

// Opens the HTML help file (the program's file name with ".html": in share/<app name>/ of an
// installed program, beside it in the build tree) in the desktop's browser through xdg-open; says
// `failure` (empty: the layer's text in the program's language), followed by the help file and the
// reason in the program's language, when the file is missing, when there is no xdg-open, or when it
// ends with a failure (no browser, a handler that wants a terminal). The path can be overridden
// (tests).
void openHelp(wxWindow* parent, const wxString& failure = {});
// Context help: the next click into one of the program's windows shows the help (`show`) instead of
// acting; Escape leaves the mode. The cursor shows the mode meanwhile.
void startContextHelp(std::function<void()> show);
bool inContextHelp();
void setHelpPath(const wxString& path);
wxString helpPath();

// Per-user settings: a file under $XDG_CONFIG_HOME/<app>/ (profileFile), made the global wxConfig.
std::filesystem::path profileFile(const wxString& appName);
void openProfile(const wxString& appName);

// The prefix's data folder ("<prefix>/share") of an installed program, known by its desktop entry
// there; empty when the program runs from the build tree.
std::filesystem::path installedDataDir();

// A4 portrait at 300 dpi, the page size used for printing to a file.
constexpr int kPdfPageWidthPx = 2480, kPdfPageHeightPx = 3508, kPdfDpi = 300;
// Writes the bitmaps as the pages of a PDF file (each fills an A4 page); throws figures::Error.
void writePdf(const std::string& path, const std::vector<const paint::Bitmap*>& pages);
// Printing to a file: `draw` paints one white A4 page (the whole page its rectangle), which becomes a
// one-page PDF. Whatever `draw` throws leaves the file unwritten.
void printPageToPdf(const std::string& path, const std::function<void(paint::DC& dc, paint::Rect page)>& draw);

}  // namespace docview
