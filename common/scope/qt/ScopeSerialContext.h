// The oscilloscope windows' context over the main program's serial link:
// its drive access and stream port, the catalogue and DI/DO definitions of
// the settings object, and the data folder.
#pragma once

#include "ScopeWindowContext.h"

class CSysParam;

// `sys` must outlive the windows built with the context.
ScopeWindowContext MakeSerialScopeContext(CSysParam& sys);
