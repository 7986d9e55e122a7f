# The JSON library is header-only; its target is made global so that the
# tests, which parse orvixinfo's JSON back, use the same one.
find_package(nlohmann_json 3.2 CONFIG QUIET)
if(nlohmann_json_FOUND)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES IMPORTED_GLOBAL TRUE)
else()
  # A cross build may not search the build machine's packages; the library is
  # header-only, so its header alone will do.
  find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH)
  if(NOT NLOHMANN_JSON_INCLUDE_DIR)
    message(FATAL_ERROR "orvixinfo needs nlohmann/json.hpp (Debian: nlohmann-json3-dev)")
  endif()
  # Only its own folder, linked into the build tree: the build machine's
  # whole include folder would hide the cross compiler's C headers.
  set(json_headers ${CMAKE_BINARY_DIR}/build-machine-headers)
  file(MAKE_DIRECTORY ${json_headers})
  file(CREATE_LINK ${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann ${json_headers}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${json_headers})
endif()
