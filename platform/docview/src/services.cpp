#include "docview/services.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cairo-pdf.h>
#include <cairo.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "imageio/dib.h"
#include "wxglue/image.h"

namespace docview {
namespace {

MessageHook& hook() {
  static MessageHook h;
  return h;
}
wxString& helpOverride() {
  static wxString p;
  return p;
}

std::filesystem::path xdgDir(const char* var, const char* fallback) {
  if (const char* v = std::getenv(var); v && *v) return v;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / fallback;
}

void writeIfChanged(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ifstream in(path);
  std::stringstream old;
  old << in.rdbuf();
  if (in && old.str() == text) return;
  std::ofstream(path, std::ios::trunc) << text;
}

}  // namespace

void setMessageHook(MessageHook h) { hook() = std::move(h); }

int messageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
  if (hook()) return hook()(text, style);
  return wxMessageBox(text, caption, style, parent);
}

bool clipboardHasImage() {
  wxClipboardLocker lock;
  return !!lock && wxTheClipboard->IsSupported(wxDF_BITMAP);
}

std::optional<std::vector<std::uint8_t>> clipboardGetDib() {
  wxClipboardLocker lock;
  if (!lock || !wxTheClipboard->IsSupported(wxDF_BITMAP)) return std::nullopt;
  wxBitmapDataObject data;
  if (!wxTheClipboard->GetData(data) || !data.GetBitmap().IsOk()) return std::nullopt;
  wxImage img = data.GetBitmap().ConvertToImage();
  if (!img.IsOk()) return std::nullopt;
  if (img.HasAlpha()) img.ClearAlpha();
  try {
    return imageio::encodeDib(wxglue::fromWxImage(img), 24);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool clipboardSetDib(const std::vector<std::uint8_t>& dib) {
  paint::Bitmap bmp;
  try {
    bmp = imageio::decodeDib(dib);
  } catch (const std::exception&) {
    return false;
  }
  wxClipboardLocker lock;
  if (!lock) return false;
  return wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(wxglue::toWxImage(bmp))));
}

void setHelpPath(const wxString& path) { helpOverride() = path; }

wxString helpPath() {
  if (!helpOverride().empty()) return helpOverride();
  wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  exe.SetExt("html");
  return exe.GetFullPath();
}

void openHelp(wxWindow* parent, const wxString& failure) {
  const wxString path = helpPath();
  bool shown = false;
  if (wxFileName::FileExists(path)) {
    wxLogNull quiet;  // wx's own English report of a missing browser is not the program's
    shown = wxLaunchDefaultBrowser(wxFileName::FileNameToURL(path));
  }
  if (!shown)
    messageBox(failure, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxOK | wxICON_EXCLAMATION, parent);
}

void openProfile(const wxString& appName) {
  const std::filesystem::path dir = xdgDir("XDG_CONFIG_HOME", ".config") / std::string(appName.utf8_str());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const wxString file = wxString::FromUTF8((dir / (std::string(appName.utf8_str()) + ".conf")).string());
  delete wxConfigBase::Set(new wxFileConfig(appName, wxString(), file, wxString(), wxCONFIG_USE_LOCAL_FILE));
}

void registerShellType(const ShellType& t) {
  const std::filesystem::path data = xdgDir("XDG_DATA_HOME", ".local/share");
  std::ostringstream desktop;
  desktop << "[Desktop Entry]\nType=Application\nName=" << t.displayName << "\nExec=\"" << t.executable
          << "\" %f\nMimeType=" << t.mimeType << ";\nTerminal=false\nCategories=Graphics;\n";
  writeIfChanged(data / "applications" / (t.appName + ".desktop"), desktop.str());
  std::ostringstream mime;
  mime << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
       << "  <mime-type type=\"" << t.mimeType << "\">\n    <comment>" << t.description << "</comment>\n"
       << "    <glob pattern=\"*." << t.extension << "\"/>\n  </mime-type>\n</mime-info>\n";
  writeIfChanged(data / "mime" / "packages" / (t.appName + ".xml"), mime.str());
}

bool writePdf(const std::string& path, const std::vector<const paint::Bitmap*>& pages, std::string& error) {
  const double pageW = 595.276, pageH = 841.89;  // A4 in points
  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), pageW, pageH);
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    error = "cannot create " + path;
    cairo_surface_destroy(pdf);
    return false;
  }
  cairo_t* cr = cairo_create(pdf);
  for (const paint::Bitmap* page : pages) {
    const int w = page->width(), h = page->height();
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
      const std::uint32_t* src = page->rgbRow(y);
      for (int x = 0; x < w; ++x) {
        const std::uint32_t c = src[x];  // 0x00BBGGRR -> 0x00RRGGBB
        row[x] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      }
    }
    cairo_surface_mark_dirty(img);
    cairo_save(cr);
    const double s = std::min(pageW / w, pageH / h);
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
    cairo_surface_destroy(img);
  }
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(pdf);
  if (!ok) error = "cannot write " + path;
  return ok;
}

}  // namespace docview
