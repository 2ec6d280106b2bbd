# korvo_embed_assets(TARGET name DIR folder [GENERATED] [DEPENDS targets-or-files...])
# korvo_embed_assets(TARGET name PREBUILT folder)
#
# Turns every file below `folder` into a static library `name` that defines
#   host::AssetSet name();          (declared in the generated header "name.h")
# with each file Brotli-compressed under its key ("/" + its path below the
# folder), identical files stored once, and the SHA-256 hash of every script
# in CSP source form. `name` must be a C++ identifier. The library links
# host_assets (the host's asset serving), which must exist where it is linked.
# GENERATED: `folder` is written by a build step (named in DEPENDS), so its files
# are not listed at configure time; the step's outputs alone trigger embedding.
# PREBUILT: the library is compiled from the "name.cpp" and "name.h" that another
# build's embedding wrote into `folder`, and nothing is embedded here.
function(korvo_embed_assets)
  cmake_parse_arguments(E "GENERATED" "TARGET;DIR;PREBUILT" "DEPENDS" ${ARGN})
  if(E_TARGET AND E_PREBUILT)
    set(out "${E_PREBUILT}")
    if(NOT EXISTS "${out}/${E_TARGET}.cpp")
      message(FATAL_ERROR "korvo_embed_assets: ${out}/${E_TARGET}.cpp does not exist: build it first")
    endif()
  elseif(NOT E_TARGET OR NOT E_DIR)
    message(FATAL_ERROR "korvo_embed_assets: TARGET and DIR are required")
  else()
    get_filename_component(dir "${E_DIR}" ABSOLUTE)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${E_TARGET}.gen")
    set(files "")
    if(NOT E_GENERATED)
      file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*")
    endif()
    add_custom_command(
      OUTPUT "${out}/${E_TARGET}.cpp" "${out}/${E_TARGET}.h"
      COMMAND embed-assets "${dir}" "${out}" "${E_TARGET}"
      DEPENDS embed-assets ${files} ${E_DEPENDS}
      COMMENT "Embedding the web assets of ${dir} as ${E_TARGET}"
      VERBATIM)
  endif()
  add_library(${E_TARGET} STATIC "${out}/${E_TARGET}.cpp")
  target_include_directories(${E_TARGET} PUBLIC "${out}")
  target_link_libraries(${E_TARGET} PUBLIC host_assets)
endfunction()
