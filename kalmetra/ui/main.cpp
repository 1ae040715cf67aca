#include "kalmetra/ui/kalmetra_app.h"

wxIMPLEMENT_APP(CKalmetraApp);
