#pragma once
// The lattice types, one line each; everything that goes over the types (the type codes, the
// toolbar commands and buttons, the tool-state bits, the panels, the rows' registrations and the
// sources built) is made from this list. A type's engine row is defined in
// engine/src/<name>_lattice.cpp as <Name>Kind(), its editor row in ui/core/<name>_editing.cpp as
// <Name>Editing(); its texts, button image and panel are in res/resources.cpp.
//
// X(Name, code in documents, toolbar command, tool-state bit, panel resource)
// clang-format off
#define KALMETRA_LATTICE_TYPES(X)  \
  X(Triangle, 1, 32772, 0x08u, 136) \
  X(Quad, 2, 32773, 0x10u, 137)     \
  X(Hexagon, 3, 32774, 0x20u, 138)
// clang-format on
