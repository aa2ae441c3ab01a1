# Installs the udev rule component into a staging folder and checks that the
# rule arrives where udev reads it and says what it must.
file(REMOVE_RECURSE "${STAGE}")
set(ENV{DESTDIR} "${STAGE}/root")
execute_process(
  COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component udev_rules --prefix /usr/local
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${output}")
endif()

if(IS_ABSOLUTE "${DEST}")
  set(installed "${STAGE}/root${DEST}/70-velquor.rules")
else()
  set(installed "${STAGE}/root/usr/local/${DEST}/70-velquor.rules")
endif()
if(NOT EXISTS "${installed}")
  message(FATAL_ERROR "the rule is not at ${installed}: ${output}")
endif()
file(READ "${installed}" got)
file(READ "${RULE}" want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "the installed rule differs from ${RULE}")
endif()

# udev compares sysfs attributes as text, and sysfs writes the IDs in
# lower-case hex; uaccess only works on a rule that runs before the seat
# rules (73-seat-late), hence the number.
string(REGEX MATCH
  "\nSUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"16c0\", ATTRS{idProduct}==\"05dc\", TAG\\+=\"uaccess\"\n"
  rule "\n${got}")
if(NOT rule)
  message(FATAL_ERROR "the rule line is not the board's hidraw uaccess rule:\n${got}")
endif()
message(STATUS "rule installed at ${installed}")
