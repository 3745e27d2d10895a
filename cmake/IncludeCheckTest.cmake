# Tries the include rules of IncludeCheck.cmake on small trees made here
# (cmake -DQB_SOURCE_ROOT=... -DQB_WORK=... -P cmake/IncludeCheckTest.cmake):
# each window, shell or DDE header included from a lower layer must fail the
# check and be named by it, and the same includes in the shell must pass.

set(refused platform/window.h platform/window_model.h platform/window_fltk.h platform/win32.h
    platform/dde.h)
set(allowed platform/kernel.h platform/shell.h)

function(run_check root result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DQB_SOURCE_ROOT=${root} -DQB_INCLUDE_CHECK_STAMP=${root}/stamp
            -P ${QB_SOURCE_ROOT}/cmake/IncludeCheck.cmake
    RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_QUIET)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

set(failures)
foreach(folder wordml engine translators model foundation records)
  foreach(header IN LISTS refused)
    set(root ${QB_WORK}/refused)
    file(REMOVE_RECURSE ${root})
    file(WRITE ${root}/${folder}/Unit.cpp "#include \"${header}\"\n")
    run_check(${root} result output)
    string(FIND "${output}" "${folder}/Unit.cpp: #include \"${header}\"" named)
    if(result EQUAL 0 OR named EQUAL -1)
      list(APPEND failures "${folder}/ including ${header} was not refused")
    endif()
  endforeach()
  foreach(header IN LISTS allowed)
    set(root ${QB_WORK}/allowed)
    file(REMOVE_RECURSE ${root})
    file(WRITE ${root}/${folder}/Unit.cpp "#include \"${header}\"\n")
    run_check(${root} result output)
    if(NOT result EQUAL 0)
      list(APPEND failures "${folder}/ including ${header} was refused: ${output}")
    endif()
  endforeach()
endforeach()
foreach(header IN LISTS refused)
  set(root ${QB_WORK}/shell)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/app/Unit.cpp "#include \"${header}\"\n")
  run_check(${root} result output)
  if(NOT result EQUAL 0)
    list(APPEND failures "app/ including ${header} was refused: ${output}")
  endif()
endforeach()
file(REMOVE_RECURSE ${QB_WORK})
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
