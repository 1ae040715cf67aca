#pragma once
// drovani2's resources: menus 128 and 129, accelerator table 128 (with the plain keys that the frame
// dispatches itself), toolbar 128 with its images, the string table, cursors 130 to 133 and 136,
// the About box 100 and the colour settings dialog 103.
#include <vector>

#include <wx/bitmap.h>
#include <wx/cursor.h>

#include "docview/resources.h"
#include "docview/toolbar.h"

namespace drovani2::res {

// The program's own commands.
enum Command : int {
  kCmdAddTiles = 32771,
  kCmdDeleteTiles = 32772,
  kCmdZoomInMode = 32773,
  kCmdZoomOutMode = 32775,
  kCmdZoomToFit = 32776,
  kCmdZoomIn = 32777,
  kCmdZoomOut = 32778,
  kCmdGreenConwayP2 = 32779,
  kCmdMiddleLines = 32780,
  kCmdDeflate = 32782,
  kCmdRhombs = 32783,
  kCmdFill = 32784,
  kCmdColorSettings = 32786,
  kCmdBorderLines = 32787,
  kCmdClear = 32788,
  kCmdSun = 32789,
  kCmdStar = 32790,
  kCmdAce = 32791,
  kCmdDeuce = 32792,
  kCmdJack = 32793,
  kCmdQueen = 32794,
  kCmdKing = 32795,
  kCmdKite = 32797,
  kCmdDart = 32798,
  kCmdSaveAsImage = 32799,
  kCmdSaveAsPostScript = 32800,
  kCmdRedConwayP2 = 32802,
  kCmdSetP2 = 32803,
  kCmdSetP1 = 32804,
  kCmdSetP3 = 32805,
  kCmdGreenConwayP3 = 32809,
  kCmdRedConwayP3 = 32810,
};

// Cursor resources.
enum CursorId : int { kCurZoomIn = 130, kCurAddTiles = 131, kCurDeleteTiles = 132, kCurZoomOut = 133, kCurHand = 136 };

// Controls of dialogs 100 and 103.
enum ControlId : int {
  kIdLink = 1003,
  kIdBorder = 1002,
  kIdGreenP2 = 1006,
  kIdRedP2 = 1007,
  kIdFill1 = 1008,
  kIdFill2 = 1009,
  kIdGreenP3 = 1010,
  kIdWidthSlider = 1011,
  kIdRedP3 = 1012,
  kIdWidthLabel = 1015,
};

// Placeholders in menu 129's File popup for its two submenus.
constexpr int kSubmenuTile = -2, kSubmenuPrototile = -3;
const docview::MenuDef& menuNoDocument();  // 128
const docview::MenuDef& menuDocument();    // 129
// A menu bar with the toolbar's images beside the matching commands and the submenus in place.
wxMenuBar* buildMenuBar(const docview::MenuDef& def);
// The table with modifiers (wx accelerators); the plain keys are listed apart because GTK's menus
// do not fire them.
const std::vector<docview::Accel>& accelerators();
struct PlainKey {
  int character;
  int command;
};
const std::vector<PlainKey>& plainKeys();
const docview::StringTable& strings();

const std::vector<docview::ToolbarButton>& toolbar();  // 128
// The toolbar image of a command; an invalid bitmap for commands without one.
wxBitmapBundle toolbarImage(int command);
bool hasToolbarImage(int command);
// Commands with an on/off state: check buttons on the toolbar, check items in the menus.
bool isCheckCommand(int command);

wxCursor cursor(int id);
wxBitmap aboutPicture();  // bitmap 135

const docview::DialogTemplate& aboutDialog();          // 100
const docview::DialogTemplate& colorSettingsDialog();  // 103

}  // namespace drovani2::res
