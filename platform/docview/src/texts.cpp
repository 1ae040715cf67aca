/*
 * Lists every text the layer translates in one static vector, built on first use, so that all of
 * them can be walked, as the English-text test does.
 */
#include "docview/texts.h"

namespace docview::texts {

const std::vector<const char*>& all() {
  static const std::vector<const char*> texts{
      kSaveChanges,  kSaveFailed,    kOpenFailed,     kNotRegularFile, kFileTooLarge, kUnexpectedFormat, kFileNotFound,
      kCouldNotOpen, kUnknownFormat, kOpenTitle,      kSaveAsTitle,    kReplace,      kPrintingFailed,   kHelpFailed,
      kHelpMissing,  kHelpNoOpener,  kHelpNotStarted, kHelpNoBrowser,  kNextWindow,   kPreviousWindow,   kOtherColour};
  return texts;
}

}  // namespace docview::texts
