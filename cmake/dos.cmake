# The DOS program: the core and the DOS PC built by the same g++ as 16-bit
# real-mode code for a 386 (-m16 keeps 32-bit registers and operands, so a
# 386 or later is needed), linked by dos.ld into a flat image behind a
# 32-byte MZ header without relocations. The linker script refuses an image
# that reaches 46,000 bytes, a data segment (data, .bss and the stack
# reserve) past 64 KB, and any static constructor.
#
#   build/wminstall-dos.exe  the DOS installer image (wmrelease pack takes it)
#   build/wminstall-dos.map  where everything went

set(WM_DOS_STACK 12288)  # the stack reserve; the deepest call chain needs about 3 KB
set(WM_DOS_FLAGS -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-pic -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -nostdinc -isystem ${WM_GCC_INCLUDE} -ffunction-sections -fdata-sections)

file(GLOB DOSPC_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/dospc/*.cpp)
add_library(wmdos_objects OBJECT ${CORE_SOURCES} ${DOSPC_SOURCES} ${PROJECT_SOURCE_DIR}/src/dospc/start.S)
target_include_directories(wmdos_objects PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(wmdos_objects PRIVATE ${WM_DOS_FLAGS} $<$<COMPILE_LANGUAGE:CXX>:${WM_WARNINGS}>)

set(WM_DOS_ELF ${PROJECT_BINARY_DIR}/wminstall-dos.elf)
set(WM_DOS_IMAGE ${PROJECT_BINARY_DIR}/wminstall-dos.exe)
set(WM_DOS_LD ${PROJECT_SOURCE_DIR}/src/dospc/dos.ld)
add_custom_command(
  OUTPUT ${WM_DOS_IMAGE}
  COMMAND ${CMAKE_LINKER} -m elf_i386 -T ${WM_DOS_LD} --defsym=STACK_SIZE=${WM_DOS_STACK}
          --gc-sections -Map=${PROJECT_BINARY_DIR}/wminstall-dos.map -o ${WM_DOS_ELF}
          $<TARGET_OBJECTS:wmdos_objects>
  COMMAND ${CMAKE_OBJCOPY} -O binary ${WM_DOS_ELF} ${WM_DOS_IMAGE}
  DEPENDS wmdos_objects $<TARGET_OBJECTS:wmdos_objects> ${WM_DOS_LD}
  COMMAND_EXPAND_LISTS
  COMMENT "Linking the DOS installer image wminstall-dos.exe")
add_custom_target(wminstall_dos ALL DEPENDS ${WM_DOS_IMAGE})

# The DOS release of the demo files, as a release maintainer makes one:
#   build/dos-release/WM3000A3.EXE   the DOS installer with the eighteen files
#   build/dos-release/WM3000A3.ZIP   the release archive holding it, stamped
find_program(WM_ZIP zip REQUIRED)
file(GLOB WM_DEMO_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/demo/release/*)
set(WM_DOS_RELEASE_DIR ${PROJECT_BINARY_DIR}/dos-release)
set(WM_DOS_RELEASE ${WM_DOS_RELEASE_DIR}/WM3000A3.EXE)
set(WM_DOS_ARCHIVE ${WM_DOS_RELEASE_DIR}/WM3000A3.ZIP)
file(MAKE_DIRECTORY ${WM_DOS_RELEASE_DIR})
add_custom_command(
  OUTPUT ${WM_DOS_RELEASE} ${WM_DOS_ARCHIVE}
  COMMAND $<TARGET_FILE:wmrelease> pack ${WM_DOS_IMAGE} ${PROJECT_SOURCE_DIR}/demo/release ${WM_DOS_RELEASE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${WM_DOS_ARCHIVE}
  COMMAND ${WM_ZIP} -qX WM3000A3.ZIP WM3000A3.EXE
  COMMAND $<TARGET_FILE:wmrelease> stamp ${WM_DOS_ARCHIVE}
  COMMAND $<TARGET_FILE:wmrelease> check ${WM_DOS_ARCHIVE}
  WORKING_DIRECTORY ${WM_DOS_RELEASE_DIR}
  DEPENDS wmrelease ${WM_DOS_IMAGE} ${WM_DEMO_FILES}
  COMMENT "Making the DOS release WM3000A3.EXE and WM3000A3.ZIP")
add_custom_target(dos_release ALL DEPENDS ${WM_DOS_RELEASE} ${WM_DOS_ARCHIVE})
