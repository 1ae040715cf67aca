#pragma once

namespace wxglue {

// The language of the toolkit's own texts: message-box buttons, file, colour and print dialogs.
enum class Language { English, Czech };

// Start-up of every GUI program, called first in OnInit: wxUILocale::UseDefault() (wxGTK never calls
// setlocale, and without it UTF-8 literals such as Czech texts turn into empty strings), a UTF-8
// character type even when the environment names none, LC_NUMERIC kept at "C" so that files written
// with printf-style formatting never get a decimal comma (read typed numbers with the locale's
// separator from wxUILocale instead), and all image handlers. The toolkit then speaks the program's
// language whatever the user's locale: English, or Czech from wx's and GTK's Czech catalogues.
void startUp(Language language = Language::English);

}  // namespace wxglue
