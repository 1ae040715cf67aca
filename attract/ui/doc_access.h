#pragma once
// How the finder's views reach the engine's document: the wx document of the program inherits
// IAttractDocAccess, and its view hints travel through wxDocument::UpdateAllViews as a HintObject.
#include <wx/object.h>

#include "attract/attract_doc.h"

namespace attract::ui {

class IAttractDocAccess {
 public:
  virtual ~IAttractDocAccess() = default;
  virtual attract::CAttractDoc& Core() = 0;
};

// The hint bits of attract::Hint.
class HintObject : public wxObject {
 public:
  explicit HintObject(int bits) : bits(bits) {}
  int bits;
};

}  // namespace attract::ui
