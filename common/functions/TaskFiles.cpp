#include "TaskFiles.h"

#include <pugixml.hpp>

#include "common/ini/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "CNumberText.h"

namespace {

// Writes the task files' layout: the declaration, then one element a line
// with CR LF ends and no indentation, an element without children in the
// short form.
class MarkupWriter {
 public:
  MarkupWriter() { m_text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"; }
  void Open(const char* name, const std::vector<std::pair<const char*, std::string>>& attributes = {}) {
    Start(name, attributes);
    m_text += ">\r\n";
  }
  void Empty(const char* name, const std::vector<std::pair<const char*, std::string>>& attributes = {}) {
    Start(name, attributes);
    m_text += "/>\r\n";
  }
  void Close(const char* name) {
    m_text += "</";
    m_text += name;
    m_text += ">\r\n";
  }
  // Replaces the file whole, so a failed save never leaves half a file.
  bool Save(const std::string& path, std::string* error) const {
    const tw::ReplaceResult r = tw::ReplaceFile(path, m_text);
    if (!r && error) *error = std::strerror(r.error);
    return static_cast<bool>(r);
  }

 private:
  void Start(const char* name, const std::vector<std::pair<const char*, std::string>>& attributes) {
    m_text += "<";
    m_text += name;
    for (const auto& [key, value] : attributes) {
      m_text += " ";
      m_text += key;
      m_text += "=\"";
      m_text += value;
      m_text += "\"";
    }
  }
  std::string m_text;
};

// "Fregments" with one "Fregment" per segment up to lastIndex, then the end of "Version".
template <class Segment, class Attributes>
void WriteFregments(MarkupWriter& w, const std::vector<Segment>& segments, int lastIndex, Attributes attributes) {
  const int last = std::min<int>(lastIndex, static_cast<int>(segments.size()) - 1);
  if (last < 0) {
    w.Empty("Fregments");
  } else {
    w.Open("Fregments");
    for (int i = 0; i <= last; ++i) w.Empty("Fregment", attributes(segments[static_cast<size_t>(i)]));
    w.Close("Fregments");
  }
  w.Close("Version");
}

std::string Int32(int64_t v) { return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(v))); }

std::string Fixed6(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

// Finds the file's parts as the task files nest them: "Version" at the top,
// "Setting" with its "Config", then "Fregments" after "Setting".
struct TaskDocument {
  pugi::xml_document doc;
  pugi::xml_node config, fregments;
};

bool OpenTaskDocument(const std::string& path, TaskDocument& d, TaskFileResult& r) {
  const pugi::xml_parse_result parsed = d.doc.load_file(path.c_str());
  if (!parsed) {
    r.error = parsed.status == pugi::status_file_not_found ? "file not found"
              : parsed.status == pugi::status_io_error     ? "file cannot be read"
                                                           : parsed.description();
    return false;
  }
  const pugi::xml_node version = d.doc.child("Version");
  if (!version) {
    r.error = "no Version element";
    return false;
  }
  pugi::xml_node from = version.first_child();
  const pugi::xml_node setting = version.child("Setting");
  if (setting) {
    d.config = setting.child("Config");
    from = setting.next_sibling();
  }
  for (pugi::xml_node n = from; n; n = n.next_sibling())
    if (n.type() == pugi::node_element && std::strcmp(n.name(), "Fregments") == 0) {
      d.fregments = n;
      break;
    }
  r.loaded = true;
  r.hasConfig = static_cast<bool>(d.config);
  return true;
}

// The reading of one file's numbers: every field is checked, each refusal
// is noted with its place, and the file counts only when none was refused.
class FieldReader {
 public:
  // A decimal integer of 32 bits; a missing attribute is refused too.
  int64_t Integer(pugi::xml_node n, const char* name, const std::string& where) {
    const pugi::xml_attribute a = n.attribute(name);
    int64_t v = 0;
    if (!a) Refuse(where, name, nullptr, "缺少该项");
    else if (!numtext::ParseDecimalInteger(a.value(), INT32_MIN, INT32_MAX, &v)) Refuse(where, name, a.value(), "不是整数");
    return v;
  }
  double Decimal(pugi::xml_node n, const char* name, const std::string& where) {
    const pugi::xml_attribute a = n.attribute(name);
    double v = 0;
    if (!a) Refuse(where, name, nullptr, "缺少该项");
    else if (!numtext::ParseDecimal(a.value(), &v)) Refuse(where, name, a.value(), "不是数字");
    return v;
  }
  // False, with the refused fields in r.error, when any field was refused.
  bool Done(TaskFileResult& r) const {
    if (m_refused == 0) return true;
    r.loaded = false;
    r.hasConfig = false;
    r.error = "文件中有无效的数值，未加载：" + m_list;
    if (m_refused > kListed) r.error += "\n……共" + std::to_string(m_refused) + "项";
    return false;
  }

 private:
  static constexpr int kListed = 16;
  void Refuse(const std::string& where, const char* name, const char* text, const char* why) {
    if (++m_refused > kListed) return;
    std::string value = text ? text : "";
    if (value.size() > 40) value = value.substr(0, 40) + "…";
    m_list += "\n" + where + " " + name + (text ? "=“" + value + "”" : std::string()) + "：" + why;
  }
  int m_refused = 0;
  std::string m_list;
};

std::string SegmentPlace(size_t index) { return "第" + std::to_string(index + 1) + "段"; }

}  // namespace

bool WriteTaskFile(const std::string& path, int mode, int commandType, const std::vector<PositionSegment>& segments,
                   int lastIndex, std::string* error) {
  MarkupWriter w;
  w.Open("Version", {{"Value", "1.0"}});
  w.Open("Setting");
  w.Empty("Config", {{"Mode", std::to_string(mode)}, {"CommandType", std::to_string(commandType)}});
  w.Close("Setting");
  WriteFregments(w, segments, lastIndex, [](const PositionSegment& s) {
    return std::vector<std::pair<const char*, std::string>>{
        {"Ditance", Int32(s.distance)}, {"Speed", Int32(s.speed)}, {"AccTime", Int32(s.accTime)},
        {"WaitTime", Int32(s.waitTime)}};
  });
  return w.Save(path, error);
}

TaskFileResult ReadTaskFile(const std::string& path, int& mode, int& commandType,
                            std::vector<PositionSegment>& segments) {
  TaskFileResult r;
  TaskDocument d;
  if (!OpenTaskDocument(path, d, r)) return r;
  // Nothing is taken from a file with a refused field: a table with some of
  // its segments, or with 0 where the file held no number, would run.
  FieldReader in;
  int64_t fileMode = 0, fileType = 0;
  if (d.config) {
    fileMode = in.Integer(d.config, "Mode", "Config");
    fileType = in.Integer(d.config, "CommandType", "Config");
  }
  std::vector<PositionSegment> read;
  for (pugi::xml_node f = d.fregments.child("Fregment"); f; f = f.next_sibling("Fregment")) {
    const std::string where = SegmentPlace(read.size());
    PositionSegment s;
    s.distance = in.Integer(f, "Ditance", where);
    s.speed = in.Integer(f, "Speed", where);
    s.accTime = in.Integer(f, "AccTime", where);
    s.waitTime = in.Integer(f, "WaitTime", where);
    s.number = 0;
    s.inRange = 0;
    read.push_back(s);
  }
  if (!in.Done(r)) return r;
  if (d.config) {
    mode = static_cast<int>(fileMode);
    commandType = static_cast<int>(fileType);
  }
  segments.insert(segments.end(), read.begin(), read.end());
  return r;
}

bool WriteSpeedTaskFile(const std::string& path, int mode, const int ramps[8], const std::vector<SpeedSegment>& segments,
                        int lastIndex, std::string* error) {
  static const char* const kNames[8] = {"Acc1", "Dcc1", "Acc2", "Dcc2", "Acc3", "Dcc3", "Acc4", "Dcc4"};
  MarkupWriter w;
  w.Open("Version", {{"Value", "1.0"}});
  w.Open("Setting");
  std::vector<std::pair<const char*, std::string>> config = {{"Mode", std::to_string(mode)}};
  for (int i = 0; i < 8; ++i) config.push_back({kNames[i], std::to_string(ramps[i])});
  w.Empty("Config", config);
  w.Close("Setting");
  WriteFregments(w, segments, lastIndex, [](const SpeedSegment& s) {
    return std::vector<std::pair<const char*, std::string>>{
        {"Speed", Int32(s.speed)}, {"AccTime", std::to_string(s.ramp)}, {"RunTime", Fixed6(s.runTime)}};
  });
  return w.Save(path, error);
}

TaskFileResult ReadSpeedTaskFile(const std::string& path, int& mode, int ramps[8], std::vector<SpeedSegment>& segments) {
  static const char* const kNames[8] = {"Acc1", "Dcc1", "Acc2", "Dcc2", "Acc3", "Dcc3", "Acc4", "Dcc4"};
  TaskFileResult r;
  TaskDocument d;
  if (!OpenTaskDocument(path, d, r)) return r;
  FieldReader in;
  int64_t fileMode = 0, fileRamps[8] = {};
  if (d.config) {
    fileMode = in.Integer(d.config, "Mode", "Config");
    for (int i = 0; i < 8; ++i) fileRamps[i] = in.Integer(d.config, kNames[i], "Config");
  }
  std::vector<SpeedSegment> read;
  for (pugi::xml_node f = d.fregments.child("Fregment"); f; f = f.next_sibling("Fregment")) {
    const std::string where = SegmentPlace(read.size());
    SpeedSegment s;
    s.speed = in.Integer(f, "Speed", where);
    s.ramp = static_cast<int>(in.Integer(f, "AccTime", where));
    s.runTime = in.Decimal(f, "RunTime", where);
    read.push_back(s);
  }
  if (!in.Done(r)) return r;
  if (d.config) {
    mode = static_cast<int>(fileMode);
    for (int i = 0; i < 8; ++i) ramps[i] = static_cast<int>(fileRamps[i]);
  }
  segments.insert(segments.end(), read.begin(), read.end());
  return r;
}
