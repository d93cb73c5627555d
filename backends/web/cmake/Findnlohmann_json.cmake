# nlohmann-json for the browser build: the Debian package's header through the
# folder of links that backends/web/setup.cmake makes (TP_WEB_HOST_HEADERS).
# The version macros are in json.hpp itself in older releases, in a header of
# its own in newer ones.
set(_tp_json_header ${TP_WEB_HOST_HEADERS}/nlohmann/detail/abi_macros.hpp)
if(NOT EXISTS ${_tp_json_header})
  set(_tp_json_header ${TP_WEB_HOST_HEADERS}/nlohmann/json.hpp)
endif()
if(EXISTS ${_tp_json_header})
  file(STRINGS ${_tp_json_header} _tp_json_lines REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+")
  foreach(part MAJOR MINOR PATCH)
    string(REGEX MATCH "NLOHMANN_JSON_VERSION_${part} +([0-9]+)" _ "${_tp_json_lines}")
    set(_tp_json_${part} ${CMAKE_MATCH_1})
  endforeach()
  set(nlohmann_json_VERSION ${_tp_json_MAJOR}.${_tp_json_MINOR}.${_tp_json_PATCH})
  set(nlohmann_json_INCLUDE_DIR ${TP_WEB_HOST_HEADERS})
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(nlohmann_json REQUIRED_VARS nlohmann_json_INCLUDE_DIR VERSION_VAR nlohmann_json_VERSION)
if(nlohmann_json_FOUND AND NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${nlohmann_json_INCLUDE_DIR})
endif()
