#include "TaskFiles.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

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
  // Written whole to a temporary file beside the path, then renamed over it,
  // so a failed save never leaves half a file.
  bool Save(const std::string& path, std::string* error) const {
    const std::string tmp = path + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      if (out) out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
      if (!out || !out.flush()) {
        if (error) *error = std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
      }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
      if (error) *error = std::strerror(errno);
      std::remove(tmp.c_str());
      return false;
    }
    return true;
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

int ToInt(int64_t v) { return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); }

}  // namespace

int64_t TaskFileInteger(const char* text) {
  if (!text) return 0;
  errno = 0;
  const long long v = std::strtoll(text, nullptr, 10);
  return static_cast<int64_t>(v);
}

double TaskFileNumber(const char* text) {
  if (!text) return 0;
  return std::strtod(text, nullptr);
}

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
  if (d.config) {
    mode = ToInt(TaskFileInteger(d.config.attribute("Mode").value()));
    commandType = ToInt(TaskFileInteger(d.config.attribute("CommandType").value()));
  }
  for (pugi::xml_node f = d.fregments.child("Fregment"); f; f = f.next_sibling("Fregment")) {
    PositionSegment s;
    s.distance = TaskFileInteger(f.attribute("Ditance").value());
    s.speed = TaskFileInteger(f.attribute("Speed").value());
    s.accTime = TaskFileInteger(f.attribute("AccTime").value());
    s.waitTime = TaskFileInteger(f.attribute("WaitTime").value());
    s.number = 0;
    s.inRange = 0;
    segments.push_back(s);
  }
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
  if (d.config) {
    mode = ToInt(TaskFileInteger(d.config.attribute("Mode").value()));
    for (int i = 0; i < 8; ++i) ramps[i] = ToInt(TaskFileInteger(d.config.attribute(kNames[i]).value()));
  }
  for (pugi::xml_node f = d.fregments.child("Fregment"); f; f = f.next_sibling("Fregment")) {
    SpeedSegment s;
    s.speed = TaskFileInteger(f.attribute("Speed").value());
    s.ramp = ToInt(TaskFileInteger(f.attribute("AccTime").value()));
    s.runTime = TaskFileNumber(f.attribute("RunTime").value());
    segments.push_back(s);
  }
  return r;
}
