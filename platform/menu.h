// Popup menus (the Settings drop-down, the data map's menu) and accelerator tables.
#pragma once

struct Menu;  // owned by the layer
using MenuHandle = Menu*;
