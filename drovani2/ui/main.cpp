#include "drovani2/ui/drovani2_app.h"

wxIMPLEMENT_APP(CDrovani2App);
