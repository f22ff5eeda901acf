#pragma once
#include "CControlServices.h"

namespace ecat {

class EcatParamTarget;

// What the parameter-bound controls (the function-code display among them)
// use on the EtherCAT program: the selected slave's parameters and the
// drive access addressed to it.
class EcatControlServices : public CControlServices {
 public:
  explicit EcatControlServices(EcatParamTarget& target) : m_target(target) {}

  ::CSysParam* Sys() const override { return nullptr; }
  bool FindParameter(const std::string& code, CDBPARAMETER& out) const override;
  CDBPARAMETER FindOrAddParameter(const std::string& code) override;
  void UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn) override;
  ::CInterfaceModbusRtu* Drive() const override;
  bool IsConnected() const override;
  int ReadParamValue(const std::string& code, double& value, int tries) override;
  int ReadParamText(const std::string& code, std::string& text, int tries) override;
  int WriteParamValue(const std::string& code, double value) override;
  int RefreshParamText(CDBPARAMETER& record, int tries) override;
  int CheckParamRange(const std::string& code, double value, std::string& message) const override;

 private:
  bool ReadRaw(const std::string& code, CDBPARAMETER& record, int tries, int64_t& raw);

  EcatParamTarget& m_target;
};

}  // namespace ecat
