# Most of a file's compile time goes to the headers of Qt, SQLite, libcurl
# and the standard library, and to the inline code they instantiate. The
# libraries therefore compile their files a few at a time as one translation
# unit (a unity build), which parses and emits that once per group.
#
# wendlemark_compile_in_groups(target [SIZE n] [ALONE file...]) groups the
# target's own .cpp files by folder, at most `n` (default 6) to a group, in
# the order of their names; generated sources and the ALONE files compile on
# their own. The files of a group share one file scope, so helpers in
# anonymous namespaces need names of their own within a folder (a clash
# fails the build). WENDLEMARK_UNITY_LIBRARIES=OFF compiles every file on
# its own.
option(WENDLEMARK_UNITY_LIBRARIES "Compile the libraries' files a group at a time" ON)
function(wendlemark_compile_in_groups target)
  if(NOT WENDLEMARK_UNITY_LIBRARIES)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SIZE" "ALONE")
  if(NOT arg_SIZE)
    set(arg_SIZE 6)
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(alone)
  foreach(file IN LISTS arg_ALONE)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    list(APPEND alone "${file}")
  endforeach()
  set(files)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE)
    get_source_file_property(generated "${source}" GENERATED)
    if(generated OR source IN_LIST alone)
      continue()
    endif()
    list(APPEND files "${source}")
  endforeach()
  list(SORT files)
  set(group 0)
  set(in_group 0)
  set(folder_of_group "")
  foreach(file IN LISTS files)
    cmake_path(GET file PARENT_PATH folder)
    if(NOT folder STREQUAL folder_of_group OR in_group EQUAL arg_SIZE)
      math(EXPR group "${group} + 1")
      set(in_group 0)
      set(folder_of_group "${folder}")
    endif()
    set_source_files_properties("${file}" PROPERTIES UNITY_GROUP "${target}_lib_${group}")
    math(EXPR in_group "${in_group} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A class of a .cpp file may hold a type of that file's anonymous namespace;
  # GCC warns about that in a file that is included, as a grouped file is,
  # though nothing outside the group can see either.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
