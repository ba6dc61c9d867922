/*
 * Delivers one answer per command: copies of a reply share one Call, which rejects on destruction
 * if still unanswered.
 */
#include "shell/command_reply.hpp"

#include <mutex>

namespace shell {

struct CommandReply::Call {
  std::mutex mutex;
  Deliver deliver;  // emptied by the first answer

  ~Call() {
    if (deliver) deliver(CommandAnswer::reject("the command ended without an answer"));
  }
};

CommandReply::CommandReply(Deliver deliver) : call_(std::make_shared<Call>()) { call_->deliver = std::move(deliver); }

void CommandReply::operator()(CommandAnswer answer) const {
  Deliver deliver;
  {
    std::lock_guard lock(call_->mutex);
    deliver = std::move(call_->deliver);
    call_->deliver = nullptr;
  }
  // Runs outside the lock, so a callback that answers again finds nothing instead of deadlocking.
  if (deliver) deliver(std::move(answer));
}

}  // namespace shell
