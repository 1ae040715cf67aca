/*
 * Holds the program's interface resources as function-local static tables and builds wxWidgets
 * objects from them. buildMenuBar walks a MenuDef, expanding the submenu placeholders through
 * submenu(), taking help prompts from strings() and deciding per item between a check mark and an
 * image through isCheckCommand, which reads the Check styles of toolbar(). Toolbar images come
 * from wxArtProvider for stock commands or are painted at any scale by drawn() on a 16 x 15 design
 * grid. Cursors and the about picture are painted the same way into bitmaps, and the dialog
 * templates give control positions and sizes.
 */
#include "drovani2/res/resources.h"

#include <algorithm>
#include <cmath>

#include <wx/artprov.h>
#include <wx/image.h>

#include "docview/frames.h"
#include "paint/dc.h"
#include "wxglue/image.h"

namespace drovani2::res {

using namespace docview;

// Built once on first call and returned by reference, so callers may keep the reference for the
// program's lifetime; the empty {} entries are default MenuItems placed between groups.
const MenuDef& menuNoDocument() {
  static const MenuDef m{
      {"&File",
       {{kCmdFileNew, "&New\tCtrl+N"},
        {kCmdFileOpen, "&Open...\tCtrl+O"},
        {},
        {kCmdPrintSetup, "P&rint Setup..."},
        {},
        {kCmdMruFirst, "Recent File"},
        {},
        {kCmdAppExit, "E&xit"}}},
      {"&View", {{kCmdViewToolbar, "&Toolbar"}, {kCmdViewStatusBar, "&Status Bar"}}},
      {"&Help", {{kCmdAppAbout, "&About drovani2..."}}},
  };
  return m;
}

// Menu set for when a document is open. The kSubmenuTile and kSubmenuPrototile entries are
// placeholders that buildMenuBar replaces with the lists from submenu(). The text after each tab
// is display text only: the Ctrl shortcuts are bound by accelerators() and the single keys such as
// I, O, + and Space by plainKeys().
const MenuDef& menuDocument() {
  static const MenuDef m{
      {"&File",
       {{kCmdFileNew, "&New\tCtrl+N"},
        {kCmdClear, "C&lear\tCtrl+L"},
        {kSubmenuTile, "Clear and Insert &Tile"},
        {kSubmenuPrototile, "Clear and &Insert Prototile"},
        {},
        {kCmdFileOpen, "&Open...\tCtrl+O"},
        {kCmdFileClose, "&Close"},
        {kCmdFileSave, "&Save\tCtrl+S"},
        {kCmdFileSaveAs, "Save &As..."},
        {},
        {kCmdSaveAsImage, "Sav&e as Image\tCtrl+E"},
        {kCmdSaveAsPostScript, "Save as Po&stScript"},
        {},
        {kCmdMruFirst, "Recent File"},
        {},
        {kCmdAppExit, "E&xit"}}},
      {"&Edit",
       {{kCmdEditUndo, "&Undo\tCtrl+Z"},
        {},
        {kCmdEditCopy, "&Copy Image\tCtrl+C"},
        {},
        {kCmdDeflate, "D&eflate Tiling\tCtrl+D"}}},
      {"&View",
       {{kCmdViewToolbar, "&Toolbar"},
        {kCmdViewStatusBar, "&Status Bar"},
        {},
        {kCmdZoomInMode, "Zoom &In Mode\tI"},
        {kCmdZoomOutMode, "Zoom &Out Mode\tO"},
        {kCmdZoomIn, "Zoom In\t+"},
        {kCmdZoomOut, "Zoom Out\t-"},
        {},
        {kCmdZoomToFit, "Zoom to Fit Window\tSpace"},
        {},
        {kCmdSetP1, "Show Penrose set P1\t1"},
        {kCmdSetP2, "Show Penrose set P2\t2"},
        {kCmdSetP3, "Show Penrose set P3\t3"},
        {},
        {kCmdBorderLines, "Show Border Lines\tCtrl-B"},
        {kCmdMiddleLines, "Show Middle lines\tCtrl-M"},
        {},
        {kCmdRedConwayP2, "Show Red Conway Lines\tCtrl-R"},
        {kCmdGreenConwayP2, "Show Green Conway Lines\tCtrl-G"},
        {kCmdGreenConwayP3, "Show Conway Lines for P3"},
        {},
        {kCmdColorSettings, "Color Settings\tP"}}},
      {"&Window", {{kCmdWindowCascade, "&Cascade"}, {kCmdWindowTile, "&Tile"}, {kCmdWindowArrange, "&Arrange Icons"}}},
      {"&Help", {{kCmdHelpUsing, "Contents"}, {}, {kCmdAppAbout, "&About Drovani 2..."}}},
  };
  return m;
}

// Any placeholder other than kSubmenuTile gets the prototile list, including an id that is not a
// placeholder at all.
const std::vector<MenuItem>& submenu(int placeholder) {
  static const std::vector<MenuItem> tile{{kCmdDart, "&Dart\tCtrl+1"}, {kCmdKite, "&Kite\tCtrl+2"}};
  static const std::vector<MenuItem> prototile{{kCmdSun, "&Sun\tCtrl+3"},   {kCmdStar, "S&tar\tCtrl+4"},
                                               {kCmdAce, "&Ace\tCtrl+5"},   {kCmdDeuce, "&Deuce\tCtrl+6"},
                                               {kCmdJack, "&Jack\tCtrl+7"}, {kCmdQueen, "&Queen\tCtrl+8"},
                                               {kCmdKing, "&King\tCtrl+9"}};
  return placeholder == kSubmenuTile ? tile : prototile;
}

// Returns a new menu bar that the caller owns until it is handed to a frame; the menus and items
// created inside are owned by the bar through Append.
wxMenuBar* buildMenuBar(const MenuDef& def) {
  // Source of the help prompt given to each normal item below.
  const StringTable& texts = strings();
  // The lambda receives itself as self because a lambda cannot name itself, which lets submenus be
  // filled recursively.
  auto fill = [&](wxMenu* menu, const std::vector<MenuItem>& items, auto& self) -> void {
    for (const MenuItem& item : items) {
      if (item.id == kCmdMruFirst) {
        // the placeholder the recent-file list puts its entries in place of
        menu->Append(menuId(item.id, false), wxString::FromUTF8(item.text));
        // Skips the prompt and image that normal items get.
        continue;
      }
      if (item.id == kSeparator) {
        menu->AppendSeparator();
      } else if (item.id == kSubmenuTile || item.id == kSubmenuPrototile) {
        // Owned by the parent menu once AppendSubMenu takes it.
        auto* sub = new wxMenu;
        // Fills the submenu by the same rules, so its items also get prompts, check marks and
        // images.
        self(sub, submenu(item.id), self);
        menu->AppendSubMenu(sub, wxString::FromUTF8(item.text));
      } else {
        // GTK shows either an image or a check mark: a command with a state gets the check mark.
        // The image goes on before the item is added: GTK builds image items only then.
        const bool check = isCheckCommand(item.id);
        auto* mi = new wxMenuItem(menu, menuId(item.id), wxString::FromUTF8(item.text), texts.prompt(item.id),
                                  check ? wxITEM_CHECK : wxITEM_NORMAL);
        // Only non-check items get an image: kCmdDeflate, painted by drawn(), gets one, while
        // kCmdSetP1, a Check button in toolbar(), gets a check mark instead.
        if (!check && hasToolbarImage(item.id)) mi->SetBitmap(toolbarImage(item.id));
        menu->Append(mi);
      }
    }
  };
  auto* bar = new wxMenuBar;
  // Popups are appended in the order of the MenuDef, which sets their left-to-right order on the
  // bar.
  for (const Popup& p : def) {
    auto* menu = new wxMenu;
    fill(menu, p.items, fill);
    bar->Append(menu, wxString::FromUTF8(p.title));
  }
  return bar;
}

// Binds the Ctrl shortcuts shown in the menu texts, plus keys for commands that have no entry in
// the menus above (Print, Cut, Paste, F6 pane switching) and alternates: Alt+Backspace undo,
// Shift+Delete cut, Ctrl+Insert copy, Shift+Insert paste. Ctrl+1 inserts a dart, while plain '1'
// in plainKeys shows set P1.
const std::vector<Accel>& accelerators() {
  static const std::vector<Accel> a{{wxACCEL_CTRL, '1', kCmdDart},
                                    {wxACCEL_CTRL, '2', kCmdKite},
                                    {wxACCEL_CTRL, '3', kCmdSun},
                                    {wxACCEL_CTRL, '4', kCmdStar},
                                    {wxACCEL_CTRL, '5', kCmdAce},
                                    {wxACCEL_CTRL, '6', kCmdDeuce},
                                    {wxACCEL_CTRL, '7', kCmdJack},
                                    {wxACCEL_CTRL, '8', kCmdQueen},
                                    {wxACCEL_CTRL, '9', kCmdKing},
                                    {wxACCEL_CTRL, 'B', kCmdBorderLines},
                                    {wxACCEL_CTRL, 'C', kCmdEditCopy},
                                    {wxACCEL_CTRL, 'D', kCmdDeflate},
                                    {wxACCEL_CTRL, 'E', kCmdSaveAsImage},
                                    {wxACCEL_CTRL, 'G', kCmdGreenConwayP2},
                                    {wxACCEL_CTRL, 'L', kCmdClear},
                                    {wxACCEL_CTRL, 'M', kCmdMiddleLines},
                                    {wxACCEL_CTRL, 'N', kCmdFileNew},
                                    {wxACCEL_CTRL, 'O', kCmdFileOpen},
                                    {wxACCEL_CTRL, 'P', kCmdPrint},
                                    {wxACCEL_CTRL, 'R', kCmdRedConwayP2},
                                    {wxACCEL_CTRL, 'S', kCmdFileSave},
                                    {wxACCEL_CTRL, 'V', kCmdEditPaste},
                                    {wxACCEL_CTRL, 'X', kCmdEditCut},
                                    {wxACCEL_CTRL, 'Z', kCmdEditUndo},
                                    {wxACCEL_ALT, WXK_BACK, kCmdEditUndo},
                                    {wxACCEL_SHIFT, WXK_DELETE, kCmdEditCut},
                                    {wxACCEL_CTRL, WXK_INSERT, kCmdEditCopy},
                                    {wxACCEL_SHIFT, WXK_INSERT, kCmdEditPaste},
                                    {wxACCEL_NORMAL, WXK_F6, kCmdNextPane},
                                    {wxACCEL_SHIFT, WXK_F6, kCmdPrevPane}};
  return a;
}

// Keys pressed without a modifier; they match the single-key shortcut texts of menuDocument's View
// menu, e.g. Space for Zoom to Fit Window.
const std::vector<PlainKey>& plainKeys() {
  static const std::vector<PlainKey> k{{'+', kCmdZoomIn},     {'-', kCmdZoomOut},     {' ', kCmdZoomToFit},
                                       {'i', kCmdZoomInMode}, {'o', kCmdZoomOutMode}, {'p', kCmdColorSettings},
                                       {'1', kCmdSetP1},      {'2', kCmdSetP2},       {'3', kCmdSetP3}};
  return k;
}

// Prompts keyed by command id; a text may hold a description followed, after a newline, by a short
// title, as kCmdZoomToFit does. Entries without a newline carry only the description, and some
// ids, such as kCmdAddTiles, appear in no menu shown here.
const StringTable& strings() {
  static const StringTable t({
      {kCmdAddTiles, "Mode in which you add tiles"},
      {kCmdDeleteTiles, "Mode in which you delete tiles"},
      {kCmdZoomInMode, "Click or drag a rectangle to zoom in\nZoom in mode"},
      {kCmdZoomOutMode, "Click to zoom out\nZoom out mode"},
      {kCmdZoomToFit, "Fits the whole page into the window\nZoom to fit window"},
      {kCmdZoomIn, "Zooms in"},
      {kCmdZoomOut, "Zooms fast out"},
      {kCmdGreenConwayP2, "Show green Conway lines of the kites and darts\nGreen Conway lines"},
      {kCmdMiddleLines, "Show the middle lines of the tiles\nMiddle lines"},
      {kCmdDeflate, "Deflates the tiling by one generation\nDeflate tiling"},
      {kCmdRhombs, "Show penrose rhombes\nShow rhombes"},
      {kCmdFill, "Fill mode switch\nFill mode"},
      {kCmdColorSettings, "Sets the colors and the width of the Conway stripes\nColor settings"},
      {kCmdBorderLines, "Show the border lines of the tiles\nBorder lines"},
      {kCmdClear, "Clears the tiling"},
      {kCmdSun, "Clears the tiling and inserts the sun"},
      {kCmdStar, "Clears the tiling and inserts the star"},
      {kCmdAce, "Clears the tiling and inserts the ace"},
      {kCmdDeuce, "Clears the tiling and inserts the deuce"},
      {kCmdJack, "Clears the tiling and inserts the jack"},
      {kCmdQueen, "Clears the tiling and inserts the queen"},
      {kCmdKing, "Clears the tiling and inserts the king"},
      {kCmdKite, "Clears the tiling and inserts a kite"},
      {kCmdDart, "Clears the tiling and inserts a dart"},
      {kCmdSaveAsImage, "Saves the window as a PNG, JPEG or TIFF picture"},
      {kCmdSaveAsPostScript, "Saves the window as a PostScript file"},
      {kCmdRedConwayP2, "Show red Conway lines of the kites and darts\nRed Conway lines"},
      {kCmdSetP2, "Show the tiling as kites and darts\nPenrose set P2"},
      {kCmdSetP1, "Show the tiling as pentagons, stars, boats and rhombs\nPenrose set P1"},
      {kCmdSetP3, "Show the tiling as thick and thin rhombs\nPenrose set P3"},
      {kCmdGreenConwayP3, "Show the first Conway lines of the rhombs\nConway lines for P3"},
      {kCmdRedConwayP3, "Show the second Conway lines of the rhombs\nSecond Conway lines for P3"},
      {kCmdFileNew, "Create a new document\nNew"},
      {kCmdFileOpen, "Open an existing document\nOpen"},
      {kCmdFileClose, "Close the active document\nClose"},
      {kCmdFileSave, "Save the active document\nSave"},
      {kCmdFileSaveAs, "Save the active document with a new name\nSave As"},
      {kCmdPrintSetup, "Change the printer and printing options\nPage Setup"},
      {kCmdPrint, "Print the active document\nPrint"},
      {kCmdPrintDirect, "Print the active document using current options\nQuick Print"},
      {kCmdPrintPreview, "Display full pages\nPrint Preview"},
      {kCmdMruFirst, "Open this document"},
      {kCmdEditCopy, "Copy the window to the Clipboard as a picture\nCopy Image"},
      {kCmdEditUndo, "Undo the last action\nUndo"},
      {kCmdAppAbout, "Display program information, version number and copyright\nAbout"},
      {kCmdAppExit, "Quit the application; prompts to save documents\nExit"},
      {kCmdHelpUsing, "List Help topics\nHelp Topics"},
      {kCmdViewToolbar, "Show or hide the toolbar\nToggle ToolBar"},
      {kCmdViewStatusBar, "Show or hide the status bar\nToggle StatusBar"},
      {kCmdWindowCascade, "Arrange windows so they overlap\nCascade Windows"},
      {kCmdWindowTile, "Arrange windows as non-overlapping tiles\nTile Windows"},
      {kCmdWindowArrange, "Arrange icons at the bottom of the window\nArrange Icons"},
  });
  return t;
}

// The order here is the button order; {} entries are separators. S::Check marks toggle buttons,
// and isCheckCommand reads these styles to make the matching menu items check items, so changing a
// style here also changes the menu.
const std::vector<ToolbarButton>& toolbar() {
  using S = ButtonStyle;
  static const std::vector<ToolbarButton> b{{kCmdFileNew},
                                            {kCmdFileOpen},
                                            {kCmdFileSave},
                                            {},
                                            {kCmdEditCopy},
                                            {kCmdPrint},
                                            {},
                                            {kCmdZoomInMode, S::Check},
                                            {kCmdZoomOutMode, S::Check},
                                            {kCmdZoomToFit},
                                            {},
                                            {kCmdSetP1, S::Check},
                                            {kCmdSetP2, S::Check},
                                            {kCmdSetP3, S::Check},
                                            {},
                                            {kCmdBorderLines, S::Check},
                                            {kCmdMiddleLines, S::Check},
                                            {kCmdFill, S::Check},
                                            {},
                                            {kCmdRedConwayP2, S::Check},
                                            {kCmdGreenConwayP2, S::Check},
                                            {kCmdGreenConwayP3, S::Check},
                                            {kCmdRedConwayP3, S::Check},
                                            {},
                                            {kCmdColorSettings},
                                            {kCmdDeflate},
                                            {},
                                            {kCmdAppAbout}};
  return b;
}

namespace {

// Grey background behind the drawn button images and the about picture.
const paint::Color kFace = paint::rgb(192, 192, 192);

// A magnifying glass with its lens at (cx, cy), radius r, handle towards the lower right.
void magnifier(paint::DC& dc, int cx, int cy, int r, int handle, int width) {
  {
    // The handle is drawn first, in its own scope, so its pen is released and the lens is drawn
    // over the handle's inner end; the handle is one unit wider than the outline.
    auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, width + 1, paint::rgb(90, 60, 30)});
    // With r = 5 this gives d = int(3.6) = 3, so a handle of 4 runs from (cx+3, cy+3) to (cx+7,
    // cy+7).
    const int d = int(r * 0.72);
    dc.moveTo(cx + d, cy + d);
    dc.lineTo(cx + d + handle, cy + d + handle);
  }
  auto brush = dc.select(paint::Brush::solid(paint::rgb(220, 240, 255)));
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, width, paint::kBlack});
  // The box spans cx-r to cx+r+1, 2r+1 units wide and centred on cx.
  dc.ellipse(cx - r, cy - r, cx + r + 1, cy + r + 1);
}

void plusMinus(paint::DC& dc, int cx, int cy, int half, bool plus, int width) {
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, width, paint::kBlack});
  // The horizontal bar is drawn for both signs, the vertical one only for plus; with half = 2 the
  // bar runs from cx-2 to cx+3.
  dc.moveTo(cx - half, cy);
  dc.lineTo(cx + half + 1, cy);
  if (plus) {
    dc.moveTo(cx, cy - half);
    dc.lineTo(cx, cy + half + 1);
  }
}

// Copies the brace list into a vector so call sites can pass point literals directly.
void polygon(paint::DC& dc, std::initializer_list<paint::Point> pts) { dc.polygon(std::vector<paint::Point>(pts)); }

// The width of a thin line in a button image: one pixel at 1x, and as many as the scale at more.
int thin(const paint::DC& dc) { return dc.mapMode() == paint::MapMode::Text ? 0 : 1; }

// A small digit drawn with lines (the toolbar's text is too small for a font).
void digit(paint::DC& dc, int d, int x, int y) {
  // Segments are offsets from (x, y) on a grid about 5 wide and 7 tall; digits other than 1, 2 and
  // 3 draw nothing.
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, thin(dc), paint::kBlack});
  auto seg = [&](int x0, int y0, int x1, int y1) {
    dc.moveTo(x + x0, y + y0);
    dc.lineTo(x + x1, y + y1);
  };
  switch (d) {
    case 1:
      seg(2, 0, 2, 7);
      seg(1, 1, 2, 0);
      seg(1, 6, 4, 6);
      break;
    case 2:
      seg(0, 1, 1, 0);
      seg(1, 0, 3, 0);
      seg(3, 0, 4, 1);
      seg(4, 1, 4, 3);
      seg(4, 3, 0, 6);
      seg(0, 6, 5, 6);
      break;
    case 3:
      seg(0, 0, 4, 0);
      seg(4, 0, 2, 3);
      seg(2, 3, 4, 4);
      seg(4, 4, 4, 6);
      seg(4, 6, 0, 6);
      break;
  }
}

void letterP(paint::DC& dc, int x, int y) {
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, thin(dc), paint::kBlack});
  // Stem first, then the bowl from (x, y) round to (x, y+3); letterP(dc, 3, 4) as drawn() calls it
  // puts the stem at x = 3 from y = 11 up to y = 3.
  dc.moveTo(x, y + 7);
  dc.lineTo(x, y - 1);
  dc.moveTo(x, y);
  dc.lineTo(x + 3, y);
  dc.lineTo(x + 4, y + 1);
  dc.lineTo(x + 4, y + 2);
  dc.lineTo(x + 3, y + 3);
  dc.lineTo(x, y + 3);
}

// An arc in the corner of a tile half, as the Conway lines are drawn.
void conwayIcon(paint::DC& dc, paint::Color c) {
  {
    // Same triangle as the Border Lines image, drawn in its own scope so its pen and brush are
    // released before the coloured arc.
    auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, thin(dc), paint::kBlack});
    auto brush = dc.select(paint::Brush::solid(paint::kWhite));
    polygon(dc, {{1, 13}, {14, 13}, {8, 2}});
  }
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 2, c});
  dc.setArcDirection(paint::ArcDirection::CounterClockwise);
  // The first four arguments span x -6..8 and y 6..20, centred on (1, 13), the triangle's
  // lower-left corner, so the arc curves round that corner.
  dc.arc(-6, 6, 8, 20, 6, 13, 4, 7);
}

// Designed in 16 x 15 pixels, drawn at `scale` times that.
paint::Bitmap drawn(int command, int scale) {
  // The bitmap has the full pixel size; the mapping below lets the cases keep drawing in design
  // coordinates.
  paint::Bitmap b(16 * scale, 15 * scale);
  b.fill(kFace);
  paint::DC dc(b);
  // At scale 1 no mapping is set. Above it, logical 16 x 15 is stretched to 16*scale x 15*scale
  // pixels; at scale 2 the bitmap is 32 x 30 and design point (8, 7) lands on pixel (16, 14).
  if (scale > 1) {
    dc.setMapMode(paint::MapMode::Anisotropic);
    dc.setWindowExt(16, 15);
    dc.setViewportExt(16 * scale, 15 * scale);
  }
  // Default black pen and white brush for the cases that do not select their own; the Border Lines
  // triangle, for instance, is outlined black and filled white.
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, thin(dc), paint::kBlack});
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  switch (command) {
    case kCmdZoomInMode:
      magnifier(dc, 6, 6, 5, 4, thin(dc));
      plusMinus(dc, 6, 6, 2, true, thin(dc));
      break;
    case kCmdZoomOutMode:
      magnifier(dc, 6, 6, 5, 4, thin(dc));
      plusMinus(dc, 6, 6, 2, false, thin(dc));
      break;
    case kCmdZoomToFit: {  // a page with arrows to its corners
      dc.rectangle(3, 3, 13, 12);
      // Selected after the page rectangle is drawn, so the page stays white and only the corner
      // arrows are black.
      auto fill = dc.select(paint::Brush::solid(paint::kBlack));
      polygon(dc, {{0, 0}, {4, 0}, {0, 4}});
      polygon(dc, {{15, 0}, {11, 0}, {15, 4}});
      polygon(dc, {{0, 14}, {4, 14}, {0, 10}});
      polygon(dc, {{15, 14}, {11, 14}, {15, 10}});
      break;
    }
    case kCmdSetP1:
    case kCmdSetP2:
    case kCmdSetP3:
      letterP(dc, 3, 4);
      // Picks the digit that goes after the P: 1, 2 or 3.
      digit(dc, command == kCmdSetP1 ? 1 : command == kCmdSetP2 ? 2 : 3, 9, 4);
      break;
    case kCmdBorderLines: polygon(dc, {{1, 13}, {14, 13}, {8, 2}}); break;
    case kCmdMiddleLines: {
      // Dotted pen for the two middle lines.
      auto dot = dc.select(paint::Pen{paint::PenStyle::Dot, 0, paint::kBlack});
      dc.moveTo(2, 12);
      dc.lineTo(14, 2);
      dc.moveTo(2, 7);
      dc.lineTo(15, 7);
      break;
    }
    case kCmdFill: {
      auto fill = dc.select(paint::Brush::solid(paint::rgb(100, 100, 100)));
      // Dark left half and light right half, split at x = 8 along the vertical through the apex
      // (8, 2).
      polygon(dc, {{1, 13}, {8, 13}, {8, 2}});
      auto fill2 = dc.select(paint::Brush::solid(paint::rgb(200, 200, 200)));
      polygon(dc, {{8, 13}, {14, 13}, {8, 2}});
      break;
    }
    case kCmdRedConwayP2: conwayIcon(dc, paint::rgb(255, 0, 0)); break;
    case kCmdGreenConwayP2: conwayIcon(dc, paint::rgb(0, 170, 0)); break;
    case kCmdGreenConwayP3: conwayIcon(dc, paint::rgb(230, 200, 0)); break;
    case kCmdRedConwayP3: conwayIcon(dc, paint::rgb(0, 0, 255)); break;
    case kCmdColorSettings:
      // Four swatches in the quadrants; fillRect takes its brush directly, so the selected white
      // brush stays unchanged.
      dc.fillRect({1, 1, 8, 7}, paint::Brush::solid(paint::rgb(255, 0, 0)));
      dc.fillRect({8, 1, 15, 7}, paint::Brush::solid(paint::rgb(0, 190, 0)));
      dc.fillRect({1, 8, 8, 14}, paint::Brush::solid(paint::rgb(0, 0, 255)));
      dc.fillRect({8, 8, 15, 14}, paint::Brush::solid(paint::rgb(255, 230, 0)));
      break;
    case kCmdDeflate: {  // a triangle split into smaller ones
      polygon(dc, {{1, 13}, {14, 13}, {8, 1}});
      // The inner triangle joins edge points (4, 7) and (11, 7) with the base point (8, 13).
      dc.moveTo(4, 7);
      dc.lineTo(8, 13);
      dc.lineTo(11, 7);
      dc.lineTo(4, 7);
      break;
    }
    // Commands not listed leave a plain grey bitmap; isDrawn lists the same cases, so toolbarImage
    // never returns such a blank.
    default: break;
  }
  return b;
}

// Must list exactly the cases drawn() paints; a command added to one and not the other either gets
// a blank image or no image at all.
bool isDrawn(int command) {
  switch (command) {
    case kCmdZoomInMode:
    case kCmdZoomOutMode:
    case kCmdZoomToFit:
    case kCmdSetP1:
    case kCmdSetP2:
    case kCmdSetP3:
    case kCmdBorderLines:
    case kCmdMiddleLines:
    case kCmdFill:
    case kCmdRedConwayP2:
    case kCmdGreenConwayP2:
    case kCmdGreenConwayP3:
    case kCmdRedConwayP3:
    case kCmdColorSettings:
    case kCmdDeflate: return true;
    default: return false;
  }
}

// A 32 x 32 cursor: the picture on a key colour that becomes transparent.
wxCursor makeCursor(const paint::Bitmap& b, int hotX, int hotY) {
  wxImage img = wxglue::toWxImage(b);
  // Pixels of the colour 255, 0, 255 (kKey) become transparent, and the two options set the
  // hotspot, the point a click lands on.
  img.SetMaskColour(255, 0, 255);
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotX);
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotY);
  return wxCursor(img);
}

// Background filled into cursor bitmaps; it has to equal the mask colour set in makeCursor for the
// background to vanish.
const paint::Color kKey = paint::rgb(255, 0, 255);

// An arrow pointer with its tip at (0, 0).
void arrow(paint::DC& dc) {
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack});
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  polygon(dc, {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {10, 18}, {7, 11}, {12, 11}});
}

}  // namespace

// True for the six stock-art commands and for every command drawn() paints; buildMenuBar uses it
// to decide whether a non-check item gets an image.
bool hasToolbarImage(int command) {
  switch (command) {
    case kCmdFileNew:
    case kCmdFileOpen:
    case kCmdFileSave:
    case kCmdEditCopy:
    case kCmdPrint:
    case kCmdAppAbout: return true;
    default: return isDrawn(command);
  }
}

// Returns an empty bundle for a command with no image, so callers check hasToolbarImage first.
wxBitmapBundle toolbarImage(int command) {
  const wxSize size(16, 15);
  // Stock images from wxArtProvider in their toolbar variant, requested at the 16 x 15 design
  // size.
  const auto art = [&](const wxArtID& id) { return wxArtProvider::GetBitmapBundle(id, wxART_TOOLBAR, size); };
  switch (command) {
    case kCmdFileNew: return art(wxART_NEW);
    case kCmdFileOpen: return art(wxART_FILE_OPEN);
    case kCmdFileSave: return art(wxART_FILE_SAVE);
    case kCmdEditCopy: return art(wxART_COPY);
    case kCmdPrint: return art(wxART_PRINT);
    case kCmdAppAbout: return art(wxART_INFORMATION);
    default:
      if (!isDrawn(command)) return {};
      // The callback paints at whatever scale it is asked for; it captures command by value, so it
      // stays valid after this function returns.
      return docview::drawnImage(size,
                                 [command](int scale) { return wxBitmap(wxglue::toWxImage(drawn(command, scale))); });
  }
}

// The toolbar and status-bar toggles are check items without toolbar buttons; any other command is
// a check item only when toolbar() lists it with ButtonStyle::Check. kCmdZoomInMode is one, while
// kCmdClear, absent from the toolbar, is not.
bool isCheckCommand(int command) {
  if (command == kCmdViewToolbar || command == kCmdViewStatusBar) return true;
  const auto& buttons = toolbar();
  return std::any_of(buttons.begin(), buttons.end(),
                     [command](const ToolbarButton& b) { return b.id == command && b.style == ButtonStyle::Check; });
}

// Paints a 32 x 32 cursor on the key colour; an unknown id falls back to the standard arrow and
// the painted bitmap is discarded.
wxCursor cursor(int id) {
  paint::Bitmap b(32, 32);
  b.fill(kKey);
  paint::DC dc(b);
  switch (id) {
    case kCurZoomIn:
    case kCurZoomOut: {
      // Lens centred at (10, 10) with radius 8 and a handle of 8; the hotspot is set to the lens
      // centre, so the click lands there.
      magnifier(dc, 10, 10, 8, 8, 1);
      plusMinus(dc, 10, 10, 4, id == kCurZoomIn, 1);
      return makeCursor(b, 10, 10);
    }
    case kCurAddTiles:
    case kCurDeleteTiles: {
      arrow(dc);
      // Green marks the add cursor and red the delete cursor.
      auto pen = dc.select(
          paint::Pen{paint::PenStyle::Solid, 2, id == kCurAddTiles ? paint::rgb(0, 128, 0) : paint::rgb(200, 0, 0)});
      if (id == kCurAddTiles) {
        // A plus sign centred on (22, 22) for adding; the else branch draws an X over the same
        // area.
        dc.moveTo(16, 22);
        dc.lineTo(28, 22);
        dc.moveTo(22, 16);
        dc.lineTo(22, 28);
      } else {
        dc.moveTo(17, 17);
        dc.lineTo(27, 27);
        dc.moveTo(27, 17);
        dc.lineTo(17, 27);
      }
      // The hotspot is the arrow's tip at (0, 0).
      return makeCursor(b, 0, 0);
    }
    case kCurHand: {  // a pointing hand, the fingertip at (6, 0)
      auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack});
      auto brush = dc.select(paint::Brush::solid(paint::kWhite));
      polygon(dc,
              {{4, 1},   {6, 0},   {8, 1},   {8, 8},   {10, 7}, {12, 8}, {13, 9}, {15, 9}, {16, 10}, {17, 11}, {19, 11},
               {20, 12}, {20, 18}, {18, 22}, {18, 24}, {7, 24}, {7, 22}, {2, 16}, {1, 13}, {2, 12},  {4, 13}});
      // Two short lines separating the fingers.
      dc.moveTo(12, 9);
      dc.lineTo(12, 14);
      dc.moveTo(16, 11);
      dc.lineTo(16, 15);
      return makeCursor(b, 6, 0);
    }
    default: return wxCursor(wxCURSOR_ARROW);
  }
}

wxBitmap aboutPicture() {
  // A sun of five kites: the picture of bitmap 135.
  paint::Bitmap b(48, 48);
  b.fill(kFace);
  paint::DC dc(b);
  // pi from acos(-1) and phi as (1 + sqrt 5) / 2.
  const double pi = std::acos(-1.0), phi = (1 + std::sqrt(5.0)) / 2;
  const double cx = 24, cy = 24, len = 22;
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, 0, paint::kBlack});
  for (int k = 0; k < 5; ++k) {
    // The first kite points straight up, at -pi/2 with y growing downwards, and each following
    // kite is turned 72 degrees further.
    const double a = -pi / 2 + k * 2 * pi / 5;
    auto at = [&](double ang, double r) {
      return paint::Point{int(std::lround(cx + r * std::cos(ang))), int(std::lround(cy + r * std::sin(ang)))};
    };
    // Kites alternate between the dark and the light fill.
    auto brush = dc.select(paint::Brush::solid(k % 2 ? paint::rgb(200, 200, 200) : paint::rgb(100, 100, 100)));
    const double side = len / phi;
    // Each kite has vertices at the centre, at the two side points 36 degrees either side of its
    // axis at distance len/phi, and at its tip at distance len; len = 22 gives side points about
    // 13.6 from the centre.
    polygon(dc, {at(0, 0), at(a - pi / 5, side), at(a, len), at(a + pi / 5, side)});
  }
  return wxBitmap(wxglue::toWxImage(b));
}

// The four numbers after each text give left, top, width and height: OK at x 92 with width 50 is
// centred in the 235-wide dialog, since 92 + 25 = 117.
const DialogTemplate& aboutDialog() {
  static const DialogTemplate d{
      "About Drovani 2",
      235,
      170,
      {{ControlKind::Static, wxID_ANY, "Drovani 2 Version 3.1 [24/05/2000]", 44, 10, 180, 8},
       {ControlKind::Static, wxID_ANY, "Build [21.05.2001]", 44, 20, 180, 8},
       {ControlKind::Static, wxID_ANY, "Copyright (C) 2000-2001 the authors of drovani2", 44, 32, 186, 8},
       {ControlKind::Static, wxID_ANY, "Penrose tilings, a study program in geometry", 44, 42, 186, 8},
       {ControlKind::Static, wxID_ANY, "Program is based on these free software components:", 10, 58, 215, 8},
       {ControlKind::Static, wxID_ANY, "Picture files: libpng, libjpeg and libtiff", 20, 70, 205, 8},
       {ControlKind::Static, wxID_ANY, "Zoom view: CZoomView", 20, 80, 205, 8},
       {ControlKind::Static, wxID_ANY, "Menus with toolbar images: wxWidgets", 20, 90, 205, 8},
       {ControlKind::Static, wxID_ANY, "Colour buttons: CColorBtn", 20, 100, 205, 8},
       {ControlKind::Static, wxID_ANY, "See web page for details please", 10, 116, 215, 8},
       {ControlKind::Static, wxID_ANY, "Website:", 10, 129, 35, 8},
       {ControlKind::DefaultButton, wxID_OK, "OK", 92, 152, 50, 14}}};
  return d;
}

// Seven label rows sit 15 units apart from y 22 to y 112. OK and Cancel, each 50 wide at x 68 and
// x 132, leave 68 units on either side of the 250-wide dialog.
const DialogTemplate& colorSettingsDialog() {
  static const DialogTemplate d{"Dialog",
                                250,
                                196,
                                {{ControlKind::Static, wxID_ANY, "Tile border lines:", 16, 22, 120, 8},
                                 {ControlKind::Static, wxID_ANY, "Tile fill color 1:", 16, 37, 120, 8},
                                 {ControlKind::Static, wxID_ANY, "Tile fill color 2:", 16, 52, 120, 8},
                                 {ControlKind::Static, wxID_ANY, "Red conway stripes for P2:", 16, 67, 120, 8},
                                 {ControlKind::Static, wxID_ANY, "Green conway stripes for P2:", 16, 82, 120, 8},
                                 {ControlKind::Static, wxID_ANY, "Red conway stripes for P3:", 16, 97, 120, 8},
                                 {ControlKind::Static, wxID_ANY, "Green conway stripes for P3:", 16, 112, 120, 8},
                                 {ControlKind::Static, wxID_ANY, "%", 228, 153, 10, 8},
                                 {ControlKind::DefaultButton, wxID_OK, "OK", 68, 176, 50, 14},
                                 {ControlKind::Button, wxID_CANCEL, "Cancel", 132, 176, 50, 14}}};
  return d;
}

}  // namespace drovani2::res
