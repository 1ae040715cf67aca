#include "docview/services.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include <cairo-pdf.h>
#include <cairo.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/cursor.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/process.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <unistd.h>

#include <memory>

#include "archive/atomic_save.h"
#include "docview/texts.h"
#include "errors/error.h"
#include "imageio/dib.h"
#include "wxglue/gtk_lookup.h"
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

// The opener runs on while the browser starts; only its end says whether the page could be shown.
class HelpLaunch : public wxProcess {
 public:
  explicit HelpLaunch(std::function<void(int status)> failed) : failed_(std::move(failed)) {}
  void OnTerminate(int, int status) override {
    if (status != 0 && wxTheApp) wxTheApp->CallAfter([failed = failed_, status] { failed(status); });
    delete this;
  }

 private:
  std::function<void(int)> failed_;
};

std::filesystem::path inPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
  }
  return {};
}

// The mode of context help: an application-wide filter takes the next click (and its release) from
// whatever window it was aimed at.
class ContextHelp : public wxEventFilter {
 public:
  explicit ContextHelp(std::function<void()> show) : show_(std::move(show)) {
    wxEvtHandler::AddFilter(this);
    wxSetCursor(wxCursor(wxCURSOR_QUESTION_ARROW));
  }
  ~ContextHelp() override {
    wxEvtHandler::RemoveFilter(this);
    wxSetCursor(wxNullCursor);
  }
  int FilterEvent(wxEvent& e) override;

 private:
  std::function<void()> show_;
  bool pressed_ = false, ended_ = false;
};

std::unique_ptr<ContextHelp>& contextHelp() {
  static std::unique_ptr<ContextHelp> mode;
  return mode;
}

int ContextHelp::FilterEvent(wxEvent& e) {
  const wxEventType type = e.GetEventType();
  if (type == wxEVT_KEY_DOWN && static_cast<wxKeyEvent&>(e).GetKeyCode() == WXK_ESCAPE) {
    wxTheApp->CallAfter([] { contextHelp().reset(); });
    return Event_Processed;
  }
  // the click, its release and whatever they would start are not seen by the window: the release
  // ends the mode and shows the help
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_LEFT_DCLICK) {
    pressed_ = true;
    return Event_Processed;
  }
  if (!pressed_ || (type != wxEVT_LEFT_UP && type != wxEVT_RIGHT_UP && type != wxEVT_MIDDLE_UP)) return Event_Skip;
  if (!ended_) {
    ended_ = true;
    wxTheApp->CallAfter([show = show_] {
      contextHelp().reset();
      show();
    });
  }
  return Event_Processed;
}

}  // namespace

void setMessageHook(MessageHook h) { hook() = std::move(h); }

int messageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
  if (hook()) return hook()(text, style);
  return wxMessageBox(text, caption, style, parent);
}

namespace {

// The clipboard's offer of an image, as it was last answered. wxGTK's synchronous question waits in
// a loop of its own, in which idle-time updates ask again and open the clipboard a second time: the
// question goes out asynchronously instead, once at first and again only when GTK says the
// clipboard's owner changed (another program copied, or this one).
class ClipboardWatch : public wxEvtHandler {
 public:
  ClipboardWatch() {
    Bind(wxEVT_CLIPBOARD_CHANGED, [this](wxClipboardEvent& e) {
      hasImage_ = e.SupportsFormat(wxDF_BITMAP);
      asking_ = false;
      if (stale_) ask();
    });
  }
  bool hasImage() {
    if (!watching_) watch();
    if (stale_) ask();
    return hasImage_;
  }

 private:
  void ask() {
    // one question at a time, and none while the clipboard is open for a paste or a copy
    if (asking_ || !wxTheClipboard || wxTheClipboard->IsOpened()) return;
    asking_ = wxTheClipboard->IsSupportedAsync(this);
    stale_ = !asking_;
  }
  void watch() {
    using Get = void* (*)(void*);
    using Atom = void* (*)(const char*);
    using Connect = unsigned long (*)(void*, const char*, void (*)(void*, void*, void*), void*, void*, int);
    static const auto get = wxglue::gtk<Get>("gtk_clipboard_get");
    static const auto atom = wxglue::gtk<Atom>("gdk_atom_intern_static_string");
    static const auto connect = wxglue::gtk<Connect>("g_signal_connect_data");
    void* clipboard = get && atom ? get(atom("CLIPBOARD")) : nullptr;
    // without GTK's word, every look asks again (still asynchronously)
    if (!clipboard || !connect) return;
    connect(
        clipboard, "owner-change",
        [](void*, void*, void* self) {
          auto* watch = static_cast<ClipboardWatch*>(self);
          watch->stale_ = true;
          watch->ask();
        },
        this, nullptr, 0);
    watching_ = true;
  }
  bool hasImage_ = false, asking_ = false, stale_ = true, watching_ = false;
};

}  // namespace

bool clipboardHasImage() {
  static ClipboardWatch watch;
  return watch.hasImage();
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
  const wxString text = failure.empty() ? texts::tr(texts::kHelpFailed) : failure;
  const wxString path = helpPath();
  const wxString openerName = "xdg-open";
  wxWeakRef<wxWindow> owner = parent;
  // the caller's sentence, then the help file and why it is not shown, in the program's language
  auto fail = [text, owner](const wxString& why) {
    messageBox(text + "\n" + why, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxOK | wxICON_EXCLAMATION,
               owner.get());
  };
  if (!wxFileName::FileExists(path)) {
    fail(wxString::Format(texts::tr(texts::kHelpMissing), path));
    return;
  }
  const std::filesystem::path opener = inPath(openerName.utf8_str());
  if (opener.empty()) {
    fail(wxString::Format(texts::tr(texts::kHelpNoOpener), path, openerName));
    return;
  }
  // the path is one argument of the opener, never words of a shell's command line
  const std::string url(wxFileName::FileNameToURL(path).utf8_str());
  const char* argv[] = {opener.c_str(), url.c_str(), nullptr};
  wxLogNull quiet;  // wx's own English report is not the program's
  auto* launch = new HelpLaunch([fail, path, openerName](int status) {
    fail(wxString::Format(texts::tr(texts::kHelpNoBrowser), path, openerName, status));
  });
  if (wxExecute(argv, wxEXEC_ASYNC, launch) <= 0) {
    delete launch;
    fail(wxString::Format(texts::tr(texts::kHelpNotStarted), path, openerName));
  }
}

void startContextHelp(std::function<void()> show) {
  if (contextHelp()) return;
  contextHelp() = std::make_unique<ContextHelp>(std::move(show));
}

bool inContextHelp() { return contextHelp() != nullptr; }

std::filesystem::path profileFile(const wxString& appName) {
  const std::string name(appName.utf8_str());
  return xdgDir("XDG_CONFIG_HOME", ".config") / name / (name + ".conf");
}

void openProfile(const wxString& appName) {
  const std::filesystem::path path = profileFile(appName);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  archive::removeStaleTemporaries(path.parent_path());  // what killed saves of the settings left
  const wxString file = wxString::FromUTF8(path.string());
  delete wxConfigBase::Set(new wxFileConfig(appName, wxString(), file, wxString(), wxCONFIG_USE_LOCAL_FILE));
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
