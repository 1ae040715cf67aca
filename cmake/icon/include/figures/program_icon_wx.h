#pragma once
// The program's icon for wxWidgets windows.
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

#include "figures/program_icon.h"

namespace figures {

// Every size, for a frame's SetIcons.
inline wxIconBundle programIconBundle() {
  wxIconBundle bundle;
  for (int i = 0; i < kProgramIconCount; ++i) {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap::NewFromPNGData(kProgramIcon[i].data, kProgramIcon[i].length));
    bundle.AddIcon(icon);
  }
  return bundle;
}

// The picture of the given size (the nearest larger one drawn, else the largest).
inline wxBitmap programIconBitmap(int size) {
  int i = 0;
  while (i + 1 < kProgramIconCount && kProgramIcon[i].size < size) ++i;
  return wxBitmap::NewFromPNGData(kProgramIcon[i].data, kProgramIcon[i].length);
}

}  // namespace figures
