#include "kalmetra_frame.h"

wxIMPLEMENT_APP(CKalmetraApp);
