#include "wxglue/startup.h"

#include <langinfo.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wxglue/gtk_lookup.h"

namespace wxglue {
namespace {

constexpr const char* kOwnDomain = "figures-own";

// A gettext catalogue (.mo) in memory: wx reads only that form, and the program's texts are a table.
std::string moCatalogue(const std::vector<Translation>& table) {
  std::vector<std::pair<std::string, std::string>> entries{
      {"",
       "Content-Type: text/plain; charset=UTF-8\n"
       "Plural-Forms: nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;\n"}};
  for (const Translation& t : table) entries.emplace_back(t.english, t.translated);
  std::sort(entries.begin(), entries.end());
  const std::uint32_t n = std::uint32_t(entries.size());
  const std::uint32_t originals = 28, translations = originals + 8 * n;
  std::string head, strings;
  auto put = [](std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  put(head, 0x950412de);
  put(head, 0);
  put(head, n);
  put(head, originals);
  put(head, translations);
  put(head, 0);  // no hash table: wx builds its own
  put(head, translations + 8 * n);
  std::string table1, table2;
  const std::uint32_t stringsAt = translations + 8 * n;
  for (int column = 0; column < 2; ++column)
    for (const auto& [english, translated] : entries) {
      const std::string& s = column == 0 ? english : translated;
      put(column == 0 ? table1 : table2, std::uint32_t(s.size()));
      put(column == 0 ? table1 : table2, stringsAt + std::uint32_t(strings.size()));
      strings += s;
      strings += '\0';
    }
  return head + table1 + table2 + strings;
}

// wx's catalogues from their files, the program's own one from memory
class Loader : public wxFileTranslationsLoader {
 public:
  explicit Loader(std::string mo) : mo_(std::move(mo)) {}
  wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override {
    if (domain != kOwnDomain) return wxFileTranslationsLoader::LoadCatalog(domain, lang);
    return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(mo_.data(), mo_.size()), domain);
  }
  wxArrayString GetAvailableTranslations(const wxString& domain) const override {
    if (domain != kOwnDomain) return wxFileTranslationsLoader::GetAvailableTranslations(domain);
    wxArrayString languages;
    languages.push_back("cs");
    return languages;
  }

 private:
  std::string mo_;
};

// WM_CLASS, by which a desktop ties a window to its menu entry (StartupWMClass): instance and class
// are the program's name. wx sets the class to the display name ("Velmundo") on every top-level
// window, and GTK takes a class only before realizing, after wx's: the property is rewritten on the
// new X window itself, once realized and before it is mapped.
struct GValueLayout {
  unsigned long type;
  std::uint64_t data[2];
};

int nameWindowClass(void*, unsigned, const GValueLayout* params, void*) {
  static const auto object = gtk<void* (*)(const GValueLayout*)>("g_value_get_object");
  static const auto isA = gtk<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
  static const auto windowType = gtk<unsigned long (*)()>("gtk_window_get_type");
  static const auto gdkWindow = gtk<void* (*)(void*)>("gtk_widget_get_window");
  static const auto atom = gtk<void* (*)(const char*, int)>("gdk_atom_intern");
  static const auto change =
      gtk<void (*)(void*, void*, void*, int, int, const unsigned char*, int)>("gdk_property_change");
  if (!object || !isA || !windowType || !gdkWindow || !atom || !change || !wxTheApp) return 1;
  void* widget = object(&params[0]);
  if (!widget || !isA(widget, windowType())) return 1;
  void* window = gdkWindow(widget);
  if (!window) return 1;
  const std::string name(wxTheApp->GetAppName().utf8_str());
  const std::string value = name + '\0' + name + '\0';
  change(window, atom("WM_CLASS", 0), atom("STRING", 0), 8, 0 /* replace */,
         reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
  return 1;  // stay for every later window
}

void nameWindowClasses() {
  static bool installed = false;
  if (installed) return;
  const auto widgetType = gtk<unsigned long (*)()>("gtk_widget_get_type");
  const auto lookup = gtk<unsigned (*)(const char*, unsigned long)>("g_signal_lookup");
  const auto addHook =
      gtk<unsigned long (*)(unsigned, std::uint32_t, int (*)(void*, unsigned, const GValueLayout*, void*), void*,
                            void (*)(void*))>("g_signal_add_emission_hook");
  if (!widgetType || !lookup || !addHook) return;
  if (const unsigned realize = lookup("realize", widgetType())) {
    addHook(realize, 0, nameWindowClass, nullptr, nullptr);
    installed = true;
  }
}

bool g_noDisplay = false;

// Stands in for wx's log until the program's start-up: holds back the one message of a toolkit that
// found no display, writes the rest as wx's own stderr log does. Known while it lives.
class StartLog;
StartLog* g_startLog = nullptr;

class StartLog : public wxLogStderr {
 public:
  StartLog() { g_startLog = this; }
  ~StartLog() override { g_startLog = nullptr; }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
    if (level == wxLOG_Error && msg == _("Unable to initialize GTK+, is DISPLAY set properly?")) {
      g_noDisplay = true;
      return;
    }
    wxLogStderr::DoLogRecord(level, msg, info);
  }
};

// wx's own log from here on, the one that shows message boxes once the program is up.
void endStartLog() {
  if (!g_startLog) return;
  wxLog* active = wxLog::SetActiveTarget(nullptr);
  if (active != g_startLog) wxLog::SetActiveTarget(active);
  delete g_startLog;
}

}  // namespace

int runGui(int argc, char** argv, const char* noDisplay) {
  // as wxIMPLEMENT_APP's main: a release build shows no assert box
  wxDISABLE_DEBUG_SUPPORT();
  delete wxLog::SetActiveTarget(new StartLog);
  const int status = wxEntry(argc, argv);
  endStartLog();
  if (!g_noDisplay) return status;
  std::fprintf(stderr, "%s\n", noDisplay);
  return 1;
}

void startUp(Language language, const std::vector<Translation>& own) {
  endStartLog();
  wxUILocale::UseDefault();
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  if (language == Language::Czech) {
    // gettext (GTK's texts) follows LANGUAGE unless the messages locale is "C"; C.UTF-8 is not
    setenv("LANGUAGE", "cs", 1);
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || !std::strcmp(messages, "C") || !std::strcmp(messages, "POSIX"))
      std::setlocale(LC_MESSAGES, "C.UTF-8");
    auto* translations = new wxTranslations;
    translations->SetLoader(new Loader(moCatalogue(own)));
    translations->SetLanguage("cs");
    translations->AddStdCatalog();
    // added last, searched first
    translations->AddCatalog(kOwnDomain);
    wxTranslations::Set(translations);
  } else {
    // the "C" messages locale translates nothing, whatever LANGUAGE says
    std::setlocale(LC_MESSAGES, "C");
  }
  wxInitAllImageHandlers();
  nameWindowClasses();
}

void allocateBeforeFirstShow(wxTopLevelWindow& window) {
  struct Allocation {
    int x, y, width, height;
  };
  static const auto realized = gtk<int (*)(void*)>("gtk_widget_get_realized");
  static const auto getAllocation = gtk<void (*)(void*, Allocation*)>("gtk_widget_get_allocation");
  static const auto setAllocation = gtk<void (*)(void*, const Allocation*)>("gtk_widget_set_allocation");
  void* widget = window.GetHandle();
  if (!widget || !realized || !getAllocation || !setAllocation || window.IsShown() || realized(widget)) return;
  Allocation a{};
  getAllocation(widget, &a);
  const wxSize size = window.GetSize();
  if (a.width > 1 || size.x < 2 || size.y < 2) return;  // sized by GTK already, or nothing to give
  a.width = size.x;
  a.height = size.y;
  setAllocation(widget, &a);
}

}  // namespace wxglue
