#include "drovani2/ui/drovani2_app.h"

wxIMPLEMENT_APP(drovani2::CDrovani2App);
