# The 8x16 VGA font of the HTML pages and the tests: a PSF console font in
# code page 437 order from Debian's console-data package, unpacked and
# written into a C++ source at configure time.
set(ZARN_CONSOLE_FONT /usr/share/consolefonts/default8x16.psf.gz
  CACHE FILEPATH "PSF console font (8x16, code page 437 order) for the HTML pages")
if(NOT EXISTS ${ZARN_CONSOLE_FONT})
  message(FATAL_ERROR "No console font at ${ZARN_CONSOLE_FONT}: install Debian's console-data "
                      "or set ZARN_CONSOLE_FONT")
endif()
set(ZARN_FONT_PSF ${CMAKE_BINARY_DIR}/generated/vga_font.psf)
set(ZARN_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/vga_font_data.cc)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
if(ZARN_CONSOLE_FONT MATCHES "\\.gz$")
  execute_process(COMMAND gzip -dc ${ZARN_CONSOLE_FONT} OUTPUT_FILE ${ZARN_FONT_PSF}
                  RESULT_VARIABLE ZARN_FONT_GZIP)
  if(NOT ZARN_FONT_GZIP EQUAL 0)
    message(FATAL_ERROR "Cannot unpack ${ZARN_CONSOLE_FONT}")
  endif()
else()
  configure_file(${ZARN_CONSOLE_FONT} ${ZARN_FONT_PSF} COPYONLY)
endif()
file(READ ${ZARN_FONT_PSF} ZARN_FONT_HEX HEX)
string(LENGTH "${ZARN_FONT_HEX}" ZARN_FONT_HEX_LENGTH)
math(EXPR ZARN_FONT_SIZE "${ZARN_FONT_HEX_LENGTH} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," ZARN_FONT_BYTES "${ZARN_FONT_HEX}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" ZARN_FONT_BYTES "${ZARN_FONT_BYTES}")
file(WRITE ${ZARN_FONT_SOURCE}.new
  "// Generated from ${ZARN_CONSOLE_FONT} by cmake/EmbedConsoleFont.cmake.\n"
  "#include <cstddef>\n"
  "extern const unsigned char kVgaFontPsf[] = {\n${ZARN_FONT_BYTES}};\n"
  "extern const std::size_t kVgaFontPsfSize = ${ZARN_FONT_SIZE};\n")
configure_file(${ZARN_FONT_SOURCE}.new ${ZARN_FONT_SOURCE} COPYONLY)
