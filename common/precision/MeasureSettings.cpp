#include "MeasureSettings.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>

#include "CNumberText.h"
#include "DataFolder.h"
#include "DebugOutput.h"
#include "IniProfile.h"

namespace precision {

const char* SettingsSection(AxisKind kind) {
  switch (kind) {
    case AxisKind::BallScrew: return "BallScrew";
    case AxisKind::Rotary: return "DDR";
    case AxisKind::Linear: return "DDL";
  }
  return "DDL";
}

MeasureSettings DefaultMeasureSettings(AxisKind kind) {
  MeasureSettings s;
  switch (kind) {
    case AxisKind::BallScrew: s = {-100, 100, 20, 5, 20, 200, 2000}; break;
    case AxisKind::Rotary: s = {0, 360, 20, 5, 30, 100, 2000}; break;
    case AxisKind::Linear: s = {-100, 100, 20, 5, 400, 100, 2000}; break;
  }
  return s;
}

namespace {

locale_t CLocale() {
  static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// A key's value when it is wholly a number of its kind; an empty or missing
// key gives the default, and so does any other text, which is named.
class SettingsReader {
 public:
  SettingsReader(const tw::CIniDocument& doc, const char* section, const std::function<void(const std::string&)>& warn)
      : m_doc(doc), m_section(section), m_warn(warn) {}
  double Decimal(const char* key, double fallback) {
    const std::string text = Text(key);
    double v = 0;
    if (text.empty()) return fallback;
    if (!numtext::ParseDecimal(text, &v) || !std::isfinite(static_cast<float>(v))) return Refuse(key, text, fallback);
    return static_cast<float>(v);
  }
  int Integer(const char* key, int fallback) {
    const std::string text = Text(key);
    int64_t v = 0;
    if (text.empty()) return fallback;
    if (!numtext::ParseDecimalInteger(text, INT32_MIN, INT32_MAX, &v)) return static_cast<int>(Refuse(key, text, fallback));
    return static_cast<int>(v);
  }

 private:
  std::string Text(const char* key) const {
    std::string text;
    m_doc.GetString(m_section, key, "", text, 260);
    return text;
  }
  double Refuse(const char* key, const std::string& text, double fallback) {
    const std::string why = std::string("Correct.ini: [") + m_section + "] " + key + " \"" + text +
                            "\" is not a number; using " + numtext::Format("%g", fallback);
    if (m_warn) m_warn(why);
    else OutputDebugTrace(why + "\n");
    return fallback;
  }
  const tw::CIniDocument& m_doc;
  const char* m_section;
  const std::function<void(const std::string&)>& m_warn;
};

std::string DecimalText(double v) {
  char buf[64];
  // snprintf in the C locale: the file's decimal point is always '.'.
  locale_t old = uselocale(CLocale());
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(static_cast<float>(v)));
  uselocale(old);
  return buf;
}

}  // namespace

MeasureSettings LoadMeasureSettings(const std::string& path, AxisKind kind,
                                    const std::function<void(const std::string&)>& warn) {
  tw::CIniDocument doc;
  doc.Load(path);
  const MeasureSettings d = DefaultMeasureSettings(kind);
  SettingsReader in(doc, SettingsSection(kind), warn);
  MeasureSettings s;
  s.start = in.Decimal("StartPoint", d.start);
  s.end = in.Decimal("EndPoint", d.end);
  s.interval = in.Decimal("Interval", d.interval);
  s.overrun = in.Decimal("OverRun", d.overrun);
  s.speed = in.Integer("Speed", d.speed);
  s.accTime = in.Integer("AccTime", d.accTime);
  s.waitTime = in.Integer("WaitTime", d.waitTime);
  return s;
}

bool SaveMeasureSettings(const std::string& path, AxisKind kind, const MeasureSettings& s) {
  tw::CIniDocument doc;
  if (!doc.LoadForSave(path)) return false;
  const char* sec = SettingsSection(kind);
  bool ok = doc.WriteString(sec, std::string("StartPoint"), DecimalText(s.start));
  ok = doc.WriteString(sec, std::string("EndPoint"), DecimalText(s.end)) && ok;
  ok = doc.WriteString(sec, std::string("Interval"), DecimalText(s.interval)) && ok;
  ok = doc.WriteString(sec, std::string("OverRun"), DecimalText(s.overrun)) && ok;
  ok = doc.WriteString(sec, std::string("Speed"), std::to_string(s.speed)) && ok;
  ok = doc.WriteString(sec, std::string("AccTime"), std::to_string(s.accTime)) && ok;
  ok = doc.WriteString(sec, std::string("WaitTime"), std::to_string(s.waitTime)) && ok;
  return doc.Save(path) && ok;
}

std::string MeasureSettingsPath() { return tw::DataPath("Correct.ini"); }

}  // namespace precision
