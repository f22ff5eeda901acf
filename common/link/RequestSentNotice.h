#pragma once
#include <functional>

// Who on this thread wants to know the moment its next request has left for
// the drive, before the reply is in: a stop over a lost link whose message
// must not wait for a silent drive's reply time-out. While a notice lives on
// a thread, the drive access calls its function once, as soon as a request
// of that thread has been handed to the drive. A transport that does not
// tell leaves the caller to go on after the request's outcome; a request
// that could not be handed over (the adapter or the drive gone) tells
// nothing. With notices nested, the innermost is told; one made without a
// function hears nothing and keeps the outer ones from hearing (a request
// made on the thread for another caller).
class RequestSentNotice {
 public:
  explicit RequestSentNotice(std::function<void()> sent);
  ~RequestSentNotice();
  RequestSentNotice(const RequestSentNotice&) = delete;
  RequestSentNotice& operator=(const RequestSentNotice&) = delete;

  // Called by a transport on the thread whose request has just left.
  static void Sent();
  // Whether a notice on this thread still waits for its request to leave.
  static bool Awaited();

 private:
  std::function<void()> m_sent;
  RequestSentNotice* m_outer;
};
