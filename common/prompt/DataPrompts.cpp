#include "DataPrompts.h"

#include <mutex>

namespace dataprompt {
namespace {
std::mutex g_lock;
Handler g_handler;
}  // namespace

void SetHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_handler = std::move(handler);
}

int Show(void* owner, const std::string& text, unsigned buttons) {
  Handler h;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    h = g_handler;
  }
  if (h) return h(owner, text, buttons);
  return buttons == kYesNo ? kIdNo : kIdOk;
}

}  // namespace dataprompt
