#pragma once
// The view's half of the contract with the document.
#include "attract/ui/attract_view.h"
#include "attract/ui/doc_access.h"
