# The structure rules on includes, run as a script by the build before any
# library is compiled (cmake -DQB_SOURCE_ROOT=... -DQB_INCLUDE_CHECK_STAMP=...
# -P cmake/IncludeCheck.cmake). Every source that breaks one fails the build:
# - an include with "../" in its path, which would reach past a layer's
#   folder of links;
# - the window system (platform/window.h and every platform/window_*.h),
#   the shell's gathering header or the DDE layer (platform/win32.h,
#   platform/dde.h) included outside
#   the platform layer, the resources and the shell (and their tests and the
#   tests' window helpers), so that the units below the shell rebuild only
#   when the areas they use change.

set(QB_CHECKED_FOLDERS platform resources foundation model records translators wordml engine app tests)
set(QB_WINDOW_FOLDERS platform resources app tests/platform tests/resources tests/app tests/support tests/fuzz)

set(relative)
set(windowed)
foreach(folder IN LISTS QB_CHECKED_FOLDERS)
  file(GLOB_RECURSE sources ${QB_SOURCE_ROOT}/${folder}/*.cpp ${QB_SOURCE_ROOT}/${folder}/*.h)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(line IN LISTS lines)
      list(APPEND relative "${source}: ${line}")
    endforeach()
    file(RELATIVE_PATH name ${QB_SOURCE_ROOT} ${source})
    set(allowed FALSE)
    foreach(window_folder IN LISTS QB_WINDOW_FOLDERS)
      string(FIND "${name}" "${window_folder}/" at)
      if(at EQUAL 0)
        set(allowed TRUE)
      endif()
    endforeach()
    if(NOT allowed)
      file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"platform/(win32|dde|window[a-z_]*)\\.h\"")
      foreach(line IN LISTS lines)
        list(APPEND windowed "${name}: ${line}")
      endforeach()
    endif()
  endforeach()
endforeach()

set(failures)
if(relative)
  list(JOIN relative "\n" text)
  list(APPEND failures "Includes are written from the repository root, never with \"../\":\n${text}")
endif()
if(windowed)
  list(JOIN windowed "\n" text)
  string(CONCAT rule "Only platform/, resources/ and app/ include platform/win32.h, platform/dde.h or "
         "a window header (platform/window.h, platform/window_*.h). A lower layer includes the area headers it uses (platform/kernel.h, "
         "platform/shell.h, ...):")
  list(APPEND failures "${rule}\n${text}")
endif()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
file(TOUCH ${QB_INCLUDE_CHECK_STAMP})
