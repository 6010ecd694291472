// Temporary definitions of the window's lifecycle routines that another
// helper is writing; the lead deletes this file at merge.
#include "viewer/VarnekFrm.h"

void VarnekFrm::SetADMSourceDir() {}  // placeholder until viewer2 lands
