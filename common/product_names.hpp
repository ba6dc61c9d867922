#pragma once
// The names under which both programs meet their pages, the user's
// environment and test drivers: window.vellmark in the maker's page, pages at
// vellmark://localhost/, VELLMARK_AUTOMATION and its siblings. Scripts and
// tests outside the programs rely on them.
namespace vellmark::names {

inline constexpr const char* scheme = "vellmark";
inline constexpr const char* page_api = "vellmark";
inline constexpr const char* main_window = "main";
inline constexpr const char* preview_window = "preview";
inline constexpr const char* environment_prefix = "VELLMARK";
// Where site apps keep their data and cache, under the XDG data and cache
// folders: <folder>/vellmark/apps/<app>.
inline constexpr const char* data_folder = "vellmark";
inline constexpr const char* apps_folder = "apps";
// The prefix a site app's desktop id gets when its identifier has fewer than
// two elements.
inline constexpr const char* site_id_prefix = "app.vellmark.Site.";

}  // namespace vellmark::names
