#include "rivizurereruv/ui/app.h"

wxIMPLEMENT_APP(rivizurereruv::SpiroApp);
