#pragma once
// Kalmetra's resources: menus 128 and 129, accelerator table 128, toolbars 128 to 130, the string
// table, the About dialog 100 and the panel dialogs 136 to 138, and the toolbar images.
#include <vector>

#include <wx/bitmap.h>

#include "docview/resources.h"
#include "docview/toolbar.h"
#include "kalmetra/lattice.h"
#include "wxglue/startup.h"

namespace kalmetra::res {

const docview::MenuDef& menuNoDocument();  // 128
const docview::MenuDef& menuDocument();    // 129
const std::vector<docview::Accel>& accelerators();
const docview::StringTable& strings();
// Czech for the texts of the toolkit and the layers that their catalogues lack
const std::vector<wxglue::Translation>& translations();

const std::vector<docview::ToolbarButton>& toolbarMain();     // 128
const std::vector<docview::ToolbarButton>& toolbarLattice();  // 129
const std::vector<docview::ToolbarButton>& toolbarModes();    // 130
wxBitmapBundle toolbarImage(int command);
wxBitmap programIcon();  // 128: the main window and the About box

const docview::DialogTemplate& aboutDialog();  // 100
// The symmetry panel of a lattice type (its dialog and resource number, 136 to 138 in the order of
// the types); the quadrilateral's for a code no lattice has.
struct PanelResource {
  const docview::DialogTemplate& dialog;
  int id;
};
PanelResource symmetryPanel(LatticeType type);

constexpr int kIdGroupName = 1040, kIdUpdate = 1059;
constexpr int kIdShapeEquilateral = 1048, kIdShapeRightIsosceles = 1050, kIdShapeRight = 1051;

}  // namespace kalmetra::res
