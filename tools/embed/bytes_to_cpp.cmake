# Writes a file's bytes as C++ source: a function in namespace velmora that
# returns them as a span.
#   cmake -DINPUT=file -DOUTPUT=out.cpp -DFUNCTION=name -DHEADER=header.hpp -P bytes_to_cpp.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Twenty bytes a line keeps the file readable and diffable.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${name} by tools/embed/bytes_to_cpp.cmake.
#include \"${HEADER}\"

namespace velmora {

namespace {
const unsigned char kBytes[${size}] = {
    ${bytes}
};
}  // namespace

std::span<const unsigned char> ${FUNCTION}() { return kBytes; }

}  // namespace velmora
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
