# The libraries of the web analysis, as imported targets with one name on
# both hosts: quendal::gumbo (HTML5 tokenizer), quendal::deflate (gzip sizes)
# and quendal::brotli (brotli sizes). On Debian they come from the -dev
# packages through pkg-config; a cross build finds them below
# QUENDAL_WINDOWS_LIBS (the prefix tools/windows-libs prints), built from
# Debian's own sources.
find_package(PkgConfig REQUIRED)

function(quendal_library target module)
  if(TARGET ${target})
    return()
  endif()
  pkg_check_modules(${module}_PC REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  add_library(${target} ALIAS PkgConfig::${module}_PC)
endfunction()

quendal_library(quendal::gumbo GUMBO gumbo)
quendal_library(quendal::deflate DEFLATE libdeflate)
quendal_library(quendal::brotli BROTLI libbrotlienc)
