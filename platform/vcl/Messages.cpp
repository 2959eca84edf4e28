/*
 * Routes window messages by handle to two kinds of receiver: controls, found through FindControl,
 * and foreign windows, kept in a map with a procedure each. SendMessage calls the receiver at
 * once, while PostMessage puts the message in a queue that DeliverPostedMessages later empties
 * through SendMessage. A handle is tried as a control first and as a foreign window second.
 */
#include "platform/vcl/Messages.h"

#include <QCoreApplication>
#include <deque>
#include <map>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/qt/Peer.h"

namespace vcl {

namespace {
struct Posted {
  HWND wnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::deque<Posted>& Queue() {
  static std::deque<Posted> queue;
  return queue;
}
struct Foreign {
  AnsiString className;
  AnsiString windowName;
  TForeignWndProc proc;
};
std::map<HWND, Foreign>& Foreigns() {
  static std::map<HWND, Foreign> foreigns;
  return foreigns;
}
}  // namespace

UINT RegisterWindowMessage(const AnsiString& name) {
  static std::map<AnsiString, UINT> numbers;
  if (name.empty()) return 0;
  AnsiString key = UpperCase(name);  // as on the platform, names are compared without case
  auto it = numbers.find(key);
  if (it != numbers.end()) return it->second;
  // The map's size gives the next number and no entry is removed, so numbers are not reused: the
  // first name gets 0xC000, the second 0xC001. After 16384 names the range is full and a new name
  // gets 0.
  UINT n = 0xC000 + UINT(numbers.size());
  if (n > 0xFFFF) return 0;
  numbers.emplace(key, n);
  return n;
}

HWND RegisterForeignWindow(const AnsiString& className, const AnsiString& windowName, TForeignWndProc proc) {
  HWND h = AllocateWindowHandle();
  Foreigns()[h] = {className, windowName, std::move(proc)};
  return h;
}

void UnregisterForeignWindow(HWND wnd) { Foreigns().erase(wnd); }

BOOL IsWindow(HWND wnd) { return FindControl(wnd) != nullptr || Foreigns().count(wnd) != 0; }

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (TWinControl* c = FindControl(wnd)) return c->Perform(msg, wParam, lParam);
  auto it = Foreigns().find(wnd);
  if (it != Foreigns().end() && it->second.proc) {
    TForeignWndProc proc = it->second.proc;  // the window may unregister itself
    return proc(wnd, msg, wParam, lParam);
  }
  return 0;
}

BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(wnd)) return 0;
  Queue().push_back({wnd, msg, wParam, lParam});
  // Without a Qt application object nothing is scheduled; the message stays queued until
  // DeliverPostedMessages is called.
  if (QCoreApplication::instance() != nullptr) qt::SchedulePostedMessages();
  return 1;
}

bool HasPostedMessages() { return !Queue().empty(); }

int DeliverPostedMessages() {
  // Messages posted while delivering are delivered too, in later rounds; the
  // rounds are bounded so that a handler that posts itself cannot hang us.
  int delivered = 0;
  for (int round = 0; round < 64 && !Queue().empty(); ++round) {
    // The count is taken before the round starts, so messages posted by its handlers wait for the
    // next round. A handler that reposts its one message is run 64 times, and the last repost
    // stays queued.
    size_t n = Queue().size();
    // The queue is tested again because a handler may deliver messages itself and leave fewer than
    // n.
    for (size_t i = 0; i < n && !Queue().empty(); ++i) {
      Posted p = Queue().front();
      // Removed before it is sent, so a nested delivery cannot send it twice.
      Queue().pop_front();
      if (!IsWindow(p.wnd)) continue;  // the window is gone
      SendMessage(p.wnd, p.msg, p.wParam, p.lParam);
      ++delivered;
    }
  }
  return delivered;
}

BOOL UpdateWindow(HWND wnd) {
  // The window's invalid part is painted now; a window with none is left.
  if (TWinControl* c = FindControl(wnd)) {
    c->PaintPending();
    return 1;
  }
  auto it = Foreigns().find(wnd);
  if (it == Foreigns().end()) return 0;
  if (it->second.proc) {
    TForeignWndProc proc = it->second.proc;
    proc(wnd, WM_PAINT, 0, 0);
  }
  return 1;
}

// Foreign windows are searched before controls. The class name is compared without case, the
// caption exactly.
HWND FindWindow(const AnsiString& className, const AnsiString& windowName) {
  for (auto& [h, f] : Foreigns())
    if ((className.empty() || SameText(className, f.className)) &&
        (windowName.empty() || windowName == f.windowName))
      return h;
  HWND found = 0;
  ForEachWindow([&](HWND h, TWinControl* c) {
    if (c->Parent() != nullptr) return true;
    if ((className.empty() || SameText(className, c->WinClassName())) &&
        (windowName.empty() || windowName == c->Text())) {
      found = h;
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace vcl
