#pragma once
#include <vector>

class wxTopLevelWindow;

namespace wxglue {

// The language of the toolkit's own texts: message-box buttons, file, colour and print dialogs.
enum class Language { English, Czech };

// A program's own translation of an English text that wx or a layer shows (through `_()`).
struct Translation {
  const char* english;
  const char* translated;  // UTF-8
};

// Start-up of every GUI program, called first in OnInit: wxUILocale::UseDefault() (wxGTK never calls
// setlocale, and without it UTF-8 literals such as Czech texts turn into empty strings), a UTF-8
// character type even when the environment names none, LC_NUMERIC kept at "C" so that files written
// with printf-style formatting never get a decimal comma (read typed numbers with the locale's
// separator from wxUILocale instead), and all image handlers. The toolkit then speaks the program's
// language whatever the user's locale: English, or Czech from wx's and GTK's Czech catalogues. For a
// language other than English, `own` supplies the texts those catalogues lack (and wins where both
// have one). Every top-level window's WM_CLASS (instance and class) is then the application's name.
void startUp(Language language = Language::English, const std::vector<Translation>& own = {});

// A GUI program's main(): runs the application that wxIMPLEMENT_APP_NO_MAIN names. When the toolkit
// finds no display, wx would say so in English and end with status 255; the program says
// `noDisplay` (its own words, its own language) on standard error instead and ends with status 1.
// Whatever else wx logs before the program's start-up goes to standard error as wx writes it. As
// wxIMPLEMENT_APP's main, a release build disables wx's asserts.
int runGui(int argc, char** argv, const char* noDisplay);

// Called by a top-level window's Show before the first one. Under a window manager that reports frame
// extents, wx realizes the window at a placeholder allocation of 2x1 px and shows it only once the
// extents arrive; GTK then lays out the first show at that allocation, below the menu bar's minimum
// (Gtk-CRITICAL "extra_space >= 0"). The window's own size as its allocation makes that layout a real
// one; the window manager's configure follows as before.
void allocateBeforeFirstShow(wxTopLevelWindow& window);

}  // namespace wxglue
