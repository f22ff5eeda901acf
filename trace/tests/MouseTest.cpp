#include "TraceTestSupport.h"
