# What an installed program brings with it: the program in bin/, its manual
# page (man1/NAME.1.gz, written by help2man from its --help and --version) and
# its bash completion (share/bash-completion/completions/NAME, written by
# cmake/bash-completion.py from its --help). Both are made when the program is
# built, so they cannot lag behind its options.
#
#   tarvik_installed_program(TARGET "what it does, for the page's NAME line")
#
# is the one line a new program needs (docs/development.md). Extra sections of
# the manual page (FILES, ENVIRONMENT, EXAMPLES) come from NAME.h2m in the
# program's source folder when there is one (help2man's --include format).
find_program(TARVIK_HELP2MAN help2man REQUIRED)
find_program(TARVIK_GZIP gzip REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TARVIK_MAN_DIR ${PROJECT_BINARY_DIR}/man CACHE INTERNAL "folder of the written manual pages")
set(TARVIK_COMPLETION_DIR ${PROJECT_BINARY_DIR}/completion CACHE INTERNAL "folder of the written completions")
# The programs that run at build time must not report leaks of a sanitizer build.
set(TARVIK_BUILD_TIME_ENV ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8)

# Every program's manual page and completion, for what needs them all (the install test).
add_custom_target(tarvik_installed_docs)

function(tarvik_installed_program target description)
  install(TARGETS ${target} RUNTIME DESTINATION bin)
  if(TARVIK_FUZZ)
    return()  # the fuzz build installs nothing
  endif()
  set(name ${target})
  set(include_file ${CMAKE_CURRENT_SOURCE_DIR}/${name}.h2m)
  set(include_args "")
  set(include_deps "")
  if(EXISTS ${include_file})
    set(include_args --include=${include_file})
    set(include_deps ${include_file})
  endif()
  set(page ${TARVIK_MAN_DIR}/${name}.1)
  set(help ${TARVIK_COMPLETION_DIR}/${name}.help)
  set(completion ${TARVIK_COMPLETION_DIR}/${name})
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVIK_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env ${TARVIK_BUILD_TIME_ENV}
            ${TARVIK_HELP2MAN} --no-info --no-discard-stderr --section=1 --source=Tarvik "--name=${description}"
            "--manual=Tarvik User Commands" ${include_args} --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${TARVIK_GZIP} -9nf -k ${page}
    DEPENDS ${target} ${include_deps}
    COMMENT "Writing the manual page of ${name}"
    VERBATIM)
  add_custom_command(OUTPUT ${completion}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVIK_COMPLETION_DIR}
    COMMAND ${CMAKE_COMMAND} -E env ${TARVIK_BUILD_TIME_ENV} sh -c "\"$0\" --help >\"$1\"" $<TARGET_FILE:${target}> ${help}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/bash-completion.py ${name} ${help} ${completion}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/bash-completion.py
    COMMENT "Writing the bash completion of ${name}"
    VERBATIM)
  add_custom_target(${name}_docs ALL DEPENDS ${page}.gz ${completion})
  add_dependencies(tarvik_installed_docs ${name}_docs)
  install(FILES ${page}.gz DESTINATION share/man/man1)
  install(FILES ${completion} DESTINATION share/bash-completion/completions)
endfunction()
