cmake_minimum_required(VERSION 3.25)
# Writes the text file INPUT as OUTPUT with CR LF line ends, as Windows users'
# editors expect, @VERSION@ replaced by VERSION and @VSIX_VERSION@ by
# VSIX_VERSION where they are given.
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(DEFINED VSIX_VERSION)
  string(REPLACE "@VSIX_VERSION@" "${VSIX_VERSION}" text "${text}")
endif()
if(DEFINED VERSION)
  string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
endif()
file(WRITE "${OUTPUT}" "${text}")
