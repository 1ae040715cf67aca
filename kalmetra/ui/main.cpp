#include "kalmetra/ui/kalmetra_frame.h"

wxIMPLEMENT_APP(CKalmetraApp);
