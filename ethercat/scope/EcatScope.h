// The EtherCAT program's side of the one oscilloscope: the slave selected
// now as its drive (captures upload the sample memory over SDO; the master
// has no stream, so a continuous run receives nothing), the slave's
// channel catalogue, the DI/DO terminals with their function labels, the
// right-hand control column, the toolbar and its command texts.
#pragma once

#include <string>

class QWidget;

#include "ScopeWindowContext.h"

namespace ecat {
class CSysParam;
}

namespace ecatscope {

ScopeWindowContext SelectedSlaveScopeContext(ecat::CSysParam& sys);

// The status-bar and tooltip text of a scope command; "" for other ids.
std::string ScopeCommandText(int id);

// The catalogue as the scope needs it: a "NULL" entry (code 0) first, which
// the channels a layout leaves out take; added when the slave's table lacks it.
std::vector<COscChanel> ValidateCatalogue(std::vector<COscChanel> rows);

}  // namespace ecatscope
