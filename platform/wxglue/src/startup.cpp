#include "wxglue/startup.h"

#include <langinfo.h>
#include <wx/image.h>
#include <wx/uilocale.h>

#include <clocale>
#include <cstring>

namespace wxglue {

void startUp() {
  wxUILocale::UseDefault();
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  wxInitAllImageHandlers();
}

}  // namespace wxglue
