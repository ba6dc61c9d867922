#pragma once
// The maker form's input rules, applied again on the native side: the page
// is not trusted with what ends up in a path, a property list or a window.
#include <optional>
#include <string_view>

namespace vellmark::app_request {

inline constexpr std::string_view empty_name_message = "Name cannot be empty";
inline constexpr std::string_view name_rule_message = "Only characters and spaces are allowed for the name";
inline constexpr std::string_view name_length_message = "The name can be at most 50 characters long";
inline constexpr std::string_view empty_address_message = "URL cannot be empty";
inline constexpr std::string_view address_rule_message =
    "You did not enter a valid URL, make sure it starts with http:// or https://";
inline constexpr std::string_view address_length_message = "The URL can be at most 4096 characters long";
// A password in the address would be written into files others can read.
inline constexpr std::string_view address_sign_in_message = "The URL cannot hold a user name or password";
// What the form shows when Create answers that the build failed.
inline constexpr std::string_view create_failed_message = "Something went wrong creating your app";

// The first rule that the name and address break, worded as the form shows
// it; nothing when both pass. The address rule is the form's pattern
// /^(https?):\/\/[^\s\/$.?#].\S*$/i with JavaScript's meaning of \s and ".";
// the lengths are those of common/app_limits.hpp, and an address must not
// name a user before its host.
std::optional<std::string_view> broken_form_rule(std::string_view name, std::string_view address);

}  // namespace vellmark::app_request
