# The DOS program: the core and the DOS PC built by the same g++ as 16-bit
# real-mode code for a 386 (-m16 keeps 32-bit registers and operands, so a
# 386 or later is needed), linked by dos.ld into a flat image behind a
# 32-byte MZ header without relocations. The linker script refuses an image
# that reaches 46,000 bytes, a data segment (data, .bss and the stack
# reserve) past 64 KB, and any static constructor.
#
#   build/wminstall-dos.exe      the DOS installer image (wmrelease pack takes it)
#   build/wminstall-dos.map      where everything went
#   build/wminstall-dos-ref.exe  the benchmark's variant (reference sums)

set(WM_DOS_STACK 12288)  # the stack reserve; the deepest call chain needs about 3 KB
set(WM_DOS_FLAGS -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti
    -fno-threadsafe-statics -fno-pic -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -nostdinc -isystem ${WM_GCC_INCLUDE} -ffunction-sections -fdata-sections)

file(GLOB DOSPC_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/dospc/*.cpp)
set(WM_DOS_LD ${PROJECT_SOURCE_DIR}/src/dospc/dos.ld)

# build/NAME.exe (with NAME.elf and NAME.map beside it) from the core and the
# DOS PC compiled with the extra definitions; the target is NAME with dashes
# made underscores.
function(wm_dos_image name)
  string(REPLACE "-" "_" target ${name})
  add_library(${target}_objects OBJECT ${CORE_SOURCES} ${DOSPC_SOURCES} ${WM_IMAGE_MARK_SOURCE}
              ${PROJECT_SOURCE_DIR}/src/dospc/start.S)
  target_include_directories(${target}_objects PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target}_objects PRIVATE ${WM_DOS_FLAGS} $<$<COMPILE_LANGUAGE:CXX>:${WM_WARNINGS}>)
  target_compile_definitions(${target}_objects PRIVATE ${ARGN})
  set(elf ${PROJECT_BINARY_DIR}/${name}.elf)
  set(image ${PROJECT_BINARY_DIR}/${name}.exe)
  add_custom_command(
    OUTPUT ${image}
    COMMAND ${CMAKE_LINKER} -m elf_i386 -T ${WM_DOS_LD} --defsym=STACK_SIZE=${WM_DOS_STACK}
            --gc-sections -Map=${PROJECT_BINARY_DIR}/${name}.map -o ${elf} $<TARGET_OBJECTS:${target}_objects>
    COMMAND ${CMAKE_OBJCOPY} -O binary ${elf} ${image}
    DEPENDS ${target}_objects $<TARGET_OBJECTS:${target}_objects> ${WM_DOS_LD}
    COMMAND_EXPAND_LISTS
    COMMENT "Linking the DOS installer image ${name}.exe")
  add_custom_target(${target} ALL DEPENDS ${image})
endfunction()

wm_dos_image(wminstall-dos)
set(WM_DOS_IMAGE ${PROJECT_BINARY_DIR}/wminstall-dos.exe)
# The same program with the byte-at-a-time reference sums in its integrity
# test, for the benchmark to measure the fast kernel against on DOS.
wm_dos_image(wminstall-dos-ref WM_REFERENCE_SUMS)

# The DOS release of the demo files, as a release maintainer makes one
# (wmrelease release: pack, the archive written with libzip, stamp, check,
# SHA256SUMS):
#   build/dos-release/WM3000A3.EXE   the DOS installer with the eighteen files
#   build/dos-release/WM3000A3.ZIP   the release archive holding it, stamped
# Its WM.EXE is the DOS demo program (demo/dos/wm.s, assembled as the DOS
# tests' programs are), the other seventeen files those of demo/release:
#   build/dos-demo/WM.EXE            the demo's WM.EXE on its own
#   build/dos-demo/files             the eighteen files packed
file(GLOB WM_DEMO_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/demo/release/*)
set(WM_DOS_DEMO_DIR ${PROJECT_BINARY_DIR}/dos-demo)
set(WM_DOS_DEMO_WM ${WM_DOS_DEMO_DIR}/WM.EXE)
add_custom_command(
  OUTPUT ${WM_DOS_DEMO_WM}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WM_DOS_DEMO_DIR}
  COMMAND ${CMAKE_C_COMPILER} -m32 -c ${PROJECT_SOURCE_DIR}/demo/dos/wm.s -o ${WM_DOS_DEMO_DIR}/wm.o
  COMMAND ${CMAKE_LINKER} -m elf_i386 -Ttext 0 --oformat binary -o ${WM_DOS_DEMO_WM} ${WM_DOS_DEMO_DIR}/wm.o
  DEPENDS ${PROJECT_SOURCE_DIR}/demo/dos/wm.s
  COMMENT "Assembling the DOS demo's WM.EXE")
set(WM_DOS_DEMO_FILES ${WM_DOS_DEMO_DIR}/files)
set(WM_DOS_RELEASE_DIR ${PROJECT_BINARY_DIR}/dos-release)
set(WM_DOS_RELEASE ${WM_DOS_RELEASE_DIR}/WM3000A3.EXE)
set(WM_DOS_ARCHIVE ${WM_DOS_RELEASE_DIR}/WM3000A3.ZIP)
add_custom_command(
  OUTPUT ${WM_DOS_RELEASE} ${WM_DOS_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WM_DOS_DEMO_FILES}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/demo/release ${WM_DOS_DEMO_FILES}
  COMMAND ${CMAKE_COMMAND} -E copy ${WM_DOS_DEMO_WM} ${WM_DOS_DEMO_FILES}/WM.EXE
  COMMAND $<TARGET_FILE:wmrelease> release --quiet ${WM_DOS_IMAGE} ${WM_DOS_DEMO_FILES} ${WM_DOS_RELEASE_DIR}
  DEPENDS wmrelease ${WM_DOS_IMAGE} ${WM_DEMO_FILES} ${WM_DOS_DEMO_WM}
  COMMENT "Making the DOS release WM3000A3.EXE and WM3000A3.ZIP")
add_custom_target(dos_release ALL DEPENDS ${WM_DOS_RELEASE} ${WM_DOS_ARCHIVE})
# The image's rule is also copied into this target, as its output is a
# dependency here: without the order both copies could link at once and one
# read the other's half-written ELF file.
add_dependencies(dos_release wminstall_dos)
