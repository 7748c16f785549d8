// Message handling held off while the data folder's files are swapped (a restore).
//
// Every export that handles a message or an event, or changes the folder the store serves
// (initialise, enable, disable), takes a turn (MessageTurn) for its whole run, its commit to the
// journal included. A hold (MessageHold) waits for the turns running to end, makes new turns
// wait, and then has the data folder to itself until it is released: no export reads or writes
// the store meanwhile, and none sees a half-swapped folder.
//
// The hold waits at most `patience` for the running turns: a message that waits long itself (a
// game's pause) makes the hold give up instead of leaving every other message waiting behind it.
// A thread that holds a turn may take another one (nested turns never wait). The thread holding
// the hold must not wait for a thread that waits for a turn.
#pragma once

namespace razi {

class MessageTurn {
 public:
  MessageTurn();
  ~MessageTurn();
  MessageTurn(const MessageTurn&) = delete;
  MessageTurn& operator=(const MessageTurn&) = delete;
};

class MessageHold {
 public:
  explicit MessageHold(int patience_milliseconds);
  ~MessageHold();
  MessageHold(const MessageHold&) = delete;
  MessageHold& operator=(const MessageHold&) = delete;
  // Whether the running turns ended within the patience (otherwise nothing is held).
  bool Held() const { return held_; }

 private:
  bool held_ = false;
};

}  // namespace razi
