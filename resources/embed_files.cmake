# Writes a C++ source holding the bytes of FILES (a list of paths), each
# under its file name, and names SCRIPT as the resource script among them.
# Run as: cmake -DOUTPUT=... -DSCRIPT=... -DFILES=a;b -P embed_files.cmake
set(source "// Generated from the files in resources/; edit those instead.\n")
string(APPEND source "#include \"embedded_files.h\"\n\nnamespace rc {\nnamespace {\n")
set(entries "")
set(index 0)
foreach(path IN LISTS FILES)
  get_filename_component(name ${path} NAME)
  file(READ ${path} hex HEX)
  file(SIZE ${path} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 16 bytes a line.
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  # A trailing zero keeps an empty file a valid array.
  string(APPEND source "const unsigned char file${index}[] = {\n    ${bytes}0x00\n};\n")
  string(APPEND entries "    {\"${name}\", file${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND source "} // namespace\n\n")
string(APPEND source "const char EMBEDDED_SCRIPT_NAME[] = \"${SCRIPT}\";\n")
string(APPEND source "const EmbeddedFile EMBEDDED_FILES[] = {\n${entries}};\n")
string(APPEND source "const int EMBEDDED_FILE_COUNT = ${index};\n\n} // namespace rc\n")
file(WRITE ${OUTPUT} "${source}")
