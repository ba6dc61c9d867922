#pragma once
// What docks are told of a site's unread items, and when. A site's title
// flickers (a reload empties it, a compose page shows no count, a chat
// rewrites it thousands of times a second); docks should see the count as
// the user would read it, a few times a second at most. A site that sets
// its badge itself (the Badging API) is taken at its word instead.
#include <chrono>
#include <optional>
#include <string>

namespace shell {

// What a dock shows: nothing, a number, or a mark without a number.
struct DockBadge {
  enum class Kind { none, count, mark };
  Kind kind = Kind::none;
  long count = 0;  // above 0 for Kind::count, else 0

  // A count of 0, like no count at all, shows nothing.
  static DockBadge of_count(std::optional<long> count);
  static DockBadge mark() { return {Kind::mark, 0}; }
  friend bool operator==(const DockBadge&, const DockBadge&) = default;
};

// The badge as a status icon's label beside its icon: the number, a dot for
// a mark, nothing for none.
std::string status_label(const DockBadge& badge);

// The largest count docks are told; a site's larger one is cut to it.
inline constexpr long largest_badge_count = 999999;

// What became of a title.
enum class TitleTaken {
  counted,         // its count is what docks will be told
  held,            // it shows no count: the count stands until that has lasted
  waits_for_load,  // the page is still loading: taken once it has loaded
  site_badge,      // the site sets its own badge: titles no longer count
};

// Fed the page's loads, titles and badge calls with the time of each; answers
// what to tell docks and when to ask again. Times come from the caller, so a
// test can run the clock.
class UnreadSchedule {
 public:
  using Time = std::chrono::steady_clock::time_point;
  // How long a title without a count must stand before the count goes.
  static constexpr std::chrono::milliseconds countless_hold{3000};
  // The least time between two things told to docks.
  static constexpr std::chrono::milliseconds told_gap{250};

  void load_started();
  void load_finished(Time now);
  TitleTaken title_changed(std::optional<long> count, Time now);
  // The site's own badge; from now on titles do not change it.
  void badge_set(DockBadge badge);

  // What docks are to be told now, if anything; once answered, it is told.
  std::optional<DockBadge> take_due(Time now);
  // When take_due may next have something to tell; nothing while nothing waits.
  std::optional<Time> next_due() const;
  // What docks were told last (a dock that asks gets this).
  const DockBadge& told() const { return told_; }

 private:
  // The countless title's clearing once it has stood long enough.
  std::optional<Time> clearing_at() const;
  void settle(Time now);

  bool loading_ = true;  // the first page is on its way when watching starts
  bool site_badge_ = false;
  std::optional<long> title_count_;
  Time countless_since_{};
  DockBadge wanted_;  // what docks should be told once the gap allows
  DockBadge told_;
  std::optional<Time> last_told_;
};

}  // namespace shell
