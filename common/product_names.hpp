#pragma once
// The names under which both programs meet their pages, the user's
// environment and test drivers: window.vellmark in the maker's page, pages at
// vellmark://localhost/, VELLMARK_AUTOMATION and its siblings. Scripts and
// tests outside the programs rely on them.
namespace vellmark::names {

inline constexpr const char* scheme = "vellmark";
inline constexpr const char* page_api = "vellmark";
inline constexpr const char* main_window = "main";
inline constexpr const char* environment_prefix = "VELLMARK";

}  // namespace vellmark::names
