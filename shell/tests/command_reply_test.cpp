/*
 * Checks that one command call gets exactly one answer, however many copies of its reply exist.
 * The copies share whether an answer was given: the first to answer wins, and if none does, the
 * end of the last copy sends a rejection.
 */
#include "shell/command_reply.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using shell::CommandAnswer;
using shell::CommandReply;

struct Delivered {
  std::vector<CommandAnswer> answers;
  CommandReply reply() {
    // The callback holds a pointer to this object, which therefore has to outlive the replies made
    // from it; the tests end those in an inner block first.
    return CommandReply([this](CommandAnswer answer) { answers.push_back(std::move(answer)); });
  }
};

TEST(CommandReply, TheFirstAnswerCountsAndLaterOnesAreIgnored) {
  Delivered delivered;
  {
    CommandReply reply = delivered.reply();
    CommandReply copy = reply;
    copy.resolve(true);
    reply.reject("too late");
    copy.resolve(false);
  }
  ASSERT_EQ(delivered.answers.size(), 1u);
  EXPECT_TRUE(delivered.answers[0].resolved);
  EXPECT_EQ(delivered.answers[0].value, true);
}

TEST(CommandReply, ACallNobodyAnswersIsRejectedWhenItsLastCopyGoes) {
  Delivered delivered;
  {
    CommandReply reply = delivered.reply();
    CommandReply copy = reply;
    { CommandReply dropped = copy; }
    EXPECT_TRUE(delivered.answers.empty()) << "copies are still held";
  }
  ASSERT_EQ(delivered.answers.size(), 1u);
  EXPECT_FALSE(delivered.answers[0].resolved);
  EXPECT_EQ(delivered.answers[0].rejection, "the command ended without an answer");
}

TEST(CommandReply, AnswersFromManyThreadsDeliverOnce) {
  std::atomic<int> deliveries = 0;
  CommandReply reply([&](const CommandAnswer&) { ++deliveries; });
  std::vector<std::thread> threads;
  // Each thread owns a copy of the reply, so eight answers compete for one delivery.
  for (int i = 0; i < 8; ++i) threads.emplace_back([reply, i] { reply.resolve(i); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(deliveries, 1);
}

}  // namespace
