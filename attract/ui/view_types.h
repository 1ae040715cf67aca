#pragma once
// The view's half of the contract with the document.
#include "attract_view.h"
#include "doc_access.h"
