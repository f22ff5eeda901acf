// What the user is told when a file cannot be saved: the reason of a
// failed file operation in the user's words, and the settings-file message
// both programs show.
#pragma once

#include <string>

namespace tw {

// The reason for an errno of a file operation, in Chinese (the system's
// own text for a rare one).
std::string FileErrorText(int err);

// "无法写入设置文件：<path>（<reason>）"
std::string SettingsWriteFailure(const std::string& path, int err);

}  // namespace tw
