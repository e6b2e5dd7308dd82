// beta needs gamma.
#pragma once
#include "gamma/c.h"
