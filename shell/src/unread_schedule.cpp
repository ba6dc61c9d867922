/*
 * Keeps the badge that a site's titles or own calls ask for (wanted_) apart from the one last
 * handed out (told_). take_due() copies the first to the second once the gap has passed. Nothing
 * here runs a timer, so the caller has to ask next_due() when to call again.
 */
#include "unread_schedule.hpp"

#include <algorithm>

namespace shell {

DockBadge DockBadge::of_count(std::optional<long> count) {
  if (!count || *count <= 0) return {};
  return {Kind::count, std::min(*count, largest_badge_count)};
}

std::string status_label(const DockBadge& badge) {
  switch (badge.kind) {
    case DockBadge::Kind::count: return std::to_string(badge.count);
    case DockBadge::Kind::mark: return "\u2022";
    case DockBadge::Kind::none: break;
  }
  return "";
}

void UnreadSchedule::load_started() { loading_ = true; }

void UnreadSchedule::load_finished(Time now) {
  loading_ = false;
  if (site_badge_) return;
  if (title_count_) {
    wanted_ = DockBadge::of_count(title_count_);
  } else {
    // A page's script often puts the count in only after the load: the
    // countless title is measured from here.
    countless_since_ = now;
  }
}

TitleTaken UnreadSchedule::title_changed(std::optional<long> count, Time now) {
  // Read before title_count_ is overwritten: losing a count starts a new countless stretch.
  const bool had_count = title_count_.has_value();
  title_count_ = count;
  // Measured from the first countless title: one countless page after
  // another (compose, then settings) is one stretch without a count.
  if (!count && (had_count || countless_since_ == Time{})) countless_since_ = now;
  if (site_badge_) return TitleTaken::site_badge;
  if (loading_) return TitleTaken::waits_for_load;
  if (!count) return TitleTaken::held;
  wanted_ = DockBadge::of_count(count);
  return TitleTaken::counted;
}

void UnreadSchedule::badge_set(DockBadge badge) {
  site_badge_ = true;
  wanted_ = badge;
}

// A count that returns within the hold sets title_count_ and so calls off the clearing.
std::optional<UnreadSchedule::Time> UnreadSchedule::clearing_at() const {
  if (site_badge_ || loading_ || title_count_ || wanted_ == DockBadge{}) return std::nullopt;
  return countless_since_ + countless_hold;
}

void UnreadSchedule::settle(Time now) {
  if (auto at = clearing_at(); at && now >= *at) wanted_ = DockBadge{};
}

std::optional<DockBadge> UnreadSchedule::take_due(Time now) {
  settle(now);
  // A change undone within the gap, such as 3 to 4 and back to 3, is not told.
  if (wanted_ == told_) return std::nullopt;
  if (last_told_ && now < *last_told_ + told_gap) return std::nullopt;
  told_ = wanted_;
  last_told_ = now;
  return told_;
}

std::optional<UnreadSchedule::Time> UnreadSchedule::next_due() const {
  // Time{} is the clock's epoch, so a first badge is due at once.
  if (wanted_ != told_) return last_told_ ? *last_told_ + told_gap : Time{};
  return clearing_at();
}

}  // namespace shell
