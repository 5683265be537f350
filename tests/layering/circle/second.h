// The other half of a circle the layering check must find.
#pragma once

#include "circle/first.h"
