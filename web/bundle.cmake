# Puts the page together: index.html with page.css, the WebAssembly module
# (its JavaScript with the binary embedded) and page.js inlined, so that the
# one file works opened from the disk and served as a static file alike.
file(READ ${SOURCE}/index.html page)
file(READ ${SOURCE}/page.css style)
file(READ ${WASM_JS} wasm)
file(READ ${SOURCE}/page.js script)
string(REPLACE "<!-- STYLE -->" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<!-- WASM -->" "<script>\n${wasm}</script>" page "${page}")
string(REPLACE "<!-- SCRIPT -->" "<script type=\"module\">\n${script}</script>" page "${page}")
file(WRITE ${OUTPUT} "${page}")
