// A folder that needs beta.
#pragma once
#include "beta/b.h"
