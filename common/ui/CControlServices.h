#pragma once
#include <functional>
#include <string>

#include "CDBPARAMETER.h"

class CInterfaceModbusRtu;
class CSysParam;

// What the controls use of the program's data services: the parameter
// catalogue by code, the by-code reads and writes through the drive-access
// object, the range test, the connected flag, help pages and language texts.
// The default forwards to a settings object (the program's unless another is
// set), and language texts come from the chosen language file; the main
// window installs the hook that shows help pages.
class CControlServices {
 public:
  virtual ~CControlServices() = default;

  // The services in use (the default ones unless others are installed).
  static CControlServices& Instance();
  // Installs services (not owned); null restores the default.
  static void SetInstance(CControlServices* services);

  // The settings object whose catalogue and drive the controls use.
  virtual CSysParam* Sys() const;
  void SetSysParam(CSysParam* sys) { m_sys = sys; }

  // Catalogue.
  virtual bool FindParameter(const std::string& code, CDBPARAMETER& out) const;
  // A copy of the record stored under code, inserting a default record first
  // when the catalogue does not hold the code.
  virtual CDBPARAMETER FindOrAddParameter(const std::string& code);
  // Changes the record stored under code in place (find-or-add).
  virtual void UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn);

  // Drive.
  virtual CInterfaceModbusRtu* Drive() const;
  virtual bool IsConnected() const;

  // By-code access; 1 on success, 0 on failure.
  virtual int ReadParamValue(const std::string& code, double& value, int tries);
  virtual int ReadParamText(const std::string& code, std::string& text, int tries);
  virtual int WriteParamValue(const std::string& code, double value);
  virtual int RefreshParamText(CDBPARAMETER& record, int tries);
  // 1 when value lies within the parameter's limits; else 0 with message.
  virtual int CheckParamRange(const std::string& code, double value, std::string& message) const;

  // Help pages.
  virtual std::string GetHelpPageUrl(const std::string& page) const;
  virtual void NavigateHelp(const std::string& url) const;
  std::function<void(const std::string& url)> m_navigateHelp;

  // Language text of key ("Not found" when the key is missing); tests may
  // install a lookup of their own.
  virtual std::string LangString(const std::string& key) const;
  std::function<std::string(const std::string& key)> m_langLookup;

 protected:
  CSysParam* m_sys = nullptr;
};
