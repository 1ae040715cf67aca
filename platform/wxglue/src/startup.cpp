#include "wxglue/startup.h"

#include <langinfo.h>
#include <wx/image.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace wxglue {

void startUp(Language language) {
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
    translations->SetLanguage("cs");
    translations->AddStdCatalog();
    wxTranslations::Set(translations);
  } else {
    // the "C" messages locale translates nothing, whatever LANGUAGE says
    std::setlocale(LC_MESSAGES, "C");
  }
  wxInitAllImageHandlers();
}

}  // namespace wxglue
