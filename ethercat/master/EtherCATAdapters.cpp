#include "EtherCATAdapters.h"

#include "EcPort.h"

namespace ecat {

void ListAdapterDescriptions(std::vector<std::string>& out) {
  out.clear();
  for (const AdapterInfo& a : FindAdapters()) out.push_back(a.description);
}

std::string AdapterNameFromDescription(const std::string& description) {
  for (const AdapterInfo& a : FindAdapters())
    if (a.description == description) return a.name;
  return std::string();
}

}  // namespace ecat
