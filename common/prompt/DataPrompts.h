#pragma once
#include <functional>
#include <string>

// Message boxes of the data services. Headless use (tests, tools) records
// the texts and answers from a script; the window layer installs a handler
// that shows real message boxes.
namespace dataprompt {

enum Buttons : unsigned { kOk = 0x0, kYesNo = 0x4 };
enum Answer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// owner: the window the box belongs to (may be null).
using Handler = std::function<int(void* owner, const std::string& text, unsigned buttons)>;

// Installs a handler; an empty one restores the default, which answers OK
// (and No to a question) without showing anything.
void SetHandler(Handler handler);
int Show(void* owner, const std::string& text, unsigned buttons = kOk);

}  // namespace dataprompt
