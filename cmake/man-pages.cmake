# Manual pages and the packages' changelog, installed gzipped as Debian wants them. gzip -n keeps
# the file name and time stamp out, so every build gives the same bytes.
find_program(VORAHEAD_GZIP gzip REQUIRED)

# vorahead_gzip(INPUT OUTPUT): OUTPUT (a name ending in .gz) is built from INPUT with gzip -9n.
function(vorahead_gzip input output)
  get_filename_component(dir "${output}" DIRECTORY)
  get_filename_component(plain "${output}" NAME_WLE)
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${input}" "${dir}/${plain}"
    COMMAND "${VORAHEAD_GZIP}" -9nf "${dir}/${plain}"
    DEPENDS "${input}"
    VERBATIM)
endfunction()

# vorahead_install_man(PAGE SECTION COMPONENT): installs the manual page PAGE (relative to the
# calling CMakeLists.txt, or absolute) gzipped as man/manSECTION/NAME.gz, in the install
# component COMPONENT (tools for section 1, dev for section 3). The page's .TH line must name
# this version ("vorahead X.Y.Z"), so that no page outlives a version change unnoticed.
function(vorahead_install_man page section component)
  get_filename_component(page "${page}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(name "${page}" NAME)
  file(STRINGS "${page}" title REGEX "^\\.TH ")
  string(FIND "${title}" "\"vorahead ${PROJECT_VERSION}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${page}: the .TH line must name \"vorahead ${PROJECT_VERSION}\"")
  endif()
  set(gzipped "${PROJECT_BINARY_DIR}/man/man${section}/${name}.gz")
  vorahead_gzip("${page}" "${gzipped}")
  string(MAKE_C_IDENTIFIER "vorahead_man_${name}" target)
  add_custom_target(${target} ALL DEPENDS "${gzipped}")
  install(FILES "${gzipped}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}"
          COMPONENT ${component})
endfunction()
