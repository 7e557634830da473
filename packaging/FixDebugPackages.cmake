# Run by CPack once the packages are made: puts the debug symbols packages
# (*-dbgsym.ddeb) right where CMake 3.25 gets them wrong for Debian. Their
# md5sums name the files by CPack's staging path instead of the package's,
# and they carry no documents: as Debian's own dbgsym packages, each gets
# /usr/share/doc/<name>-dbgsym as a link to the documents of the package it
# depends on.
find_program(ZAVREL_DPKG_DEB dpkg-deb REQUIRED)
set(ddebs ${CPACK_PACKAGE_FILES})
list(FILTER ddebs INCLUDE REGEX "-dbgsym_[^/]*\\.ddeb$")
foreach(ddeb IN LISTS ddebs)
  get_filename_component(name "${ddeb}" NAME)
  string(REGEX REPLACE "-dbgsym_.*" "" package "${name}")
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/fix-dbgsym/${package}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  execute_process(COMMAND ${ZAVREL_DPKG_DEB} -R "${ddeb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK ${package} "${tree}/usr/share/doc/${package}-dbgsym" SYMBOLIC)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
  set(sums "")
  foreach(file IN LISTS files)
    if(NOT IS_SYMLINK "${tree}/${file}")
      # Symbols are data, not programs.
      file(CHMOD "${tree}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      file(MD5 "${tree}/${file}" sum)
      string(APPEND sums "${sum}  ${file}\n")
    endif()
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
  execute_process(COMMAND ${ZAVREL_DPKG_DEB} --build --root-owner-group "${tree}" "${ddeb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
