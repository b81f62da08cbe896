# Starts the window program with no display it can use and expects it to stop at once with a
# message of its own that names the headless runner. Called with -DPROGRAM=... -DDISPLAY_VALUE=...
set(environment --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
if(DISPLAY_VALUE)
  list(APPEND environment DISPLAY=${DISPLAY_VALUE})
else()
  list(APPEND environment --unset=DISPLAY)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${environment} ${PROGRAM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 20)
if(status EQUAL 0)
  message(FATAL_ERROR "expected a failure exit, got ${status}")
endif()
if(NOT errors MATCHES "no display could be opened" OR NOT errors MATCHES "zantrel-cli")
  message(FATAL_ERROR "expected a message naming zantrel-cli, got:\n${errors}")
endif()
# Only the program's own message: none of Qt's notes on its plugins or its hint to reinstall.
if(NOT errors MATCHES "^zantrel: no display could be opened" OR errors MATCHES "Reinstall|qt\\.qpa|plugin")
  message(FATAL_ERROR "expected the program's message alone, got:\n${errors}")
endif()
