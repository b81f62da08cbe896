# The page in a build of its own with emscripten (scripts/web-build.sh) in web/ of this build,
# and the Node packages of its browser tests (web/package-lock.json) in web-tools/. Sets
# ZANTREL_WEB_SITE, ZANTREL_NODE and ZANTREL_WEB_NODE_PATH for the tests.
set(missing "")
foreach(tool em++ emcmake node npm)
  find_program(ZANTREL_${tool}_PROGRAM NAMES ${tool})
  if(NOT ZANTREL_${tool}_PROGRAM)
    list(APPEND missing ${tool})
  endif()
endforeach()
find_program(ZANTREL_CHROMIUM NAMES chromium PATHS /usr/bin)
if(NOT ZANTREL_CHROMIUM)
  list(APPEND missing chromium)
endif()
if(missing)
  message(FATAL_ERROR "ZANTREL_WEB=ON, but ${missing} not found: run scripts/install-deps.sh "
                      "(it installs emscripten, chromium, nodejs and npm), or configure with "
                      "-DZANTREL_WEB=OFF to leave the page and its tests out")
endif()
set(ZANTREL_NODE ${ZANTREL_node_PROGRAM})

set(ZANTREL_WEB_BUILD ${PROJECT_BINARY_DIR}/web)
set(ZANTREL_WEB_SITE ${ZANTREL_WEB_BUILD}/site)
# Ninja inside runs whenever this build does and does nothing when the page is up to date.
add_custom_target(zantrel_web_page ALL
  COMMAND ${CMAKE_COMMAND} -E env BUILD_WEB=${ZANTREL_WEB_BUILD}
          bash ${PROJECT_SOURCE_DIR}/scripts/web-build.sh
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  USES_TERMINAL
  COMMENT "The page, with emscripten")

# puppeteer-core as the lock file pins it; it drives Debian's Chromium and downloads no browser.
set(web_tools ${PROJECT_BINARY_DIR}/web-tools)
set(ZANTREL_WEB_NODE_PATH ${web_tools}/node_modules)
add_custom_command(
  OUTPUT ${web_tools}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/package.json
          ${PROJECT_SOURCE_DIR}/web/package-lock.json ${web_tools}
  COMMAND ${CMAKE_COMMAND} -E env PUPPETEER_SKIP_DOWNLOAD=1
          ${ZANTREL_npm_PROGRAM} ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${web_tools}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/package.json ${PROJECT_SOURCE_DIR}/web/package-lock.json
  COMMENT "The browser tests' Node packages (npm ci)")
file(MAKE_DIRECTORY ${web_tools})
add_custom_target(zantrel_web_tools ALL DEPENDS ${web_tools}/node_modules/.package-lock.json)
