// The data map: a second window that shows a region of the display magnified.
#include "viewer/data_map.h"

void DisplayMap(ViewerState&) {}
