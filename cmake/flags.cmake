# Compiler and linker flags, one place.

set(WM_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# What the core may use: no exceptions, no RTTI, no thread-safe statics (they
# need the C++ runtime's guard functions).
set(WM_CORE_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -fno-unwind-tables)

# Size-optimised sections so the linker can drop what is unused.
set(WM_SIZE_FLAGS -Os -ffunction-sections -fdata-sections)

# The toolchain's normal hardening for the host image.
set(WM_HARDENING -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fPIE)

# The installer image: PIE, full RELRO, stripped, unused sections dropped,
# nothing from libstdc++ (linked by the C driver) and libgcc statically.
set(WM_IMAGE_LINK_FLAGS -pie -Wl,-z,relro,-z,now -Wl,--gc-sections -Wl,--as-needed
    -s -static-libgcc)

# The DOS build's view of the core: freestanding, only the compiler's own
# headers (stdint.h, stddef.h), no OS header reachable.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE WM_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
set(WM_FREESTANDING_FLAGS -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-stack-protector -nostdinc -isystem ${WM_GCC_INCLUDE} -Os)

# Sanitizers for the host's code: make test SANITIZE=1 sets address,undefined,
# and make fuzz the same with libFuzzer's coverage (WM_FUZZ, clang only).
# Given target by target, never through the global flags, so the DOS objects
# (and the freestanding core, which is their view of the sources) are never
# instrumented. The link option goes on to every program built on an
# instrumented library. No vptr check: it needs the RTTI the PC interface is
# built without.
set(WM_SANITIZE "" CACHE STRING "-fsanitize= list for the host's code; empty for none")
option(WM_FUZZ "Build the libFuzzer targets (clang) instead of the tests" OFF)
function(wm_sanitize)
  if(NOT WM_SANITIZE)
    return()
  endif()
  set(coverage)
  if(WM_FUZZ)
    set(coverage -fsanitize=fuzzer-no-link)
  endif()
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -fsanitize=${WM_SANITIZE} ${coverage} -fno-sanitize=vptr
                           -fno-sanitize-recover=all
                           -fno-omit-frame-pointer -g)
    target_link_options(${target} PUBLIC -fsanitize=${WM_SANITIZE})
  endforeach()
endfunction()
