#include "store/message_hold.h"

#include <condition_variable>  // with the clocks (<chrono> itself does not build as GBK)
#include <mutex>

namespace razi {
namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;        // turns taken and not yet ended
  int holds_waiting = 0;  // holds waiting for the running turns: new turns wait behind them
  bool held = false;
};

Gate& TheGate() {
  static Gate* gate = new Gate();  // outlives every thread of the plugin
  return *gate;
}

thread_local int turns_on_this_thread = 0;

}  // namespace

MessageTurn::MessageTurn() {
  if (turns_on_this_thread++ > 0) return;
  Gate& g = TheGate();
  std::unique_lock lock(g.mutex);
  g.changed.wait(lock, [&] { return !g.held && g.holds_waiting == 0; });
  ++g.running;
}

MessageTurn::~MessageTurn() {
  if (--turns_on_this_thread > 0) return;
  Gate& g = TheGate();
  {
    std::lock_guard lock(g.mutex);
    --g.running;
  }
  g.changed.notify_all();
}

MessageHold::MessageHold(int patience_milliseconds) {
  Gate& g = TheGate();
  {
    std::unique_lock lock(g.mutex);
    ++g.holds_waiting;
    held_ = g.changed.wait_for(lock, std::chrono::milliseconds(patience_milliseconds),
                               [&] { return g.running == 0 && !g.held; });
    --g.holds_waiting;
    if (held_) g.held = true;
  }
  g.changed.notify_all();  // turns that waited behind a hold that gave up go on
}

MessageHold::~MessageHold() {
  if (!held_) return;
  Gate& g = TheGate();
  {
    std::lock_guard lock(g.mutex);
    g.held = false;
  }
  g.changed.notify_all();
}

}  // namespace razi
