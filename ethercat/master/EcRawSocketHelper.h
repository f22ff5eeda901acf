#pragma once
#include <string>

#include "EcRawSocket.h"

namespace ecat {

// The raw-socket helper, quillfen-rawsock, beside the running program: the
// one file given the raw-socket right, so that the programs need none.
std::string RawSocketHelperPath();

// Runs the helper on the adapter, with no environment, and takes the socket
// it hands over: the descriptor (close-on-exec), or -1 with the stage and
// the error in `result`. The wait for it is bounded; the helper is always
// reaped.
int OpenThroughHelper(const std::string& helper, const std::string& ifname, EcRawResult* result);

}  // namespace ecat
