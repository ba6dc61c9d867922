#pragma once
// The address as the maker's page sends it after the form's checks: only the
// scheme and the host name are case-insensitive, so only they are lower-cased;
// user info, port, path, query and fragment stay exactly as typed. Scripts
// that create apps must send what the form would, or the same input would
// make two different apps.
#include <string>
#include <string_view>

namespace vellmark::app_request {

// The page's normaliseAddress, to the letter: an address without
// "<scheme>://" comes back unchanged, and the host is lower-cased with the
// full Unicode mapping the page's engine applies (one letter may become two,
// a Greek capital sigma becomes the final form only at the end of a word). A
// host that is not UTF-8 is left as it is: the form rules refuse such input
// before it gets here.
std::string normalise_form_address(std::string_view address);

}  // namespace vellmark::app_request
