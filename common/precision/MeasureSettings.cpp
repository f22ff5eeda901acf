#include "MeasureSettings.h"

#include <locale.h>
#include <stdlib.h>

#include <cstdio>

#include "DataFolder.h"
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

double Decimal(const tw::CIniDocument& doc, const char* section, const char* key, double fallback) {
  std::string text;
  doc.GetString(section, key, "", text, 260);
  if (text.empty()) return fallback;
  return static_cast<float>(strtod_l(text.c_str(), nullptr, CLocale()));
}

int Integer(const tw::CIniDocument& doc, const char* section, const char* key, int fallback) {
  std::string text;
  doc.GetString(section, key, "", text, 260);
  if (text.empty()) return fallback;
  return static_cast<int>(strtol(text.c_str(), nullptr, 10));
}

std::string DecimalText(double v) {
  char buf[64];
  // snprintf in the C locale: the file's decimal point is always '.'.
  locale_t old = uselocale(CLocale());
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(static_cast<float>(v)));
  uselocale(old);
  return buf;
}

}  // namespace

MeasureSettings LoadMeasureSettings(const std::string& path, AxisKind kind) {
  tw::CIniDocument doc;
  doc.Load(path);
  const char* sec = SettingsSection(kind);
  const MeasureSettings d = DefaultMeasureSettings(kind);
  MeasureSettings s;
  s.start = Decimal(doc, sec, "StartPoint", d.start);
  s.end = Decimal(doc, sec, "EndPoint", d.end);
  s.interval = Decimal(doc, sec, "Interval", d.interval);
  s.overrun = Decimal(doc, sec, "OverRun", d.overrun);
  s.speed = Integer(doc, sec, "Speed", d.speed);
  s.accTime = Integer(doc, sec, "AccTime", d.accTime);
  s.waitTime = Integer(doc, sec, "WaitTime", d.waitTime);
  return s;
}

bool SaveMeasureSettings(const std::string& path, AxisKind kind, const MeasureSettings& s) {
  tw::CIniDocument doc;
  doc.Load(path);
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
