#include "main_frame.h"

wxIMPLEMENT_APP(CDrovani2App);
