# Installation: `cmake --install <build> [--prefix DIR]`.
#
#   <libdir>/t5150-sfp/t5150-sfp       the program
#   <libdir>/t5150-sfp/libtqt5150.so   the driver library, which the program loads from its own folder
#   <libdir>/t5150-sfp/libsfpvisa.so   our VISA library, for machines without a system VISA
#   <libdir>/t5150-sfp/help/           the help pages, which Help Contents opens from there
#   <bindir>/t5150-sfp                 a link to the program
#   <bindir>/t5150-sim                 the simulated module's server
#   <bindir>/t5150-trace               the trace converter, its manual page in <mandir>/man1
#   <datadir>/t5150-sfp/bus/           sample bus configurations for our VISA library
#   <datadir>/applications/t5150-sfp.desktop and the icon in <datadir>/icons/hicolor/NxN/apps
#                                      (N = 16, 32, 48, 64, 128, 256)
#   <mandir>/man1/<program>.1           a manual page for each installed program
#
# The program finds the driver library and the help next to its real location (the link is
# followed), so it works from any prefix and with DESTDIR staging.
include(GNUInstallDirs)

set(SFP_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/t5150-sfp)
set(SFP_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

if(TARGET t5150-sfp)
  install(TARGETS t5150-sfp RUNTIME DESTINATION ${SFP_INSTALL_PROGRAM_DIR})
  file(RELATIVE_PATH sfp_program_from_bin
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${SFP_INSTALL_PROGRAM_DIR}/t5150-sfp)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/t5150-sfp\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${sfp_program_from_bin}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ${sfp_program_from_bin}\")")
endif()

foreach(library tqt5150 sfpvisa)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${SFP_INSTALL_PROGRAM_DIR})
  endif()
endforeach()

if(TARGET t5150-sim)
  install(TARGETS t5150-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# One manual page per installed program, packaging/man/<program>.1: a new program adds its
# name here and its page there.
foreach(program t5150-sfp t5150-sim)
  if(TARGET ${program})
    install(FILES ${SFP_PACKAGING_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help/ DESTINATION ${SFP_INSTALL_PROGRAM_DIR}/help)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/bus/ DESTINATION ${CMAKE_INSTALL_DATADIR}/t5150-sfp/bus
        FILES_MATCHING PATTERN "*.bus")
install(FILES ${SFP_PACKAGING_DIR}/t5150-sfp.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/t5150-sfp-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME t5150-sfp.png)
endforeach()

# The benchmark programs, for `make bench`: one target that builds them all, and their names in
# <build>/benchmarks.txt. Kept here because this file is read once every area has been added.
get_property(sfp_benchmark_programs GLOBAL PROPERTY SFP_BENCHMARKS)
add_custom_target(sfp_benchmark_programs)
if(sfp_benchmark_programs)
  add_dependencies(sfp_benchmark_programs ${sfp_benchmark_programs})
endif()
list(JOIN sfp_benchmark_programs "\n" sfp_benchmark_lines)
file(WRITE ${CMAKE_BINARY_DIR}/benchmarks.txt "${sfp_benchmark_lines}\n")

# The trace converter, beside the simulated module's server, with its manual page.
if(TARGET t5150-trace)
  install(TARGETS t5150-trace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${SFP_PACKAGING_DIR}/t5150-trace.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
