# The page that runs the DOS release in a web browser (make try):
#   build/try/index.html, try.js, keys.js   the page, from try/
#   build/try/AFTER.COM                      what the page's DOS machine runs after the installer
#   build/try/WM3000A3.EXE, WM3000A3.ZIP     the DOS release
#   build/try/emulators.js, wdosbox.js, wdosbox.wasm
#                                            DOSBox in WebAssembly, from the pinned npm package
# The emulator is copied at build time from build/npm (scripts/deps.sh try
# or test installs it there); nothing of it is kept in the repository.
set(WM_TRY_DIR ${PROJECT_BINARY_DIR}/try)
set(WM_EMULATORS_DIST ${PROJECT_BINARY_DIR}/npm/node_modules/emulators/dist)
set(WM_TRY_PAGE_FILES index.html try.js keys.js)
set(WM_EMULATOR_FILES emulators.js wdosbox.js wdosbox.wasm)

set(try_outputs)
set(try_sources)
foreach(file ${WM_TRY_PAGE_FILES})
  list(APPEND try_outputs ${WM_TRY_DIR}/${file})
  list(APPEND try_sources ${PROJECT_SOURCE_DIR}/try/${file})
endforeach()
set(try_emulator)
foreach(file ${WM_EMULATOR_FILES})
  list(APPEND try_outputs ${WM_TRY_DIR}/${file})
  list(APPEND try_emulator ${WM_EMULATORS_DIST}/${file})
endforeach()

add_custom_command(
  OUTPUT ${WM_TRY_DIR}/AFTER.COM
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WM_TRY_DIR}
  COMMAND ${CMAKE_C_COMPILER} -m32 -c ${PROJECT_SOURCE_DIR}/try/after.s -o ${CMAKE_CURRENT_BINARY_DIR}/after.o
  COMMAND ${CMAKE_LINKER} -m elf_i386 -Ttext 0x100 --oformat binary -o ${WM_TRY_DIR}/AFTER.COM
          ${CMAKE_CURRENT_BINARY_DIR}/after.o
  DEPENDS ${PROJECT_SOURCE_DIR}/try/after.s
  COMMENT "Assembling the page's AFTER.COM")
add_custom_command(
  OUTPUT ${try_outputs} ${WM_TRY_DIR}/WM3000A3.EXE ${WM_TRY_DIR}/WM3000A3.ZIP
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WM_TRY_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${try_sources} ${try_emulator} ${WM_DOS_RELEASE} ${WM_DOS_ARCHIVE} ${WM_TRY_DIR}
  DEPENDS ${try_sources} ${try_emulator} ${WM_DOS_RELEASE} ${WM_DOS_ARCHIVE}
  COMMENT "Making the page build/try")
add_custom_target(try_page DEPENDS ${try_outputs} ${WM_TRY_DIR}/AFTER.COM dos_release)
