# The exchange layer as a package that transform authors install and build
# against: q512::util, q512::platform and q512::exchange, their headers under
# include/q512/{util,platform,exchange}, the static libraries, the package
# configuration and version files, the example transforms, the guide for
# transform authors and, for Windows, the toolchain file. Everything goes into the component "sdk", so that
#   cmake --install <build> --component sdk --prefix <prefix>
# installs the package alone; after it a transform's CMakeLists.txt says
# find_package(q512 CONFIG REQUIRED) and links q512::exchange. The Windows
# build packs the same files as q512-sdk-<version>-win64.zip (package.cmake).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(Q512_SDK_COMPONENT sdk)
set(Q512_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/q512)  # the sources include "util/...", "exchange/..."
set(Q512_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/q512)
# In the Windows zip the guide and the example sit at its root, where someone
# who unpacks it looks first; elsewhere they go where documentation goes.
if(WIN32)
  set(Q512_SDK_DOC_DIR .)
else()
  set(Q512_SDK_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()

# q512_install_layer(TARGET NAME [EXCLUDE header...]): installs the static
# library TARGET as q512::NAME and the headers of the calling folder (all of
# them but the excluded ones, the ones of other targets) under
# include/q512/NAME.
function(q512_install_layer target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  install(TARGETS ${target} EXPORT q512Targets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${Q512_SDK_COMPONENT})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  install(FILES ${headers} DESTINATION ${Q512_INCLUDE_DIR}/${name} COMPONENT ${Q512_SDK_COMPONENT})
endfunction()

install(EXPORT q512Targets NAMESPACE q512:: DESTINATION ${Q512_CMAKE_DIR} COMPONENT ${Q512_SDK_COMPONENT})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/q512Config.cmake.in
                              ${PROJECT_BINARY_DIR}/sdk/q512Config.cmake INSTALL_DESTINATION ${Q512_CMAKE_DIR})
# Static libraries of one major version keep their interface; the version
# file also refuses a consumer of another pointer size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/sdk/q512ConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/sdk/q512Config.cmake ${PROJECT_BINARY_DIR}/sdk/q512ConfigVersion.cmake
        DESTINATION ${Q512_CMAKE_DIR} COMPONENT ${Q512_SDK_COMPONENT})

# The example builds on its own against the installed package: its folder
# goes as it is, sources and CMakeLists.txt, without the in-tree test helper.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${Q512_SDK_DOC_DIR}/examples
        COMPONENT ${Q512_SDK_COMPONENT} PATTERN "run_*.cmake" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/docs/writing-transforms.md DESTINATION ${Q512_SDK_DOC_DIR}
        COMPONENT ${Q512_SDK_COMPONENT})
# A Windows transform is cross-compiled: the package brings the toolchain file
# that its own libraries were built with.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake DESTINATION . COMPONENT ${Q512_SDK_COMPONENT})
endif()
