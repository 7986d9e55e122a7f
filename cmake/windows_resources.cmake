# Windows resources of the programs and the DLL: a version resource (file
# and product version from the project version, product and company names,
# a description per file) and, in each program, the application manifest
# cmake/windows/program.manifest (resource type RT_MANIFEST, id 1). One
# template, cmake/windows/version.rc.in, configured per target and compiled
# with the toolchain's windres.
set(DEDODA_RC_COMPANY "The dedoda developers")
set(DEDODA_RC_PRODUCT "Orvix board tools")
set(DEDODA_RC_YEAR 2026)
# Four numbers, as Windows shows them: 4.4.0 is 4.4.0.0.
set(DEDODA_RC_TWEAK 0)
if(NOT "${PROJECT_VERSION_TWEAK}" STREQUAL "")
  set(DEDODA_RC_TWEAK ${PROJECT_VERSION_TWEAK})
endif()
set(DEDODA_RC_VERSION_PARTS
  ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${DEDODA_RC_TWEAK})
list(JOIN DEDODA_RC_VERSION_PARTS "." DEDODA_RC_VERSION)
list(JOIN DEDODA_RC_VERSION_PARTS "," DEDODA_RC_VERSION_COMMAS)

# dedoda_windows_resource(<target> <description>)
function(dedoda_windows_resource target description)
  get_target_property(type ${target} TYPE)
  set(DEDODA_RC_DESCRIPTION "${description}")
  set(DEDODA_RC_INTERNAL_NAME ${target})
  if(type STREQUAL "EXECUTABLE")
    set(DEDODA_RC_FILE_NAME ${target}.exe)
    set(DEDODA_RC_FILE_TYPE VFT_APP)
    set(DEDODA_RC_MANIFEST "1 24 \"${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest\"")
  else()
    set(DEDODA_RC_FILE_NAME ${target}.dll)
    set(DEDODA_RC_FILE_TYPE VFT_DLL)
    set(DEDODA_RC_MANIFEST "")
  endif()
  get_target_property(folder ${target} BINARY_DIR)
  set(rc ${folder}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres does not follow the manifest into its dependency list.
  if(type STREQUAL "EXECUTABLE")
    set_source_files_properties(${rc} TARGET_DIRECTORY ${target}
      PROPERTIES OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest)
  endif()
endfunction()

# One row per file: target, description.
dedoda_windows_resource(orvixup   "Orvix board flash upgrade")
dedoda_windows_resource(orvixinfo "Orvix board inventory and upgrade check")
dedoda_windows_resource(orvixsim  "Orvix board simulator")
dedoda_windows_resource(dedoda    "Orvix board client library")
