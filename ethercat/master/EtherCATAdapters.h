#pragma once
#include <string>
#include <vector>

namespace ecat {

// Descriptions of every adapter the packet-capture layer lists, in its order.
void ListAdapterDescriptions(std::vector<std::string>& out);
// Name of the first adapter whose description equals the text exactly, or "".
std::string AdapterNameFromDescription(const std::string& description);

}  // namespace ecat
