# Puts the page together: index.html with page.css, the WebAssembly module
# (its JavaScript with the binary embedded, kept as text: the page runs it in
# a worker and once beside itself) and the page's bundled script inlined, so
# that the one file works opened from the disk and served as a static file alike.
file(READ ${SOURCE}/index.html page)
file(READ ${SOURCE}/page.css style)
file(READ ${WASM_JS} wasm)
file(READ ${SCRIPT} script)
string(FIND "${wasm}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "the WebAssembly module's JavaScript holds </script and cannot be inlined")
endif()
# The examples to open, each as it stands in examples/.
set(examples "")
foreach(example hello.bas guess.bas genie.bas)
  file(READ ${EXAMPLES}/${example} text)
  string(FIND "${text}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "the example ${example} holds </script and cannot be inlined")
  endif()
  string(APPEND examples "<script type=\"text/plain\" class=\"example\" data-name=\"${example}\">${text}</script>\n")
endforeach()
string(REPLACE "<!-- EXAMPLES -->" "${examples}" page "${page}")
string(REPLACE "<!-- STYLE -->" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<!-- WASM -->" "<script type=\"text/plain\" id=\"lintora-module\">\n${wasm}</script>" page "${page}")
string(REPLACE "<!-- SCRIPT -->" "<script>\n${script}</script>" page "${page}")
file(WRITE ${OUTPUT} "${page}")
