#pragma once
#include "paint/bitmap.h"
#include "paint/dc.h"
#include "paint/types.h"
