#include "docview/services.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

#include "archive/atomic_save.h"
#include "errors/error.h"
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

// true when the file was written
bool writeIfChanged(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ifstream in(path, std::ios::binary);
  std::stringstream old;
  old << in.rdbuf();
  if (in && old.str() == text) return false;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return true;
}

std::string shellQuoted(const std::filesystem::path& p) {
  std::string out = "'";
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A desktop tool run on a folder; a missing or failing tool leaves its cache as it was, which only
// means the desktop learns of the file type later.
void runTool(const char* tool, const std::filesystem::path& folder) {
  [[maybe_unused]] const int status =
      std::system((std::string(tool) + " " + shellQuoted(folder) + " >/dev/null 2>&1").c_str());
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

std::filesystem::path installedDataDir() {
  if (!wxTheApp) return {};
  const std::filesystem::path exe(std::string(wxStandardPaths::Get().GetExecutablePath().utf8_str()));
  const std::filesystem::path share = exe.parent_path() / FIGURES_BIN_TO_DATA;
  const std::string id = FIGURES_ID_PREFIX + std::string(wxTheApp->GetAppName().utf8_str());
  std::error_code ec;
  return std::filesystem::exists(share / "applications" / (id + ".desktop"), ec) ? share.lexically_normal()
                                                                                 : std::filesystem::path();
}

wxString helpPath() {
  if (!helpOverride().empty()) return helpOverride();
  wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  exe.SetExt("html");
  // installed: share/<program>/; from the build tree: beside the program
  if (const std::filesystem::path share = installedDataDir(); !share.empty())
    return wxString::FromUTF8(
        (share / std::string(wxTheApp->GetAppName().utf8_str()) / std::string(exe.GetFullName().utf8_str())).string());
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
  // an installed program has its entry, icon and file type in its prefix
  if (!installedDataDir().empty()) return;
  const std::filesystem::path data = xdgDir("XDG_DATA_HOME", ".local/share");
  std::ostringstream desktop;
  desktop << "[Desktop Entry]\nType=Application\nName=" << t.displayName << "\nExec=\"" << t.executable
          << "\" %f\nMimeType=" << t.mimeType << ";\nTerminal=false\nCategories=Graphics;\n";
  if (!t.iconPng.empty()) desktop << "Icon=" << t.appName << "\n";
  const bool entry = writeIfChanged(data / "applications" / (t.appName + ".desktop"), desktop.str());
  if (!t.iconPng.empty())
    writeIfChanged(data / "icons" / "hicolor" / "256x256" / "apps" / (t.appName + ".png"), t.iconPng);
  std::ostringstream mime;
  mime << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
       << "  <mime-type type=\"" << t.mimeType << "\">\n    <comment>" << t.description << "</comment>\n"
       << "    <glob pattern=\"*." << t.extension << "\"/>\n  </mime-type>\n</mime-info>\n";
  const bool type = writeIfChanged(data / "mime" / "packages" / (t.appName + ".xml"), mime.str());
  // the desktop reads the caches, not these files: rebuild them when something changed
  std::error_code ec;
  if (type || !std::filesystem::exists(data / "mime" / "mime.cache", ec))
    runTool("update-mime-database", data / "mime");
  if (entry) runTool("update-desktop-database", data / "applications");
}

void writePdf(const std::string& path, const std::vector<const paint::Bitmap*>& pages) {
  const double pageW = 595.276, pageH = 841.89;  // A4 in points
  // Written beside the old file and renamed over it, so a failed print leaves an existing PDF whole.
  std::optional<archive::AtomicFile> out;
  try {
    out.emplace(path);
  } catch (const std::exception&) {
    throw figures::Error("cannot create " + path, path);
  }
  const cairo_write_func_t toFile = [](void* f, const unsigned char* data, unsigned int n) {
    return std::fwrite(data, 1, n, static_cast<std::FILE*>(f)) == n ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  };
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(toFile, out->file(), pageW, pageH);
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    throw figures::Error("cannot create " + path, path);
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
  if (!ok) throw figures::Error("cannot write " + path, path);
  try {
    out->commit();
  } catch (const std::exception&) {
    throw figures::Error("cannot write " + path, path);
  }
}

void printPageToPdf(const std::string& path, const std::function<void(paint::DC& dc, paint::Rect page)>& draw) {
  paint::Bitmap page(kPdfPageWidthPx, kPdfPageHeightPx);
  page.fill(paint::kWhite);
  {
    paint::DC dc(page);
    draw(dc, {0, 0, page.width(), page.height()});
  }
  writePdf(path, {&page});
}

}  // namespace docview
