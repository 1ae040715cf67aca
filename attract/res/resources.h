#pragma once
// Vodizov's resources: menu 128 and the view's context menu 150, the accelerator table, the string
// table, the toolbars, the About dialog 100 and the settings dialogs 160 and 203, and the five
// image lists (drawn by images.cpp, magenta as the mask colour).
#include <vector>

#include <wx/bitmap.h>
#include <wx/imaglist.h>

#include "docview/resources.h"
#include "docview/toolbar.h"

namespace attract::res {

// Commands of the document, the frame and the panels.
enum Command : int {
  kCmdCaseFirst = 3840,  // + (letter - 'E'), 26 cases
  kCmdCaseLast = 3865,
  kCmdNext = 32779,
  kCmdPrevious = 32780,
  kCmdNextInSequence = 125,
  kCmdPreviousInSequence = 126,
  kCmdIncrementPosition = 134,
  kCmdDecrementPosition = 135,
  kCmdAddToSaved = 32809,
  kCmdAddToFavorites = 32810,
  kCmdClearSaved = 183,
  kCmdClearFavorites = 106,
  kCmdClearHistory = 111,
  kCmdSettings = 187,
  kCmdViewBox = 32800,
  kCmdViewCross = 32801,
  kCmdBlackWhite = 192,
  kCmdDefaultColors = 202,
  kCmdAdaptive = 205,
  kCmdPoints10k = 32805,
  kCmdPoints100k = 32803,
  kCmdPoints1M = 32804,
  kCmdAddPoints = 32830,
  kCmdRemovePoints = 32829,
  kCmdReset = 184,
  kCmdJoin = 32823,
  kCmdSavePicture = 32850,
  kCmdPanelFileOpen = 128,
  kCmdAntialias = 190,
  kCmdPanelAttractors = 114,
  kCmdPanelSaved = 32781,
  kCmdPanelFavorites = 32782,
  kCmdPanelHistory = 32783,
  kCmdToggleConfiguration = 32818,
  kCmdGo = 117,
  kCmdDefault = 1,  // the dialog-style default command: Enter in the configuration box
  kCmdPanelClose = 32817,
  kCmdRemoveFavorite = 107,
  kCmdRemoveSaved = 108,
};

// Windows of the client area (what `m_nPanel` holds).
enum PanelId : int {
  kPanelNone = 119,
  kPanelAttractors = 112,
  kPanelSaved = 102,
  kPanelFavorites = 103,
  kPanelHistory = 109
};

inline int caseCommand(char letter) { return kCmdCaseFirst + (letter - 'E'); }
inline char caseOfCommand(int id) { return char('E' + (id - kCmdCaseFirst)); }

const docview::MenuDef& mainMenu();     // 128
const docview::MenuDef& contextMenu();  // 150
// Indices in the main menu of the popups the frame opens on their own.
constexpr int kMenuFile = 0, kMenuEdit = 1, kMenuView = 2, kMenuAttractor = 3;
// The menu item texts of the case commands ("Case &E (D:2 O:2 M:12)").
std::string caseMenuText(char letter);
// The "New" popup (the case commands), the "&Toolbars" popup and the context menu 150's popup as
// wx menus of their own, built anew for each use.
wxMenu* buildNewCaseMenu();
wxMenu* buildToolbarsMenu();
wxMenu* buildContextMenu();
// The menu bar of menu 128.
wxMenuBar* buildMainMenuBar();
// Command identifiers shown as check items in every menu.
const std::vector<int>& checkCommands();

const std::vector<docview::Accel>& accelerators();
const docview::StringTable& strings();

const std::vector<docview::ToolbarButton>& toolbarMain();      // 59392
const std::vector<docview::ToolbarButton>& toolbarSequence();  // 130
const std::vector<docview::ToolbarButton>& buttonsSelect();
const std::vector<docview::ToolbarButton>& buttonsSaved();
const std::vector<docview::ToolbarButton>& buttonsFavorites();
const std::vector<docview::ToolbarButton>& buttonsHistory();
// Texts shown to the right of a button's image ("" for none).
wxString mainButtonText(int command);
wxString panelButtonText(int panel, int command);

const docview::DialogTemplate& aboutDialog();    // 100
const docview::DialogTemplate& attractorPage();  // 160
const docview::DialogTemplate& defaultsPage();   // 203

// Controls of the settings pages.
enum PageControl : int {
  kIdX0 = 1004,
  kIdY0 = 1005,
  kIdZ0 = 1006,
  kIdW0 = 1007,
  kIdCoordX = 1021,
  kIdCoordY = 1022,
  kIdCoordZ = 1023,
  kIdColorR = 1024,
  kIdColorG = 1025,
  kIdColorB = 1026,
  kIdFgSwatch = 1034,
  kIdFgPick = 1028,
  kIdBgSwatch = 1035,
  kIdBgPick = 1029,
  kIdResetDefaults = 1033,
  kIdPoints = 1003,
  kIdFov = 1002,
  kIdDefaultPoints = 1009,
  kIdAntialias = 1027,
  kIdHistoryLimit = 1010,
  kIdPageDefaults = 3,
};

// The image lists, by the bitmap resource they stand for.
enum ImageList : int {
  kImgMain = 196,
  kImgSequence = 197,
  kImgPanelButtons = 195,
  kImgCases16 = 199,
  kImgCases32 = 159
};
constexpr int kImageOpenFolder = 26, kImageClosedFolder = 27;
// One strip image of a list, masked in magenta, drawn at `scale` times the list's size.
wxBitmap image(int list, int index, int scale = 1);
wxSize imageSize(int list);
int imageCount(int list);
// A fresh image list (the tree controls own theirs).
wxImageList* makeImageList(int list);
// The panels' 12 x 12 close button (toolbar 161).
wxBitmapBundle closeButtonImage();
// The program's icon.
wxBitmap programIcon();
// The image of a command on the main or sequence toolbar, and of a panel button, for every scale.
wxBitmapBundle mainToolImage(int command);
wxBitmapBundle sequenceToolImage(int command);
wxBitmapBundle panelToolImage(int command);

// The document template's strings (resource 128).
constexpr const char* kDocFilter = "Velmundo Files (*.atr)";
constexpr const char* kJoinFilter = "Velmundo Files (*.atr)|*.ATR;*.atr|All Files (*.*)|*";

}  // namespace attract::res
