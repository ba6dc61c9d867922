/*
 * Checks how dispatch reads arguments, picks where a body runs and delivers its answer. The
 * fixture's table has bodies that write what they were given into `calls`, while the launchers
 * passed to dispatch write each lane into `lanes`. One test walks a list of calls, another holds
 * the jobs back to see the state before they run, and the last shows that a bad argument is
 * refused before the launcher is used.
 */
#include "maker/command_table.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using vellmark::maker::Answer;
using vellmark::maker::Args;
using vellmark::maker::CommandTable;
using vellmark::maker::Lane;

// A window that accepts each request and does nothing. Asking it for its app throws, so a body
// that reached for the app would fail the test.
struct NoWindow : shell::Window {
  std::string name = "main";
  const std::string& label() const override { return name; }
  shell::App& app() override { throw std::logic_error("no app in this test"); }
  vellmark::Status eval(const std::string&) override { return {}; }
  vellmark::Status set_title(const std::string&) override { return {}; }
  vellmark::Status load(const std::string&) override { return {}; }
  void present() override {}
  vellmark::Status close() override { return {}; }
};

// GoogleTest builds a fresh fixture for each test, so recorded calls and lanes start empty. The
// bodies capture `this` and must not run after the fixture is gone.
class CommandBridge : public ::testing::Test {
 protected:
  std::vector<std::string> calls;
  // download_update has no entry here, which lets a row below use it as an unknown name.
  CommandTable table{
      {"create_app",
       {{"name", "url", "icon"},
        nullptr,
        [this](const Args& a) -> Answer {
          // The bar between arguments keeps an empty one visible: " x ", "" and "Default" are
          // recorded as create_app( x ||Default).
          calls.push_back("create_app(" + a[0] + "|" + a[1] + "|" + a[2] + ")");
          return json(true);
        },
        Lane::builds}},
      {"check_for_updates",
       {{},
        nullptr,
        [this](const Args&) -> Answer {
          calls.emplace_back("check_for_updates()");
          return json(false);
        }}},
      {"open_preview_window",
       {{"name", "url"},
        [this](shell::Window&, const Args& a) -> Answer {
          // Recorded before the refusal, so a row can tell a body that ran and refused from
          // arguments that did not reach it.
          calls.push_back("open_preview_window(" + a[0] + "|" + a[1] + ")");
          return vellmark::Error{"Name cannot be empty"};
        }}},
      {"open_web_link",
       {{"url"},
        [this](shell::Window&, const Args& a) -> Answer {
          calls.push_back("open_web_link(" + a[0] + ")");
          return json(nullptr);
        }}},
  };
  NoWindow window;
  std::vector<Lane> lanes;  // where background bodies were started

  // Bodies meant for other threads run at once here, so their answers can be read back.
  shell::CommandAnswer call(const char* name, const json& args) {
    // A list rather than a single slot, so a second answer is counted instead of overwriting the
    // first.
    std::vector<shell::CommandAnswer> answers;
    vellmark::maker::dispatch(table, window, name, args,
                              shell::CommandReply([&](shell::CommandAnswer a) { answers.push_back(std::move(a)); }),
                              [this](Lane lane, const std::function<void()>& job) {
                                lanes.push_back(lane);
                                job();
                              });
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return an answer; the next line covers an empty list.
    EXPECT_EQ(answers.size(), 1u) << "one answer per call";
    return answers.empty() ? shell::CommandAnswer::reject("(no answer)") : answers[0];
  }
};

TEST_F(CommandBridge, AnswersOrRejectsWithTheBridgeTexts) {
  struct Case {
    const char* name;
    json args;
    bool resolved;
    // Compared with the resolved value when `resolved` is true, otherwise with the rejection text;
    // it must then hold a string, as get<std::string>() throws on other types.
    json answer_or_text;
    const char* body_call;  // "" when the body must not run
  };
  const std::string app_head = "invalid args `name` for command `create_app`: ";
  const Case cases[] = {
      {"create_app",
       {{"name", "My Site"}, {"url", "https://a.test"}, {"icon", "default"}},
       true,
       true,
       "create_app(My Site|https://a.test|default)"},
      // Texts are taken unchanged: no trimming, empty accepted; extra members ignored.
      {"create_app",
       {{"name", " x "}, {"url", ""}, {"icon", "Default"}, {"extra", 1}},
       true,
       true,
       "create_app( x ||Default)"},
      {"Create_app", json::object(), false, "command Create_app not found", ""},
      {"download_update", json::object(), false, "command download_update not found", ""},
      // A body's own refusal rejects the call with its text.
      {"open_preview_window",
       {{"name", ""}, {"url", "http://ab"}},
       false,
       "Name cannot be empty",
       "open_preview_window(|http://ab)"},
      {"create_app",
       {{"name", "a"}, {"url", "b"}},
       false,
       "invalid args `icon` for command `create_app`: command create_app missing required key icon",
       ""},
      {"create_app", json(nullptr), false, app_head + "command create_app missing required key name", ""},
      {"create_app", json::array({"a", "b", "c"}), false, app_head + "command create_app missing required key name",
       ""},
      // The first failing argument decides; later ones are not examined.
      {"create_app", {{"name", 5}, {"url", 6}}, false, app_head + "invalid type: integer `5`, expected a string", ""},
      {"create_app", {{"name", -7}}, false, app_head + "invalid type: integer `-7`, expected a string", ""},
      {"create_app", {{"name", 1.5}}, false, app_head + "invalid type: floating point `1.5`, expected a string", ""},
      {"create_app", {{"name", true}}, false, app_head + "invalid type: boolean `true`, expected a string", ""},
      {"create_app", {{"name", json::array()}}, false, app_head + "invalid type: sequence, expected a string", ""},
      {"create_app", {{"name", json::object()}}, false, app_head + "invalid type: map, expected a string", ""},
      {"open_web_link",
       {{"url", nullptr}},
       false,
       "invalid args `url` for command `open_web_link`: invalid type: null, expected a string",
       ""},
      // A command without arguments ignores whatever it is sent.
      {"check_for_updates", {{"x", 1}}, true, false, "check_for_updates()"},
      {"check_for_updates", json(nullptr), true, false, "check_for_updates()"},
  };
  for (const auto& c : cases) {
    // One fixture serves every row, so the previous row's calls must go first.
    calls.clear();
    auto answer = call(c.name, c.args);
    SCOPED_TRACE(std::string(c.name) + " " + c.args.dump());
    EXPECT_EQ(answer.resolved, c.resolved);
    if (c.resolved)
      EXPECT_EQ(answer.value, c.answer_or_text);
    else
      EXPECT_EQ(answer.rejection, c.answer_or_text.get<std::string>());
    // An empty `body_call` becomes an empty list, which demands that no body ran; otherwise
    // exactly that one call must be there.
    EXPECT_EQ(calls,
              std::string(c.body_call).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.body_call});
  }
}

TEST_F(CommandBridge, BackgroundBodiesRunInTheirLaneAndAnswerWhenDone) {
  std::vector<std::function<void()>> held;
  std::vector<shell::CommandAnswer> answers;
  auto hold = [&](Lane lane, std::function<void()> job) {
    lanes.push_back(lane);
    held.push_back(std::move(job));
  };
  auto record = shell::CommandReply([&](shell::CommandAnswer a) { answers.push_back(std::move(a)); });
  vellmark::maker::dispatch(table, window, "create_app", {{"name", "A"}, {"url", "u"}, {"icon", "i"}}, record, hold);
  vellmark::maker::dispatch(table, window, "check_for_updates", json::object(), record, hold);
  // check_for_updates names no lane in the table, so it gets the default, own_thread.
  EXPECT_EQ(lanes, (std::vector<Lane>{Lane::builds, Lane::own_thread}));
  EXPECT_TRUE(answers.empty()) << "nothing is answered before the work is done";
  EXPECT_TRUE(calls.empty());
  // Only the first job is run; the second stays held, so one answer and one call are expected.
  held[0]();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value, true);
  EXPECT_EQ(calls, (std::vector<std::string>{"create_app(A|u|i)"}));
}

// Argument errors are answered at once, on the calling thread.
TEST_F(CommandBridge, BadArgumentsNeverReachTheBackground) {
  // The launcher in call() notes the lane before it runs a job, so an empty list means it was not
  // used.
  call("create_app", {{"name", 1}});
  EXPECT_TRUE(lanes.empty());
}

}  // namespace
