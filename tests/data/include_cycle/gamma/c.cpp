// gamma closes the circle back to alpha.
#include "alpha/a.h"
