# SPDX-License-Identifier: GPL-3.0-or-later
# The layers as libraries: qms_layer(TARGET SOURCE...) makes TARGET, a static
# library, and TARGET_links, which checks at build time that the layer
# calls nothing above it.
#
# A static library alone refuses nothing: the program links every layer, so
# a call from a layer into one above it would still resolve there. So each
# layer is also linked on its own, into a program made of all of the layer's
# objects and only the layers it links (PRIVATE, as each folder's
# CMakeLists.txt says): a function of a higher layer is then an undefined
# reference, and the build fails naming the caller. The include check
# (tests/layers.sh) sees what a file includes; this sees what it calls, even
# through a declaration written on the spot.
function(qms_layer target)
  add_library(${target} STATIC ${ARGN})
  add_executable(${target}_links ${CMAKE_SOURCE_DIR}/cmake/link_check.cpp)
  target_link_libraries(${target}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  set_target_properties(${target}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link-checks)
endfunction()
