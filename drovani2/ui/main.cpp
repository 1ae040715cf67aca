#include "drovani2/ui/main_frame.h"

wxIMPLEMENT_APP(CDrovani2App);
