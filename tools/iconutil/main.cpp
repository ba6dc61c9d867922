// iconutil -c icns FOLDER: packs an icon-set folder into FOLDER's sibling
// <name>.icns.
#include <iostream>
#include <string_view>

#include "icon_set.hpp"

int main(int argc, char** argv) {
  if (argc != 4 || std::string_view(argv[1]) != "-c" || std::string_view(argv[2]) != "icns") {
    std::cerr << "usage: iconutil -c icns <folder>\n";
    return 2;
  }
  if (const vellmark::Status packed = vellmark::tools::pack_icon_set(argv[3]); !packed) {
    std::cerr << "iconutil: " << packed.error() << '\n';
    return 1;
  }
  return 0;
}
