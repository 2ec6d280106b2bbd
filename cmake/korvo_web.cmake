# korvo_web_build(TARGET name DIR folder [DEPENDS files...] [ENV VAR=value...])
#
# Builds the web front end in `folder` (a Vite project with a package-lock.json)
# during `cmake --build`, whenever a file below its src/ or public/, its page,
# its package or lock file, its build or TypeScript configuration, or one of the
# DEPENDS files changed; an unchanged tree builds nothing. The build installs
# the locked npm packages when node_modules is older than the lock file, checks
# the types, runs `vite build` into the build folder and embeds the output as
# the asset library `name` (korvo_embed_assets), whose property KORVO_WEB_OUTPUT
# names that folder. ENV entries are set for the web build.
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

function(korvo_web_build)
  cmake_parse_arguments(W "" "TARGET;DIR" "DEPENDS;ENV" ${ARGN})
  if(NOT W_TARGET OR NOT W_DIR)
    message(FATAL_ERROR "korvo_web_build: TARGET and DIR are required")
  endif()
  get_filename_component(dir "${W_DIR}" ABSOLUTE)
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
  # Where the built page is, for tools that look at it (the start-up benchmark).
  set_property(TARGET ${W_TARGET} PROPERTY KORVO_WEB_OUTPUT "${out}")
endfunction()
