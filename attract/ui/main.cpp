#include "attract/ui/attract_app.h"

wxIMPLEMENT_APP(attract::ui::CAttractApp);
