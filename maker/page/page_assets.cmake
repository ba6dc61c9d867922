# The maker page's asset store: VELLMARK_PAGE_ASSETS lists "<asset path>=<source file>"
# for every file the page loads. include() this file; it needs no target of its own.

set(_vm_page_dir ${CMAKE_CURRENT_LIST_DIR})
set(_vm_npm_dir ${CMAKE_SOURCE_DIR}/node_modules)
set(_vm_page_out ${CMAKE_BINARY_DIR}/generated/page)

# The page script takes the maker's web address and version from the build
# constants; configure_file also re-runs configuration when app.js changes.
configure_file(${_vm_page_dir}/app.js ${_vm_page_out}/app.js @ONLY)

# Only the part of Metro the page uses, made from the installed metro4 package
# at build time (metro_subset.mjs): its full sheet and script take most of the
# time between the page process starting and the form on screen. The sheet
# keeps the icon font rules (mif-info) and loads the font from ../mif/ beside
# style/, as the full one does.
find_program(VELLMARK_NODE NAMES node nodejs REQUIRED)
set(_vm_metro_dir ${_vm_npm_dir}/metro4)
set(_vm_metro_out_js ${_vm_page_out}/libs/metro.js)
set(_vm_metro_out_css ${_vm_page_out}/style/metro.css)
file(GLOB_RECURSE _vm_metro_sources CONFIGURE_DEPENDS ${_vm_metro_dir}/source/*.js)
add_custom_command(
  OUTPUT ${_vm_metro_out_js} ${_vm_metro_out_css}
  COMMAND ${VELLMARK_NODE} ${_vm_page_dir}/metro_subset.mjs ${_vm_metro_dir} ${_vm_metro_out_js}
          ${_vm_metro_out_css} ${_vm_page_dir}/index.html ${_vm_page_dir}/app.js
  DEPENDS ${_vm_page_dir}/metro_subset.mjs ${_vm_page_dir}/index.html ${_vm_page_dir}/app.js
          ${_vm_metro_dir}/package.json ${_vm_metro_dir}/build/css/metro-all.min.css ${_vm_metro_sources}
          ${_vm_npm_dir}/purgecss/package.json ${_vm_npm_dir}/terser/package.json
  COMMENT "Building the part of Metro the maker page uses"
  VERBATIM)

set(_vm_npm_assets
  "/libs/jquery-3.7.1.min.js=${_vm_npm_dir}/jquery/dist/jquery.min.js"
  "/mif/metro.svg=${_vm_npm_dir}/metro4/build/mif/metro.svg"
  "/mif/metro.woff=${_vm_npm_dir}/metro4/build/mif/metro.woff"
  "/mif/metro.ttf=${_vm_npm_dir}/metro4/build/mif/metro.ttf"
  "/mif/metro.json=${_vm_npm_dir}/metro4/build/mif/metro.json"
)

foreach(_vm_entry IN LISTS _vm_npm_assets ITEMS
        "=${_vm_metro_dir}/build/css/metro-all.min.css" "=${_vm_npm_dir}/purgecss/package.json"
        "=${_vm_npm_dir}/terser/package.json")
  string(FIND "${_vm_entry}" "=" _vm_eq)
  math(EXPR _vm_eq "${_vm_eq} + 1")
  string(SUBSTRING "${_vm_entry}" ${_vm_eq} -1 _vm_file)
  if(NOT EXISTS "${_vm_file}")
    message(FATAL_ERROR "Page library file missing: ${_vm_file}\n"
                        "Run `npm ci` in ${CMAKE_SOURCE_DIR} to install the page libraries.")
  endif()
endforeach()

set(VELLMARK_PAGE_ASSETS
  "/index.html=${_vm_page_dir}/index.html"
  "/app.js=${_vm_page_out}/app.js"
  "/style/style.css=${_vm_page_dir}/style/style.css"
  "/style/metro.css=${_vm_page_out}/style/metro.css"
  "/libs/metro.js=${_vm_page_out}/libs/metro.js"
  ${_vm_npm_assets}
  "/assets/app.png=${CMAKE_SOURCE_DIR}/maker/assets/app.png"
)
