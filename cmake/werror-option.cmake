# VORAHEAD_WERROR: every compiler warning is an error. On by default where CI=true.
if("$ENV{CI}" STREQUAL "true")
  set(VORAHEAD_WERROR_DEFAULT ON)
else()
  set(VORAHEAD_WERROR_DEFAULT OFF)
endif()
option(VORAHEAD_WERROR "Treat compiler warnings as errors" ${VORAHEAD_WERROR_DEFAULT})
