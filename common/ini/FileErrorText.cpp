#include "FileErrorText.h"

#include <cerrno>
#include <cstring>

#include "FileReplace.h"

namespace tw {

std::string FileErrorText(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "没有权限";
    case ENOENT: return "文件或文件夹不存在";
    case EISDIR: return "该位置是一个文件夹";
    case kNotRegularFile: return "该位置不是普通文件";
    case ENOTDIR: return "路径中有一项不是文件夹";
    case ENOSPC:
    case EDQUOT: return "磁盘空间不足";
    case EFBIG: return "文件过大";
    case EILSEQ: return "文件的编码不是ANSI（GBK），可能是UTF-16（Unicode）文件";
    case EROFS: return "文件系统为只读";
    case EIO: return "读写设备出错";
    case EEXIST: return "文件已存在";
    case ENAMETOOLONG: return "文件名过长";
    case ELOOP: return "符号链接过多";
    case EBUSY:
    case ETXTBSY: return "文件正被使用";
    case EMFILE:
    case ENFILE: return "打开的文件过多";
    case EXDEV: return "不能跨文件系统移动";
    case ENOTSUP: return "文件系统不支持此操作";
    default: return std::string("系统错误 ") + std::to_string(err) + "：" + std::strerror(err);
  }
}

std::string SettingsWriteFailure(const std::string& path, int err) {
  return "无法写入设置文件：" + path + "（" + FileErrorText(err) + "）";
}

}  // namespace tw
