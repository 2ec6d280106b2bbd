# cmake -DIN=file -DOUT=file.cpp -P embed_text.cmake
# Writes the text of IN as `extern const char host_bootstrap_js[]`.
file(READ ${IN} text HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${text}")
file(WRITE ${OUT} "// Generated from ${IN}.\n#include <cstddef>\nnamespace host::detail {\nextern const char bootstrap_js[] = {${bytes}0x00};\nextern const std::size_t bootstrap_js_size = sizeof(bootstrap_js) - 1;\n}\n")
