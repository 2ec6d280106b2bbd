# korvo_web_build(TARGET name DIR folder [LATO_FONTS] [UNIT_TEST test] [DEPENDS files...] [ENV VAR=value...])
#
# Builds the web front end in `folder` (a Vite project with a package-lock.json)
# during `cmake --build`, whenever a file below its src/ or public/, its page,
# its package or lock file, its build or TypeScript configuration, the host's
# page modules (host/js, which pages import) or one of the DEPENDS files
# changed; an unchanged tree builds nothing. LATO_FONTS: the page's fonts are
# the five faces of Debian's fonts-lato (Light, Regular, Medium, Semibold,
# Bold), whose folder the web build finds in KORVO_FONT_DIR; configuring stops
# when one is missing. UNIT_TEST: the folder's Vitest tests run as the CTest
# test of that name (label unit). The build installs
# the locked npm packages when node_modules is older than the lock file, checks
# the types, runs `vite build` into the build folder and embeds the output as
# the asset library `name` (korvo_embed_assets), whose property KORVO_WEB_OUTPUT
# names that folder. ENV entries are set for the web build.
#
# With KORVO_WEB_PREBUILT set to another build folder of this tree (the sanitizer
# build names the main one), nothing is built here: the library is compiled from
# the embedded sources that build wrote, and the Vitest tests are left to it.
#
# Included by korvo.cmake; with -P it is the build step itself.
if(CMAKE_SCRIPT_MODE_FILE)
  # Arguments: DIR, OUT, NODE, NPM.
  set(lock "${DIR}/package-lock.json")
  set(installed "${DIR}/node_modules/.package-lock.json")
  if(NOT EXISTS "${installed}" OR "${lock}" IS_NEWER_THAN "${installed}")
    execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY "${DIR}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(EXISTS "${DIR}/tsconfig.json")
    execute_process(COMMAND "${NODE}" "${DIR}/node_modules/typescript/bin/tsc" --noEmit -p "${DIR}"
                    WORKING_DIRECTORY "${DIR}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND "${NODE}" "${DIR}/node_modules/vite/bin/vite.js" build --logLevel warn
                          --outDir "${OUT}" --emptyOutDir
                  WORKING_DIRECTORY "${DIR}" COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../tools/embed-assets/embed_assets.cmake)
set(KORVO_WEB_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
set(KORVO_WEB_PREBUILT "" CACHE PATH "A build folder whose web front ends this build embeds instead of building its own")

function(korvo_web_build)
  cmake_parse_arguments(W "LATO_FONTS" "TARGET;DIR;UNIT_TEST" "DEPENDS;ENV" ${ARGN})
  if(NOT W_TARGET OR NOT W_DIR)
    message(FATAL_ERROR "korvo_web_build: TARGET and DIR are required")
  endif()
  get_filename_component(dir "${W_DIR}" ABSOLUTE)
  if(KORVO_WEB_PREBUILT)
    file(RELATIVE_PATH here "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    set(there "${KORVO_WEB_PREBUILT}/${here}")
    korvo_embed_assets(TARGET ${W_TARGET} PREBUILT "${there}/${W_TARGET}.gen")
    set_property(TARGET ${W_TARGET} PROPERTY KORVO_WEB_OUTPUT "${there}/${W_TARGET}.dist")
    return()
  endif()
  find_program(KORVO_NODE node)
  find_program(KORVO_NPM npm)
  if(NOT KORVO_NODE OR NOT KORVO_NPM)
    message(FATAL_ERROR "Building the web front end in ${dir} needs Node.js 20 and npm, which were not found "
                        "on PATH: run scripts/install-deps.sh, or configure with -DKORVO_GUI=OFF.")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/src/*" "${dir}/public/*")
  foreach(f index.html package.json package-lock.json vite.config.ts vite.config.js tsconfig.json)
    if(EXISTS "${dir}/${f}")
      list(APPEND sources "${dir}/${f}")
    endif()
  endforeach()
  file(GLOB host_modules CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/host/js/*.js" "${PROJECT_SOURCE_DIR}/host/js/plugins/*.js"
       "${PROJECT_SOURCE_DIR}/host/js/*.d.ts" "${PROJECT_SOURCE_DIR}/host/js/plugins/*.d.ts")
  list(APPEND W_DEPENDS ${host_modules})
  if(W_LATO_FONTS)
    set(lato_dir /usr/share/fonts/truetype/lato)
    foreach(face Light Regular Medium Semibold Bold)
      if(NOT EXISTS "${lato_dir}/Lato-${face}.ttf")
        message(FATAL_ERROR "${lato_dir}/Lato-${face}.ttf is missing: the page's font comes from Debian's "
                            "fonts-lato (run scripts/install-deps.sh)")
      endif()
      list(APPEND W_DEPENDS "${lato_dir}/Lato-${face}.ttf")
    endforeach()
    list(APPEND W_ENV "KORVO_FONT_DIR=${lato_dir}")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${W_TARGET}.dist")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${W_TARGET}.built")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E env ${W_ENV}
            ${CMAKE_COMMAND} "-DDIR=${dir}" "-DOUT=${out}" "-DNODE=${KORVO_NODE}" "-DNPM=${KORVO_NPM}"
            -P "${KORVO_WEB_SCRIPT}"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${sources} ${W_DEPENDS} "${KORVO_WEB_SCRIPT}"
    COMMENT "Building the web front end in ${dir}"
    VERBATIM)
  korvo_embed_assets(TARGET ${W_TARGET} DIR "${out}" GENERATED DEPENDS "${stamp}")
  if(W_UNIT_TEST AND NOT KORVO_FUZZ)
    add_test(NAME ${W_UNIT_TEST} COMMAND "${KORVO_NODE}" "${dir}/node_modules/vitest/vitest.mjs" run
             WORKING_DIRECTORY "${dir}")
    set_tests_properties(${W_UNIT_TEST} PROPERTIES LABELS unit TIMEOUT 300)
  endif()
  # Where the built page is, for tools that look at it (the start-up benchmark).
  set_property(TARGET ${W_TARGET} PROPERTY KORVO_WEB_OUTPUT "${out}")
endfunction()

# korvo_page_choice(TARGET config PREFIX name SOURCE file WEB assets PLACEHOLDER folder [LIBS libs...])
#
# The page of a program that links `config`: SOURCE, which defines the
# program's page_assets(), is built twice, over the web front end's asset
# library WEB (library <prefix>_page) and over the one-page placeholder in the
# folder PLACEHOLDER (embedded as <prefix>_placeholder_assets; library
# <prefix>_placeholder_page). `config` brings the placeholder to a program whose
# property <PREFIX>_PLACEHOLDER_PAGE is on (the start-up comparisons) and the web
# front end to every other. SOURCE includes the header that <PREFIX>_PAGE_HEADER
# names and returns <PREFIX>_PAGE_ASSETS(); it sees the include folders of
# `config`, and LIBS are the libraries whose headers it needs besides.
function(korvo_page_choice)
  cmake_parse_arguments(P "" "TARGET;PREFIX;SOURCE;WEB;PLACEHOLDER" "LIBS" ${ARGN})
  string(TOUPPER "${P_PREFIX}" upper)
  korvo_embed_assets(TARGET ${P_PREFIX}_placeholder_assets DIR "${P_PLACEHOLDER}")
  foreach(page IN ITEMS ${P_PREFIX}_page:${P_WEB} ${P_PREFIX}_placeholder_page:${P_PREFIX}_placeholder_assets)
    string(REPLACE ":" ";" page ${page})
    list(GET page 0 lib)
    list(GET page 1 assets)
    add_library(${lib} STATIC "${P_SOURCE}")
    target_compile_definitions(${lib} PRIVATE ${upper}_PAGE_HEADER="${assets}.h" ${upper}_PAGE_ASSETS=${assets})
    target_include_directories(${lib} PRIVATE $<TARGET_PROPERTY:${P_TARGET},INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(${lib} PRIVATE ${assets} ${P_LIBS})
  endforeach()
  target_link_libraries(${P_TARGET} INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:${upper}_PLACEHOLDER_PAGE>>,${P_PREFIX}_placeholder_page,${P_PREFIX}_page>)
endfunction()

# korvo_host_module(DIR)
# The host's page-side ES module for a hand-written page built without Vite: copies
# host/js/index.js into DIR as host.js (pages import "/host.js"), with the modules
# it imports beside it.
function(korvo_host_module dir)
  configure_file(${PROJECT_SOURCE_DIR}/host/js/index.js ${dir}/host.js COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/host/js/events.js ${dir}/events.js COPYONLY)
endfunction()
