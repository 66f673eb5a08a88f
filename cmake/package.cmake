# The Windows release: version information in the programs and the zips that
# users download, `cmake --build --preset mingw --target package` ->
# q512-<version>-win64.zip with the two programs and the user guides at its root,
# and q512-sdk-<version>-win64.zip, the exchange layer for transform authors
# (headers, libraries, package files, example and guide; cmake/sdk.cmake).
# The version is the one of project() in the top-level CMakeLists.txt.
if(NOT WIN32)
  return()
endif()

enable_language(RC)

# q512_version_resource(TARGET FILE DESCRIPTION): gives TARGET a version resource.
function(q512_version_resource target file description)
  get_filename_component(Q512_RC_NAME "${file}" NAME_WE)
  set(Q512_RC_FILE "${file}")
  set(Q512_RC_DESCRIPTION "${description}")
  set(rc "${CMAKE_BINARY_DIR}/version/${target}.rc")
  configure_file("${CMAKE_SOURCE_DIR}/app/version.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
endfunction()

# Only what the package ships goes into this component, whatever else the build installs.
set(Q512_PACKAGE_COMPONENT release)

q512_version_resource(q512 q512.exe "q512－文字連結")
install(TARGETS q512 RUNTIME DESTINATION . COMPONENT ${Q512_PACKAGE_COMPONENT})
if(TARGET q512_inspect)
  q512_version_resource(q512_inspect q512-inspect.exe "q512-inspect: exchange file viewer")
  install(TARGETS q512_inspect RUNTIME DESTINATION . COMPONENT ${Q512_PACKAGE_COMPONENT})
endif()

# The guides are kept as plain UTF-8 with LF in docs/; the shipped copies get the
# byte-order mark and CR LF so that Notepad shows them right.
set(guides "")
foreach(guide guide-ja.txt guide-en.txt)
  set(out "${CMAKE_BINARY_DIR}/guides/${guide}")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DIN=${CMAKE_SOURCE_DIR}/docs/${guide} -DOUT=${out}
            -P "${CMAKE_SOURCE_DIR}/cmake/windows-text.cmake"
    DEPENDS "${CMAKE_SOURCE_DIR}/docs/${guide}" "${CMAKE_SOURCE_DIR}/cmake/windows-text.cmake"
    COMMENT "Windows copy of ${guide}" VERBATIM)
  list(APPEND guides "${out}")
endforeach()
add_custom_target(q512_guides ALL DEPENDS ${guides})
install(FILES ${guides} DESTINATION . COMPONENT ${Q512_PACKAGE_COMPONENT})

# One zip per component, each holding its component's files at its root.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME q512)
set(CPACK_PACKAGE_VENDOR q512)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${Q512_PACKAGE_COMPONENT} ${Q512_SDK_COMPONENT})
string(TOUPPER "${Q512_PACKAGE_COMPONENT}" release)
string(TOUPPER "${Q512_SDK_COMPONENT}" sdk)
set(CPACK_ARCHIVE_${release}_FILE_NAME "q512-${PROJECT_VERSION}-win64")
set(CPACK_ARCHIVE_${sdk}_FILE_NAME "q512-sdk-${PROJECT_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
