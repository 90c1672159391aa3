# Copies the default start-directory files (everything in resources/ but this
# build's own CMakeLists.txt) into the start directory, then makes the plug-in
# folders. Files the user changed in the start directory are kept: only missing
# files are copied, so a rebuild never overwrites a user's configuration.
file(GLOB_RECURSE _files RELATIVE ${SRC} ${SRC}/*)
foreach(_f IN LISTS _files)
  if(_f STREQUAL "CMakeLists.txt")
    continue()
  endif()
  if(NOT EXISTS ${DST}/${_f})
    get_filename_component(_d ${DST}/${_f} DIRECTORY)
    file(MAKE_DIRECTORY ${_d})
    file(COPY ${SRC}/${_f} DESTINATION ${_d})
  endif()
endforeach()
foreach(_k tool effect command img_file_io)
  file(MAKE_DIRECTORY ${DST}/data/${_k}_dll)
endforeach()
file(MAKE_DIRECTORY ${DST}/config ${DST}/brush_texture)
