# cmake -DIN=file.js -DOUT=file.cpp -DSYMBOL=name -P embed_js.cmake
# Writes the text of IN as `std::string_view host::plugins::detail::<SYMBOL>()`.
file(READ ${IN} text HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${text}")
file(WRITE ${OUT} "// Generated from ${IN}.\n#include <string_view>\nnamespace host::plugins::detail {\nnamespace { const char ${SYMBOL}_text[] = {${bytes}0x00}; }\nstd::string_view ${SYMBOL}() { return {${SYMBOL}_text, sizeof(${SYMBOL}_text) - 1}; }\n}\n")
