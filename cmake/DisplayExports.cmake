# Writes what a program that loads the display module must export: the
# functions and data of the platform layer that the module calls, found as
# the module's undefined symbols that the layer's library defines (strongly:
# the instances of templates and inline functions that both hold are not the
# layer's). Two files:
# the dynamic list for the linker, and a response file of linker options that
# gives it and makes the linker keep those symbols (the program may not call
# them itself). Each file is written only when its text changes, so that the
# programs are linked again only then.
#
#   cmake -DQB_NM=nm -DQB_MODULE=module.so -DQB_LIBRARY=libqb_platform.a
#         -DQB_DYNAMIC_LIST=out.list -DQB_LINK_OPTIONS=out.rsp -P DisplayExports.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable QB_NM QB_MODULE QB_LIBRARY QB_DYNAMIC_LIST QB_LINK_OPTIONS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "DisplayExports.cmake: ${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND ${QB_NM} --dynamic --undefined-only --format=just-symbols ${QB_MODULE}
                OUTPUT_VARIABLE needed COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${QB_NM} --defined-only --extern-only --portability ${QB_LIBRARY}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n+" ";" needed "${needed}")
string(REGEX REPLACE "\n+" ";" listing "${listing}")
set(defined)
foreach(line IN LISTS listing)
  if(line MATCHES "^([^ ]+) [TDBRG] ")
    list(APPEND defined ${CMAKE_MATCH_1})
  endif()
endforeach()
set(exports)
foreach(symbol IN LISTS needed)
  if(symbol AND NOT symbol MATCHES "[:@]" AND symbol IN_LIST defined)
    list(APPEND exports ${symbol})
  endif()
endforeach()
list(REMOVE_DUPLICATES exports)
list(SORT exports)
if(NOT exports)
  message(FATAL_ERROR "DisplayExports.cmake: the module calls nothing of ${QB_LIBRARY}")
endif()

set(list_text "{\n")
set(options_text "-Wl,--dynamic-list=${QB_DYNAMIC_LIST}\n")
foreach(symbol IN LISTS exports)
  string(APPEND list_text "  ${symbol};\n")
  string(APPEND options_text "-Wl,--undefined=${symbol}\n")
endforeach()
string(APPEND list_text "};\n")

foreach(pair "QB_DYNAMIC_LIST;list_text" "QB_LINK_OPTIONS;options_text")
  list(GET pair 0 file_variable)
  list(GET pair 1 text_variable)
  set(old_text)
  if(EXISTS ${${file_variable}})
    file(READ ${${file_variable}} old_text)
  endif()
  if(NOT old_text STREQUAL "${${text_variable}}")
    file(WRITE ${${file_variable}} "${${text_variable}}")
  endif()
endforeach()
