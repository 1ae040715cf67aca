#pragma once
// Every text the layer itself shows, in English. They are shown through wx's translations (`_()`),
// so that a program in another language shows its own words: wx's catalogue has some of them, the
// program supplies the rest at start-up (wxglue::startUp).
#include <vector>

#include <wx/string.h>
#include <wx/translation.h>

namespace docview::texts {

inline constexpr const char* kSaveChanges = "Save changes to %s?";
inline constexpr const char* kSaveFailed = "Failed to save document.";
inline constexpr const char* kOpenFailed = "Failed to open document.";
inline constexpr const char* kNotRegularFile = "Not a regular file.";
inline constexpr const char* kFileTooLarge = "The file is larger than %llu MB.";
inline constexpr const char* kUnexpectedFormat = "Unexpected file format.";
inline constexpr const char* kFileNotFound = "File \"%s\" not found.";
inline constexpr const char* kCouldNotOpen = "Sorry, could not open this file.";
inline constexpr const char* kUnknownFormat = "Sorry, the format for this file is unknown.";
inline constexpr const char* kOpenTitle = "Open File";
inline constexpr const char* kSaveAsTitle = "Save As";
inline constexpr const char* kReplace = "A file named \"%s\" already exists. Do you want to replace it?";
inline constexpr const char* kPrintingFailed = "Printing failed: %s";
inline constexpr const char* kHelpFailed = "Failed to launch help.";
// why help could not be shown: the help file, then the opener's name (and its exit status)
inline constexpr const char* kHelpMissing = "The help file %s does not exist.";
inline constexpr const char* kHelpNoOpener =
    "The help file %s cannot be shown: %s, which starts the browser, is missing.";
inline constexpr const char* kHelpNotStarted = "The help file %s cannot be shown: %s could not be started.";
inline constexpr const char* kHelpNoBrowser =
    "The help file %s cannot be shown: %s found no browser that could show it (exit status %d).";
inline constexpr const char* kNextWindow = "&Next Window\tCtrl+F6";
inline constexpr const char* kPreviousWindow = "&Previous Window\tCtrl+Shift+F6";
inline constexpr const char* kOtherColour = "Other...";

// all of the above
const std::vector<const char*>& all();

// The text in the program's language.
inline wxString tr(const char* english) { return wxGetTranslation(wxString::FromUTF8(english)); }

}  // namespace docview::texts
