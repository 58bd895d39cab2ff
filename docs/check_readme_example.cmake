# Fails when the README's client example differs from docs/client_example.cpp, which the
# tests build and run: the README quotes the file from its first #include on.
#   cmake -DREADME=README.md -DEXAMPLE=docs/client_example.cpp -P check_readme_example.cmake
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
string(FIND "${example}" "#include" start)
string(SUBSTRING "${example}" ${start} -1 quoted)
string(FIND "${readme}" "```cpp\n${quoted}```" found)
if(found EQUAL -1)
  message(FATAL_ERROR "README.md does not quote ${EXAMPLE} as it stands: copy the file's code into its cpp block")
endif()
