# The libraries of the web analysis, as imported targets with one name on
# both hosts: quendal::gumbo (HTML5 tokenizer), quendal::deflate (gzip sizes)
# and quendal::brotli (brotli sizes). On Debian they come from the -dev
# packages through pkg-config; a Windows build links the static ones that
# tools/windows-libs builds from Debian's own sources, below
# QUENDAL_WINDOWS_LIBS (the folder `tools/windows-libs --print-prefix` names).

if(WIN32)
  set(QUENDAL_WINDOWS_LIBS "" CACHE PATH
      "Folder of the static Windows libraries that tools/windows-libs builds")

  # quendal_library(TARGET HEADER LIBRARY...): the libraries in link order,
  # the first one the target's own. A missing file leaves the target without
  # a location; it stops the configuration only if something links it
  # (quendal_require_libraries below).
  function(quendal_library target header)
    if(TARGET ${target})
      return()
    endif()
    set(root ${QUENDAL_WINDOWS_LIBS})
    set(files)
    foreach(name IN LISTS ARGN)
      list(APPEND files ${root}/lib/${name})
    endforeach()
    add_library(${target} STATIC IMPORTED GLOBAL)
    foreach(file IN LISTS files ITEMS ${root}/include/${header})
      if(NOT root OR NOT EXISTS ${file})
        set_property(GLOBAL APPEND PROPERTY QUENDAL_MISSING_LIBRARIES ${target})
        return()
      endif()
    endforeach()
    list(POP_FRONT files location)
    set_target_properties(${target} PROPERTIES
      IMPORTED_LOCATION ${location}
      INTERFACE_INCLUDE_DIRECTORIES ${root}/include
      INTERFACE_LINK_LIBRARIES "${files}")
  endfunction()

  quendal_library(quendal::gumbo gumbo.h libgumbo.a)
  quendal_library(quendal::deflate libdeflate.h libdeflatestatic.lib)
  quendal_library(quendal::brotli brotli/encode.h
                  libbrotlienc-static.a libbrotlicommon-static.a)

  # Runs once every target exists: a target that links a library which is
  # not there stops the configuration here, with the way to get it.
  function(quendal_require_libraries)
    get_property(missing GLOBAL PROPERTY QUENDAL_MISSING_LIBRARIES)
    set(folders ${PROJECT_SOURCE_DIR})
    while(missing AND folders)
      list(POP_FRONT folders folder)
      get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
      list(APPEND folders ${subfolders})
      get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        get_target_property(links ${target} LINK_LIBRARIES)
        get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
        foreach(library IN LISTS missing)
          if(library IN_LIST links OR library IN_LIST interface_links)
            message(FATAL_ERROR
              "${target} links ${library}, which is not in QUENDAL_WINDOWS_LIBS "
              "('${QUENDAL_WINDOWS_LIBS}'). tools/windows-libs builds it; pass "
              "-DQUENDAL_WINDOWS_LIBS=\"$(tools/windows-libs --print-prefix)\".")
          endif()
        endforeach()
      endforeach()
    endwhile()
  endfunction()
  cmake_language(DEFER CALL quendal_require_libraries)
else()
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
endif()
