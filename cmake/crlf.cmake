cmake_minimum_required(VERSION 3.25)
# Writes the text file INPUT as OUTPUT with CR LF line ends, as Windows users'
# editors expect, @VERSION@ replaced by VERSION where it is given.
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(DEFINED VERSION)
  string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
endif()
file(WRITE "${OUTPUT}" "${text}")
