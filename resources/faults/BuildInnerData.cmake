# cmake -DSQLITE3=<sqlite3> -DSQL=<source.sql> -DOUT=<file.sqlite> -P BuildInnerData.cmake
# Builds the fault dictionary database from its SQL source; a failed build
# leaves no file behind.
get_filename_component(_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${_dir})
file(REMOVE ${OUT}.tmp)
execute_process(COMMAND ${SQLITE3} -bail ${OUT}.tmp ".read ${SQL}"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "building ${OUT} from ${SQL} failed: ${err}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
