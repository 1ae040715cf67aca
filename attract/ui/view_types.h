#pragma once
// The view's half of the contract with the document: doc_access.h once the OpenGL view has landed,
// the stand-in until then.
#include "placeholder_view.h"
